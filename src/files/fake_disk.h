// An in-memory disk for tests: files, directories and devices by path, every
// call logged, and any call made to fail with any errno.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/disk_interface.h"

namespace tovek {

class FakeDisk : public DiskInterface {
 public:
  enum class Op {
    kOpen,
    kCreate,
    kClose,
    kStatus,
    kRead,
    kWrite,
    kLock,
    kRecordLock,
    kSync,
    kCurrentDirectory,
    kPathStatus,
    kListDirectory,
    kCreateTemporary,
    kChangeOwner,
    kChangeMode,
    kSetTimes,
    kListAttributes,
    kGetAttribute,
    kSetAttribute,
    kRename,
    kUnlink,
    kLinkStatus,
    kOutOfInodes
  };

  // Who makes the calls from now on, as a test marks it while the run goes
  // from one caller to the next (SetCaller); kNone until it does.
  enum class Caller { kNone, kProbe, kRecordFile };

  // What a call was for, as the disk sees it happen.
  enum class Purpose {
    kPlain,         // the only thing a call of its kind does
    kReopen,        // an open of a path this disk has created
    kCreatedClose,  // the close of a descriptor a create returned
    kFirstStatus,   // the first status asked of a descriptor
    kLaterStatus,   // any later one
  };

  struct LoggedCall {
    Op op;
    Caller caller;
    Purpose purpose;
  };

  struct Node {
    FileKind kind = FileKind::kRegular;
    std::string bytes;
    bool readable = true;
    bool writable = true;
    // Which file it is; it keeps it when renamed.
    uint64_t inode = 0;
    uint32_t owner = kUser;
    uint32_t group = kUser;
    uint32_t mode = 0644;
    timespec access_time{};
    timespec modification_time{};
    std::map<std::string, std::string> attributes;
  };

  // The user this disk's files belong to, and who the program acts as.
  static constexpr uint32_t kUser = 1000;

  FakeDisk();

  // Set-up. Paths are absolute; parents must have been added first (the root
  // "/" exists from the start).
  void AddDirectory(const std::string& path);
  void AddFile(const std::string& path, std::string bytes, bool writable = true, bool readable = true);
  void AddDevice(const std::string& path, FileKind kind);
  void Remove(const std::string& path);
  // The node a path names, for a test to set or look at what a copy keeps.
  Node& NodeAt(const std::string& path) { return nodes_.at(path); }
  // The file system has no inode left for a new file.
  void SetOutOfInodes() { out_of_inodes_ = true; }
  void SetCurrentDirectory(std::string path) { cwd_ = std::move(path); }
  void SetCurrentDirectoryUnreadable() { cwd_readable_ = false; }
  // The whole-file lock, or the record lock, is held by some other process.
  void LockElsewhere(const std::string& path) { locked_elsewhere_.insert(path); }
  void RecordLockElsewhere(const std::string& path) { record_locked_elsewhere_.insert(path); }

  // The `occurrence`-th call (1-based, counted from now on) of `op` fails
  // with `error` and has no effect.
  void FailCall(Op op, int occurrence, int error);
  // The `occurrence`-th write, or read, moves only `bytes` bytes (a read
  // never more than the file holds).
  void ShortWrite(int occurrence, size_t bytes);
  void ShortRead(int occurrence, size_t bytes);

  // A read or write call as it reached the disk, before any fault.
  struct Transfer {
    Op op;
    int64_t offset;
    size_t size;
    bool operator==(const Transfer&) const = default;
  };
  const std::vector<Transfer>& transfers() const { return transfers_; }

  bool Exists(const std::string& path) const { return nodes_.count(path) != 0; }
  const std::string& Bytes(const std::string& path) const { return nodes_.at(path).bytes; }
  const std::vector<Op>& calls() const { return calls_; }
  // Every call with its caller and purpose, in order.
  const std::vector<LoggedCall>& log() const { return log_; }
  void SetCaller(Caller caller) { caller_ = caller; }
  int CallCount(Op op) const;
  int OpenDescriptors() const { return static_cast<int>(descriptors_.size()); }
  // The paths named in the open and create calls, as they reached the disk.
  const std::vector<std::string>& opened_paths() const { return opened_paths_; }

  // DiskInterface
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
  // As the system's list has it by default: the ACLs are permissions, the
  // kernel's signature is skipped.
  AttributeKind AttributeKindOf(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Unlink(const std::string& path) override;
  int LinkStatus(const std::string& path, FileStatus* status) override;
  uint32_t UserId() override { return kUser; }
  int OutOfInodes(const std::string& path) override;

 private:
  struct Descriptor {
    std::string path;
    Access access;
  };
  struct Fault {
    Op op;
    int at_call;
    int error;
  };

  std::string Absolute(const std::string& path) const;
  // Logs the call; the injected errno (> 0) when this call is to fail.
  int Enter(Op op, Purpose purpose = Purpose::kPlain);
  int ParentError(const std::string& path) const;
  // The node open under `fd`, or nullptr.
  Node* NodeOf(int fd);

  std::map<std::string, Node> nodes_;
  std::map<int, Descriptor> descriptors_;
  std::set<std::string> locked_elsewhere_;
  std::set<std::string> record_locked_elsewhere_;
  std::set<std::string> locked_here_;
  std::vector<Fault> faults_;
  std::map<int, size_t> short_writes_;
  std::map<int, size_t> short_reads_;
  std::vector<Op> calls_;
  std::vector<Transfer> transfers_;
  std::vector<LoggedCall> log_;
  Caller caller_ = Caller::kNone;
  std::set<std::string> created_paths_;
  std::set<int> created_descriptors_;
  std::set<int> statused_descriptors_;
  std::vector<std::string> opened_paths_;
  std::string cwd_ = "/";
  bool cwd_readable_ = true;
  bool out_of_inodes_ = false;
  int temporaries_made_ = 0;
  int next_fd_ = 3;
};

}  // namespace tovek
