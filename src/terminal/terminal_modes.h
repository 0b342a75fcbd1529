// The terminal settings the run changes besides termios, worked out from
// the terminal kind's row and its answers at start: the cursor's shapes and
// how to put the shape back, and whether to ask for Esc before a key with
// Alt. Only what can be put back exactly is ever changed.
#pragma once

#include <optional>
#include <string>

#include "terminal/terminal_kind.h"

namespace tovek {

struct TerminalModes {
  // The shapes of overwrite and insert mode.
  std::string underline_cursor;
  std::string block_cursor;
  // Puts the cursor's shape back as found; empty when that cannot be done,
  // and then the shape is never changed.
  std::string shape_given_back;
  // Sent when the run takes the terminal (and again after a continue), and
  // when it gives the terminal back.
  std::string modes_taken;
  std::string modes_given_back;
};

struct ModeAnswers {
  // The terminal's cursor style number, when it told it.
  std::optional<std::string> cursor_style;
  // The state of the Alt-sends-Esc mode, when the terminal told it.
  std::optional<int> alt_sends_escape;
};

// `keyboard_is_source`: keys are typed, so Alt matters.
TerminalModes ModesFor(const TerminalTraits& kind, bool keyboard_is_source, const ModeAnswers& answers);

}  // namespace tovek
