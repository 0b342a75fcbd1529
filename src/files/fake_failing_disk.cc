/*
 * Wraps another disk and turns one numbered call into a failure. Each method that counts asks
 * Fails() first and, Close apart, reaches the wrapped disk only on a zero answer, so a failed call
 * changes nothing there. One counter serves all kinds of call, so the number that picks a failure
 * depends on the exact order of calls in a run. The counter starts at construction and FailCall
 * does not reset it.
 */
#include "files/fake_failing_disk.h"

namespace tovek {

// The count goes up before the comparison, so the first call is number 1 and a failing_call_ of 0
// matches none. After FailCall(3, EIO), calls 1 and 2 get 0, the third gets EIO and the fourth
// gets 0 again. Ask once per method: a second ask would shift the numbers of all later calls.
int FailingDisk::Fails() { return ++calls_ == failing_call_ ? error_ : 0; }

int FailingDisk::Open(const std::string& path, Access access, bool nonblocking) {
  // Fails() gives a positive errno; the interface reports errors as negative values, hence the
  // minus here and below.
  if (const int e = Fails()) return -e;
  return disk_.Open(path, access, nonblocking);
}

int FailingDisk::Create(const std::string& path) {
  if (const int e = Fails()) return -e;
  return disk_.Create(path);
}

int FailingDisk::Close(int fd) {
  // As on Linux, the descriptor is gone even when the close fails.
  const int e = Fails();
  // Runs whether or not the call is to fail; an early return would leave the descriptor open in
  // the wrapped disk.
  const int closed = disk_.Close(fd);
  // The injected error hides whatever the real close returned.
  return e != 0 ? -e : closed;
}

int FailingDisk::Status(int fd, FileStatus* status) {
  if (const int e = Fails()) return -e;
  return disk_.Status(fd, status);
}

int64_t FailingDisk::ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
  // On the injected failure the buffer is left as the caller passed it.
  if (const int e = Fails()) return -e;
  return disk_.ReadAt(fd, buffer, size, offset);
}

int64_t FailingDisk::WriteAt(int fd, const void* buffer, size_t size, int64_t offset) {
  if (const int e = Fails()) return -e;
  return disk_.WriteAt(fd, buffer, size, offset);
}

int FailingDisk::Lock(int fd) {
  if (const int e = Fails()) return -e;
  return disk_.Lock(fd);
}

int FailingDisk::RecordLock(int fd) {
  if (const int e = Fails()) return -e;
  return disk_.RecordLock(fd);
}

int FailingDisk::Sync(int fd) {
  if (const int e = Fails()) return -e;
  return disk_.Sync(fd);
}

std::optional<std::string> FailingDisk::CurrentDirectory() {
  // An empty optional has no room for an errno, so the chosen error number is lost here and in
  // ListDirectory.
  if (Fails()) return std::nullopt;
  return disk_.CurrentDirectory();
}

int FailingDisk::PathStatus(const std::string& path, FileStatus* status) {
  if (const int e = Fails()) return -e;
  return disk_.PathStatus(path, status);
}

std::optional<std::vector<std::string>> FailingDisk::ListDirectory(const std::string& path) {
  if (Fails()) return std::nullopt;
  return disk_.ListDirectory(path);
}

int FailingDisk::CreateTemporary(std::string* path) {
  if (const int e = Fails()) return -e;
  return disk_.CreateTemporary(path);
}

int FailingDisk::ChangeOwner(int fd, int64_t owner, int64_t group) {
  if (const int e = Fails()) return -e;
  return disk_.ChangeOwner(fd, owner, group);
}

int FailingDisk::ChangeMode(int fd, uint32_t mode) {
  if (const int e = Fails()) return -e;
  return disk_.ChangeMode(fd, mode);
}

int FailingDisk::SetTimes(int fd, const timespec& access, const timespec& modification) {
  if (const int e = Fails()) return -e;
  return disk_.SetTimes(fd, access, modification);
}

int FailingDisk::ListAttributes(int fd, std::vector<std::string>* names) {
  if (const int e = Fails()) return -e;
  return disk_.ListAttributes(fd, names);
}

int FailingDisk::GetAttribute(int fd, const std::string& name, std::string* value) {
  if (const int e = Fails()) return -e;
  return disk_.GetAttribute(fd, name, value);
}

int FailingDisk::SetAttribute(int fd, const std::string& name, const std::string& value) {
  if (const int e = Fails()) return -e;
  return disk_.SetAttribute(fd, name, value);
}

int FailingDisk::RemoveAttribute(int fd, const std::string& name) {
  if (const int e = Fails()) return -e;
  return disk_.RemoveAttribute(fd, name);
}

int FailingDisk::Rename(const std::string& from, const std::string& to, bool replace) {
  if (const int e = Fails()) return -e;
  return disk_.Rename(from, to, replace);
}

int FailingDisk::Unlink(const std::string& path) {
  if (const int e = Fails()) return -e;
  return disk_.Unlink(path);
}

int FailingDisk::SyncDirectory(const std::string& path) {
  if (const int e = Fails()) return -e;
  return disk_.SyncDirectory(path);
}

int FailingDisk::LinkStatus(const std::string& path, FileStatus* status) {
  if (const int e = Fails()) return -e;
  return disk_.LinkStatus(path, status);
}

int FailingDisk::OutOfInodes(const std::string& path) {
  // The injected failure shows as 0, not as a negative errno, yet the call still uses up its
  // number in the count.
  if (Fails()) return 0;
  return disk_.OutOfInodes(path);
}

}  // namespace tovek
