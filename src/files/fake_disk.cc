#include "files/fake_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace tovek {

namespace {

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

bool Positioned(FileKind kind) { return kind == FileKind::kRegular || kind == FileKind::kBlockDevice; }

// One disk, and a file a path: no hard links here.
FileStatus StatusOf(const std::string& path, FileKind kind, size_t size) {
  return FileStatus{kind, static_cast<int64_t>(size), 1, std::hash<std::string>{}(path)};
}

}  // namespace

FakeDisk::FakeDisk() { nodes_["/"] = Node{FileKind::kDirectory, "", true, true}; }

void FakeDisk::AddDirectory(const std::string& path) { nodes_[path] = Node{FileKind::kDirectory, "", true, true}; }

void FakeDisk::AddFile(const std::string& path, std::string bytes, bool writable, bool readable) {
  nodes_[path] = Node{FileKind::kRegular, std::move(bytes), readable, writable};
}

void FakeDisk::AddDevice(const std::string& path, FileKind kind) { nodes_[path] = Node{kind, "", true, true}; }

void FakeDisk::Remove(const std::string& path) { nodes_.erase(path); }

void FakeDisk::FailCall(Op op, int occurrence, int error) {
  faults_.push_back(Fault{op, CallCount(op) + occurrence, error});
}

void FakeDisk::ShortWrite(int occurrence, size_t bytes) {
  short_writes_[CallCount(Op::kWrite) + occurrence] = bytes;
}

void FakeDisk::ShortRead(int occurrence, size_t bytes) {
  short_reads_[CallCount(Op::kRead) + occurrence] = bytes;
}

int FakeDisk::CallCount(Op op) const { return static_cast<int>(std::count(calls_.begin(), calls_.end(), op)); }

std::string FakeDisk::Absolute(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  if (cwd_ == "/") return "/" + path;
  return cwd_ + "/" + path;
}

int FakeDisk::Enter(Op op, Purpose purpose) {
  calls_.push_back(op);
  log_.push_back(LoggedCall{op, caller_, purpose});
  const int number = CallCount(op);
  for (const Fault& fault : faults_) {
    if (fault.op == op && fault.at_call == number) return fault.error;
  }
  return 0;
}

int FakeDisk::ParentError(const std::string& path) const {
  const auto parent = nodes_.find(ParentOf(path));
  if (parent == nodes_.end()) return ENOENT;
  if (parent->second.kind != FileKind::kDirectory) return ENOTDIR;
  return 0;
}

int FakeDisk::Open(const std::string& path, Access access, bool /*nonblocking*/) {
  const std::string absolute = Absolute(path);
  opened_paths_.push_back(absolute);
  if (const int error = Enter(Op::kOpen, created_paths_.count(absolute) ? Purpose::kReopen : Purpose::kPlain)) {
    return -error;
  }
  if (const int error = ParentError(absolute)) return -error;
  const auto found = nodes_.find(absolute);
  if (found == nodes_.end()) return -ENOENT;
  const Node& node = found->second;
  if (node.kind == FileKind::kDirectory && access != Access::kReadOnly) return -EISDIR;
  if (access != Access::kWriteOnly && !node.readable) return -EACCES;
  if (access != Access::kReadOnly && !node.writable) return -EACCES;
  const int fd = next_fd_++;
  descriptors_[fd] = Descriptor{absolute, access};
  return fd;
}

int FakeDisk::Create(const std::string& path) {
  const std::string absolute = Absolute(path);
  opened_paths_.push_back(absolute);
  if (const int error = Enter(Op::kCreate)) return -error;
  if (const int error = ParentError(absolute)) return -error;
  if (nodes_.count(absolute)) return -EEXIST;
  nodes_[absolute] = Node{};
  created_paths_.insert(absolute);
  const int fd = next_fd_++;
  descriptors_[fd] = Descriptor{absolute, Access::kWriteOnly};
  created_descriptors_.insert(fd);
  return fd;
}

int FakeDisk::Close(int fd) {
  const bool created = created_descriptors_.erase(fd) != 0;
  statused_descriptors_.erase(fd);
  const int error = Enter(Op::kClose, created ? Purpose::kCreatedClose : Purpose::kPlain);
  // As on Linux, the descriptor is gone even when the close reports an error.
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end()) return -EBADF;
  locked_here_.erase(found->second.path);
  descriptors_.erase(found);
  return error ? -error : 0;
}

int FakeDisk::Status(int fd, FileStatus* status) {
  const bool first = statused_descriptors_.insert(fd).second;
  if (const int error = Enter(Op::kStatus, first ? Purpose::kFirstStatus : Purpose::kLaterStatus)) return -error;
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end()) return -EBADF;
  const Node& node = nodes_.at(found->second.path);
  *status = StatusOf(found->second.path, node.kind, node.bytes.size());
  return 0;
}

int64_t FakeDisk::ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
  transfers_.push_back(Transfer{Op::kRead, offset, size});
  if (const int error = Enter(Op::kRead)) return -error;
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end() || found->second.access == Access::kWriteOnly) return -EBADF;
  const Node& node = nodes_.at(found->second.path);
  if (!Positioned(node.kind)) {
    if (offset >= 0) return -ESPIPE;
    return 0;
  }
  if (offset < 0) return -EINVAL;
  const size_t start = static_cast<size_t>(offset);
  if (start >= node.bytes.size()) return 0;
  size_t moved = std::min(size, node.bytes.size() - start);
  if (const auto shortened = short_reads_.find(CallCount(Op::kRead)); shortened != short_reads_.end()) {
    moved = std::min(moved, shortened->second);
  }
  std::memcpy(buffer, node.bytes.data() + start, moved);
  return static_cast<int64_t>(moved);
}

int64_t FakeDisk::WriteAt(int fd, const void* buffer, size_t size, int64_t offset) {
  transfers_.push_back(Transfer{Op::kWrite, offset, size});
  if (const int error = Enter(Op::kWrite)) return -error;
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end() || found->second.access == Access::kReadOnly) return -EBADF;
  Node& node = nodes_.at(found->second.path);
  size_t moved = size;
  if (const auto shortened = short_writes_.find(CallCount(Op::kWrite)); shortened != short_writes_.end()) {
    moved = std::min(size, shortened->second);
  }
  if (!Positioned(node.kind)) {
    if (offset >= 0) return -ESPIPE;
    return static_cast<int64_t>(moved);
  }
  if (offset < 0) return -EINVAL;
  const size_t start = static_cast<size_t>(offset);
  if (node.bytes.size() < start + moved) node.bytes.resize(start + moved, '\0');
  std::memcpy(node.bytes.data() + start, buffer, moved);
  return static_cast<int64_t>(moved);
}

int FakeDisk::Lock(int fd) {
  if (const int error = Enter(Op::kLock)) return -error;
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end()) return -EBADF;
  if (locked_elsewhere_.count(found->second.path)) return -EWOULDBLOCK;
  locked_here_.insert(found->second.path);
  return 0;
}

int FakeDisk::RecordLock(int fd) {
  if (const int error = Enter(Op::kRecordLock)) return -error;
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end()) return -EBADF;
  if (record_locked_elsewhere_.count(found->second.path)) return -EAGAIN;
  return 0;
}

int FakeDisk::Sync(int fd) {
  if (const int error = Enter(Op::kSync)) return -error;
  return descriptors_.count(fd) ? 0 : -EBADF;
}

std::optional<std::string> FakeDisk::CurrentDirectory() {
  if (Enter(Op::kCurrentDirectory) || !cwd_readable_) return std::nullopt;
  return cwd_;
}

int FakeDisk::PathStatus(const std::string& path, FileStatus* status) {
  if (const int error = Enter(Op::kPathStatus)) return -error;
  const std::string absolute = Absolute(path);
  if (const int error = ParentError(absolute); error && absolute != "/") return -error;
  const auto found = nodes_.find(absolute);
  if (found == nodes_.end()) return -ENOENT;
  *status = StatusOf(absolute, found->second.kind, found->second.bytes.size());
  return 0;
}

std::optional<std::vector<std::string>> FakeDisk::ListDirectory(const std::string& path) {
  if (Enter(Op::kListDirectory)) return std::nullopt;
  const std::string absolute = Absolute(path);
  const auto found = nodes_.find(absolute);
  if (found == nodes_.end() || found->second.kind != FileKind::kDirectory) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [name, node] : nodes_) {
    if (name == "/" || name == absolute || ParentOf(name) != absolute) continue;
    names.push_back(name.substr(name.rfind('/') + 1));
  }
  return names;
}

// For the rollback journal.

int FakeDisk::Unlink(const std::string& path) {
  if (const int error = Enter(Op::kUnlink)) return -error;
  const std::string absolute = Absolute(path);
  if (const int error = ParentError(absolute)) return -error;
  const auto found = nodes_.find(absolute);
  if (found == nodes_.end()) return -ENOENT;
  if (found->second.kind == FileKind::kDirectory) return -EISDIR;
  nodes_.erase(found);
  return 0;
}

int FakeDisk::SyncDirectory(const std::string& path) {
  if (const int error = Enter(Op::kSyncDirectory)) return -error;
  const std::string absolute = path == "." ? cwd_ : Absolute(path);
  const auto found = nodes_.find(absolute);
  if (found == nodes_.end()) return -ENOENT;
  return found->second.kind == FileKind::kDirectory ? 0 : -ENOTDIR;
}

}  // namespace tovek
