#include "command_line/lock_holder.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tovek {

// Read with the C library's streams rather than C++'s: the C++ ones bring
// their locales into a program linked with its C++ runtime inside, 1.2 MB of
// its 1.9 MB and 9 page faults at every start, for this one list read on a
// refusal.
std::optional<pid_t> LockHolder(uint64_t device, uint64_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 4321 08:01:1234567 0 EOF"; a waiter's line
  // has "->" after the number.
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(device), ::minor(device),
                static_cast<unsigned long long>(inode));
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return std::nullopt;
  std::optional<pid_t> holder;
  char line[256];
  while (!holder && std::fgets(line, sizeof line, locks) != nullptr) {
    char kind[32] = {}, where[64] = {};
    long id = 0;
    if (std::sscanf(line, "%*s %31s %*s %*s %ld %63s", kind, &id, where) != 3) continue;
    if (std::strcmp(kind, "->") == 0 || std::strcmp(where, file) != 0) continue;
    if (id > 0 && id != ::getpid()) holder = static_cast<pid_t>(id);
  }
  std::fclose(locks);
  return holder;
}

}  // namespace tovek
