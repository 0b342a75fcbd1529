/*
 * Keeps a run's totals and puts its lines out in order. Replacement lines gather in pending_ until
 * they reach kPendingBytes or something calls Flush. A file's replacements must be given before
 * its FileDone, which flushes them, writes the error if there is one, and then writes the file's
 * own line. Finish comes last, when the counts are complete.
 */
#include "report/run_report.h"

#include "report/outcome_lines.h"

namespace tovek {

namespace {

// Something of the file was written before a failure or a stop ended its
// edit.
bool WrittenPartWay(const FileOutcome& outcome) {
  // A file that was rolled back does not count as written part-way, though its edit had begun.
  return (outcome.kind == FileOutcome::Kind::kFailed || outcome.kind == FileOutcome::Kind::kStopped) &&
         !outcome.untouched && !outcome.rolled_back;
}

}  // namespace

RunReport::RunReport(ScriptOutput& output, ErrorLines& errors, const ReportForm& form)
    : output_(output),
      errors_(errors),
      dry_run_(form.dry_run),
      verbose_(form.verbose),
      utf8_(form.style.utf8),
      printer_(PrinterFor(form)) {}

void RunReport::Flush() {
  if (pending_.empty()) return;
  output_.Write(pending_);
  pending_.clear();
}

void RunReport::Count(const FileOutcome& outcome) {
  // Both forms count by the porcelain status. A recovered file therefore falls through to
  // untouched, as does an edit with no replacements.
  if (StatusFor(outcome) == PorcelainStatus::kEdited) {
    ++totals_.edited;
    totals_.replacements += outcome.count;
  } else if (WrittenPartWay(outcome)) {
    ++totals_.failed_part_way;
  } else {
    ++totals_.untouched;
  }
}

void RunReport::Replacement(std::string_view file, const ReplacementSite& site) {
  // The printers do not look at verbose, so this is where replacement lines are held back for both
  // forms.
  if (!verbose_) return;
  pending_ += printer_->Replacement(file, site);
  // The size is tested after the append, so a write can pass the limit by part of its last line.
  if (pending_.size() >= kPendingBytes) Flush();
}

void RunReport::FileDone(std::string_view file, const FileOutcome& outcome) {
  Count(outcome);
  const std::string error = LineFor(file, outcome, dry_run_, utf8_).error;
  // The file's replacements come before what is said of it.
  Flush();
  if (!error.empty()) errors_.WriteLine(error);
  pending_ += printer_->FileDone(file, outcome);
  Flush();
}

void RunReport::Skipped(std::string_view file, std::string_view why) {
  ++totals_.untouched;
  errors_.WriteLine("tovek: " + std::string(why));
  const std::string line = printer_->Skipped(file);
  // This goes past pending_, so lines still waiting there would come out after it; FileDone leaves
  // none.
  if (!line.empty()) output_.Write(line);
}

void RunReport::Add(const RunTotals& more) {
  totals_.edited += more.edited;
  totals_.replacements += more.replacements;
  totals_.untouched += more.untouched;
  totals_.failed_part_way += more.failed_part_way;
}

void RunReport::Finish(int64_t files_named) {
  // The test is on the names given, not on the files edited. Under quiet or porcelain the printer
  // returns nothing, and Flush then writes nothing.
  if (files_named < 2) return;
  pending_ += printer_->Totals(totals_);
  Flush();
}

}  // namespace tovek
