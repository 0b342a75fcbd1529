// How the report of a scripted run is written on standard output: for
// people, or for programs (--porcelain). The report keeps the count and
// writes; a printer says what each line is, and whether its form has one
// (what -q leaves out, for one).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "report/file_outcome.h"
#include "report/run_totals.h"
#include "report/verbose_line.h"
#include "search/replacement_site.h"

namespace tovek {

struct ReportForm {
  bool dry_run = false;
  // No line per file and no totals line.
  bool quiet = false;
  // A line for each replacement.
  bool verbose = false;
  bool porcelain = false;
  // Lines end with NUL instead of a line feed.
  bool null_ends = false;
  VerboseStyle style;
};

// Each returns whole lines with their ends, or nothing when the form has no
// such line.
class ReportPrinter {
 public:
  virtual ~ReportPrinter() = default;
  // With -v: one replacement, as the walk makes it.
  virtual std::string Replacement(std::string_view file, const ReplacementSite& site) const = 0;
  // What became of the file.
  virtual std::string FileDone(std::string_view file, const FileOutcome& outcome) const = 0;
  // A file the run passed over; why is said on standard error.
  virtual std::string Skipped(std::string_view file) const = 0;
  // The whole run, after more than one file.
  virtual std::string Totals(const RunTotals& totals) const = 0;
};

// The people's printer, or the porcelain one when the form asks for it.
std::unique_ptr<ReportPrinter> PrinterFor(const ReportForm& form);

}  // namespace tovek
