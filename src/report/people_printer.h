// The report as people read it: a line of what was done to each file, the
// -v line of each replacement, and the totals.
//   SAMPLE.SCH: 3 strings were replaced.
#pragma once

#include "report/report_printer.h"

namespace tovek {

class PeoplePrinter final : public ReportPrinter {
 public:
  explicit PeoplePrinter(const ReportForm& form);

  std::string Replacement(std::string_view file, const ReplacementSite& site) const override;
  std::string FileDone(std::string_view file, const FileOutcome& outcome) const override;
  std::string Skipped(std::string_view file) const override;
  std::string Totals(const RunTotals& totals) const override;

 private:
  std::string Ended(std::string line) const;

  bool dry_run_;
  bool quiet_;
  bool null_ends_;
  VerboseStyle style_;
};

}  // namespace tovek
