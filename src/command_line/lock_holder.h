// Which program holds a lock on a file, for the line that refuses it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "files/disk_interface.h"

namespace tovek {

// The process id of a holder of a lock on the file (device, inode), as the
// system lists the locks it holds, read on `disk`; nullopt when none is
// listed with its id (a lock owned by an open file rather than a process
// lists none), or the list cannot be read.
std::optional<pid_t> LockHolder(DiskInterface& disk, uint64_t device, uint64_t inode);

}  // namespace tovek
