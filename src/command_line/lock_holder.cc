#include "command_line/lock_holder.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tovek {

namespace {

// The whole of a file with no positions, as /proc gives it; empty when it
// cannot be read.
std::string ReadAll(DiskInterface& disk, const std::string& path) {
  const int fd = disk.Open(path, Access::kReadOnly, /*nonblocking=*/false);
  if (fd < 0) return {};
  std::string bytes;
  char buffer[4096];
  for (int64_t got; (got = disk.ReadAt(fd, buffer, sizeof buffer, -1)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  disk.Close(fd);
  return bytes;
}

}  // namespace

std::optional<pid_t> LockHolder(DiskInterface& disk, uint64_t device, uint64_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 4321 08:01:1234567 0 EOF"; a waiter's line
  // has "->" after the number.
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(device), ::minor(device),
                static_cast<unsigned long long>(inode));
  std::istringstream locks(ReadAll(disk, "/proc/locks"));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, kind, advisory, mode, pid, where;
    words >> number >> kind >> advisory >> mode >> pid >> where;
    if (kind == "->" || where != file) continue;
    const long id = std::strtol(pid.c_str(), nullptr, 10);
    if (id > 0 && id != ::getpid()) return static_cast<pid_t>(id);
  }
  return std::nullopt;
}

}  // namespace tovek
