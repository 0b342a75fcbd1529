#include "files/fake_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace tovek {

namespace {

std::string ParentOf(const std::string& path) {
  // The last slash splits the path: '/work/A.SCH' gives '/work', while '/work' and '/' itself both
  // give '/', so the root is its own parent.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Only these kinds take an offset. ReadAt and WriteAt refuse an offset of zero or more on the
// other kinds with ESPIPE and expect a negative one there.
bool Positioned(FileKind kind) { return kind == FileKind::kRegular || kind == FileKind::kBlockDevice; }

// One disk, and a node a path: no hard links here.
FileStatus StatusOf(const FakeDisk::Node& node) {
  FileStatus status{node.kind, static_cast<int64_t>(node.bytes.size()), 1, node.inode};
  status.owner = node.owner;
  status.group = node.group;
  status.mode = node.mode;
  status.access_time = node.access_time;
  status.modification_time = node.modification_time;
  return status;
}

// A new node, named for the path it is made at.
FakeDisk::Node NewNode(const std::string& path, FileKind kind, std::string bytes = {}, bool readable = true,
                       bool writable = true) {
  FakeDisk::Node node;
  node.kind = kind;
  node.bytes = std::move(bytes);
  node.readable = readable;
  node.writable = writable;
  node.inode = std::hash<std::string>{}(path);
  if (kind == FileKind::kDirectory) node.mode = 0755;
  return node;
}

}  // namespace

FakeDisk::FakeDisk() { nodes_["/"] = NewNode("/", FileKind::kDirectory); }

void FakeDisk::AddDirectory(const std::string& path) { nodes_[path] = NewNode(path, FileKind::kDirectory); }

void FakeDisk::AddFile(const std::string& path, std::string bytes, bool writable, bool readable) {
  nodes_[path] = NewNode(path, FileKind::kRegular, std::move(bytes), readable, writable);
}

void FakeDisk::AddDevice(const std::string& path, FileKind kind) { nodes_[path] = NewNode(path, kind); }

void FakeDisk::Remove(const std::string& path) { nodes_.erase(path); }

void FakeDisk::FailCall(Op op, int occurrence, int error) {
  // Occurrences count from now, while Enter compares totals since the start: after two opens,
  // occurrence 1 becomes at_call 3.
  faults_.push_back(Fault{op, CallCount(op) + occurrence, error});
}

void FakeDisk::ShortWrite(int occurrence, size_t bytes) { short_writes_[CallCount(Op::kWrite) + occurrence] = bytes; }

void FakeDisk::ShortRead(int occurrence, size_t bytes) { short_reads_[CallCount(Op::kRead) + occurrence] = bytes; }

int FakeDisk::CallCount(Op op) const { return static_cast<int>(std::count(calls_.begin(), calls_.end(), op)); }

std::string FakeDisk::Absolute(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  // Without this case a name under the root would get two slashes, '//x.sch', and match no key.
  if (cwd_ == "/") return "/" + path;
  return cwd_ + "/" + path;
}

int FakeDisk::Enter(Op op, Purpose purpose) {
  // The call is counted before the faults are checked, so the first open has number 1, and callers
  // that ask CallCount after Enter get the number of their own call.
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
  nodes_[absolute] = NewNode(absolute, FileKind::kRegular);
  created_paths_.insert(absolute);
  const int fd = next_fd_++;
  descriptors_[fd] = Descriptor{absolute, Access::kWriteOnly};
  created_descriptors_.insert(fd);
  return fd;
}

int FakeDisk::Close(int fd) {
  // Taken out before the call is logged, because the log entry has to say whether this descriptor
  // came from Create.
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
  *status = StatusOf(nodes_.at(found->second.path));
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
  // Reading at or past the end gives 0. Otherwise the count is cut to what is left: 4 bytes asked
  // at offset 8 of a 10-byte file give 2.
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
  // Grown by what is moved, not by what was asked, so a short write leaves no extra bytes. A gap
  // is filled with NULs: 3 bytes at offset 6 of a 4-byte file make it 9 long, with bytes 4 and 5
  // zero.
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
  *status = StatusOf(found->second);
  return 0;
}

std::optional<std::vector<std::string>> FakeDisk::ListDirectory(const std::string& path) {
  if (Enter(Op::kListDirectory)) return std::nullopt;
  const std::string absolute = Absolute(path);
  const auto found = nodes_.find(absolute);
  if (found == nodes_.end() || found->second.kind != FileKind::kDirectory) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [name, node] : nodes_) {
    // The map holds the whole tree, so only direct children are kept: for '/work', '/work/SCHED'
    // passes and '/work/SCHED/WEEK1.SCH' doesn't. The root is skipped by name, as ParentOf would
    // make it its own child.
    if (name == "/" || name == absolute || ParentOf(name) != absolute) continue;
    names.push_back(name.substr(name.rfind('/') + 1));
  }
  return names;
}

FakeDisk::Node* FakeDisk::NodeOf(int fd) {
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end()) return nullptr;
  const auto node = nodes_.find(found->second.path);
  return node == nodes_.end() ? nullptr : &node->second;
}

int FakeDisk::CreateTemporary(std::string* path) {
  if (const int error = Enter(Op::kCreateTemporary)) return -error;
  if (path->size() < 6 || !path->ends_with("XXXXXX")) return -EINVAL;
  const std::string absolute = Absolute(*path);
  if (const int error = ParentError(absolute)) return -error;
  // Names in the order they are made: "tmp001", "tmp002", ...
  std::string made;
  do {
    const std::string number = std::to_string(++temporaries_made_);
    made = absolute.substr(0, absolute.size() - 6) + "tmp" + std::string(3 - std::min<size_t>(3, number.size()), '0') +
           number;
  } while (nodes_.count(made) != 0);
  path->replace(path->size() - 6, 6, made.substr(made.size() - 6));
  Node node = NewNode(made, FileKind::kRegular);
  node.mode = 0600;
  nodes_[made] = node;
  const int fd = next_fd_++;
  descriptors_[fd] = Descriptor{made, Access::kReadWrite};
  return fd;
}

int FakeDisk::ChangeOwner(int fd, int64_t owner, int64_t group) {
  if (const int error = Enter(Op::kChangeOwner)) return -error;
  Node* node = NodeOf(fd);
  if (node == nullptr) return -EBADF;
  // Only root gives a file away, and this user is not root.
  if (owner != -1 && static_cast<uint32_t>(owner) != node->owner) return -EPERM;
  if (group != -1) node->group = static_cast<uint32_t>(group);
  return 0;
}

int FakeDisk::ChangeMode(int fd, uint32_t mode) {
  if (const int error = Enter(Op::kChangeMode)) return -error;
  Node* node = NodeOf(fd);
  if (node == nullptr) return -EBADF;
  node->mode = mode & 07777;
  return 0;
}

int FakeDisk::SetTimes(int fd, const timespec& access, const timespec& modification) {
  if (const int error = Enter(Op::kSetTimes)) return -error;
  Node* node = NodeOf(fd);
  if (node == nullptr) return -EBADF;
  node->access_time = access;
  node->modification_time = modification;
  return 0;
}

int FakeDisk::ListAttributes(int fd, std::vector<std::string>* names) {
  if (const int error = Enter(Op::kListAttributes)) return -error;
  const Node* node = NodeOf(fd);
  if (node == nullptr) return -EBADF;
  names->clear();
  for (const auto& [name, value] : node->attributes) names->push_back(name);
  return 0;
}

int FakeDisk::GetAttribute(int fd, const std::string& name, std::string* value) {
  if (const int error = Enter(Op::kGetAttribute)) return -error;
  const Node* node = NodeOf(fd);
  if (node == nullptr) return -EBADF;
  const auto found = node->attributes.find(name);
  if (found == node->attributes.end()) return -ENODATA;
  *value = found->second;
  return 0;
}

int FakeDisk::SetAttribute(int fd, const std::string& name, const std::string& value) {
  if (const int error = Enter(Op::kSetAttribute)) return -error;
  Node* node = NodeOf(fd);
  if (node == nullptr) return -EBADF;
  node->attributes[name] = value;
  return 0;
}

AttributeKind FakeDisk::AttributeKindOf(const std::string& name) {
  if (name.starts_with("system.posix_acl_") || name == "system.nfs4_acl") return AttributeKind::kPermission;
  if (name == "security.evm") return AttributeKind::kSkipped;
  return AttributeKind::kPlain;
}

int FakeDisk::Rename(const std::string& from, const std::string& to, bool replace) {
  if (const int error = Enter(Op::kRename)) return -error;
  const std::string source = Absolute(from);
  const std::string target = Absolute(to);
  if (const int error = ParentError(source)) return -error;
  if (const int error = ParentError(target)) return -error;
  const auto found = nodes_.find(source);
  if (found == nodes_.end()) return -ENOENT;
  if (const auto there = nodes_.find(target); there != nodes_.end()) {
    if (!replace) return -EEXIST;
    if (there->second.kind == FileKind::kDirectory) return -EISDIR;
  }
  nodes_[target] = found->second;
  nodes_.erase(source);
  // What is open stays open on the file under its new name.
  for (auto& [fd, descriptor] : descriptors_) {
    if (descriptor.path == source) descriptor.path = target;
  }
  return 0;
}

int FakeDisk::Unlink(const std::string& path) {
  if (const int error = Enter(Op::kUnlink)) return -error;
  const std::string absolute = Absolute(path);
  if (const int error = ParentError(absolute)) return -error;
  const auto found = nodes_.find(absolute);
  if (found == nodes_.end()) return -ENOENT;
  if (found->second.kind == FileKind::kDirectory) return -EISDIR;
  // A descriptor still open on it may only be closed here.
  nodes_.erase(found);
  return 0;
}

int FakeDisk::LinkStatus(const std::string& path, FileStatus* status) {
  if (const int error = Enter(Op::kLinkStatus)) return -error;
  const std::string absolute = Absolute(path);
  if (const int error = ParentError(absolute); error && absolute != "/") return -error;
  const auto found = nodes_.find(absolute);
  if (found == nodes_.end()) return -ENOENT;
  *status = StatusOf(found->second);
  return 0;
}

int FakeDisk::OutOfInodes(const std::string& /*path*/) {
  if (Enter(Op::kOutOfInodes)) return 0;
  return out_of_inodes_ ? 1 : 0;
}

}  // namespace tovek
