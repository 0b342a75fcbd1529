// The disk interface on the real file system, through POSIX calls.
#pragma once

#include "files/disk_interface.h"

namespace tovek {

class RealDisk : public DiskInterface {
 public:
  int Open(const std::string& path, Access access, bool nonblocking) override;
  int Create(const std::string& path) override;
  int Close(int fd) override;
  int Status(int fd, FileStatus* status) override;
  int64_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) override;
  int64_t WriteAt(int fd, const void* buffer, size_t size, int64_t offset) override;
  int Lock(int fd) override;
  int RecordLock(int fd) override;
  int Sync(int fd) override;
  std::optional<std::string> CurrentDirectory() override;
  int PathStatus(const std::string& path, FileStatus* status) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;

  // For the rollback journal.
  int Unlink(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
};

}  // namespace tovek
