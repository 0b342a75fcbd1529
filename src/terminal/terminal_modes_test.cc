/*
 * Checks ModesFor on a table of terminal kinds and start answers, comparing the strings that come
 * out. The rows need no terminal: answers are filled in by hand, while the traits come from
 * TraitsOf, so a changed row in the table of kinds shows up here too.
 */
#include "terminal/terminal_modes.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(TerminalModesTest, OnlyWhatCanBePutBackIsChanged) {
  struct Case {
    const char* name;
    TerminalKind kind;
    bool keyboard;
    // The answers: the style (nullptr: none) and the Alt mode's state.
    const char* style;
    // With the keyboard as source and a kind that is asked, only 2 (reset) or no answer lets the
    // mode be taken; 0, 1, 3 and 4 leave it alone.
    std::optional<int> alt;
    std::string shape_given_back;
    std::string taken;
  };
  constexpr TerminalKind kXterm = TerminalKind::kXtermFamily;
  const Case cases[] = {
      {"PlainGetsNothing", TerminalKind::kPlain, true, "2", 2, "", ""},
      {"AnsweredStyleIsPutBack", kXterm, true, "2", 2, "\x1b[2 q", "\x1b[?1036h"},
      {"EmptyStyleIsPutBackAsGiven", kXterm, true, "", 2, "\x1b[ q", "\x1b[?1036h"},
      {"NoStyleAnswerMeansNoShapes", kXterm, true, nullptr, std::nullopt, "", "\x1b[?1036h"},
      {"TmuxDefaultStyle", TerminalKind::kTmuxPane, true, nullptr, std::nullopt, "\x1b[0 q", "\x1b[?1036h"},
      {"AnswerWinsInsideTmux", TerminalKind::kTmuxPane, true, "4", std::nullopt, "\x1b[4 q", "\x1b[?1036h"},
      {"LinuxConsoleShapes", TerminalKind::kLinuxConsole, true, nullptr, std::nullopt, "\x1b[?0c", ""},
      {"OtherVt100NamesNoShapes", TerminalKind::kVt100Family, true, nullptr, std::nullopt, "", "\x1b[?1036h"},
      {"GnuScreenNeverChangesEither", TerminalKind::kGnuScreen, true, "2", 2, "", ""},
      {"AltAlreadySet", kXterm, true, "1", 1, "\x1b[1 q", ""},
      {"AltNotKnown", kXterm, true, "1", 0, "\x1b[1 q", ""},
      {"AltSetForGood", kXterm, true, "1", 3, "\x1b[1 q", ""},
      {"AltResetForGood", kXterm, true, "1", 4, "\x1b[1 q", ""},
      {"KeysRedirected", kXterm, false, "1", 2, "\x1b[1 q", ""},
  };
  for (const Case& c : cases) {
    ModeAnswers answers;
    // A null style leaves the optional unset; an empty one counts as an answer and yields Esc [ q
    // with no number.
    if (c.style != nullptr) answers.cursor_style = c.style;
    answers.alt_sends_escape = c.alt;
    const TerminalModes modes = ModesFor(TraitsOf(c.kind), c.keyboard, answers);
    EXPECT_EQ(modes.shape_given_back, c.shape_given_back) << c.name;
    // No shape is sent that could not be put back.
    EXPECT_EQ(modes.underline_cursor.empty(), c.shape_given_back.empty()) << c.name;
    EXPECT_EQ(modes.modes_taken, c.taken) << c.name;
    // The mode is reset at the end exactly when the run set it.
    EXPECT_EQ(modes.modes_given_back, c.taken.empty() ? "" : "\x1b[?1036l") << c.name;
  }
}

}  // namespace
}  // namespace tovek
