/*
 * Runs a table of terminal kinds, keyboard flags and terminal answers through ModesFor and
 * compares the sequences it returns. Each row states what puts the cursor shape back and what
 * takes the Alt mode. The loop derives the remaining expectations from those two.
 */
#include "console/terminal_modes.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(TerminalModesTest, OnlyWhatCanBePutBackIsChanged) {
  struct Case {
    const char* name;
    TerminalKind kind;
    bool keyboard;
    ModeAnswers answers;
    std::string shape_given_back;
    std::string taken;
  };
  constexpr TerminalKind kVt100 = TerminalKind::kVt100Family;
  // The inner braces hold the cursor style and the Alt mode's state as the terminal answered them.
  // On the kVt100 rows with the keyboard as source, state 2 or no answer lets the mode be taken,
  // while 0, 1, 3 and 4 leave it alone. An empty style is still an answer, unlike a missing one.
  const Case cases[] = {
      {"PlainGetsNothing", TerminalKind::kPlain, true, {"2", 2}, "", ""},
      {"AnsweredStyleIsPutBack", kVt100, true, {"2", 2}, "\x1b[2 q", "\x1b[?1036h"},
      {"EmptyStyleIsPutBackAsGiven", kVt100, true, {"", 2}, "\x1b[ q", "\x1b[?1036h"},
      {"NoStyleAnswerMeansNoShapes", kVt100, true, {}, "", "\x1b[?1036h"},
      {"TmuxDefaultStyle", TerminalKind::kTmuxPane, true, {}, "\x1b[0 q", "\x1b[?1036h"},
      {"AnswerWinsInsideTmux", TerminalKind::kTmuxPane, true, {"4", std::nullopt}, "\x1b[4 q", "\x1b[?1036h"},
      {"LinuxConsoleShapes", TerminalKind::kLinuxConsole, true, {}, "\x1b[?0c", ""},
      {"GnuScreenNeverChangesEither", TerminalKind::kGnuScreen, true, {"2", 2}, "", ""},
      {"AltAlreadySet", kVt100, true, {"1", 1}, "\x1b[1 q", ""},
      {"AltNotKnown", kVt100, true, {"1", 0}, "\x1b[1 q", ""},
      {"AltSetForGood", kVt100, true, {"1", 3}, "\x1b[1 q", ""},
      {"AltResetForGood", kVt100, true, {"1", 4}, "\x1b[1 q", ""},
      {"KeysRedirected", kVt100, false, {"1", 2}, "\x1b[1 q", ""},
  };
  for (const Case& c : cases) {
    const TerminalModes modes = ModesFor(TraitsOf(c.kind), c.keyboard, c.answers);
    EXPECT_EQ(modes.shape_given_back, c.shape_given_back) << c.name;
    // No shape is sent that could not be put back.
    EXPECT_EQ(modes.underline_cursor.empty(), c.shape_given_back.empty()) << c.name;
    EXPECT_EQ(modes.modes_taken, c.taken) << c.name;
    // A reset is owed only for a mode that was taken, so a row with an empty `taken` must give
    // nothing back either.
    EXPECT_EQ(modes.modes_given_back, c.taken.empty() ? "" : "\x1b[?1036l") << c.name;
  }
}

}  // namespace
}  // namespace tovek
