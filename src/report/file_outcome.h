// What became of one FILE of a scripted run, as its edit tells it and the
// report prints it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "failure/failure.h"

namespace tovek {

struct FileOutcome {
  enum class Kind {
    kEdited,         // searched, and edited where it matched (or, dry, counted)
    kNotFound,       // nothing changed
    kLengthInvalid,  // nothing changed
    kRefused,        // not a regular file, or it may not be read or written: nothing changed
    kFailed,         // a numbered failure; the file is in whole records
    kSkipped,        // named before in this run, or a backup this run made: left alone
    kStopped,        // a stop signal ended the run in this file
    kJournalInWay,   // an interrupted edit's journal is there and was not played back: nothing changed
  };
  Kind kind = Kind::kEdited;
  int64_t count = 0;
  // kLengthInvalid, and kFailed with 6 "Overflow": the file's length.
  int64_t length = 0;
  // kRefused and kFailed: the run-time error number, the errno and path of
  // the call that failed, and why in plain words (may be empty).
  Failure failure;
  // kFailed and kStopped: nothing of the file was written.
  bool untouched = false;
  // kFailed: the backup was being made when it failed, under this name.
  bool in_backup = false;
  std::string backup_path;
  // kFailed: the record whose old bytes could not be put back after a short
  // write; the one record that may be left half edited.
  std::optional<int64_t> half_edited_record;
  // kSkipped: the name under which the same file came before, or empty
  // when it is a backup this run made.
  std::string same_as;
  // kStopped: the signal.
  int signal = 0;

  // The rollback journal. What the run found of an interrupted edit before
  // its own: a journal played back (the file put as it was before that
  // edit), or a torn one removed.
  enum class Recovery { kNone, kPlayedBack, kTornRemoved };
  Recovery recovery = Recovery::kNone;
  // --recover: the run only looked for a journal.
  bool recovery_run = false;
  // kStopped and kFailed: the edit's own journal was played back; the file
  // is as it was.
  bool rolled_back = false;
  // kStopped and kFailed: that put-back failed, why, and the journal that
  // stays for the next run to finish it; kJournalInWay: why.
  std::string journal_left;
};

}  // namespace tovek
