/*
 * Turns what became of one file into the text a scripted run prints for it and into an exit code.
 * LineFor fills the first string of its result for an edited file and the second for a failure, a
 * skip or a stop, picking the wording by the outcome's kind. ExitCodeFor switches over the same
 * kinds separately, so a new kind needs a case in both.
 */
#include "report/outcome_lines.h"

#include "files/plain_reason.h"
#include "failure/error_lines.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "posix/stop_signal.h"
#include "search/record_layout.h"
#include "report/quoted_name.h"

namespace tovek {

namespace {

constexpr std::string_view kUnchanged = "; the file is unchanged";

// Adds no newline, and neither does CountLine.
std::string ErrorLine(std::string_view file, std::string_view message, bool utf8) {
  return "tovek: " + ShownName(file, utf8) + ": " + std::string(message);
}

std::string NumberedMessage(int number) {
  return std::string(FailureText(NumberedErrorKey(number))) + " (error " + std::to_string(number) + ")";
}

// The numbered message and, where known, why.
std::string WithReason(const Failure& failure) {
  return NumberedMessage(failure.number) + (failure.reason.empty() ? "" : ": " + failure.reason);
}

// A count of 1 gives "1 string was replaced.", 0 gives "0 strings were replaced.", and a dry run
// with 2 gives "2 strings would be replaced."
std::string CountLine(std::string_view file, int64_t count, bool dry_run, bool utf8) {
  const bool one = count == 1;
  return ShownName(file, utf8) + ": " + std::to_string(count) + (one ? " string " : " strings ") +
         (dry_run ? "would be" : (one ? "was" : "were")) + " replaced.";
}

// The first condition that holds decides the wording, so the order matters: a failure during the
// backup is told as such whatever its number, and says the file is unchanged without looking at
// `untouched`.
std::string FailureMessage(const FileOutcome& outcome, bool utf8) {
  if (outcome.in_backup) {
    return NumberedMessage(outcome.failure.number) + " while making the backup " +
           ShownName(outcome.backup_path, utf8) +
           (outcome.failure.reason.empty() ? "" : ": " + outcome.failure.reason) + std::string(kUnchanged);
  }
  // A length of 0 is the field's default and would make a senseless size message, so such an
  // overflow falls through to the general wording.
  if (outcome.failure.number == error::kOverflow && outcome.length > 0) {
    return NumberedMessage(outcome.failure.number) + ": size " + std::to_string(outcome.length) + " holds more than " +
           std::to_string(kMaxRecordCount) + " records";
  }
  // Tests that a record number is present, not its value, so record 0 would be reported too. The
  // reason is left out here.
  if (outcome.half_edited_record) {
    return NumberedMessage(outcome.failure.number) + "; record " + std::to_string(*outcome.half_edited_record) +
           std::string(kHalfEditedLineEnd);
  }
  return WithReason(outcome.failure) + (outcome.untouched ? std::string(kUnchanged) : "");
}

}  // namespace

OutcomeLine LineFor(std::string_view file, const FileOutcome& outcome, bool dry_run, bool utf8) {
  switch (outcome.kind) {
    case FileOutcome::Kind::kEdited: return {CountLine(file, outcome.count, dry_run, utf8), {}};
    case FileOutcome::Kind::kNotFound:
      return {{}, ErrorLine(file, FailureText(NumberedErrorKey(error::kFileNotFound)), utf8)};
    // A size of 500, for instance, leaves 80 over after two records of 210 and 70 after one of
    // 430.
    case FileOutcome::Kind::kLengthInvalid:
      return {{},
              ErrorLine(
                  file,
                  "record length invalid: size " + std::to_string(outcome.length) + " is not a multiple of 210 or 430",
                  utf8)};
    case FileOutcome::Kind::kRefused: return {{}, ErrorLine(file, WithReason(outcome.failure), utf8)};
    case FileOutcome::Kind::kFailed: return {{}, ErrorLine(file, FailureMessage(outcome, utf8), utf8)};
    case FileOutcome::Kind::kSkipped:
      if (outcome.same_as.empty()) return {{}, ErrorLine(file, "a backup made by this run; left alone", utf8)};
      return {
          {},
          ErrorLine(file, "the same file as " + ShownName(outcome.same_as, utf8) + ", named before; left alone", utf8)};
    case FileOutcome::Kind::kStopped: return {{}, StopLine(file, outcome.signal, outcome.untouched, utf8)};
  }
  return {};
}

// A skipped file counts as success, and a failure that wrote nothing ranks with the refusals; only
// one that may have changed the file gives kFailed.
int ExitCodeFor(const FileOutcome& outcome) {
  switch (outcome.kind) {
    case FileOutcome::Kind::kEdited:
    case FileOutcome::Kind::kSkipped: return exit_code::kEdited;
    case FileOutcome::Kind::kNotFound:
    case FileOutcome::Kind::kLengthInvalid:
    case FileOutcome::Kind::kRefused: return exit_code::kNothingChanged;
    case FileOutcome::Kind::kFailed: return outcome.untouched ? exit_code::kNothingChanged : exit_code::kFailed;
    // Adding the signal number keeps stops by different signals apart in the exit code.
    case FileOutcome::Kind::kStopped: return exit_code::kSignalBase + outcome.signal;
  }
  return exit_code::kFailed;
}

std::string StopLine(std::string_view file, int signal, bool untouched, bool utf8) {
  if (untouched) {
    return ErrorLine(file,
                     "stopped by " + SignalName(signal) +
                         " before its first write; the file is unchanged and no further file was edited",
                     utf8);
  }
  return ErrorLine(file, "stopped by " + SignalName(signal) + " after a whole record; no further file was edited",
                   utf8);
}

// The file comes mid-sentence because it was not begun, so ErrorLine's "tovek: name: " opening
// doesn't fit.
std::string StopBeforeLine(std::string_view file, int signal, bool utf8) {
  return "tovek: stopped by " + SignalName(signal) + "; " + ShownName(file, utf8) +
         " and the files after it were not edited";
}

std::string OutputLostLine(int error) { return "tovek: could not write to standard output: " + PlainReason(error); }

}  // namespace tovek
