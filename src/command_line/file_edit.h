// One FILE of a scripted run. It is searched first, opened for reading only
// and without a lock; only a file with a match is then opened for the edit,
// locked, backed up and walked again, and only its blocks that change are
// written. The count told is that of the edit made.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "command_line/arguments.h"
#include "files/disk_interface.h"
#include "files/record_file.h"
#include "search/ruled_replace.h"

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
  };
  Kind kind = Kind::kEdited;
  int64_t count = 0;
  // kLengthInvalid, and kFailed with 6 "Overflow": the file's length.
  int64_t length = 0;
  // kRefused and kFailed: the run-time error number, and why in plain words
  // (may be empty).
  int error_number = 0;
  std::string reason;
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
};

// What the run has done so far, by file (device and inode), so that no file
// is edited twice and no backup made by the run is edited.
class RunRecord {
 public:
  using Identity = std::pair<uint64_t, uint64_t>;
  // The name under which the file was first taken, if it was.
  std::optional<std::string> TakenAs(Identity identity) const;
  bool IsBackup(Identity identity) const { return backups_.count(identity) != 0; }
  void Take(Identity identity, const std::string& name) { taken_.emplace(identity, name); }
  void AddBackup(Identity identity) { backups_.insert(identity); }

 private:
  std::map<Identity, std::string> taken_;
  std::set<Identity> backups_;
};

// Raises nothing: failures, and a stop by a signal, come back as outcomes,
// with the file closed and its written records durable. `report`, when set,
// is told of each replacement as the walk makes it: in the edit itself, or
// in the search of a dry run. `before_each_write`, when set, runs just
// before each block of the edit is written.
FileOutcome EditFile(RecordFiles& files, DiskInterface& disk, const std::string& path, const EditRequest& request,
                     RunRecord& run, const ReplacementReport& report = {},
                     const std::function<void()>& before_each_write = {});

}  // namespace tovek
