/*
 * Runs byte strings through the scanner one byte at a time and checks what it recognised against
 * what it left as type-ahead. A table covers whole, broken, foreign and interleaved answers, and a
 * second test pins down the byte at which Feed turns true.
 */
#include "terminal/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace tovek {
namespace {

struct AnswerCase {
  const char* name;
  std::string bytes;
  std::optional<CursorPosition> cursor;
  std::string type_ahead;
  // Rows that leave these last two fields out still check them: the scanner must then have
  // recorded nothing.
  std::optional<int> alt_sends_escape = std::nullopt;
  // A setting of just " q" counts as a style without digits, which is a value and not nullopt; a
  // reply with nothing after "$r" leaves nullopt.
  std::optional<std::string> cursor_style = std::nullopt;
};

TEST(TerminalAnswerScannerTest, FindsTheAnswersAndKeepsEverythingElse) {
  // In ArrowTypedBefore, Esc and "[" could open a cursor report, but "D" fits no shape, so all
  // three bytes become type-ahead and the next Esc starts afresh. In HugeNumbersAreCut the cap
  // applies after each digit: 99999 becomes 65535 and stays there, so the int cannot overflow.
  const AnswerCase cases[] = {
      {"ReportAlone", "\x1b[12;40R", CursorPosition{12, 40}, ""},
      {"TypedBefore", "abc\x1b[25;1R", CursorPosition{25, 1}, "abc"},
      {"TypedAfter", "\x1b[3;7Rxy", CursorPosition{3, 7}, "xy"},
      {"ArrowTypedBefore", "\x1b[D\x1b[5;9R", CursorPosition{5, 9}, "\x1b[D"},
      {"CtrlArrowTypedBefore", "\x1b[1;5C\x1b[5;9R", CursorPosition{5, 9}, "\x1b[1;5C"},
      {"LoneEscTypedBefore", "\x1b\x1b[2;2R", CursorPosition{2, 2}, "\x1b"},
      {"NoReport", "hello\r", std::nullopt, "hello\r"},
      {"CutOffReport", "q\x1b[12;4", std::nullopt, "q\x1b[12;4"},
      {"NoColumn", "\x1b[12R", std::nullopt, "\x1b[12R"},
      {"EmptyRow", "\x1b[;4R", std::nullopt, "\x1b[;4R"},
      {"Utf8Before", "\xc3\xa9\x1b[1;1R", CursorPosition{1, 1}, "\xc3\xa9"},
      {"SixteenBitPositions", "\x1b[300;299R", CursorPosition{300, 299}, ""},
      {"HugeNumbersAreCut", "\x1b[99999999;70000R", CursorPosition{65535, 65535}, ""},
      {"AllThreeAnswers", "\x1b[?1036;2$y\x1bP1$r2 q\x1b\\\x1b[4;1R", CursorPosition{4, 1}, "", 2, "2"},
      {"AltModeSet", "\x1b[?1036;1$y\x1b[4;1R", CursorPosition{4, 1}, "", 1},
      {"StyleWithoutNumber", "\x1bP1$r q\x1b\\\x1b[4;1R", CursorPosition{4, 1}, "", std::nullopt, ""},
      {"OldFormOfAValidStyle", "\x1bP0$r6 q\x1b\\\x1b[4;1R", CursorPosition{4, 1}, "", std::nullopt, "6"},
      {"StyleQuestionNotKnown", "\x1bP0$r\x1b\\\x1b[4;1R", CursorPosition{4, 1}, ""},
      {"AnotherSettingIsNoStyle", "\x1bP1$r0m\x1b\\\x1b[4;1R", CursorPosition{4, 1}, ""},
      {"AnotherModeIsTypeAhead", "\x1b[?25;1$y\x1b[4;1R", CursorPosition{4, 1}, "\x1b[?25;1$y"},
      {"KeysBetweenTheAnswers", "a\x1bP1$r4 q\x1b\\b\x1b[D\x1b[4;1Rc", CursorPosition{4, 1}, "ab\x1b[Dc", std::nullopt,
       "4"},
      {"CutOffStyleIsTypeAhead", "\x1bP1$r2 q", std::nullopt, "\x1bP1$r2 q"},
      {"AltTypedKeyIsNoAnswer", "\x1bP\x1b[4;1R", CursorPosition{4, 1}, "\x1bP"},
  };
  for (const AnswerCase& c : cases) {
    TerminalAnswerScanner scanner;
    // Feeding goes on after the position is found, which is how "xy" in TypedAfter reaches the
    // type-ahead.
    for (const char b : c.bytes) scanner.Feed(static_cast<uint8_t>(b));
    // In CutOffReport the unfinished answer is held back until this call appends it behind "q".
    scanner.Finish();
    EXPECT_EQ(scanner.cursor(), c.cursor) << c.name;
    EXPECT_EQ(scanner.type_ahead(), c.type_ahead) << c.name;
    EXPECT_EQ(scanner.alt_sends_escape(), c.alt_sends_escape) << c.name;
    EXPECT_EQ(scanner.cursor_style(), c.cursor_style) << c.name;
  }
}

TEST(TerminalAnswerScannerTest, FeedSaysWhenTheCursorPositionIsComplete) {
  TerminalAnswerScanner scanner;
  const std::string bytes = "x\x1bP1$r2 q\x1b\\\x1b[4;2R";
  // The style answer completes inside this loop and must still give false, as only the cursor
  // position counts.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) EXPECT_FALSE(scanner.Feed(static_cast<uint8_t>(bytes[i])));
  EXPECT_TRUE(scanner.Feed('R'));
}

}  // namespace
}  // namespace tovek
