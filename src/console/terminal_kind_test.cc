/*
 * Checks the sorting of TERM values against a table, and the tmux pane test against pairs of TERM
 * and TMUX. The values are passed in directly, so the environment the tests run in plays no part.
 * A null pointer stands for an unset variable in both.
 */
#include "console/terminal_kind.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(TerminalKindTest, OnlyKnownFamiliesGetSequences) {
  struct Case {
    const char* term;
    TerminalKind kind;
  };
  // The near misses matter most here: "vt" and "vt52" lack the length for two digits, "stterm" and
  // "linuxish" go on without a dash. "screen.xterm-256color" is accepted because a family needs
  // only the prefix.
  const Case cases[] = {
      {nullptr, TerminalKind::kPlain},
      {"", TerminalKind::kPlain},
      {"dumb", TerminalKind::kPlain},
      {"emacs", TerminalKind::kPlain},
      {"cons25", TerminalKind::kPlain},
      {"unknown", TerminalKind::kPlain},
      {"vt52", TerminalKind::kPlain},
      {"vt", TerminalKind::kPlain},
      {"stterm", TerminalKind::kPlain},
      {"linuxish", TerminalKind::kPlain},
      {"xterm", TerminalKind::kAnsi},
      {"xterm-256color", TerminalKind::kAnsi},
      {"screen", TerminalKind::kAnsi},
      {"screen.xterm-256color", TerminalKind::kAnsi},
      {"tmux-256color", TerminalKind::kAnsi},
      {"rxvt-unicode-256color", TerminalKind::kAnsi},
      {"vt100", TerminalKind::kAnsi},
      {"vt220", TerminalKind::kAnsi},
      {"vt320-w", TerminalKind::kAnsi},
      {"ansi", TerminalKind::kAnsi},
      {"st-256color", TerminalKind::kAnsi},
      {"st", TerminalKind::kAnsi},
      {"linux", TerminalKind::kLinuxConsole},
      {"linux-16color", TerminalKind::kLinuxConsole},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalKindFor(c.term), c.kind) << (c.term ? c.term : "(unset)");
  }
}

TEST(TerminalKindTest, ATmuxPaneNeedsBothItsVariableAndItsTerm) {
  EXPECT_TRUE(IsTmuxPane("screen", "/tmp/tmux-0/default,1,0"));
  // An empty TMUX still counts as set; only a null pointer means unset.
  EXPECT_TRUE(IsTmuxPane("tmux-256color", ""));
  EXPECT_FALSE(IsTmuxPane("xterm-256color", "/tmp/tmux-0/default,1,0"));
  EXPECT_FALSE(IsTmuxPane("screen", nullptr));
  EXPECT_FALSE(IsTmuxPane(nullptr, "/tmp/tmux-0/default,1,0"));
}

}  // namespace
}  // namespace tovek
