#include "screen/terminal_screen.h"

#include <algorithm>

#include "terminal/terminal_sequences.h"
#include "text/cp437.h"

namespace tovek {

namespace {

constexpr int kLabelCellWidth = 8;

}  // namespace

TerminalScreen::TerminalScreen(TerminalIo& io, ScreenOptions options, ScreenSize size, int row, int column)
    : io_(io),
      options_(options),
      rows_(std::clamp(size.rows, 2, kLargestScreenNumber)),
      width_(std::clamp(size.columns, 1, kLargestScreenNumber)),
      row_(1),
      column_(1) {
  TakePosition(row, column);
}

void TerminalScreen::TakePosition(int row, int column) {
  row_ = std::clamp(row, 1, rows_);
  column_ = std::clamp(column, 1, width_);
  start_scroll_ = false;
  // A cursor on the bottom row counts as standing on the row above it; the
  // first output scrolls the text area to make that row free.
  if (row_ == rows_) {
    row_ = text_bottom();
    start_scroll_ = true;
  }
}

void TerminalScreen::SetRegion() {
  out_ += sequence::ScrollRegion(text_bottom());
  // Setting the region homes the terminal's cursor.
  terminal_row_ = 1;
  terminal_column_ = 1;
}

void TerminalScreen::Begin() {
  out_ += sequence::kHideCursor;
  cursor_visible_ = false;
  SetRegion();
  out_ += options_.modes.modes_taken;
  PlaceTerminalCursor(row_, std::min(column_, width_));
}

void TerminalScreen::BeforeOutput() {
  HideCursor();
  if (start_scroll_) {
    start_scroll_ = false;
    ScrollTextArea();
  }
}

void TerminalScreen::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    BeforeOutput();
    if (column_ > width_) LineEnd();
    const size_t room = static_cast<size_t>(width_ - column_ + 1);
    const size_t n = std::min(bytes.size(), room);
    PlaceRun(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
}

void TerminalScreen::LineEnd() {
  BeforeOutput();
  column_ = 1;
  if (row_ >= text_bottom()) {
    row_ = text_bottom();
    ScrollTextArea();
  } else {
    ++row_;
  }
}

void TerminalScreen::ScrollTextArea() {
  // A line feed on the region's bottom row scrolls the region alone.
  PlaceTerminalCursor(text_bottom(), 1);
  out_ += "\n";
  ++scrolls_;
}

void TerminalScreen::PlaceRun(std::string_view bytes) {
  PlaceTerminalCursor(row_, column_);
  out_ += TerminalText(bytes, options_.utf8);
  column_ += static_cast<int>(bytes.size());
  // After the last column the terminal waits to wrap; the program never
  // lets it, and positions again.
  terminal_column_ = column_ <= width_ ? column_ : 0;
}

void TerminalScreen::MoveTo(int row, int column) {
  row_ = std::clamp(row, 1, text_bottom());
  column_ = std::clamp(column, 1, width_ + 1);
}

void TerminalScreen::PlaceTerminalCursor(int row, int column) {
  if (terminal_row_ == row && terminal_column_ == column) return;
  out_ += sequence::MoveCursor(row, column);
  terminal_row_ = row;
  terminal_column_ = column;
}

void TerminalScreen::SendShape(CursorShape shape) {
  // A shape that could not be put back is never changed.
  if (options_.modes.shape_given_back.empty()) return;
  out_ += shape == CursorShape::kUnderline ? options_.modes.underline_cursor : options_.modes.block_cursor;
  shape_ = shape;
  shape_changed_ = true;
}

void TerminalScreen::ShowCursor(CursorShape shape) {
  PlaceTerminalCursor(row_, std::min(column_, width_));
  if (!shape_changed_ || shape != shape_) SendShape(shape);
  if (!cursor_visible_) out_ += sequence::kShowCursor;
  cursor_visible_ = true;
}

void TerminalScreen::HideCursor() {
  if (cursor_visible_) out_ += sequence::kHideCursor;
  cursor_visible_ = false;
}

void TerminalScreen::ShowKeyLabels(bool shown) {
  HideCursor();
  std::string row;
  if (shown) {
    for (int key = 1; key <= width_ / kLabelCellWidth; ++key) {
      std::string cell = std::to_string(key);
      cell.resize(kLabelCellWidth, ' ');
      row += cell;
    }
  } else {
    row.assign(static_cast<size_t>(width_), ' ');
  }
  PlaceTerminalCursor(rows_, 1);
  out_ += row;
  terminal_row_ = 0;
  terminal_column_ = 0;
  key_labels_shown_ = shown;
}

void TerminalScreen::End() {
  if (key_labels_shown_) ShowKeyLabels(false);
  out_ += sequence::kResetScrollRegion;
  terminal_row_ = 1;
  terminal_column_ = 1;
  PlaceTerminalCursor(row_, std::min(column_, width_));
  if (shape_changed_) out_ += options_.modes.shape_given_back;
  shape_changed_ = false;
  out_ += options_.modes.modes_given_back;
  out_ += sequence::kShowCursor;
  cursor_visible_ = true;
  Flush();
}

std::string TerminalScreen::StoppedBytes() const {
  // Save the cursor, reset the region (which homes it), restore it.
  return std::string(sequence::kSaveCursor) + std::string(sequence::kResetScrollRegion) +
         std::string(sequence::kRestoreCursor) + options_.modes.shape_given_back + options_.modes.modes_given_back +
         std::string(sequence::kShowCursor);
}

bool TerminalScreen::ResumeAt(std::optional<CursorPosition> position) {
  const CursorPosition at = position.value_or(CursorPosition{rows_, 1});
  const bool moved = at != CursorPosition{row_, std::min(column_, width_)} || start_scroll_;
  if (moved) TakePosition(at.row, at.column);
  // The stop showed the cursor in the shape found.
  out_ += sequence::kHideCursor;
  cursor_visible_ = false;
  shape_changed_ = false;
  SetRegion();
  out_ += options_.modes.modes_taken;
  // The shell's lines may have scrolled the key-label row away or written
  // over it.
  if (key_labels_shown_) ShowKeyLabels(true);
  PlaceTerminalCursor(row_, std::min(column_, width_));
  return moved;
}

void TerminalScreen::Flush() {
  if (out_.empty()) return;
  io_.WriteScreen(out_);
  out_.clear();
}

}  // namespace tovek
