// Which program holds a lock on a file, for the line that refuses it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace tovek {

// The process id of a holder of a lock on the file (device, inode), as the
// system lists the locks it holds; nullopt when none is listed with its id
// (a lock owned by an open file rather than a process lists none).
std::optional<pid_t> LockHolder(uint64_t device, uint64_t inode);

}  // namespace tovek
