#include "report/porcelain_printer.h"

#include "report/porcelain_lines.h"

namespace tovek {

std::string PorcelainPrinter::Replacement(std::string_view, const ReplacementSite& site) const {
  return PorcelainReplacementLine(site, null_ends_);
}

// A line for every file whatever -q says: without it, the replacement lines
// of -v would belong to no file.
std::string PorcelainPrinter::FileDone(std::string_view file, const FileOutcome& outcome) const {
  return PorcelainFileLine(outcome.count, StatusFor(outcome), file, null_ends_);
}

std::string PorcelainPrinter::Skipped(std::string_view file) const {
  return PorcelainFileLine(0, PorcelainStatus::kSkipped, file, null_ends_);
}

std::string PorcelainPrinter::Totals(const RunTotals&) const { return {}; }

}  // namespace tovek
