/*
 * Gathers text, line ends and backspaces in out_ until Flush sends them in one write. Each method
 * that adds output also moves column_, which is all that Write has to go by when it decides where
 * to break a line.
 */
#include "screen/plain_screen.h"

#include <algorithm>

#include "text/cp437.h"

namespace tovek {

PlainScreen::PlainScreen(TerminalIo& io, bool utf8, int width)
    : io_(io), utf8_(utf8), width_(std::clamp(width, 1, kLargestScreenNumber)) {}

void PlainScreen::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (column_ == width_ + 1) LineEnd();
    // At width 80 and column 79, five bytes go out as two, a line end, then three.
    const size_t room = column_ <= width_ ? static_cast<size_t>(width_ - column_ + 1) : bytes.size();
    const size_t n = std::min(bytes.size(), room);
    WriteInLine(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
}

void PlainScreen::WriteInLine(std::string_view bytes) {
  out_ += TerminalText(bytes, utf8_);
  column_ += static_cast<int>(bytes.size());
}

void PlainScreen::Back(int columns) {
  out_.append(static_cast<size_t>(columns), '\b');
  column_ -= columns;
}

void PlainScreen::LineEnd() {
  out_ += "\r\n";
  column_ = 1;
}

bool PlainScreen::ResumeAt(std::optional<CursorPosition> position) {
  // Nothing can be asked here; the shell that continued the run has ended
  // its own line.
  column_ = position ? position->column : 1;
  return true;
}

void PlainScreen::Flush() {
  if (out_.empty()) return;
  io_.WriteScreen(out_);
  out_.clear();
}

}  // namespace tovek
