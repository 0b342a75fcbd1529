// The screen as the program keeps it: its own row and column, the text area
// (rows 1 to rows - 1, which scroll; the bottom row stays put), start
// scroll, and the cursor. Every character is placed at an explicit position,
// so nothing depends on the terminal's own wrapping, and a run of
// characters goes out in one write. Output is gathered and sent by Flush.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen.h"
#include "terminal/terminal_io.h"
#include "terminal/terminal_modes.h"

namespace tovek {

enum class CursorShape { kUnderline, kBlock };

struct ScreenOptions {
  bool utf8 = true;
  // The cursor's shapes, how to put them back, and the modes for the run.
  TerminalModes modes;
};

class TerminalScreen : public Screen {
 public:
  // `row` and `column` are where the cursor stands at start (1-based).
  TerminalScreen(TerminalIo& io, ScreenOptions options, ScreenSize size, int row, int column);

  int rows() const { return rows_; }
  int width() const override { return width_; }
  int row() const { return row_; }
  int column() const override { return column_; }
  int text_bottom() const { return rows_ - 1; }
  // How often the text area has scrolled: positions remembered before a
  // scroll have moved up by the difference.
  int scrolls() const { return scrolls_; }

  // Sets the text area as the terminal's scroll region and puts the cursor
  // at the program's position, hidden.
  void Begin() override;
  // Characters (CP437 bytes) by the writing rule: start scroll, the wrap
  // when the column is past the width, one run per row.
  void Write(std::string_view bytes) override;
  void LineEnd() override;
  // The program's position; `column` may be width + 1.
  void MoveTo(int row, int column);
  void ShowCursor(CursorShape shape);
  void HideCursor() override;
  void ShowKeyLabels(bool shown);
  // Gives the screen back: key-label row blanked, scroll region reset, the
  // cursor at the program's position, visible, in the terminal's own shape
  // if it was changed, the modes given back.
  void End() override;
  void Flush() override;
  // The region, the modes, the key-label row where it was shown and the
  // cursor set again, the position taken as at start; an unknown position
  // is the start of the bottom row.
  bool ResumeAt(std::optional<CursorPosition> position) override;
  // What gives the terminal back while the run is stopped, wherever the
  // cursor is then: the whole screen scrolls, the cursor is shown in the
  // shape found, the modes are given back.
  std::string StoppedBytes() const;

  bool key_labels_shown() const { return key_labels_shown_; }
  bool shape_changed() const { return shape_changed_; }

 private:
  void BeforeOutput();
  void ScrollTextArea();
  void PlaceRun(std::string_view bytes);
  void PlaceTerminalCursor(int row, int column);
  void SendShape(CursorShape shape);
  void TakePosition(int row, int column);
  void SetRegion();

  TerminalIo& io_;
  ScreenOptions options_;
  int rows_;
  int width_;
  int row_;
  int column_;
  bool start_scroll_ = false;
  int scrolls_ = 0;
  bool key_labels_shown_ = false;
  bool cursor_visible_ = true;
  bool shape_changed_ = false;
  CursorShape shape_ = CursorShape::kUnderline;
  // Where the terminal's cursor is, when known.
  int terminal_row_ = 0;
  int terminal_column_ = 0;
  std::string out_;
};

}  // namespace tovek
