/*
 * Pins the totals sentence word for word: a count of 1 takes the singular, 0 the plural, and true
 * as second argument turns every clause into "would be".
 */
#include "report/run_totals.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(RunTotals, CountsEachKindOfFileInWords) {
  EXPECT_EQ(TotalsLine({2, 7, 1, 0}, false), "Total: 2 files edited, 7 strings replaced, 1 file left untouched.");
  EXPECT_EQ(TotalsLine({1, 1, 0, 0}, false), "Total: 1 file edited, 1 string replaced, 0 files left untouched.");
  EXPECT_EQ(TotalsLine({2, 7, 1, 0}, true),
            "Total: 2 files would be edited, 7 strings would be replaced, 1 file would be left untouched.");
  // A fourth count above 0 adds the failure clause; the rows with 0 there end without it.
  EXPECT_EQ(TotalsLine({0, 0, 3, 1}, false),
            "Total: 0 files edited, 0 strings replaced, 3 files left untouched, 1 file failed part-way.");
}

}  // namespace
}  // namespace tovek
