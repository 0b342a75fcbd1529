/*
 * Turns replacements, file outcomes and totals into lines for a person, each with its end already
 * on it. An empty string means there is no line, so a caller can append the result as it stands.
 * Quiet drops the file and totals lines but has no say over replacement lines.
 */
#include "report/people_printer.h"

#include <utility>

#include "report/outcome_lines.h"
#include "report/quoted_name.h"

namespace tovek {

PeoplePrinter::PeoplePrinter(const ReportForm& form)
    : dry_run_(form.dry_run), quiet_(form.quiet), null_ends_(form.null_ends), style_(form.style) {}

std::string PeoplePrinter::Ended(std::string line) const {
  line.push_back(null_ends_ ? '\0' : '\n');
  return line;
}

std::string PeoplePrinter::Replacement(std::string_view file, const ReplacementSite& site) const {
  return Ended(VerboseLine(ShownName(file, style_.utf8), site, style_));
}

std::string PeoplePrinter::FileDone(std::string_view file, const FileOutcome& outcome) const {
  if (quiet_) return {};
  // A file that failed has its line on standard error only.
  std::string line = LineFor(file, outcome, dry_run_, style_.utf8).output;
  // Without this check, Ended would turn the missing line into a bare line end.
  if (line.empty()) return {};
  return Ended(std::move(line));
}

std::string PeoplePrinter::Skipped(std::string_view) const { return {}; }

std::string PeoplePrinter::Totals(const RunTotals& totals) const {
  if (quiet_) return {};
  return Ended(TotalsLine(totals, dry_run_));
}

}  // namespace tovek
