/*
 * Feeds the scanner whole byte strings and compares both outputs, the report and the type-ahead,
 * so a byte lost or out of order shows up as well as a wrong position.
 */
#include "console/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

namespace tovek {
namespace {

struct ReportCase {
  const char* name;
  std::string bytes;
  std::optional<CursorPosition> report;
  std::string type_ahead;
};

TEST(CursorReportScannerTest, FindsTheReportAndKeepsEverythingElse) {
  const ReportCase cases[] = {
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
  };
  for (const ReportCase& c : cases) {
    CursorReportScanner scanner;
    for (const char b : c.bytes) scanner.Feed(static_cast<uint8_t>(b));
    // Without this the cut-off case would leave only q in the type-ahead, with the rest still held
    // as a candidate.
    scanner.Finish();
    EXPECT_EQ(scanner.report(), c.report) << c.name;
    EXPECT_EQ(scanner.type_ahead(), c.type_ahead) << c.name;
  }
}

TEST(CursorReportScannerTest, FeedSaysWhenTheReportIsComplete) {
  CursorReportScanner scanner;
  const std::string bytes = "x\x1b[4;2R";
  // The loop stops one byte short of the closing R, so the leading x and every partial report must
  // give false.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) EXPECT_FALSE(scanner.Feed(static_cast<uint8_t>(bytes[i])));
  EXPECT_TRUE(scanner.Feed('R'));
}

}  // namespace
}  // namespace tovek
