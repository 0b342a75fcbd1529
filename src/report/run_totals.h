// The last line of a run over more than one FILE: what the whole run did.
//   Total: 2 files edited, 7 strings replaced, 1 file left untouched.
#pragma once

#include <cstdint>
#include <string>

namespace tovek {

struct RunTotals {
  // Files written (in a dry run: that would be), and their replacements.
  int64_t edited = 0;
  int64_t replacements = 0;
  // Files left as they were: no match, not found, refused, passed over, or
  // a failure before the first write.
  int64_t untouched = 0;
  // Files that a failure or a stop ended after their first write.
  int64_t failed_part_way = 0;
};

// Without a line end. The files that failed part-way are told only when
// there are some.
std::string TotalsLine(const RunTotals& totals, bool dry_run);

}  // namespace tovek
