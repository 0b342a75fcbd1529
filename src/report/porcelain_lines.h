// The lines of --porcelain, a format for programs that stays as it is from
// one version to the next (the manual's PORCELAIN FORMAT):
//   COUNT<TAB>STATUS<TAB>FILE                one for each FILE, after its
//   RECORD<TAB>COLUMN<TAB>OLD<TAB>NEW        replacement lines (with -v)
// OLD and NEW are the bytes matched and the bytes written in their place,
// two upper-case hex digits a byte. Each line ends with a line end, or
// with NUL under -z; without -z a FILE that would break its line is quoted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/file_outcome.h"
#include "search/replacement_site.h"

namespace tovek {

enum class PorcelainStatus {
  kEdited,         // written (in a dry run: would be)
  kUntouched,      // no match: nothing written
  kNotFound,       // no such file
  kInvalidLength,  // its size fits no record length: nothing written
  kFailed,         // a failure stopped it; the lines on standard error say which
  kSkipped,        // not edited, for a reason of the run (standard error says it)
  kRecovered,      // an interrupted edit's journal was played back, and nothing more was written
};

// What the file line says of the file.
PorcelainStatus StatusFor(const FileOutcome& outcome);

std::string_view StatusWord(PorcelainStatus status);

// With its line end.
std::string PorcelainFileLine(int64_t count, PorcelainStatus status, std::string_view file, bool null_ends);
std::string PorcelainReplacementLine(const ReplacementSite& site, bool null_ends);

}  // namespace tovek
