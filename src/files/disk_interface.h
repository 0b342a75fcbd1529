// The operating system's file calls, behind one small interface, so the record
// logic, the probe and the name preparation run in tests against a fake disk
// that can fail any call with any errno.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "failure/failure.h"

namespace tovek {

enum class Access { kReadWrite, kWriteOnly, kReadOnly };

enum class FileKind { kRegular, kDirectory, kCharacterDevice, kBlockDevice, kFifo, kSocket, kOther };

struct FileStatus {
  FileKind kind = FileKind::kRegular;
  int64_t size = 0;
  // Which file it is: two paths or descriptors with the same pair name one file.
  uint64_t device = 0;
  uint64_t inode = 0;
  // What a copy keeps of it: owner, group, permission bits (07777), and the
  // times; and how many names it has.
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t mode = 0;
  uint64_t links = 1;
  timespec access_time{};
  timespec modification_time{};
};

// How a copy that keeps a file's permissions treats one of its extended
// attributes, as the system classifies the attribute's name.
enum class AttributeKind {
  kPlain,       // copied where this user may set it, else left to the system's defaults
  kPermission,  // copied, or the copy fails: without it the copy is open to more users (an ACL)
  kSkipped,     // never copied: it belongs to the one file (a signature, a file system's own data)
};

// Every call returns a value >= 0 on success and -errno on failure: the
// plain convention of the system's calls, which the fake disk fails with any
// errno. The caller makes the failure value from it at once (DiskFailure),
// so no errno travels further as a bare number.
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

  // For the backup, a copy made beside the file that keeps what the file
  // has, then takes its name.
  //
  // Creates a new file from `path`, a pattern ending in "XXXXXX" that is
  // changed in place to the name made, and returns its descriptor (mkostemp).
  virtual int CreateTemporary(std::string* path) = 0;
  // The owner and group of the open file; -1 leaves one as it is.
  virtual int ChangeOwner(int fd, int64_t owner, int64_t group) = 0;
  // The permission bits (07777) of the open file.
  virtual int ChangeMode(int fd, uint32_t mode) = 0;
  virtual int SetTimes(int fd, const timespec& access, const timespec& modification) = 0;
  // The names of the open file's extended attributes; -ENOTSUP where the
  // file system has none.
  virtual int ListAttributes(int fd, std::vector<std::string>* names) = 0;
  virtual int GetAttribute(int fd, const std::string& name, std::string* value) = 0;
  // Creates or replaces the attribute.
  virtual int SetAttribute(int fd, const std::string& name, const std::string& value) = 0;
  // Removes the attribute; -ENODATA when the file has none of that name.
  virtual int RemoveAttribute(int fd, const std::string& name) = 0;
  // What the system's list of attributes (/etc/xattr.conf) says of the
  // name; kPlain for one it does not list. Never fails.
  virtual AttributeKind AttributeKindOf(const std::string& name) = 0;
  // Gives `from` the name `to`, in one step. `replace`: a file named `to` is
  // replaced; else the rename fails with -EEXIST rather than touch it.
  virtual int Rename(const std::string& from, const std::string& to, bool replace) = 0;
  // Removes the name (a file still open stays readable through its descriptor).
  virtual int Unlink(const std::string& path) = 0;
  // The status of the path itself: a final symbolic link is not followed.
  virtual int LinkStatus(const std::string& path, FileStatus* status) = 0;
  // The user the program acts as (the effective user id); never fails.
  virtual uint32_t UserId() = 0;
  // 1 when the file system that holds `path` has no inode left for a new
  // file, 0 when it has or cannot tell.
  virtual int OutOfInodes(const std::string& path) = 0;
  // Makes the entries of the directory durable: a file created or removed in
  // it survives a power cut only once this has returned (the rollback
  // journal's, beside the file it protects).
  virtual int SyncDirectory(const std::string& path) = 0;
};

// The failure of a disk call that returned `result` (-errno) on `path`, as
// the run-time error `number`.
inline Failure DiskFailure(int number, int64_t result, std::string path, std::string reason = {}) {
  return Failure{number, static_cast<int>(-result), std::move(path), std::move(reason)};
}

}  // namespace tovek
