#include "backup/backup_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "backup/backup_name.h"
#include "files/plain_reason.h"
#include "backup/unfinished_backup.h"
#include "failure/message_key.h"
#include "files/error_mapping.h"
#include "posix/retrying.h"

namespace tovek {

namespace {

// What stopped the copy: a failure whose number is yet to be chosen, with
// the errno, and a reason of its own where the errno alone would mislead.
Failure CopyError(int error, std::string reason = {}) { return Failure{0, error, {}, std::move(reason)}; }

// Every byte of `from`, from its start, onto `to`.
Failure CopyBytes(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (off_t offset = 0;;) {
    const ssize_t got = Retrying([&] { return ::pread(from, buffer.data(), buffer.size(), offset); });
    if (got < 0) return CopyError(errno);
    if (got == 0) return {};
    offset += got;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = Retrying([&] { return ::write(to, buffer.data() + done, static_cast<size_t>(got - done)); });
      if (put < 0) return CopyError(errno);
      done += put;
    }
  }
}

// Owner and group where allowed. Only root may give a file away, but any
// owner may give it a group the user belongs to, so the group is tried on
// its own. True when the copy has the file's group.
bool KeepOwnerAndGroup(int fd, const struct stat& status) {
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_uid == status.st_uid && now.st_gid == status.st_gid) return true;
  if (::fchown(fd, status.st_uid, status.st_gid) == 0) return true;
  return ::fchown(fd, static_cast<uid_t>(-1), status.st_gid) == 0;
}

// The mode, after the owner (a change of owner clears some bits). When the
// group could not be kept, the group's bits are those of everyone else: the
// group the copy has instead must get no more than they.
mode_t ModeFor(const struct stat& status, bool group_kept) {
  mode_t mode = status.st_mode & 07777;
  if (group_kept) return mode;
  return (mode & ~static_cast<mode_t>(S_ISGID | S_ISUID | 0070)) | ((mode & 0007) << 3);
}

bool IsAclName(std::string_view name) { return name.starts_with("system.posix_acl_"); }

// The extended attributes, after the mode, so that an ACL's mask is not
// undone by it. An ACL that cannot be copied fails the backup, since the
// copy would be open to users the file refuses; other attributes that this
// user may not set (a security label) are left to the system's defaults.
Failure CopyExtendedAttributes(int from, int to) {
  const ssize_t length = ::flistxattr(from, nullptr, 0);
  if (length < 0) return CopyError(errno == ENOTSUP ? 0 : errno);
  std::vector<char> names(static_cast<size_t>(length));
  const ssize_t listed = ::flistxattr(from, names.data(), names.size());
  if (listed < 0) return CopyError(errno);
  for (size_t at = 0; at < static_cast<size_t>(listed);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    std::vector<char> value(size > 0 ? static_cast<size_t>(size) : 0);
    const ssize_t got = size < 0 ? size : ::fgetxattr(from, name.c_str(), value.data(), value.size());
    const bool copied = got >= 0 && ::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(got), 0) == 0;
    if (copied) continue;
    if (IsAclName(name)) return CopyError(errno, "its ACL could not be copied");
    if (errno != EPERM && errno != ENOTSUP && errno != EACCES) return CopyError(errno);
  }
  return {};
}

// The copy under the temporary name, complete and durable.
Failure WriteCopy(int source, const struct stat& status, const BackupTimes& times, int copy) {
  if (Failure e = CopyBytes(source, copy); e.error != 0) return e;
  const bool group_kept = KeepOwnerAndGroup(copy, status);
  if (::fchmod(copy, ModeFor(status, group_kept)) != 0) return CopyError(errno);
  if (Failure e = CopyExtendedAttributes(source, copy); e.error != 0) return e;
  const timespec both[2] = {times.access, times.modification};
  if (::futimens(copy, both) != 0) return CopyError(errno);
  if (Retrying([&] { return ::fsync(copy); }) < 0) return CopyError(errno);
  return {};
}

int SyncDirectory(const std::string& directory) {
  const int fd = Retrying([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  const int synced = Retrying([&] { return ::fsync(fd); });
  const int error = synced < 0 ? errno : 0;
  ::close(fd);
  return error;
}

// The finished copy takes its name: a simple backup replaces the one there,
// a numbered one takes the next free number. 0 or an errno.
int GiveName(const std::string& temporary, const std::string& file, BackupName& name) {
  if (!name.numbered) return ::rename(temporary.c_str(), name.path.c_str()) == 0 ? 0 : errno;
  for (;;) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EEXIST) return errno;
    name.number += 1;
    name.path = NumberedBackupPath(file, name.number);
  }
}

BackupOutcome Failed(int number, int error, std::string reason, const std::string& directory, std::string path) {
  if (reason.empty()) reason = PlainReason(error, directory);
  BackupOutcome outcome;
  outcome.failure = Failure{number, error, path, std::move(reason)};
  outcome.path = std::move(path);
  return outcome;
}

}  // namespace

Failure TakeTimes(int fd, const std::string& path, BackupTimes& times) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Failure{TransferErrorNumber(errno), errno, path, {}};
  times = {status.st_atim, status.st_mtim};
  return {};
}

BackupOutcome MakeBackup(int source, const std::string& file, BackupControl control, std::string_view suffix,
                         const BackupTimes& times) {
  BackupName name = BackupNameFor(file, control, suffix);
  const std::string directory = DirectoryOf(name.path);
  struct stat status {};
  if (::fstat(source, &status) != 0) return Failed(TransferErrorNumber(errno), errno, {}, {}, name.path);
  RemoveUnfinishedBackups(file);
  std::string temporary = UnfinishedBackupPattern(file);
  const int copy = Retrying([&] { return ::mkostemp(temporary.data(), O_CLOEXEC); });
  if (copy < 0) return Failed(CreateErrorNumber(errno), errno, {}, directory, name.path);
  // Held until the copy has its name: the next run leaves a locked one alone.
  ::flock(copy, LOCK_EX);
  Failure e = WriteCopy(source, status, times, copy);
  struct stat made {};
  if (e.error == 0 && ::fstat(copy, &made) != 0) e = CopyError(errno);
  // The name is made as a new file's would be, and refused as one would be.
  int number = e.error == 0 ? 0 : TransferErrorNumber(e.error);
  if (e.error == 0 && (e.error = GiveName(temporary, file, name)) != 0) {
    number = CreateErrorNumber(e.error) != 0 ? CreateErrorNumber(e.error) : error::kPathFileAccessError;
  }
  if (::close(copy) != 0 && e.error == 0) {
    e = CopyError(errno);
    number = TransferErrorNumber(e.error);
  }
  if (e.error != 0) {
    ::unlink(temporary.c_str());
    return Failed(number, e.error, std::move(e.reason), directory, name.path);
  }
  if (const int synced = SyncDirectory(directory)) {
    return Failed(TransferErrorNumber(synced), synced, {}, {}, name.path);
  }
  BackupOutcome outcome;
  outcome.path = name.path;
  outcome.device = static_cast<uint64_t>(made.st_dev);
  outcome.inode = static_cast<uint64_t>(made.st_ino);
  return outcome;
}

}  // namespace tovek
