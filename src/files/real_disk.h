// The disk interface on the real file system, through POSIX calls.
#pragma once

#include "files/disk_interface.h"

namespace tovek {

// Carries out the disk operations as direct system calls and keeps no state, so an open descriptor
// is the caller's to close. A failed call comes back as a negative errno, except that
// CurrentDirectory and ListDirectory give nullopt and OutOfInodes gives 0.
class RealDisk : public DiskInterface {
 public:
  int Open(const std::string& path, Access access, bool nonblocking) override;
  int Create(const std::string& path) override;
  int Close(int fd) override;
  int Status(int fd, FileStatus* status) override;
  // A negative offset reads from the current position, which a FIFO needs; otherwise pread leaves
  // that position alone.
  int64_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) override;
  int64_t WriteAt(int fd, const void* buffer, size_t size, int64_t offset) override;
  int Lock(int fd) override;
  int RecordLock(int fd) override;
  int Sync(int fd) override;
  std::optional<std::string> CurrentDirectory() override;
  int PathStatus(const std::string& path, FileStatus* status) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  // `path` comes in as a pattern ending in XXXXXX and is overwritten with the name made.
  int CreateTemporary(std::string* path) override;
  int ChangeOwner(int fd, int64_t owner, int64_t group) override;
  int ChangeMode(int fd, uint32_t mode) override;
  int SetTimes(int fd, const timespec& access, const timespec& modification) override;
  int ListAttributes(int fd, std::vector<std::string>* names) override;
  int GetAttribute(int fd, const std::string& name, std::string* value) override;
  int SetAttribute(int fd, const std::string& name, const std::string& value) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  AttributeKind AttributeKindOf(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Unlink(const std::string& path) override;
  int LinkStatus(const std::string& path, FileStatus* status) override;
  uint32_t UserId() override;
  // 1 needs a nonzero inode total, so a file system that reports none gives 0.
  int OutOfInodes(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
};

}  // namespace tovek
