#include "console/terminal_modes.h"

#include "console/terminal_sequences.h"

namespace tovek {

namespace {

constexpr int kModeReset = 2;

std::string ShapeGivenBack(TerminalKind kind, bool inside_tmux, const std::optional<std::string>& style) {
  if (kind == TerminalKind::kLinuxConsole) return std::string(sequence::kLinuxDefaultCursor);
  if (style) return sequence::CursorStyle(*style);
  // tmux's style 0 is the pane's default, not a blinking block.
  if (inside_tmux) return std::string(sequence::kDefaultCursor);
  return "";
}

}  // namespace

TerminalModes ModesFor(TerminalKind kind, bool inside_tmux, bool keyboard_is_source, const ModeAnswers& answers) {
  TerminalModes modes;
  if (kind == TerminalKind::kPlain) return modes;
  modes.shape_given_back = ShapeGivenBack(kind, inside_tmux, answers.cursor_style);
  // The Linux console sends Esc before an Alt key of its own accord.
  if (kind != TerminalKind::kAnsi || !keyboard_is_source) return modes;
  // A terminal that does not know the mode, or holds it for good, is left
  // alone; one that has it set already needs nothing. Without an answer the
  // mode is set and reset at the end, its usual state.
  const std::optional<int>& alt = answers.alt_sends_escape;
  if (alt && *alt != kModeReset) return modes;
  modes.modes_taken = sequence::kAltSendsEscapeOn;
  modes.modes_given_back = sequence::kAltSendsEscapeOff;
  return modes;
}

}  // namespace tovek
