// The in-record search and replace under a matching rule other than the
// default (whole words, exact case), and for runs that report each
// replacement. Same steps as ReplaceInRecord: each match is overwritten,
// cut at the record's end, and the search resumes after what was written.
// A plain loop: the default rule without reports keeps the fast routine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/match_rule.h"
#include "search/replacement_site.h"

namespace tovek {

// Called once for each match, as it is written: its 0-based offset in the
// record and the bytes written there.
using MatchWritten = std::function<void(size_t at, size_t written)>;

int64_t ReplaceInRecordByRule(std::span<char> record, std::string_view search, std::string_view replacement,
                              const MatchRule& rule, const MatchWritten& on_match = {});

// Told of each replacement once its record is edited, in the order of the
// file; the site's views last only for the call.
using ReplacementReport = std::function<void(const ReplacementSite&)>;

// Records edited one after the other under a rule, each of their
// replacements then reported with the record as read and as written. It
// holds one record's copy and matches at a time, never more (a record of 430
// bytes holds at most 430 matches), and keeps their room from one record to
// the next.
class ReportingReplace {
 public:
  ReportingReplace(std::string_view search, std::string_view replacement, const MatchRule& rule,
                   const ReplacementReport& report);
  // `record_number` as an operator counts.
  int64_t Record(std::span<char> record, int64_t record_number);

 private:
  struct Written {
    size_t at;
    size_t written;
  };
  std::string_view search_;
  std::string_view replacement_;
  const MatchRule& rule_;
  const ReplacementReport& report_;
  std::string as_read_;
  std::vector<Written> matches_;
};

// Each record of a block of whole records, the first of them numbered
// `first_record`: edited under `rule`, and reported when `report` is set.
int64_t ReplaceInBlockByRule(std::span<char> block, size_t record_length, int64_t first_record, std::string_view search,
                             std::string_view replacement, const MatchRule& rule, const ReplacementReport& report);

}  // namespace tovek
