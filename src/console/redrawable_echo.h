// An echo that can draw the whole reply afresh where the screen's position
// now stands, after the terminal was handed to someone else.
#pragma once

#include "console/reply_reader.h"

namespace tovek {

class RedrawableEcho : public ReplyEcho {
 public:
  // The whole reply, from the screen's position.
  virtual void Redraw() = 0;
  // Only the cursor, where the reply is already shown.
  virtual void ShowCursorAgain() = 0;
};

}  // namespace tovek
