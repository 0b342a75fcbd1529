// One FILE of a scripted run. It is searched first, opened for reading only
// and without a lock; only a file with a match is then opened for the edit,
// locked, backed up and walked again, and only its blocks that change are
// written. The count told is that of the edit made.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
// A run with several workers gives each file a view of its own that waits
// for the files before it, so each decision comes out as in a run over one
// file at a time.
class RunRecord {
 public:
  using Identity = std::pair<uint64_t, uint64_t>;
  // Hashed, not ordered: a batch of thousands of files looks each one up
  // in its turn, and a tree's walk missed the cache at every step.
  struct IdentityHash {
    size_t operator()(const Identity& identity) const {
      return std::hash<uint64_t>()(identity.first * 0x9E3779B97F4A7C15ULL ^ identity.second);
    }
  };
  // Why a file is passed over: it is a backup of this run, or it was taken
  // before under `same_as`.
  struct Passed {
    bool backup = false;
    std::optional<std::string> same_as;
  };
  virtual ~RunRecord() = default;
  // Before `path` is looked at. `backs`: the run makes backups, and one made
  // for an earlier file may be what the name now names.
  virtual void BeforeLookup(const std::string& /*path*/, bool /*backs*/) {}
  // Takes the file for the run under `name`; nullopt when taken, else why not.
  virtual std::optional<Passed> Take(Identity identity, const std::string& name);
  // A name refused before the file's first write: another name of it (on a
  // mount that may be written) is still tried.
  virtual void Release(Identity identity) { taken_.erase(identity); }
  virtual void AddBackup(Identity identity) { backups_.insert(identity); }
  // The first name under which the file was given, if it was.
  virtual std::optional<std::string> GivenAs(Identity identity) const;
  void Give(Identity identity, const std::string& name) { given_.emplace(identity, name); }
  // Whether a journal may lie at `journal`: false only where a look at its
  // folder as the run began found none there, so that a batch of many
  // files in one folder looks the folder up once, not each name.
  virtual bool MayHaveJournal(const std::string& /*journal*/) const { return true; }

 private:
  std::unordered_map<Identity, std::string, IdentityHash> taken_;
  std::unordered_set<Identity, IdentityHash> backups_;
  std::unordered_map<Identity, std::string, IdentityHash> given_;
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
