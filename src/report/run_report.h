// Everything a scripted run writes to standard output, in the form asked
// for: the lines for people (one per file, -v lines, the totals line) or
// the porcelain lines for programs, each made by its printer. The lines are
// written as the walk finds the replacements, gathered into writes of up to
// kPendingBytes (and in a real edit, before each block is written), and each
// file's line is written at once: a run with millions of replacements prints
// them as it goes, in flat memory and without a call for each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "failure/error_lines.h"
#include "report/file_outcome.h"
#include "report/porcelain_lines.h"
#include "report/report_printer.h"
#include "report/run_totals.h"
#include "report/script_output.h"
#include "search/replacement_site.h"

namespace tovek {

class RunReport {
 public:
  RunReport(ScriptOutput& output, ErrorLines& errors, const ReportForm& form);

  // With -v: the replacement's line, at once.
  void Replacement(std::string_view file, const ReplacementSite& site);
  // The file's line, and its failure on standard error. A stop is told,
  // and then nothing more.
  void FileDone(std::string_view file, const FileOutcome& outcome);
  // A file not edited for a reason of the run, said on standard error as
  // "tovek: " and `why`.
  void Skipped(std::string_view file, std::string_view why);
  // The totals line, when the run named more than one file and went to its
  // end.
  void Finish(int64_t files_named);
  // Writes the pending lines: in a real edit, just before each block is
  // written, so that a -v line is out before its replacement is made.
  void Flush();

  // What the files told so far add up to; a run with several workers has a
  // report for each file and adds them up in the order given.
  const RunTotals& Totals() const { return totals_; }
  void Add(const RunTotals& more);

 private:
  void Count(const FileOutcome& outcome);

  static constexpr size_t kPendingBytes = 64 * 1024;

  ScriptOutput& output_;
  ErrorLines& errors_;
  bool dry_run_;
  bool verbose_;
  bool utf8_;
  std::unique_ptr<const ReportPrinter> printer_;
  RunTotals totals_;
  std::string pending_;
};

}  // namespace tovek
