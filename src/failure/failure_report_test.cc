/*
 * Pins the exact text of failure reports and the message table behind them: the layout with its
 * module name and address, the substitute for numbers without a text, and the fixed messages
 * looked up by key.
 */
#include "failure/failure_report.h"

#include <gtest/gtest.h>

#include "failure/message_table.h"

namespace tovek {
namespace {

// The four spaces before "at" are the three that pad the module name to eight bytes and one
// separator. Segment and offset print as four upper-case hex digits, so 0x0E0F keeps its leading
// zero.
TEST(FailureReport, LayoutIsExact) {
  EXPECT_EQ(FormatFailureReport(NumberedErrorKey(64), {0x0001, 0x00C4}),
            "\r\nBad file name in module TOVEK    at address 0001:00C4\r\n");
  EXPECT_EQ(FormatFailureReport(NumberedErrorKey(75), {0xABCD, 0x0E0F}),
            "\r\nPath/File access error in module TOVEK    at address ABCD:0E0F\r\n");
}

TEST(FailureReport, KeyWithoutTextIsUnprintable) {
  for (int number : {1, 8, 60, 81, 254, 255}) {
    EXPECT_EQ(FormatFailureReport(NumberedErrorKey(number), {}),
              "\r\nUnprintable error in module TOVEK    at address 0000:0000\r\n")
        << number;
  }
}

TEST(MessageTable, NumberedTextsByNumber) {
  const std::vector<std::pair<int, std::string_view>> table = {
      {5, "Illegal function call"},    {6, "Overflow"},           {14, "Out of string space"},
      {52, "Bad file name or number"}, {53, "File not found"},    {61, "Disk full"},
      {62, "Input past end of file"},  {63, "Bad record number"}, {69, "Communication-buffer overflow"},
      {70, "Permission denied"},       {76, "Path not found"},    {80, "Feature removed"}};
  for (const auto& [number, text] : table) EXPECT_EQ(FailureText(NumberedErrorKey(number)), text) << number;
  int numbered = 0;
  // Adds one for each number that has a text, so a text added or dropped outside the table above
  // also changes the total.
  for (int n = 1; n <= 254; ++n) numbered += LookUpMessage(NumberedErrorKey(n)).has_value();
  EXPECT_EQ(numbered, 43);
}

TEST(MessageTable, FixedTexts) {
  EXPECT_EQ(LookUpMessage(message::kHitAnyKey), "Hit any key to return to system");
  EXPECT_EQ(LookUpMessage(message::kBreak), "*Break*");
  EXPECT_EQ(LookUpMessage(message::kStringSpaceCorrupt), "String space corrupt");
  // An unknown key yields no value here; the "Unprintable error" wording belongs to the report.
  EXPECT_FALSE(LookUpMessage(0x1234).has_value());
}

}  // namespace
}  // namespace tovek
