// The backup of a schedule file, made before its first record is written:
// a copy with the file's bytes, mode and times, durable before the edit.
#pragma once

#include <time.h>

#include <string>

namespace tovek {

struct BackupTimes {
  timespec access{};
  timespec modification{};
};

// The times of `source` as they stand before the edit reads it, which moves
// its access time. Returns 0, or the number of the run-time error.
int TakeTimes(const std::string& source, BackupTimes& times);

// Copies `source` to `backup`, with `times`. The copy is written under a temporary name
// beside the backup, synced, and renamed over it, so an existing backup is
// replaced whole or not at all; then the directory is synced. Returns 0, or
// the number of the run-time error that stopped it (nothing is left behind
// under the temporary name).
int MakeBackup(const std::string& source, const BackupTimes& times, const std::string& backup);

}  // namespace tovek
