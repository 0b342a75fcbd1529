#include "backup/unfinished_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>

#include "backup/backup_name.h"

namespace tovek {

namespace {

constexpr std::string_view kMarker = ".tovek-unfinished-backup-";
constexpr size_t kRandomPart = 6;

// Appended piece by piece: g++ 12 at -O3 takes a chain of + for an
// overlapping copy and stops the release build with -Wrestrict.
std::string PrefixFor(const std::string& file) {
  std::string prefix = ".";
  prefix += LastPartOf(file);
  prefix += kMarker;
  return prefix;
}

bool FitsThePattern(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomPart) return false;
  for (const char c : name.substr(prefix.size())) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Opened without following a link, checked, and removed while its lock is
// held, so that a run still writing it keeps it.
void RemoveIfLeftOver(int directory, const char* name) {
  const int fd = ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat status {};
  struct stat named {};
  const bool plain = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                     status.st_nlink == 1;
  if (plain && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == status.st_dev && named.st_ino == status.st_ino) {
    ::unlinkat(directory, name, 0);
  }
  ::close(fd);
}

}  // namespace

std::string UnfinishedBackupPattern(const std::string& file) {
  std::string pattern = file.find('/') == std::string::npos ? "" : DirectoryOf(file) + "/";
  pattern += PrefixFor(file);
  pattern.append(kRandomPart, 'X');
  return pattern;
}

void RemoveUnfinishedBackups(const std::string& file) {
  DIR* dir = ::opendir(DirectoryOf(file).c_str());
  if (dir == nullptr) return;
  const std::string prefix = PrefixFor(file);
  while (const dirent* entry = ::readdir(dir)) {
    if (FitsThePattern(entry->d_name, prefix)) RemoveIfLeftOver(::dirfd(dir), entry->d_name);
  }
  ::closedir(dir);
}

}  // namespace tovek
