#include "terminal/terminal_kind.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tovek {
namespace {

const char* const kTmux = "/tmp/tmux-0/default,1,0";
const char* const kSty = "1234.pts-0.host";

TEST(TerminalKindTest, KnownByItsNameAndTheSignsThatOutrankIt) {
  struct Case {
    const char* term;
    const char* tmux;
    const char* sty;
    TerminalKind kind;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, TerminalKind::kPlain},
      {"", nullptr, nullptr, TerminalKind::kPlain},
      {"dumb", nullptr, nullptr, TerminalKind::kPlain},
      {"emacs", nullptr, nullptr, TerminalKind::kPlain},
      {"cons25", nullptr, nullptr, TerminalKind::kPlain},
      {"unknown", nullptr, nullptr, TerminalKind::kPlain},
      {"vt52", nullptr, nullptr, TerminalKind::kPlain},
      {"vt", nullptr, nullptr, TerminalKind::kPlain},
      {"vt1", nullptr, nullptr, TerminalKind::kPlain},
      {"stterm", nullptr, nullptr, TerminalKind::kPlain},
      {"linuxish", nullptr, nullptr, TerminalKind::kPlain},
      // A plain terminal stays plain whatever it was started from.
      {"dumb", kTmux, kSty, TerminalKind::kPlain},
      {"xterm", nullptr, nullptr, TerminalKind::kXtermFamily},
      {"xterm-256color", nullptr, nullptr, TerminalKind::kXtermFamily},
      {"rxvt-unicode-256color", nullptr, nullptr, TerminalKind::kXtermFamily},
      {"vt100", nullptr, nullptr, TerminalKind::kVt100Family},
      {"vt220", nullptr, nullptr, TerminalKind::kVt100Family},
      {"vt320-w", nullptr, nullptr, TerminalKind::kVt100Family},
      {"ansi", nullptr, nullptr, TerminalKind::kVt100Family},
      {"st-256color", nullptr, nullptr, TerminalKind::kXtermFamily},
      {"st", nullptr, nullptr, TerminalKind::kXtermFamily},
      {"mlterm", nullptr, nullptr, TerminalKind::kXtermFamily},
      {"putty-256color", nullptr, nullptr, TerminalKind::kVt100Family},
      {"vt220", nullptr, kSty, TerminalKind::kGnuScreen},
      {"linux", nullptr, nullptr, TerminalKind::kLinuxConsole},
      {"linux-16color", nullptr, nullptr, TerminalKind::kLinuxConsole},
      // tmux alone names its panes tmux; a TERM of screen is tmux's only
      // with its variable, and otherwise (over ssh, say) GNU screen's.
      {"tmux-256color", nullptr, nullptr, TerminalKind::kTmuxPane},
      {"screen", kTmux, nullptr, TerminalKind::kTmuxPane},
      {"screen-256color", kTmux, nullptr, TerminalKind::kTmuxPane},
      {"screen", nullptr, nullptr, TerminalKind::kGnuScreen},
      {"screen.xterm-256color", nullptr, nullptr, TerminalKind::kGnuScreen},
      {"screen", nullptr, kSty, TerminalKind::kGnuScreen},
      // GNU screen told to name its windows xterm still is GNU screen.
      {"xterm-256color", nullptr, kSty, TerminalKind::kGnuScreen},
      // A terminal started inside tmux has a TERM of its own.
      {"xterm-256color", kTmux, nullptr, TerminalKind::kXtermFamily},
      // One multiplexer inside the other: the cautious one.
      {"screen", kTmux, kSty, TerminalKind::kGnuScreen},
      {"tmux-256color", kTmux, kSty, TerminalKind::kTmuxPane},
      // The Linux console keeps its own shapes.
      {"linux", kTmux, kSty, TerminalKind::kLinuxConsole},
  };
  for (const Case& c : cases) {
    std::map<std::string, const char*> environment;
    if (c.term) environment["TERM"] = c.term;
    if (c.tmux) environment["TMUX"] = c.tmux;
    if (c.sty) environment["STY"] = c.sty;
    const TerminalKind kind = TerminalKindFor([&](const char* name) -> const char* {
      const auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second;
    });
    EXPECT_EQ(kind, c.kind) << (c.term ? c.term : "(unset)") << (c.tmux ? " TMUX" : "") << (c.sty ? " STY" : "");
  }
}

TEST(TerminalKindTest, EachKindHasItsRow) {
  for (const TerminalKind kind : {TerminalKind::kPlain, TerminalKind::kXtermFamily, TerminalKind::kVt100Family,
                                  TerminalKind::kLinuxConsole, TerminalKind::kTmuxPane, TerminalKind::kGnuScreen}) {
    EXPECT_EQ(TraitsOf(kind).kind, kind);
  }
}

}  // namespace
}  // namespace tovek
