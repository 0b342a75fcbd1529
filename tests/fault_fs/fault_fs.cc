// A FUSE file system of the tests' own: it shows the files of a source
// directory under its mount point, and gives the faults a local disk never
// does on demand.
//
//   tovek_fault_fs [OPTION...] SOURCE MOUNTPOINT
//     --refuse-locks=ENOLCK|EOPNOTSUPP  every flock and every fcntl record
//                              lock (process-owned or an open file's own) is
//                              refused with that error, as a file system
//                              without locks refuses them
//     --short-write=N:BYTES    the Nth write on the mount takes only its
//                              first BYTES bytes
//     --failing-writes-from=N  the Nth write and every one after it fail
//                              with EIO
//     --ready-fd=FD            a byte is written to FD, and FD closed, once
//                              the kernel has the mount
//
// Writes are counted on the whole mount from 1, one per write(2) or
// pwrite(2) of the program under test: every file is opened for direct
// I/O, so the page cache neither splits nor merges them, and the mount is
// served by one thread, so the count is never raced. The tests write their
// files in SOURCE, past the count. It runs in the foreground; unmounting it
// (fusermount3 -u) ends it.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Faults {
  int lock_error = 0;  // 0: locks are the kernel's own, and work
  long short_write_call = 0;
  size_t short_write_bytes = 0;
  long first_failing_write = 0;
  int ready_fd = -1;
};

struct State {
  std::string source;
  Faults faults;
  long writes = 0;
};

State& TheState() { return *static_cast<State*>(fuse_get_context()->private_data); }

std::string Backing(const char* path) { return TheState().source + path; }

int Negated(int result) { return result < 0 ? -errno : result; }

void* Init(fuse_conn_info* connection, fuse_config* config) {
  State& state = TheState();
  config->direct_io = 1;
  // Every look is the source's own: the test changes files there.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->use_ino = 1;
  if (state.faults.lock_error != 0) {
    // Both kinds must reach Lock and Flock below: without these the kernel
    // keeps locks of its own on the mount, and they work.
    constexpr unsigned kBothLocks = FUSE_CAP_POSIX_LOCKS | FUSE_CAP_FLOCK_LOCKS;
    if ((connection->capable & kBothLocks) != kBothLocks) {
      std::fprintf(stderr, "tovek_fault_fs: the kernel does not hand locks to a FUSE file system\n");
      fuse_exit(fuse_get_context()->fuse);
    }
    connection->want |= kBothLocks;
  }
  if (state.faults.ready_fd >= 0) {
    const char ready = '\n';
    if (::write(state.faults.ready_fd, &ready, 1) != 1) std::perror("tovek_fault_fs: ready");
    ::close(state.faults.ready_fd);
    state.faults.ready_fd = -1;
  }
  return &state;
}

int GetAttributes(const char* path, struct stat* status, fuse_file_info* file) {
  if (file != nullptr) return Negated(::fstat(static_cast<int>(file->fh), status));
  return Negated(::lstat(Backing(path).c_str(), status));
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  DIR* dir = ::opendir(Backing(path).c_str());
  if (dir == nullptr) return -errno;
  while (const dirent* entry = ::readdir(dir)) {
    if (fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  ::closedir(dir);
  return 0;
}

int Open(const char* path, fuse_file_info* file) {
  const int fd = ::open(Backing(path).c_str(), file->flags & ~O_NONBLOCK);
  if (fd < 0) return -errno;
  file->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
  const int fd = ::open(Backing(path).c_str(), file->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  file->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  State& state = TheState();
  const long call = ++state.writes;
  const Faults& faults = state.faults;
  if (faults.first_failing_write != 0 && call >= faults.first_failing_write) return -EIO;
  if (call == faults.short_write_call && faults.short_write_bytes < size) size = faults.short_write_bytes;
  const ssize_t put = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
  return put < 0 ? -errno : static_cast<int>(put);
}

int Truncate(const char* path, off_t length, fuse_file_info* file) {
  if (file != nullptr) return Negated(::ftruncate(static_cast<int>(file->fh), length));
  return Negated(::truncate(Backing(path).c_str(), length));
}

int Unlink(const char* path) { return Negated(::unlink(Backing(path).c_str())); }

int ChangeMode(const char* path, mode_t mode, fuse_file_info*) { return Negated(::chmod(Backing(path).c_str(), mode)); }

int SetTimes(const char* path, const timespec times[2], fuse_file_info*) {
  return Negated(::utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int FileSystemStatus(const char* path, struct statvfs* status) {
  return Negated(::statvfs(Backing(path).c_str(), status));
}

int Flush(const char*, fuse_file_info*) { return 0; }

int Sync(const char*, int, fuse_file_info* file) { return Negated(::fsync(static_cast<int>(file->fh))); }

int Release(const char*, fuse_file_info* file) { return Negated(::close(static_cast<int>(file->fh))); }

// Taking a lock is refused; letting one go (as every close does) is not,
// since no lock is ever held.
int Lock(const char*, fuse_file_info*, int command, struct flock* lock) {
  if (command == F_GETLK) {
    lock->l_type = F_UNLCK;
    return 0;
  }
  return lock->l_type == F_UNLCK ? 0 : -TheState().faults.lock_error;
}

int WholeFileLock(const char*, fuse_file_info*, int operation) {
  return (operation & LOCK_UN) != 0 ? 0 : -TheState().faults.lock_error;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number > 0;
}

std::optional<int> LockError(std::string_view name) {
  if (name == "ENOLCK") return ENOLCK;
  if (name == "EOPNOTSUPP") return EOPNOTSUPP;
  return std::nullopt;
}

bool ParseOption(std::string_view option, Faults& faults) {
  const size_t equals = option.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = option.substr(0, equals);
  const std::string_view value = option.substr(equals + 1);
  if (name == "--refuse-locks") {
    const std::optional<int> error = LockError(value);
    if (error) faults.lock_error = *error;
    return error.has_value();
  }
  if (name == "--short-write") {
    const size_t colon = value.find(':');
    return colon != std::string_view::npos && ParseNumber(value.substr(0, colon), faults.short_write_call) &&
           ParseNumber(value.substr(colon + 1), faults.short_write_bytes);
  }
  if (name == "--failing-writes-from") return ParseNumber(value, faults.first_failing_write);
  if (name == "--ready-fd") return ParseNumber(value, faults.ready_fd);
  return false;
}

fuse_operations Operations(const Faults& faults) {
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttributes;
  operations.readdir = ReadDirectory;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.truncate = Truncate;
  operations.unlink = Unlink;
  operations.chmod = ChangeMode;
  operations.utimens = SetTimes;
  operations.statfs = FileSystemStatus;
  operations.flush = Flush;
  operations.fsync = Sync;
  operations.release = Release;
  // Left out, the kernel keeps the locks itself; given, it asks these.
  if (faults.lock_error != 0) {
    operations.lock = Lock;
    operations.flock = WholeFileLock;
  }
  return operations;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tovek_fault_fs [--refuse-locks=ENOLCK|EOPNOTSUPP] [--short-write=N:BYTES]\n"
               "                      [--failing-writes-from=N] [--ready-fd=FD] SOURCE MOUNTPOINT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  State state;
  std::vector<std::string> places;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--")) {
      if (!ParseOption(argument, state.faults)) return Usage();
    } else {
      places.emplace_back(argument);
    }
  }
  if (places.size() != 2) return Usage();
  char* source = ::realpath(places[0].c_str(), nullptr);
  if (source == nullptr) {
    std::perror("tovek_fault_fs: the source");
    return 1;
  }
  state.source = source;
  std::free(source);

  // In the foreground and on one thread: the count of writes is then the
  // order the kernel sent them in.
  std::string program = argv[0];
  std::string foreground = "-f";
  std::string one_thread = "-s";
  std::string options = "-o";
  std::string names = "fsname=tovek-fault-fs,subtype=tovek-fault-fs";
  std::vector<char*> fuse_argv = {program.data(), foreground.data(), one_thread.data(),
                                  options.data(), names.data(),      places[1].data()};
  const fuse_operations operations = Operations(state.faults);
  return fuse_main(static_cast<int>(fuse_argv.size()), fuse_argv.data(), &operations, &state);
}
