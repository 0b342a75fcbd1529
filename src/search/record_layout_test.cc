/*
 * Checks how a file's length alone decides record length and count, and that too many records
 * raise an error instead of giving a layout. The first table stops at the largest count allowed;
 * the second test starts one record above it.
 */
#include "search/record_layout.h"

#include <gtest/gtest.h>

#include "failure/run_time_error.h"

namespace tovek {
namespace {

struct LayoutCase {
  int64_t length;
  int record_length;  // 0: invalid
  int64_t count;
};

TEST(ChooseRecordLayout, ByFileLength) {
  // 9030 is 43 x 210 and also 21 x 430, and the longer record wins. 6881070 and 14089810 are 32767
  // records of each kind. The last two lengths are multiples of neither, so they give no layout,
  // however large, and do not overflow.
  const std::vector<LayoutCase> table = {{0, 430, 0},
                                         {210, 210, 1},
                                         {420, 210, 2},
                                         {430, 430, 1},
                                         {860, 430, 2},
                                         {9030, 430, 21},
                                         {18060, 430, 42},
                                         {211, 0, 0},
                                         {1, 0, 0},
                                         {6881070, 210, 32767},
                                         {14089810, 430, 32767},
                                         {6881060, 0, 0},
                                         {int64_t{1} << 40, 0, 0}};
  for (const LayoutCase& c : table) {
    const auto layout = ChooseRecordLayout(c.length);
    if (c.record_length == 0) {
      EXPECT_FALSE(layout.has_value()) << c.length;
      continue;
    }
    // Ends the test here, since the lines below would dereference an empty optional.
    ASSERT_TRUE(layout.has_value()) << c.length;
    EXPECT_EQ(layout->record_length, c.record_length) << c.length;
    EXPECT_EQ(layout->record_count, c.count) << c.length;
  }
}

TEST(ChooseRecordLayout, MoreThan32767RecordsOverflows) {
  // The first two are 32768 records of 210 and of 430 bytes. The last holds 2^33 records, a count
  // whose low 32 bits are all zero, so narrowing it before the comparison would hide the overflow.
  for (int64_t length :
       {int64_t{6881280}, int64_t{14090240}, int64_t{430} * 100000, int64_t{210} * (int64_t{1} << 33)}) {
    try {
      ChooseRecordLayout(length);
      ADD_FAILURE() << length << " did not overflow";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 6) << length;
    }
  }
}

}  // namespace
}  // namespace tovek
