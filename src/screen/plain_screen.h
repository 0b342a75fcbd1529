// The screen of a terminal that takes no sequences (TERM=dumb, emacs, a
// serial line): text, line ends, and backspace over the current line. The
// program's column is counted as redirected output counts it; nothing else
// of the screen is known or changed.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen.h"
#include "terminal/terminal_io.h"

namespace tovek {

class PlainScreen : public Screen {
 public:
  PlainScreen(TerminalIo& io, bool utf8, int width);

  int width() const override { return width_; }
  int column() const override { return column_; }
  void Begin() override {}
  // The writing rule: a line end first when the column is exactly width + 1.
  // A column further on (after a long echo) is left to the terminal's own
  // wrapping.
  void Write(std::string_view bytes) override;
  void LineEnd() override;
  void HideCursor() override {}
  void End() override { Flush(); }
  void Flush() override;
  bool ResumeAt(std::optional<CursorPosition> position) override;

  // The echo's own moves on the current line, with no wrap of the program's.
  void WriteInLine(std::string_view bytes);
  void Back(int columns);

 private:
  TerminalIo& io_;
  bool utf8_;
  int width_;
  int column_ = 1;
  std::string out_;
};

}  // namespace tovek
