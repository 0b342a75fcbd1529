#include "terminal/terminal_modes.h"

#include "terminal/terminal_sequences.h"

namespace tovek {

namespace {

constexpr int kModeReset = 2;

std::string ShapeGivenBack(const TerminalTraits& kind, const std::optional<std::string>& style) {
  if (kind.underline_cursor.empty()) return "";
  // A style that does not tell the user's shape gives back the terminal's
  // own default, which is that shape.
  const bool tells_nothing = !kind.style_when_unset.empty() && style == kind.style_when_unset;
  if (style && kind.asked_cursor_style && !tells_nothing) return sequence::CursorStyle(*style);
  return std::string(kind.default_cursor);
}

// A terminal that does not know the mode, or holds it for good, is left
// alone; one that has it set already needs nothing. Without an answer the
// mode is set and reset at the end, its usual state.
bool AltModeSet(const TerminalTraits& kind, const std::optional<int>& alt) {
  if (!kind.asked_alt_sends_escape) return false;
  return !alt || *alt == kModeReset;
}

}  // namespace

TerminalModes ModesFor(const TerminalTraits& kind, bool keyboard_is_source, const ModeAnswers& answers) {
  TerminalModes modes;
  if (!kind.positioned) return modes;
  modes.shape_given_back = ShapeGivenBack(kind, answers.cursor_style);
  if (!modes.shape_given_back.empty()) {
    modes.underline_cursor = kind.underline_cursor;
    modes.block_cursor = kind.block_cursor;
  }
  if (!keyboard_is_source) return modes;
  if (AltModeSet(kind, answers.alt_sends_escape)) {
    modes.modes_taken += sequence::kAltSendsEscapeOn;
    modes.modes_given_back += sequence::kAltSendsEscapeOff;
  }
  if (kind.keypad_transmit) {
    modes.modes_taken += sequence::kKeypadTransmitOn;
    modes.modes_given_back += sequence::kKeypadTransmitOff;
  }
  return modes;
}

}  // namespace tovek
