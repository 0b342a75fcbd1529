// A disk that hands every call on to another one and fails one of them: the
// Nth call of any kind, counted from the first, returns the errno chosen and
// is not passed on. Over the real disk it shows what a failure of each call
// of a real run leaves on a real file system; run once without a failure it
// counts the calls there are to fail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/disk_interface.h"

namespace tovek {

class FailingDisk : public DiskInterface {
 public:
  explicit FailingDisk(DiskInterface& disk) : disk_(disk) {}

  // The `call`-th call (1-based) fails with `error`; 0 fails none.
  void FailCall(int call, int error) {
    failing_call_ = call;
    error_ = error;
  }
  // The calls made so far (UserId, which cannot fail, is not one).
  int calls() const { return calls_; }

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
  int CreateTemporary(std::string* path) override;
  int ChangeOwner(int fd, int64_t owner, int64_t group) override;
  int ChangeMode(int fd, uint32_t mode) override;
  int SetTimes(int fd, const timespec& access, const timespec& modification) override;
  int ListAttributes(int fd, std::vector<std::string>* names) override;
  int GetAttribute(int fd, const std::string& name, std::string* value) override;
  int SetAttribute(int fd, const std::string& name, const std::string& value) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  AttributeKind AttributeKindOf(const std::string& name) override { return disk_.AttributeKindOf(name); }
  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Unlink(const std::string& path) override;
  int LinkStatus(const std::string& path, FileStatus* status) override;
  uint32_t UserId() override { return disk_.UserId(); }
  int OutOfInodes(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;

 private:
  // Counts the call; the errno (> 0) when it is the one to fail.
  int Fails();

  DiskInterface& disk_;
  int calls_ = 0;
  int failing_call_ = 0;
  int error_ = 0;
};

}  // namespace tovek
