#include "command_line/file_edit.h"

#include <new>
#include <optional>

#include "command_line/backup_copy.h"
#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "posix/stop_signal.h"
#include "search/record_walk.h"

namespace tovek {

namespace {

constexpr int kScheduleFile = 1;

// The replacement as the walk wants it: padded with blanks to the search
// text's length; a longer one stays as given.
std::string Padded(std::string text, size_t length) {
  if (text.size() < length) text.resize(length, ' ');
  return text;
}

FileOutcome Walk(RecordFiles& files, const std::string& path, const EditRequest& request,
                 const ReplacementReport& report, bool& in_backup) {
  const std::string replacement = Padded(request.replacement, request.search.size());
  files.OpenPath(path, kScheduleFile,
                 request.dry_run ? RecordFiles::PathAccess::kSearchOnly : RecordFiles::PathAccess::kEdit);
  WalkWrites writes;
  writes.write_back = !request.dry_run;
  BackupTimes times;
  if (writes.write_back && !request.backup_suffix.empty()) {
    in_backup = true;
    if (const int number = TakeTimes(path, times)) RaiseRunTimeError(number);
    in_backup = false;
    writes.before_first_write = [&] {
      in_backup = true;
      if (const int number = MakeBackup(path, times, path + request.backup_suffix)) RaiseRunTimeError(number);
      in_backup = false;
    };
  }
  const WalkMatching matching{request.rule, report};
  const std::optional<int64_t> count =
      WalkRecords(files, kScheduleFile, request.search, replacement, writes, matching);
  FileOutcome outcome;
  if (!count) {
    outcome.kind = FileOutcome::Kind::kLengthInvalid;
    outcome.length = files.FileLength(kScheduleFile);
  } else {
    outcome.count = *count;
  }
  files.CloseAll();
  return outcome;
}

FileOutcome Failed(int number, bool in_backup) {
  FileOutcome outcome;
  outcome.kind = FileOutcome::Kind::kFailed;
  outcome.error_number = number;
  outcome.in_backup = in_backup;
  return outcome;
}

// Too many records: the length says how many, while the file is still open.
FileOutcome TooManyRecords(RecordFiles& files) {
  FileOutcome outcome = Failed(error::kOverflow, false);
  try {
    if (files.IsOpen(kScheduleFile)) outcome.length = files.FileLength(kScheduleFile);
  } catch (const RunTimeError&) {
    // Reported without its length, then.
  }
  return outcome;
}

}  // namespace

FileOutcome EditFile(RecordFiles& files, const std::string& path, const EditRequest& request,
                     const ReplacementReport& report) {
  bool in_backup = false;
  try {
    try {
      return Walk(files, path, request, report, in_backup);
    } catch (const RunTimeError& e) {
      // Only the open raises this number: the file is not there.
      FileOutcome outcome;
      outcome.kind = FileOutcome::Kind::kNotFound;
      if (e.number() == error::kOverflow) {
        outcome = TooManyRecords(files);
      } else if (e.number() != error::kFileNotFound) {
        outcome = Failed(e.number(), in_backup);
        outcome.half_edited_record = e.half_edited_record;
      }
      files.CloseAllQuietly();
      return outcome;
    } catch (const std::bad_alloc&) {
      files.CloseAllQuietly();
      return Failed(error::kOutOfStringSpace, in_backup);
    }
  } catch (const StopBySignal&) {
    // Between whole records: the ones written are made durable.
    files.CloseAllQuietly();
    throw;
  }
}

}  // namespace tovek
