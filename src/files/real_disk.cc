#include "files/real_disk.h"

#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "posix/retrying.h"

namespace tovek {

namespace {

int Flags(Access access) {
  switch (access) {
    case Access::kReadWrite: return O_RDWR;
    case Access::kWriteOnly: return O_WRONLY;
    case Access::kReadOnly: return O_RDONLY;
  }
  // Reached only by a value outside the three cases; reading is the access that changes nothing.
  return O_RDONLY;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISCHR(mode)) return FileKind::kCharacterDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

// The call, again while a signal interrupts it; a failure as -errno.
template <typename Call>
auto NegatedErrno(Call call) {
  // Callers tell success from failure by the sign alone: ENOENT, 2 on Linux, comes back as -2. The
  // cast keeps both arms in the call's own type, int or ssize_t.
  const auto result = Retrying(call);
  return result >= 0 ? result : static_cast<decltype(result)>(-errno);
}

FileStatus StatusOf(const struct stat& st) {
  FileStatus status{KindOf(st.st_mode), static_cast<int64_t>(st.st_size), st.st_dev, st.st_ino};
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.mode = st.st_mode & 07777;
  status.links = st.st_nlink;
  status.access_time = st.st_atim;
  status.modification_time = st.st_mtim;
  return status;
}

// A call that fills a buffer of the size it is given, asked first how much
// it needs; again with more when the value grew meanwhile (ERANGE).
template <typename Call>
ssize_t Sized(std::string* bytes, Call call) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return -errno;
    // Asked with no room, the call tells the size again rather than fill.
    if (size == 0) {
      bytes->clear();
      return 0;
    }
    bytes->resize(static_cast<size_t>(size));
    const ssize_t got = call(bytes->data(), bytes->size());
    if (got >= 0) {
      bytes->resize(static_cast<size_t>(got));
      return got;
    }
    if (errno != ERANGE) return -errno;
  }
}

}  // namespace

int RealDisk::Open(const std::string& path, Access access, bool nonblocking) {
  // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY stops a terminal
  // from becoming the controlling one. O_NONBLOCK keeps the open of a FIFO from waiting for its
  // other end.
  const int flags = Flags(access) | O_CLOEXEC | O_NOCTTY | (nonblocking ? O_NONBLOCK : 0);
  return NegatedErrno([&] { return ::open(path.c_str(), flags); });
}

int RealDisk::Create(const std::string& path) {
  // O_EXCL makes an existing name fail with -EEXIST, so its contents are never touched. The umask
  // trims 0666: 022 leaves 0644.
  return NegatedErrno([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666); });
}

int RealDisk::Close(int fd) {
  // Never retried: on Linux the descriptor is released even when close fails,
  // and a second close could hit a descriptor opened since.
  return ::close(fd) == 0 ? 0 : -errno;
}

int RealDisk::Status(int fd, FileStatus* status) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -errno;
  *status = StatusOf(st);
  return 0;
}

int64_t RealDisk::ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
  // A negative offset reads at the current position, for FIFOs and devices where pread would fail.
  // The count may be less than size, and 0 means the end.
  if (offset < 0) return NegatedErrno([&] { return ::read(fd, buffer, size); });
  return NegatedErrno([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
}

int64_t RealDisk::WriteAt(int fd, const void* buffer, size_t size, int64_t offset) {
  // A short count is returned as it is; sending the rest is up to the caller.
  if (offset < 0) return NegatedErrno([&] { return ::write(fd, buffer, size); });
  return NegatedErrno([&] { return ::pwrite(fd, buffer, size, static_cast<off_t>(offset)); });
}

int RealDisk::Lock(int fd) {
  // LOCK_NB gives -EWOULDBLOCK at once instead of waiting for the holder.
  return NegatedErrno([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
}

int RealDisk::RecordLock(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -errno;
  // The whole file, however it grows: start 0, length 0. An open file's own
  // lock, so it conflicts with the process-owned locks of lockf and F_SETLK.
  struct flock lock {};
  // A write lock needs a descriptor open for writing, so a read-only one asks for a shared read
  // lock.
  lock.l_type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  return NegatedErrno([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
}

int RealDisk::Sync(int fd) {
  return NegatedErrno([&] { return ::fsync(fd); });
}

std::optional<std::string> RealDisk::CurrentDirectory() {
  // On the stack, not getcwd(nullptr, 0): that one's heap buffer can fail
  // when the run is out of memory, and the typed name would then be refused
  // as 68 "Device unavailable" instead of the run ending with its own report.
  char buffer[PATH_MAX];
  // A path that does not fit in PATH_MAX bytes gives nullopt too.
  if (::getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

int RealDisk::PathStatus(const std::string& path, FileStatus* status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -errno;
  *status = StatusOf(st);
  return 0;
}

std::optional<std::vector<std::string>> RealDisk::ListDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    // Copied because the next readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

int RealDisk::CreateTemporary(std::string* path) {
  return NegatedErrno([&] { return ::mkostemp(path->data(), O_CLOEXEC); });
}

int RealDisk::ChangeOwner(int fd, int64_t owner, int64_t group) {
  return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ? 0 : -errno;
}

int RealDisk::ChangeMode(int fd, uint32_t mode) { return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : -errno; }

int RealDisk::SetTimes(int fd, const timespec& access, const timespec& modification) {
  const timespec both[2] = {access, modification};
  return ::futimens(fd, both) == 0 ? 0 : -errno;
}

int RealDisk::ListAttributes(int fd, std::vector<std::string>* names) {
  std::string list;
  const ssize_t got = Sized(&list, [&](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); });
  if (got < 0) return static_cast<int>(got);
  names->clear();
  // Each name ends in a NUL.
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find('\0', at);
    names->push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return 0;
}

int RealDisk::GetAttribute(int fd, const std::string& name, std::string* value) {
  const ssize_t got =
      Sized(value, [&](char* buffer, size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); });
  return got < 0 ? static_cast<int>(got) : 0;
}

int RealDisk::SetAttribute(int fd, const std::string& name, const std::string& value) {
  return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : -errno;
}

int RealDisk::RemoveAttribute(int fd, const std::string& name) {
  return ::fremovexattr(fd, name.c_str()) == 0 ? 0 : -errno;
}

AttributeKind RealDisk::AttributeKindOf(const std::string& name) {
  switch (attr_copy_action(name.c_str(), nullptr)) {
    case ATTR_ACTION_SKIP: return AttributeKind::kSkipped;
    case ATTR_ACTION_PERMISSIONS: return AttributeKind::kPermission;
    default: return AttributeKind::kPlain;
  }
}

int RealDisk::Rename(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : -errno;
}

int RealDisk::Unlink(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : -errno; }

int RealDisk::LinkStatus(const std::string& path, FileStatus* status) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -errno;
  *status = StatusOf(st);
  return 0;
}

uint32_t RealDisk::UserId() { return ::geteuid(); }

int RealDisk::OutOfInodes(const std::string& path) {
  struct statvfs space {};
  return ::statvfs(path.c_str(), &space) == 0 && space.f_files > 0 && space.f_favail == 0 ? 1 : 0;
}

// For the rollback journal.
int RealDisk::SyncDirectory(const std::string& path) {
  const int fd = NegatedErrno([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return fd;
  const int synced = NegatedErrno([&] { return ::fsync(fd); });
  ::close(fd);
  return synced;
}

}  // namespace tovek
