#include "backup/unfinished_backup.h"

#include <cctype>
#include <string_view>

#include "backup/backup_name.h"

namespace tovek {

namespace {

constexpr std::string_view kMarker = ".tovek-unfinished-backup-";
constexpr size_t kRandomPart = 6;
// The longest name a Linux file system takes (NAME_MAX).
constexpr size_t kLongestName = 255;
// Of FILE's own name, as much as leaves room for the dot, the marker and
// the random part: a file whose backup's name fits gets a temporary that
// fits too. Leftovers of two such files whose names begin alike share a
// prefix; either run removes the other's, which no run holds.
constexpr size_t kKeptOfTheName = kLongestName - 1 - kMarker.size() - kRandomPart;

// Appended piece by piece: g++ 12 at -O3 takes a chain of + for an
// overlapping copy and stops the release build with -Wrestrict.
std::string PrefixFor(const std::string& file) {
  std::string prefix = ".";
  prefix += LastPartOf(file).substr(0, kKeptOfTheName);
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

bool SameFile(const FileStatus& a, const FileStatus& b) { return a.device == b.device && a.inode == b.inode; }

// A plain leftover: a regular file of this user with one name.
bool Plain(DiskInterface& disk, const FileStatus& status) {
  return status.kind == FileKind::kRegular && status.owner == disk.UserId() && status.links == 1;
}

// Looked at without following a link, opened, checked to be what the name
// named, and removed while its lock is held, so that a run still writing it
// keeps it. The name is looked at again under the lock: it may have been
// renamed into a backup meanwhile.
void RemoveIfLeftOver(DiskInterface& disk, const std::string& path) {
  FileStatus named;
  if (disk.LinkStatus(path, &named) < 0 || !Plain(disk, named)) return;
  const int fd = disk.Open(path, Access::kReadOnly, /*nonblocking=*/true);
  if (fd < 0) return;
  FileStatus status;
  FileStatus again;
  if (disk.Status(fd, &status) == 0 && SameFile(status, named) && Plain(disk, status) && disk.Lock(fd) == 0 &&
      disk.LinkStatus(path, &again) == 0 && SameFile(again, status)) {
    disk.Unlink(path);
  }
  disk.Close(fd);
}

}  // namespace

std::string UnfinishedBackupPattern(const std::string& file) {
  std::string pattern = file.find('/') == std::string::npos ? "" : DirectoryOf(file) + "/";
  pattern += PrefixFor(file);
  pattern.append(kRandomPart, 'X');
  return pattern;
}

void RemoveUnfinishedBackups(DiskInterface& disk, const std::string& file) {
  const std::string directory = DirectoryOf(file);
  const std::optional<std::vector<std::string>> names = disk.ListDirectory(directory);
  if (!names) return;
  const std::string prefix = PrefixFor(file);
  for (const std::string& name : *names) {
    if (FitsThePattern(name, prefix)) RemoveIfLeftOver(disk, (directory == "/" ? "" : directory) + "/" + name);
  }
}

}  // namespace tovek
