// What the terminal named by TERM can be sent. Only terminals known to
// understand positioning, scroll regions and the usual private modes get
// them; any other (dumb, emacs, cons25, an unknown name, TERM unset) gets
// plain lines and nothing else.
#pragma once

#include <string_view>

namespace tovek {

enum class TerminalKind {
  // Text, line ends, backspace and the bell only.
  kPlain,
  // The sequences of the VT100 family and its descendants.
  kAnsi,
  // As kAnsi, with the Linux console's own cursor shapes.
  kLinuxConsole,
};

// `term` is TERM's value; nullptr when it is unset.
TerminalKind TerminalKindFor(const char* term);

// A tmux pane: TMUX (`tmux`) is set and TERM is one a pane gets. A terminal
// started from inside tmux inherits TMUX but sets a TERM of its own.
bool IsTmuxPane(const char* term, const char* tmux);

}  // namespace tovek
