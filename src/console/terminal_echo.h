// The echo of a reply on the terminal screen, redrawn from the editor's
// state after each change: from the first changed character to the end,
// blanks over what a longer former reply left, then the cursor at its place
// in the shape of the mode.
#pragma once

#include <functional>
#include <string>

#include "console/redrawable_echo.h"
#include "screen/terminal_screen.h"

namespace tovek {

class TerminalEcho : public RedrawableEcho {
 public:
  // The echo starts where the screen's position stands; `beep` sounds the
  // bell wherever the console's beep goes.
  TerminalEcho(TerminalScreen& screen, std::function<void()> beep);

  void Refresh(const ReplyEditor& editor) override;
  void Beep() override { beep_(); }
  void ToggleKeyLabels() override { screen_.ShowKeyLabels(!screen_.key_labels_shown()); }
  void Redraw() override;
  void ShowCursorAgain() override { Refresh(last_); }

  // Puts the screen's position where the reply's cursor is shown.
  void MoveToCursor(size_t cursor);

 private:
  struct Place {
    int row;
    int column;
  };
  // Where the reply's character `index` stands on the screen now.
  Place PlaceOf(size_t index) const;
  // The echo starts where the screen's position stands.
  void TakeOrigin();

  TerminalScreen& screen_;
  std::function<void()> beep_;
  int origin_row_;
  int origin_column_;
  int origin_scrolls_;
  std::string shown_;
  ReplyEditor last_;
};

}  // namespace tovek
