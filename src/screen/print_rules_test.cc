/*
 * Checks by table the text a count is printed as, and whether an item must start a new line at a
 * given column and width.
 */
#include "screen/print_rules.h"

#include <gtest/gtest.h>

#include <climits>

namespace tovek {
namespace {

TEST(FormatCount, SignDigitsBlank) {
  // The ends matter here: 0 must still give one digit, and INT64_MIN has a magnitude that int64_t
  // cannot hold.
  const std::vector<std::pair<int64_t, std::string>> table = {
      {0, " 0 "},          {3, " 3 "},         {1, " 1 "},         {-5, "-5 "},
      {-32768, "-32768 "}, {32767, " 32767 "}, {40000, " 40000 "}, {INT64_MIN, "-9223372036854775808 "}};
  for (const auto& [count, text] : table) EXPECT_EQ(FormatCount(count), text) << count;
}

struct FitCase {
  int64_t column;
  size_t length;
  int width;
  bool line_end;
};

TEST(ItemNeedsLineEnd, ByColumnAndLength) {
  // At column 2 of 80 there is room for 79, so 80 breaks. At column 81 the room is 0 and an empty
  // item still fits; at 82 it is -1 and even that breaks.
  const std::vector<FitCase> table = {{1, 200, 80, false},  // a line that is still empty takes any item
                                      {1, 0, 80, false},   {2, 79, 80, false}, {2, 80, 80, true},   {80, 1, 80, false},
                                      {80, 2, 80, true},   {81, 0, 80, false}, {81, 1, 80, true},   {82, 0, 80, true},
                                      {100, 0, 80, true},  {15, 0, 80, false}, {21, 20, 40, false}, {22, 20, 40, true}};
  for (const FitCase& c : table) {
    EXPECT_EQ(ItemNeedsLineEnd(c.column, c.length, c.width), c.line_end)
        << "column " << c.column << " length " << c.length << " width " << c.width;
  }
}

}  // namespace
}  // namespace tovek
