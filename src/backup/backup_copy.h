// The backup of a schedule file, made before its first record is written:
// a copy of the very file that was opened and locked, with its bytes, owner,
// group, mode, extended attributes (its ACL among them) and times, durable
// before the edit.
#pragma once

#include <time.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "backup/backup_control.h"
#include "failure/failure.h"
#include "files/disk_interface.h"

namespace tovek {

struct BackupTimes {
  timespec access{};
  timespec modification{};
};

// The times of the open file `fd`, opened as `path`, as they stand before the
// edit reads it, which moves its access time. Returns what failed, if anything.
Failure TakeTimes(DiskInterface& disk, int fd, const std::string& path, BackupTimes& times);

struct BackupOutcome {
  // What stopped it, if anything did: then nothing is left behind under the
  // temporary name.
  Failure failure;
  // The backup's name, as chosen (also when it failed).
  std::string path;
  // Which file the backup is, once made.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Asked of a simple backup's name when a file is there (its status, a final
// symbolic link not followed): why the backup must not replace it, or empty
// when it may. A FILE of the same run is never replaced, since its own data
// would then exist nowhere.
using BackupGuard = std::function<std::string(const FileStatus& there)>;

// Copies the open file `source`, given as `file`, to the name `control` and
// `suffix` choose beside it, with `times`. The copy is written under a
// temporary name, synced and renamed, so a simple backup already there is
// replaced whole or not at all, and a numbered one is never replaced; then
// the directory is synced. Leftovers of runs killed while they made a backup
// of the same file are removed first. Every call goes to `disk`. `guard`,
// when set, may refuse the name before anything is made.
BackupOutcome MakeBackup(DiskInterface& disk, int source, const std::string& file, BackupControl control,
                         std::string_view suffix, const BackupTimes& times, const BackupGuard& guard = {});

}  // namespace tovek
