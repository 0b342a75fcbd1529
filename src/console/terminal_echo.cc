#include "console/terminal_echo.h"

#include <algorithm>

namespace tovek {

TerminalEcho::TerminalEcho(TerminalScreen& screen, std::function<void()> beep)
    : screen_(screen), beep_(std::move(beep)) {
  TakeOrigin();
}

void TerminalEcho::TakeOrigin() {
  // A prompt that ended in the last column puts the echo on the next row.
  if (screen_.column() > screen_.width()) {
    screen_.LineEnd();
  }
  origin_row_ = screen_.row();
  origin_column_ = screen_.column();
  origin_scrolls_ = screen_.scrolls();
}

void TerminalEcho::Redraw() {
  TakeOrigin();
  shown_.clear();
  Refresh(last_);
}

TerminalEcho::Place TerminalEcho::PlaceOf(size_t index) const {
  const int width = screen_.width();
  const int offset = origin_column_ - 1 + static_cast<int>(index);
  const int row = origin_row_ - (screen_.scrolls() - origin_scrolls_) + offset / width;
  return {row, offset % width + 1};
}

void TerminalEcho::Refresh(const ReplyEditor& editor) {
  last_ = editor;
  const std::string& reply = editor.reply;
  const size_t common = static_cast<size_t>(
      std::mismatch(shown_.begin(), shown_.begin() + static_cast<long>(std::min(shown_.size(), reply.size())),
                    reply.begin())
          .first -
      shown_.begin());
  if (common < std::max(shown_.size(), reply.size())) {
    // Writing at the start of a row goes through the wrap from the row
    // above, so the text area scrolls when the reply grows past its bottom.
    const Place from = PlaceOf(common);
    if (from.column == 1 && common > 0) {
      screen_.MoveTo(from.row - 1, screen_.width() + 1);
    } else {
      screen_.MoveTo(from.row, from.column);
    }
    screen_.Write(std::string_view(reply).substr(common));
    if (shown_.size() > reply.size()) screen_.Write(std::string(shown_.size() - reply.size(), ' '));
    shown_ = reply;
  }
  MoveToCursor(editor.cursor);
  screen_.ShowCursor(editor.insert_mode ? CursorShape::kBlock : CursorShape::kUnderline);
  screen_.Flush();
}

void TerminalEcho::MoveToCursor(size_t cursor) {
  Place at = PlaceOf(cursor);
  if (at.column == 1 && cursor > 0 && cursor >= shown_.size()) {
    // The cursor would stand past the last column: the wrap is made at once
    // with a blank at the start of the next row, so the cursor shows there.
    screen_.MoveTo(at.row - 1, screen_.width() + 1);
    screen_.Write(" ");
    at = PlaceOf(cursor);
  }
  screen_.MoveTo(at.row, at.column);
}

}  // namespace tovek
