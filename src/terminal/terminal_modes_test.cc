/*
 * Runs one table of terminal kinds, keyboard flags and start-up answers through ModesFor and
 * compares the strings it returns. A row spells out the shape restorer and the bytes sent on
 * taking the terminal; the bytes for giving it back are derived from the latter, so a row cannot
 * state the two inconsistently. The sequences are written out here rather than taken from the
 * program's constants, so an edit there does not silently alter what is expected.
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
    // With a keyboard, the xterm rows expect the request for state 2 (reset) or no answer; 0, 1, 3
    // and 4 leave the mode alone.
    std::optional<int> alt;
    std::string shape_given_back;
    std::string taken;
  };
  constexpr TerminalKind kXterm = TerminalKind::kXtermFamily;
  constexpr TerminalKind kKitty = TerminalKind::kKitty;
  const std::string alt = "\x1b[?1036h";
  // Application cursor keys, then application keypad; the rows expect the pair as one unit, after
  // `alt` where both appear.
  const std::string keypad = "\x1b[?1h\x1b=";
  const Case cases[] = {
      {"PlainGetsNothing", TerminalKind::kPlain, true, "2", 2, "", ""},
      {"AnsweredStyleIsPutBack", kXterm, true, "2", 2, "\x1b[2 q", alt + keypad},
      {"EmptyStyleIsPutBackAsGiven", kXterm, true, "", 2, "\x1b[ q", alt + keypad},
      {"NoStyleAnswerMeansNoShapes", kXterm, true, nullptr, std::nullopt, "", alt + keypad},
      {"TmuxDefaultStyle", TerminalKind::kTmuxPane, true, nullptr, std::nullopt, "\x1b[0 q", alt + keypad},
      {"AnswerWinsInsideTmux", TerminalKind::kTmuxPane, true, "4", std::nullopt, "\x1b[4 q", alt + keypad},
      {"LinuxConsoleShapes", TerminalKind::kLinuxConsole, true, nullptr, std::nullopt, "\x1b[?0c", ""},
      {"OtherVt100NamesNoShapes", TerminalKind::kVt100Family, true, nullptr, std::nullopt, "", alt + keypad},
      {"GnuScreenNeverChangesEither", TerminalKind::kGnuScreen, true, "2", 2, "", keypad},
      {"AltAlreadySet", kXterm, true, "1", 1, "\x1b[1 q", keypad},
      {"AltNotKnown", kXterm, true, "1", 0, "\x1b[1 q", keypad},
      {"AltSetForGood", kXterm, true, "1", 3, "\x1b[1 q", keypad},
      {"AltResetForGood", kXterm, true, "1", 4, "\x1b[1 q", keypad},
      {"KeysRedirected", kXterm, false, "1", 2, "\x1b[1 q", ""},
      // kitty tells "1" while no program set a shape: that is its default.
      {"KittyUnsetIsItsDefault", kKitty, true, "1", 0, "\x1b[0 q", keypad},
      {"KittyOtherStylesExact", kKitty, true, "2", 0, "\x1b[2 q", keypad},
      {"KittyUnansweredDefault", kKitty, true, nullptr, std::nullopt, "\x1b[0 q", alt + keypad},
      {"XtermsOneIsExact", kXterm, true, "1", 1, "\x1b[1 q", keypad},
      {"VteDefault", TerminalKind::kVte, true, nullptr, 1, "\x1b[0 q", keypad},
      {"UnaskedTerminalsDefault", TerminalKind::kSt, true, "2", std::nullopt, "\x1b[0 q", keypad},
      {"ZuttyNeverChanged", TerminalKind::kZutty, true, nullptr, std::nullopt, "", keypad},
  };
  for (const Case& c : cases) {
    ModeAnswers answers;
    // Null leaves the answer unset while "" is an answer that is empty: for xterm the first
    // expects no restorer, the second "\x1b[ q".
    if (c.style != nullptr) answers.cursor_style = c.style;
    answers.alt_sends_escape = c.alt;
    const TerminalModes modes = ModesFor(TraitsOf(c.kind), c.keyboard, answers);
    EXPECT_EQ(modes.shape_given_back, c.shape_given_back) << c.name;
    // No shape is sent that could not be put back.
    EXPECT_EQ(modes.underline_cursor.empty(), c.shape_given_back.empty()) << c.name;
    EXPECT_EQ(modes.modes_taken, c.taken) << c.name;
    // Each mode taken is given back, in the same order.
    std::string given_back = c.taken;
    // Swapping each sequence in place keeps the order: "\x1b[?1036h\x1b[?1h\x1b=" becomes
    // "\x1b[?1036l\x1b[?1l\x1b>".
    for (const auto& [on, off] :
         {std::pair{alt, std::string("\x1b[?1036l")}, std::pair{keypad, std::string("\x1b[?1l\x1b>")}}) {
      // A mode the row does not take is skipped, so an empty `taken` expects nothing given back.
      if (const size_t at = given_back.find(on); at != std::string::npos) given_back.replace(at, on.size(), off);
    }
    EXPECT_EQ(modes.modes_given_back, given_back) << c.name;
  }
}

}  // namespace
}  // namespace tovek
