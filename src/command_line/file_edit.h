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
#include <vector>

#include "command_line/arguments.h"
#include "files/disk_interface.h"
#include "files/record_file.h"
#include "report/file_outcome.h"
#include "search/ruled_replace.h"

namespace tovek {

// What the run has done so far, by file (device and inode), so that no file
// is edited twice and no backup made by the run is edited; and what it was
// given, so that no backup replaces a FILE of the run, named before or after.
class RunRecord {
 public:
  using Identity = std::pair<uint64_t, uint64_t>;
  // The name under which the file was first taken, if it was.
  std::optional<std::string> TakenAs(Identity identity) const;
  bool IsBackup(Identity identity) const { return backups_.count(identity) != 0; }
  void Take(Identity identity, const std::string& name) { taken_.emplace(identity, name); }
  // A name refused before the file's first write: another name of it (on a
  // mount that may be written) is still tried.
  void Release(Identity identity) { taken_.erase(identity); }
  void AddBackup(Identity identity) { backups_.insert(identity); }
  // The first name under which the file was given, if it was.
  std::optional<std::string> GivenAs(Identity identity) const;
  void Give(Identity identity, const std::string& name) { given_.emplace(identity, name); }

 private:
  std::map<Identity, std::string> taken_;
  std::set<Identity> backups_;
  std::map<Identity, std::string> given_;
};

// Tells `run` of every FILE that exists, by what its name names and by the
// name itself where that is a symbolic link, before any is edited.
void GiveFiles(DiskInterface& disk, const std::vector<std::string>& names, RunRecord& run);

// Raises nothing: failures, and a stop by a signal, come back as outcomes,
// with the file closed and its written records durable. `report`, when set,
// is told of each replacement as the walk makes it: in the edit itself, or
// in the search of a dry run. `before_each_write`, when set, runs just
// before each block of the edit is written.
FileOutcome EditFile(RecordFiles& files, DiskInterface& disk, const std::string& path, const EditRequest& request,
                     RunRecord& run, const ReplacementReport& report = {},
                     const std::function<void()>& before_each_write = {});

}  // namespace tovek
