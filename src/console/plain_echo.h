// The echo of a reply on a terminal that takes no sequences: characters are
// appended, and the cursor is moved left by backspace and right by writing
// the character under it again. A change in the middle rewrites the rest of
// the reply, blanks over what a longer former reply left, and backs up to
// the cursor.
#pragma once

#include <functional>
#include <string>

#include "console/redrawable_echo.h"
#include "screen/plain_screen.h"

namespace tovek {

class PlainEcho : public RedrawableEcho {
 public:
  PlainEcho(PlainScreen& screen, std::function<void()> beep) : screen_(screen), beep_(std::move(beep)) {}

  void Refresh(const ReplyEditor& editor) override;
  void Beep() override { beep_(); }
  // There is no bottom row to show key labels on.
  void ToggleKeyLabels() override {}
  void Redraw() override;
  void ShowCursorAgain() override { Refresh(last_); }

 private:
  // Puts the terminal's cursor before the reply's character `index`.
  void MoveTo(size_t index);

  PlainScreen& screen_;
  std::function<void()> beep_;
  std::string shown_;
  // Where the terminal's cursor stands, as an index into the reply; past
  // its end after blanks were written over a longer former reply.
  size_t at_ = 0;
  ReplyEditor last_;
};

}  // namespace tovek
