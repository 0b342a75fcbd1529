// The temporary file a backup is written to before it takes its name, and
// the removal of those that a killed run left behind.
#pragma once

#include <string>

#include "files/disk_interface.h"

namespace tovek {

// ".FILE.tovek-unfinished-backup-XXXXXX" beside FILE, for mkostemp: hidden,
// so that no glob of the schedule files takes it in, and named for what it is.
// Of a long FILE only the first 223 bytes are taken, so the name never
// passes the 255 bytes a file system takes.
std::string UnfinishedBackupPattern(const std::string& file);

// Removes each file beside FILE that is plainly such a leftover: its name
// fits the pattern, it is a regular file of this user with one link, and no
// run holds its lock (the run that writes one locks it until it is renamed).
void RemoveUnfinishedBackups(DiskInterface& disk, const std::string& file);

}  // namespace tovek
