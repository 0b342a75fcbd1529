#include "command_line/backup_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/error_mapping.h"
#include "posix/retrying.h"

namespace tovek {

namespace {

// The directory that holds `path`, as a path to open.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Every byte of `from` onto `to`; 0 or an errno.
int CopyBytes(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = Retrying([&] { return ::read(from, buffer.data(), buffer.size()); });
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = Retrying([&] { return ::write(to, buffer.data() + done, static_cast<size_t>(got - done)); });
      if (put < 0) return errno;
      done += put;
    }
  }
}

// Owner (where allowed), mode and times onto `fd`; 0 or an errno.
int CopyAttributes(int fd, const struct stat& status, const BackupTimes& times) {
  // Only root may give the file away; an owner it cannot set is not a
  // failure, but the mode is set after it, which a change of owner clears.
  if (::fchown(fd, status.st_uid, status.st_gid) != 0 && errno != EPERM) return errno;
  if (::fchmod(fd, status.st_mode & 07777) != 0) return errno;
  const timespec both[2] = {times.access, times.modification};
  if (::futimens(fd, both) != 0) return errno;
  return 0;
}

int SyncDirectory(const std::string& directory) {
  const int fd = Retrying([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  const int synced = Retrying([&] { return ::fsync(fd); });
  const int error = synced < 0 ? errno : 0;
  ::close(fd);
  return error;
}

// The copy under the temporary name, complete and durable; 0 or an errno.
int WriteCopy(int source, const struct stat& status, const BackupTimes& times, int copy) {
  if (const int e = CopyBytes(source, copy)) return e;
  if (const int e = CopyAttributes(copy, status, times)) return e;
  if (Retrying([&] { return ::fsync(copy); }) < 0) return errno;
  return 0;
}

}  // namespace

int TakeTimes(const std::string& source, BackupTimes& times) {
  struct stat status {};
  if (::stat(source.c_str(), &status) != 0) return TransferErrorNumber(errno);
  times = {status.st_atim, status.st_mtim};
  return 0;
}

int MakeBackup(const std::string& source, const BackupTimes& times, const std::string& backup) {
  const int from = Retrying([&] { return ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (from < 0) return OpenErrorNumber(errno);
  struct stat status {};
  if (::fstat(from, &status) != 0) {
    const int e = errno;
    ::close(from);
    return TransferErrorNumber(e);
  }
  std::string temporary = backup + ".XXXXXX";
  const int copy = Retrying([&] { return ::mkostemp(temporary.data(), O_CLOEXEC); });
  if (copy < 0) {
    const int e = errno;
    ::close(from);
    return CreateErrorNumber(e);
  }
  int e = WriteCopy(from, status, times, copy);
  ::close(from);
  if (::close(copy) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(temporary.c_str(), backup.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(temporary.c_str());
    return TransferErrorNumber(e);
  }
  if (const int synced = SyncDirectory(DirectoryOf(backup))) return TransferErrorNumber(synced);
  return 0;
}

}  // namespace tovek
