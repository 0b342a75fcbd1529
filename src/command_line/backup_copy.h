// The backup of a schedule file, made before its first record is written:
// a copy with the file's bytes, mode and times, durable before the edit.
#pragma once

#include <string>

namespace tovek {

// Copies `source` to `backup`. The copy is written under a temporary name
// beside the backup, synced, and renamed over it, so an existing backup is
// replaced whole or not at all; then the directory is synced. Returns 0, or
// the number of the run-time error that stopped it (nothing is left behind
// under the temporary name).
int MakeBackup(const std::string& source, const std::string& backup);

}  // namespace tovek
