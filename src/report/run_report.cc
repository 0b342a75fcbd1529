#include "report/run_report.h"

#include <utility>

#include "failure/message_key.h"
#include "report/outcome_lines.h"
#include "report/quoted_name.h"

namespace tovek {

namespace {

// Something of the file was written before a failure or a stop ended its
// edit.
bool WrittenPartWay(const FileOutcome& outcome) {
  return (outcome.kind == FileOutcome::Kind::kFailed || outcome.kind == FileOutcome::Kind::kStopped) &&
         !outcome.untouched;
}

}  // namespace

PorcelainStatus StatusFor(const FileOutcome& outcome) {
  switch (outcome.kind) {
    case FileOutcome::Kind::kEdited: return outcome.count > 0 ? PorcelainStatus::kEdited : PorcelainStatus::kUntouched;
    case FileOutcome::Kind::kNotFound: return PorcelainStatus::kNotFound;
    case FileOutcome::Kind::kLengthInvalid: return PorcelainStatus::kInvalidLength;
    case FileOutcome::Kind::kFailed:
      // Too many records is a size no record length fits, told before a
      // byte is written: a refusal of the kind invalid-length is.
      if (outcome.failure.number == error::kOverflow && outcome.untouched) return PorcelainStatus::kInvalidLength;
      return PorcelainStatus::kFailed;
    case FileOutcome::Kind::kRefused:
    case FileOutcome::Kind::kStopped: return PorcelainStatus::kFailed;
    case FileOutcome::Kind::kSkipped: return PorcelainStatus::kSkipped;
  }
  return PorcelainStatus::kFailed;
}

RunReport::RunReport(ScriptOutput& output, ErrorLines& errors, ReportForm form)
    : output_(output), errors_(errors), form_(std::move(form)) {}

void RunReport::Line(std::string_view line) {
  pending_ += line;
  pending_.push_back(form_.null_ends ? '\0' : '\n');
}

void RunReport::Flush() {
  if (pending_.empty()) return;
  output_.Write(pending_);
  pending_.clear();
}

void RunReport::Replacement(std::string_view file, const ReplacementSite& site) {
  if (!form_.verbose) return;
  if (form_.porcelain) {
    pending_ += PorcelainReplacementLine(site, form_.null_ends);
  } else {
    Line(VerboseLine(ShownName(file, form_.style.utf8), site, form_.style));
  }
  if (pending_.size() >= kPendingBytes) Flush();
}

void RunReport::FileDone(std::string_view file, const FileOutcome& outcome) {
  const PorcelainStatus status = StatusFor(outcome);
  if (status == PorcelainStatus::kEdited) {
    ++totals_.edited;
    totals_.replacements += outcome.count;
  } else if (WrittenPartWay(outcome)) {
    ++totals_.failed_part_way;
  } else {
    ++totals_.untouched;
  }
  const OutcomeLine line = LineFor(file, outcome, form_.dry_run, form_.style.utf8);
  // The file's replacements come before what is said of it.
  Flush();
  if (!line.error.empty()) errors_.WriteLine(line.error);
  // Porcelain has a line for every file whatever -q says: without it, the
  // replacement lines of -v would belong to no file.
  if (form_.quiet && !form_.porcelain) return;
  if (form_.porcelain) {
    pending_ += PorcelainFileLine(outcome.count, status, file, form_.null_ends);
  } else if (!line.output.empty()) {
    Line(line.output);
  }
  Flush();
}

void RunReport::Skipped(std::string_view file, std::string_view why) {
  ++totals_.untouched;
  errors_.WriteLine("tovek: " + std::string(why));
  if (form_.porcelain) {
    output_.Write(PorcelainFileLine(0, PorcelainStatus::kSkipped, file, form_.null_ends));
  }
}

void RunReport::Add(const RunTotals& more) {
  totals_.edited += more.edited;
  totals_.replacements += more.replacements;
  totals_.untouched += more.untouched;
  totals_.failed_part_way += more.failed_part_way;
}

void RunReport::Finish(int64_t files_named) {
  if (form_.quiet || form_.porcelain || files_named < 2) return;
  Line(TotalsLine(totals_, form_.dry_run));
  Flush();
}

}  // namespace tovek
