#include "console/terminal_modes.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(TerminalModesTest, OnlyWhatCanBePutBackIsChanged) {
  struct Case {
    const char* name;
    TerminalKind kind;
    bool inside_tmux;
    bool keyboard;
    ModeAnswers answers;
    std::string shape_given_back;
    std::string taken;
  };
  const Case cases[] = {
      {"PlainGetsNothing", TerminalKind::kPlain, true, true, {"2", 2}, "", ""},
      {"AnsweredStyleIsPutBack", TerminalKind::kAnsi, false, true, {"2", 2}, "\x1b[2 q", "\x1b[?1036h"},
      {"EmptyStyleIsPutBackAsGiven", TerminalKind::kAnsi, false, true, {"", 2}, "\x1b[ q", "\x1b[?1036h"},
      {"NoStyleAnswerMeansNoShapes", TerminalKind::kAnsi, false, true, {}, "", "\x1b[?1036h"},
      {"TmuxDefaultStyle", TerminalKind::kAnsi, true, true, {}, "\x1b[0 q", "\x1b[?1036h"},
      {"AnswerWinsInsideTmux", TerminalKind::kAnsi, true, true, {"4", std::nullopt}, "\x1b[4 q", "\x1b[?1036h"},
      {"LinuxConsoleShapes", TerminalKind::kLinuxConsole, false, true, {}, "\x1b[?0c", ""},
      {"AltAlreadySet", TerminalKind::kAnsi, false, true, {"1", 1}, "\x1b[1 q", ""},
      {"AltNotKnown", TerminalKind::kAnsi, false, true, {"1", 0}, "\x1b[1 q", ""},
      {"AltSetForGood", TerminalKind::kAnsi, false, true, {"1", 3}, "\x1b[1 q", ""},
      {"AltResetForGood", TerminalKind::kAnsi, false, true, {"1", 4}, "\x1b[1 q", ""},
      {"KeysRedirected", TerminalKind::kAnsi, false, false, {"1", 2}, "\x1b[1 q", ""},
  };
  for (const Case& c : cases) {
    const TerminalModes modes = ModesFor(c.kind, c.inside_tmux, c.keyboard, c.answers);
    EXPECT_EQ(modes.shape_given_back, c.shape_given_back) << c.name;
    EXPECT_EQ(modes.modes_taken, c.taken) << c.name;
    EXPECT_EQ(modes.modes_given_back, c.taken.empty() ? "" : "\x1b[?1036l") << c.name;
  }
}

}  // namespace
}  // namespace tovek
