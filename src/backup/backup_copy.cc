#include "backup/backup_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "backup/backup_name.h"
#include "backup/unfinished_backup.h"
#include "failure/message_key.h"
#include "files/error_mapping.h"
#include "files/plain_reason.h"

namespace tovek {

namespace {

// What stopped the copy: a failure whose number is yet to be chosen, with
// the errno of the call (given as its -errno result) and the path it was
// made on, and a reason of its own where the errno alone would mislead.
Failure CopyError(int64_t result, const std::string& path, std::string reason = {}) {
  return DiskFailure(0, result, path, std::move(reason));
}

// The open file a copy is written to, and the name it has so far.
struct Copy {
  int fd = -1;
  std::string path;
};

// Every byte of `from`, from its start, onto `to`.
Failure CopyBytes(DiskInterface& disk, int from, const std::string& file, const Copy& to) {
  std::vector<char> buffer(1 << 16);
  for (int64_t offset = 0;;) {
    const int64_t got = disk.ReadAt(from, buffer.data(), buffer.size(), offset);
    if (got < 0) return CopyError(got, file);
    if (got == 0) return {};
    for (int64_t done = 0; done < got;) {
      const int64_t put = disk.WriteAt(to.fd, buffer.data() + done, static_cast<size_t>(got - done), offset + done);
      if (put < 0) return CopyError(put, to.path);
      done += put;
    }
    offset += got;
  }
}

// Owner and group where allowed. Only root may give a file away, but any
// owner may give it a group the user belongs to, so the group is tried on
// its own. True when the copy has the file's group.
bool KeepOwnerAndGroup(DiskInterface& disk, const Copy& copy, const FileStatus& status) {
  FileStatus now;
  if (disk.Status(copy.fd, &now) == 0 && now.owner == status.owner && now.group == status.group) return true;
  if (disk.ChangeOwner(copy.fd, status.owner, status.group) == 0) return true;
  return disk.ChangeOwner(copy.fd, -1, status.group) == 0;
}

// The mode, after the owner (a change of owner clears some bits). When the
// group could not be kept, the group's bits are those of everyone else: the
// group the copy has instead must get no more than they.
uint32_t ModeFor(const FileStatus& status, bool group_kept) {
  const uint32_t mode = status.mode & 07777;
  if (group_kept) return mode;
  return (mode & ~static_cast<uint32_t>(S_ISGID | S_ISUID | 0070)) | ((mode & 0007) << 3);
}

// The ACLs are permissions whatever the system's list says, and where it
// has none: a POSIX ACL, and an NFSv4 one under either of its names.
bool IsAclName(std::string_view name) {
  return name.starts_with("system.posix_acl_") || name == "system.nfs4_acl" || name == "system.nfs4acl";
}

AttributeKind KindOf(DiskInterface& disk, const std::string& name) {
  return IsAclName(name) ? AttributeKind::kPermission : disk.AttributeKindOf(name);
}

// The extended attributes, after the mode, so that an ACL's mask is not
// undone by it, each as the system classifies it. A permission (an ACL)
// that cannot be copied fails the backup, since the copy would be open to
// users the file refuses; other attributes that this user may not set (a
// security label) are left to the system's defaults; those the system
// keeps to the one file (a signature made for it) are left out.
Failure CopyExtendedAttributes(DiskInterface& disk, int from, const std::string& file, const Copy& to) {
  std::vector<std::string> names;
  if (const int listed = disk.ListAttributes(from, &names); listed < 0) {
    return listed == -ENOTSUP ? Failure{} : CopyError(listed, file);
  }
  for (const std::string& name : names) {
    const AttributeKind kind = KindOf(disk, name);
    if (kind == AttributeKind::kSkipped) continue;
    std::string value;
    int result = disk.GetAttribute(from, name, &value);
    const std::string& path = result < 0 ? file : to.path;
    if (result == 0) result = disk.SetAttribute(to.fd, name, value);
    if (result == 0) continue;
    if (kind == AttributeKind::kPermission) return CopyError(result, path, "its ACL could not be copied");
    if (result != -EPERM && result != -ENOTSUP && result != -EACCES) return CopyError(result, path);
  }
  return {};
}

// The copy under the temporary name, complete and durable.
Failure WriteCopy(DiskInterface& disk, int source, const std::string& file, const FileStatus& status,
                  const BackupTimes& times, const Copy& copy) {
  if (Failure e = CopyBytes(disk, source, file, copy); e.error != 0) return e;
  const bool group_kept = KeepOwnerAndGroup(disk, copy, status);
  if (const int changed = disk.ChangeMode(copy.fd, ModeFor(status, group_kept)); changed < 0) {
    return CopyError(changed, copy.path);
  }
  if (Failure e = CopyExtendedAttributes(disk, source, file, copy); e.error != 0) return e;
  if (const int set = disk.SetTimes(copy.fd, times.access, times.modification); set < 0) {
    return CopyError(set, copy.path);
  }
  if (const int synced = disk.Sync(copy.fd); synced < 0) return CopyError(synced, copy.path);
  return {};
}

Failure SyncDirectory(DiskInterface& disk, const std::string& directory) {
  const int fd = disk.Open(directory, Access::kReadOnly, /*nonblocking=*/false);
  if (fd < 0) return CopyError(fd, directory);
  const int synced = disk.Sync(fd);
  disk.Close(fd);
  return synced < 0 ? CopyError(synced, directory) : Failure{};
}

// The finished copy takes its name: a simple backup replaces the one there,
// a numbered one takes the next free number.
Failure GiveName(DiskInterface& disk, const std::string& temporary, const std::string& file, BackupName& name) {
  for (;;) {
    const int renamed = disk.Rename(temporary, name.path, /*replace=*/!name.numbered);
    if (renamed == 0) return {};
    if (!name.numbered || renamed != -EEXIST) return CopyError(renamed, name.path);
    name.number += 1;
    name.path = NumberedBackupPath(file, name.number);
  }
}

// `directory`: where the backup was being made, for a reason that tells
// what a new file lacks there; empty when no file was being made.
BackupOutcome Failed(DiskInterface& disk, int number, Failure failure, const std::string& directory, std::string path) {
  if (failure.reason.empty()) {
    failure.reason = directory.empty() ? PlainReason(failure.error) : NewFileReason(failure.error, disk, directory);
  }
  failure.number = number;
  BackupOutcome outcome;
  outcome.failure = std::move(failure);
  outcome.path = std::move(path);
  return outcome;
}

}  // namespace

Failure TakeTimes(DiskInterface& disk, int fd, const std::string& path, BackupTimes& times) {
  FileStatus status;
  if (const int got = disk.Status(fd, &status); got < 0) return DiskFailure(TransferErrorNumber(-got), got, path);
  times = {status.access_time, status.modification_time};
  return {};
}

BackupOutcome MakeBackup(DiskInterface& disk, int source, const std::string& file, BackupControl control,
                         std::string_view suffix, const BackupTimes& times) {
  BackupName name = BackupNameFor(disk, file, control, suffix);
  const std::string directory = DirectoryOf(name.path);
  FileStatus status;
  if (const int got = disk.Status(source, &status); got < 0) {
    return Failed(disk, TransferErrorNumber(-got), CopyError(got, file), {}, name.path);
  }
  RemoveUnfinishedBackups(disk, file);
  Copy copy{-1, UnfinishedBackupPattern(file)};
  copy.fd = disk.CreateTemporary(&copy.path);
  if (copy.fd < 0) {
    return Failed(disk, CreateErrorNumber(-copy.fd), CopyError(copy.fd, copy.path), directory, name.path);
  }
  // Held until the copy has its name: the next run leaves a locked one alone.
  // Nothing else can hold the lock of a file made a moment ago but that
  // run's removal of leftovers, which lets go at once.
  disk.Lock(copy.fd);
  Failure e = WriteCopy(disk, source, file, status, times, copy);
  FileStatus made;
  if (e.error == 0) {
    if (const int got = disk.Status(copy.fd, &made); got < 0) e = CopyError(got, copy.path);
  }
  // The name is made as a new file's would be, and refused as one would be.
  int number = e.error == 0 ? 0 : TransferErrorNumber(e.error);
  if (e.error == 0) {
    e = GiveName(disk, copy.path, file, name);
    if (e.error != 0) {
      number = CreateErrorNumber(e.error) != 0 ? CreateErrorNumber(e.error) : error::kPathFileAccessError;
    }
  }
  if (const int closed = disk.Close(copy.fd); closed < 0 && e.error == 0) {
    e = CopyError(closed, name.path);
    number = TransferErrorNumber(e.error);
  }
  if (e.error != 0) {
    disk.Unlink(copy.path);
    return Failed(disk, number, std::move(e), directory, name.path);
  }
  if (Failure synced = SyncDirectory(disk, directory); synced.error != 0) {
    return Failed(disk, TransferErrorNumber(synced.error), std::move(synced), {}, name.path);
  }
  BackupOutcome outcome;
  outcome.path = name.path;
  outcome.device = made.device;
  outcome.inode = made.inode;
  return outcome;
}

}  // namespace tovek
