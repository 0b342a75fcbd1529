#include "report/outcome_lines.h"

#include "files/plain_reason.h"
#include "failure/error_lines.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "posix/stop_signal.h"
#include "search/record_layout.h"
#include "text/cp437.h"

namespace tovek {

namespace {

constexpr std::string_view kUnchanged = "; the file is unchanged";
constexpr std::string_view kRolledBack = "; the edit was rolled back: the file is as it was";

std::string Shown(std::string_view text) { return TerminalText(text, /*utf8=*/false); }

std::string ErrorLine(std::string_view file, std::string_view message) {
  return "tovek: " + Shown(file) + ": " + std::string(message);
}

std::string NumberedMessage(int number) {
  return std::string(FailureText(NumberedErrorKey(number))) + " (error " + std::to_string(number) + ")";
}

// The numbered message and, where known, why.
std::string WithReason(int number, const std::string& reason) {
  return NumberedMessage(number) + (reason.empty() ? "" : ": " + reason);
}

std::string CountLine(std::string_view file, int64_t count, bool dry_run) {
  const bool one = count == 1;
  return Shown(file) + ": " + std::to_string(count) + (one ? " string " : " strings ") +
         (dry_run ? "would be" : (one ? "was" : "were")) + " replaced.";
}

// A put-back from the journal that failed: what the next run will do.
std::string JournalLeft(const FileOutcome& outcome) {
  return "; putting the file back failed (" + outcome.journal_left +
         "): the file is part-edited, and the next run on it (or tovek --recover) finishes putting it back";
}

std::string FailureMessage(const FileOutcome& outcome) {
  if (outcome.rolled_back) return WithReason(outcome.error_number, outcome.reason) + std::string(kRolledBack);
  if (!outcome.journal_left.empty()) return WithReason(outcome.error_number, outcome.reason) + JournalLeft(outcome);
  if (outcome.in_backup) {
    return NumberedMessage(outcome.error_number) + " while making the backup " + Shown(outcome.backup_path) +
           (outcome.reason.empty() ? "" : ": " + outcome.reason) + std::string(kUnchanged);
  }
  if (outcome.error_number == error::kOverflow && outcome.length > 0) {
    return NumberedMessage(outcome.error_number) + ": size " + std::to_string(outcome.length) + " holds more than " +
           std::to_string(kMaxRecordCount) + " records";
  }
  if (outcome.half_edited_record) {
    return NumberedMessage(outcome.error_number) + "; record " + std::to_string(*outcome.half_edited_record) +
           std::string(kHalfEditedLineEnd);
  }
  return WithReason(outcome.error_number, outcome.reason) + (outcome.untouched ? std::string(kUnchanged) : "");
}

// Under --recover, what was found.
std::string RecoveryRunLine(std::string_view file, FileOutcome::Recovery recovery) {
  switch (recovery) {
    case FileOutcome::Recovery::kPlayedBack:
      return Shown(file) + ": recovered: put back as it was before the interrupted edit.";
    case FileOutcome::Recovery::kTornRemoved:
      return Shown(file) + ": unchanged: the interrupted edit had not written to it; its journal was removed.";
    case FileOutcome::Recovery::kNone: break;
  }
  return Shown(file) + ": no journal: nothing to recover.";
}

}  // namespace

OutcomeLine LineFor(std::string_view file, const FileOutcome& outcome, bool dry_run) {
  switch (outcome.kind) {
    case FileOutcome::Kind::kEdited:
      if (outcome.recovery_run) return {RecoveryRunLine(file, outcome.recovery), {}};
      return {CountLine(file, outcome.count, dry_run), {}};
    case FileOutcome::Kind::kNotFound:
      return {{}, ErrorLine(file, FailureText(NumberedErrorKey(error::kFileNotFound)))};
    case FileOutcome::Kind::kLengthInvalid:
      return {{}, ErrorLine(file, "record length invalid: size " + std::to_string(outcome.length) +
                                      " is not a multiple of 210 or 430")};
    case FileOutcome::Kind::kRefused: return {{}, ErrorLine(file, WithReason(outcome.error_number, outcome.reason))};
    case FileOutcome::Kind::kFailed: return {{}, ErrorLine(file, FailureMessage(outcome))};
    case FileOutcome::Kind::kSkipped:
      if (outcome.same_as.empty()) return {{}, ErrorLine(file, "a backup made by this run; left alone")};
      return {{}, ErrorLine(file, "the same file as " + Shown(outcome.same_as) + ", named before; left alone")};
    case FileOutcome::Kind::kStopped:
      if (outcome.rolled_back) {
        return {{}, ErrorLine(file, "stopped by " + SignalName(outcome.signal) +
                                        "; the edit was rolled back: the file is as it was, and no further file "
                                        "was edited")};
      }
      if (!outcome.journal_left.empty()) {
        return {{}, ErrorLine(file, "stopped by " + SignalName(outcome.signal) + JournalLeft(outcome) +
                                        "; no further file was edited")};
      }
      return {{}, StopLine(file, outcome.signal, outcome.untouched)};
    case FileOutcome::Kind::kJournalInWay: return {{}, ErrorLine(file, outcome.journal_left)};
  }
  return {};
}

int ExitCodeFor(const FileOutcome& outcome) {
  switch (outcome.kind) {
    case FileOutcome::Kind::kEdited:
    case FileOutcome::Kind::kSkipped: return exit_code::kEdited;
    case FileOutcome::Kind::kNotFound:
    case FileOutcome::Kind::kLengthInvalid:
    case FileOutcome::Kind::kRefused:
    case FileOutcome::Kind::kJournalInWay: return exit_code::kNothingChanged;
    case FileOutcome::Kind::kFailed:
      return outcome.untouched || outcome.rolled_back ? exit_code::kNothingChanged : exit_code::kFailed;
    case FileOutcome::Kind::kStopped: return exit_code::kSignalBase + outcome.signal;
  }
  return exit_code::kFailed;
}

std::string StopLine(std::string_view file, int signal, bool untouched) {
  if (untouched) {
    return ErrorLine(file, "stopped by " + SignalName(signal) +
                               " before its first write; the file is unchanged and no further file was edited");
  }
  return ErrorLine(file, "stopped by " + SignalName(signal) + " after a whole record; no further file was edited");
}

std::string StopBeforeLine(std::string_view file, int signal) {
  return "tovek: stopped by " + SignalName(signal) + "; " + Shown(file) + " and the files after it were not edited";
}

std::string OutputLostLine(int error) { return "tovek: could not write to standard output: " + PlainReason(error); }

}  // namespace tovek
