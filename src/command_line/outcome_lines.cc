/*
 * Turns the outcome of one file into the text told of it and into an exit code. LineFor and
 * ExitCodeFor each switch on the outcome's kind, and an edit fills the first part of an
 * OutcomeLine while a refusal or failure fills the second. StopLine words a stop by a signal,
 * which has no outcome kind here. File names pass through TerminalText before they enter a line.
 */
#include "command_line/outcome_lines.h"


#include "console/cp437.h"
#include "failure/error_lines.h"
#include "failure/message_key.h"
#include "failure/message_table.h"
#include "posix/stop_signal.h"
#include "search/record_layout.h"

namespace tovek {

namespace {

std::string ErrorLine(std::string_view file, std::string_view message) {
  return "tovek: " + TerminalText(file, /*utf8=*/false) + ": " + std::string(message);
}

// The table's text with the number after it, as "TEXT (error 5)" for 5; kNotFound takes the text
// alone.
std::string NumberedMessage(int number) {
  return std::string(FailureText(NumberedErrorKey(number))) + " (error " + std::to_string(number) + ")";
}

}  // namespace

OutcomeLine LineFor(std::string_view file, const FileOutcome& outcome, bool dry_run, std::string_view backup_suffix) {
  // A dry run changes only the verb of the kEdited line; the other kinds read the same either way.
  switch (outcome.kind) {
    case FileOutcome::Kind::kEdited:
      return {TerminalText(file, /*utf8=*/false) + ": " + std::to_string(outcome.count) + " strings " +
                  (dry_run ? "would be" : "were") + " replaced.",
              {}};
    case FileOutcome::Kind::kNotFound:
      return {{}, ErrorLine(file, FailureText(NumberedErrorKey(error::kFileNotFound)))};
    case FileOutcome::Kind::kLengthInvalid:
      return {{}, ErrorLine(file, "record length invalid: size " + std::to_string(outcome.length) +
                                      " is not a multiple of 210 or 430")};
    case FileOutcome::Kind::kFailed:
      // The order of these tests matters: the first that holds words the line. A failure while
      // making the backup comes first, since only there can the line say that the file is
      // unchanged.
      if (outcome.in_backup) {
        return {{}, ErrorLine(file, NumberedMessage(outcome.error_number) + " while making the backup " +
                                        TerminalText(std::string(file) + std::string(backup_suffix), /*utf8=*/false) +
                                        "; the file is unchanged")};
      }
      // With a length of 0 there is no size to tell, and an overflow falls through to the lines
      // below.
      if (outcome.error_number == error::kOverflow && outcome.length > 0) {
        return {{}, ErrorLine(file, NumberedMessage(outcome.error_number) + ": size " + std::to_string(outcome.length) +
                                        " holds more than " + std::to_string(kMaxRecordCount) + " records")};
      }
      // Tests whether a record is set, not its number, so record 0 would be told as well.
      if (outcome.half_edited_record) {
        return {{}, ErrorLine(file, NumberedMessage(outcome.error_number) + "; record " +
                                        std::to_string(*outcome.half_edited_record) + std::string(kHalfEditedLineEnd))};
      }
      return {{}, ErrorLine(file, NumberedMessage(outcome.error_number))};
  }
  return {};
}

int ExitCodeFor(const FileOutcome& outcome) {
  switch (outcome.kind) {
    case FileOutcome::Kind::kEdited: return exit_code::kEdited;
    case FileOutcome::Kind::kNotFound:
    case FileOutcome::Kind::kLengthInvalid: return exit_code::kNothingChanged;
    case FileOutcome::Kind::kFailed: return exit_code::kFailed;
  }
  // Reached only by a value outside the listed kinds, which counts as a failure.
  return exit_code::kFailed;
}

std::string StopLine(std::string_view file, int signal, bool inside_file) {
  // Inside a file the stop fell after a whole record, so only further files are untouched;
  // otherwise this file itself is among those not edited.
  if (inside_file) {
    return ErrorLine(file, "stopped by " + SignalName(signal) + " after a whole record; no further file was edited");
  }
  return "tovek: stopped by " + SignalName(signal) + "; " + TerminalText(file, /*utf8=*/false) + " and the files after it were not edited";
}

}  // namespace tovek
