// The operating system's file calls, behind one small interface, so the record
// logic, the probe and the name preparation run in tests against a fake disk
// that can fail any call with any errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovek {

enum class Access { kReadWrite, kWriteOnly, kReadOnly };

enum class FileKind { kRegular, kDirectory, kCharacterDevice, kBlockDevice, kFifo, kSocket, kOther };

struct FileStatus {
  FileKind kind = FileKind::kRegular;
  int64_t size = 0;
  // Which file it is: two paths or descriptors with the same pair name one file.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Every call returns a value >= 0 on success and -errno on failure.
class DiskInterface {
 public:
  virtual ~DiskInterface() = default;

  // Opens an existing file; never creates, never truncates. `nonblocking`
  // keeps a FIFO or a device from hanging the open.
  virtual int Open(const std::string& path, Access access, bool nonblocking) = 0;
  // Creates a new, empty file (mode 0666 less the umask) and returns its
  // descriptor; fails with -EEXIST rather than touch a file that exists.
  virtual int Create(const std::string& path) = 0;
  virtual int Close(int fd) = 0;
  virtual int Status(int fd, FileStatus* status) = 0;
  // One read or write call of the whole buffer. A negative offset means the
  // file has no positions (a character device or a FIFO): plain read/write.
  virtual int64_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) = 0;
  virtual int64_t WriteAt(int fd, const void* buffer, size_t size, int64_t offset) = 0;
  // An exclusive advisory lock on the whole file that fails at once
  // (-EWOULDBLOCK) when held.
  virtual int Lock(int fd) = 0;
  // A record lock over the whole file, owned by the open file, of the kind
  // other programs take with fcntl or lockf: a write lock, or a read lock
  // when the descriptor only reads. Fails at once (-EAGAIN or -EACCES) when
  // a conflicting one is held.
  virtual int RecordLock(int fd) = 0;
  virtual int Sync(int fd) = 0;

  // For the preparation of names.
  virtual std::optional<std::string> CurrentDirectory() = 0;
  // The kind of what the path names, without following a final symbolic
  // link's target into an error: -errno when nothing is there.
  virtual int PathStatus(const std::string& path, FileStatus* status) = 0;
  // The names in a directory, "." and ".." left out; nullopt when it cannot
  // be read.
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& path) = 0;

  // For the rollback journal beside the file it protects.
  // Removes the name; the file itself goes once no descriptor holds it.
  virtual int Unlink(const std::string& path) = 0;
  // Makes the entries of the directory durable: a file created or removed in
  // it survives a power cut only once this has returned.
  virtual int SyncDirectory(const std::string& path) = 0;
};

}  // namespace tovek
