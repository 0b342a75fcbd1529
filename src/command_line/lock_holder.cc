#include "command_line/lock_holder.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// The lines are taken apart with the C library's sscanf rather than C++'s
// streams: those bring their locales into a program linked with its C++
// runtime inside, 1.2 MB of its 1.9 MB and 9 page faults at every start, for
// this one list read on a refusal.
std::optional<pid_t> LockHolder(DiskInterface& disk, uint64_t device, uint64_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 4321 08:01:1234567 0 EOF"; a waiter's line
  // has "->" after the number.
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(device), ::minor(device),
                static_cast<unsigned long long>(inode));
  const std::string locks = ReadAll(disk, "/proc/locks");
  std::optional<pid_t> holder;
  for (size_t start = 0; !holder && start < locks.size();) {
    const size_t end = std::min(locks.find('\n', start), locks.size());
    const std::string line = locks.substr(start, end - start);
    start = end + 1;
    char kind[32] = {}, where[64] = {};
    long id = 0;
    if (std::sscanf(line.c_str(), "%*s %31s %*s %*s %ld %63s", kind, &id, where) != 3) continue;
    if (std::strcmp(kind, "->") == 0 || std::strcmp(where, file) != 0) continue;
    if (id > 0 && id != ::getpid()) holder = static_cast<pid_t>(id);
  }
  return holder;
}

}  // namespace tovek
