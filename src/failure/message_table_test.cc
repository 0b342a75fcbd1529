#include "failure/message_table.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace tovek {
namespace {

TEST(MessageTable, NumberedTextsByNumber) {
  const std::vector<std::pair<int, std::string_view>> table = {
      {5, "Illegal function call"},    {6, "Overflow"},           {14, "Out of string space"},
      {52, "Bad file name or number"}, {53, "File not found"},    {61, "Disk full"},
      {62, "Input past end of file"},  {63, "Bad record number"}, {69, "Communication-buffer overflow"},
      {70, "Permission denied"},       {76, "Path not found"},    {80, "Feature removed"}};
  for (const auto& [number, text] : table) EXPECT_EQ(FailureText(NumberedErrorKey(number)), text) << number;
  int numbered = 0;
  for (int n = 1; n <= 254; ++n) numbered += LookUpMessage(NumberedErrorKey(n)).has_value();
  EXPECT_EQ(numbered, 43);
}

TEST(MessageTable, FixedTexts) {
  EXPECT_EQ(LookUpMessage(message::kHitAnyKey), "Hit any key to return to system");
  EXPECT_EQ(LookUpMessage(message::kBreak), "*Break*");
  EXPECT_EQ(LookUpMessage(message::kStringSpaceCorrupt), "String space corrupt");
  EXPECT_FALSE(LookUpMessage(0x1234).has_value());
}

}  // namespace
}  // namespace tovek
