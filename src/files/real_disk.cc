#include "files/real_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
  const auto result = Retrying(call);
  return result >= 0 ? result : static_cast<decltype(result)>(-errno);
}

}  // namespace

int RealDisk::Open(const std::string& path, Access access, bool nonblocking) {
  const int flags = Flags(access) | O_CLOEXEC | O_NOCTTY | (nonblocking ? O_NONBLOCK : 0);
  return NegatedErrno([&] { return ::open(path.c_str(), flags); });
}

int RealDisk::Create(const std::string& path) {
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
  *status = FileStatus{KindOf(st.st_mode), static_cast<int64_t>(st.st_size), st.st_dev, st.st_ino};
  return 0;
}

int64_t RealDisk::ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
  if (offset < 0) return NegatedErrno([&] { return ::read(fd, buffer, size); });
  return NegatedErrno([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
}

int64_t RealDisk::WriteAt(int fd, const void* buffer, size_t size, int64_t offset) {
  if (offset < 0) return NegatedErrno([&] { return ::write(fd, buffer, size); });
  return NegatedErrno([&] { return ::pwrite(fd, buffer, size, static_cast<off_t>(offset)); });
}

int RealDisk::Lock(int fd) {
  return NegatedErrno([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
}

int RealDisk::RecordLock(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -errno;
  // The whole file, however it grows: start 0, length 0. An open file's own
  // lock, so it conflicts with the process-owned locks of lockf and F_SETLK.
  struct flock lock {};
  lock.l_type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  return NegatedErrno([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
}

int RealDisk::Sync(int fd) {
  return NegatedErrno([&] { return ::fsync(fd); });
}

std::optional<std::string> RealDisk::CurrentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

int RealDisk::PathStatus(const std::string& path, FileStatus* status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -errno;
  *status = FileStatus{KindOf(st.st_mode), static_cast<int64_t>(st.st_size), st.st_dev, st.st_ino};
  return 0;
}

std::optional<std::vector<std::string>> RealDisk::ListDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// For the rollback journal.

int RealDisk::Unlink(const std::string& path) {
  return NegatedErrno([&] { return ::unlink(path.c_str()); });
}

int RealDisk::SyncDirectory(const std::string& path) {
  const int fd = NegatedErrno([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return fd;
  const int synced = NegatedErrno([&] { return ::fsync(fd); });
  ::close(fd);
  return synced;
}

}  // namespace tovek
