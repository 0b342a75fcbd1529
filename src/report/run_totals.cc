/*
 * Builds the closing line of a run from its counts, choosing the noun's number for each and the
 * wording for a dry run.
 */
#include "report/run_totals.h"

namespace tovek {

namespace {

// Only a count of 1 takes the singular, so 0 gives "0 files".
std::string Counted(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string TotalsLine(const RunTotals& totals, bool dry_run) {
  // The leading space lets it follow the noun directly, as in "1 file would be edited"; in a real
  // run it adds nothing.
  const char* const would = dry_run ? " would be" : "";
  std::string line = "Total: " + Counted(totals.edited, "file", "files") + would + " edited, " +
                     Counted(totals.replacements, "string", "strings") + would + " replaced, " +
                     Counted(totals.untouched, "file", "files") + would + " left untouched";
  if (totals.failed_part_way > 0) {
    line += ", " + Counted(totals.failed_part_way, "file", "files") + " failed part-way";
  }
  return line + ".";
}

}  // namespace tovek
