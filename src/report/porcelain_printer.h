// The report for programs (--porcelain): a line of count, status word and
// name for each file, and with -v a line of record, column and the bytes in
// hex for each replacement; no totals, since a program adds them up itself.
#pragma once

#include "report/report_printer.h"

namespace tovek {

class PorcelainPrinter final : public ReportPrinter {
 public:
  explicit PorcelainPrinter(const ReportForm& form) : null_ends_(form.null_ends) {}

  std::string Replacement(std::string_view file, const ReplacementSite& site) const override;
  std::string FileDone(std::string_view file, const FileOutcome& outcome) const override;
  std::string Skipped(std::string_view file) const override;
  std::string Totals(const RunTotals& totals) const override;

 private:
  bool null_ends_;
};

}  // namespace tovek
