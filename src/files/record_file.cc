#include "files/record_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "files/error_mapping.h"
#include "files/name_preparation.h"

namespace tovek {

namespace {

constexpr int64_t kLastPosition = INT32_MAX;

Access LessAccess(Access access) { return access == Access::kReadWrite ? Access::kWriteOnly : Access::kReadOnly; }

bool HasPositions(FileKind kind) { return kind == FileKind::kRegular || kind == FileKind::kBlockDevice; }

}  // namespace

RecordFiles::OpenFileEntry* RecordFiles::Find(int number) {
  for (OpenFileEntry& entry : open_files_) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

const RecordFiles::OpenFileEntry* RecordFiles::Find(int number) const {
  return const_cast<RecordFiles*>(this)->Find(number);
}

RecordFiles::OpenFileEntry& RecordFiles::Require(int number) {
  OpenFileEntry* entry = Find(number);
  if (entry == nullptr) RaiseRunTimeError(error::kBadFileNameOrNumber);
  return *entry;
}

void RecordFiles::Release(int number) {
  std::erase_if(open_files_, [number](const OpenFileEntry& e) { return e.number == number; });
}

// Read-write, then write-only, then read-only; a missing file is created
// once and the same access tried again. Returns the descriptor.
int RecordFiles::OpenWithFallback(const std::string& path, Access first_access, bool create_missing,
                                  bool& write_protected) {
  Access access = first_access;
  bool created = !create_missing;
  for (;;) {
    const int fd = disk_.Open(path, access, /*nonblocking=*/true);
    if (fd >= 0) return fd;
    const int e = -fd;
    if (e == ENOENT && !created) {
      const int made = disk_.Create(path);
      // EEXIST: another program made it meanwhile; open what is there.
      if (made < 0 && -made != EEXIST) RaiseRunTimeError(CreateErrorNumber(-made));
      if (made >= 0) disk_.Close(made);
      created = true;
      continue;
    }
    if (e == ENOENT) RaiseRunTimeError(error::kFileNotFound);
    if (OpenStepsDownAccess(e) && access != Access::kReadOnly) {
      write_protected = (e == EROFS);
      access = LessAccess(access);
      continue;
    }
    RaiseRunTimeError(OpenErrorNumber(e));
  }
}

void RecordFiles::OpenRecordFile(std::string_view name, int number) {
  if (number > 255 || name.empty()) RaiseRunTimeError(error::kBadFileNameOrNumber);
  OpenPrepared(MakeFullPath(name, disk_), number, Access::kReadWrite, /*create_missing=*/true, /*lock=*/true);
}

void RecordFiles::OpenPath(const std::string& path, int number, PathAccess access) {
  if (path.empty()) RaiseRunTimeError(error::kFileNotFound);
  const bool edit = access == PathAccess::kEdit;
  OpenPrepared(path, number, edit ? Access::kReadWrite : Access::kReadOnly, /*create_missing=*/false, /*lock=*/edit);
}

void RecordFiles::OpenPrepared(const std::string& path, int number, Access first_access, bool create_missing,
                               bool lock) {
  if (number <= 0 || number > 255) RaiseRunTimeError(error::kBadFileNameOrNumber);
  if (IsOpen(number)) RaiseRunTimeError(error::kFileAlreadyOpen);

  bool write_protected = false;
  const int fd = OpenWithFallback(path, first_access, create_missing, write_protected);
  // Another editor holds the file: refuse before reading anything.
  if (const int locked = lock ? disk_.Lock(fd) : 0; locked < 0) {
    disk_.Close(fd);
    const int e = -locked;
    RaiseRunTimeError(e == EWOULDBLOCK ? error::kPermissionDenied : TransferErrorNumber(e));
  }
  FileStatus status;
  if (const int got = disk_.Status(fd, &status); got < 0) {
    disk_.Close(fd);
    RaiseRunTimeError(TransferErrorNumber(-got));
  }
  // Only a read-only open gets this far with a directory; it holds no records.
  if (status.kind == FileKind::kDirectory) {
    disk_.Close(fd);
    RaiseRunTimeError(error::kPathFileAccessError);
  }
  OpenFileEntry entry;
  entry.number = number;
  entry.fd = fd;
  entry.character_device = !HasPositions(status.kind);
  entry.write_protected = write_protected;
  open_files_.push_back(std::move(entry));
}

int64_t RecordFiles::FileLength(int number) {
  const OpenFileEntry& entry = Require(number);
  if (entry.character_device) return entry.device_byte_count;
  FileStatus status;
  if (disk_.Status(entry.fd, &status) < 0) RaiseRunTimeError(error::kBadRecordNumber);
  return status.size;
}

void RecordFiles::FailTransfer(const OpenFileEntry& entry, int e, bool writing) {
  if (entry.character_device) RaiseRunTimeError(error::kDeviceIoError);
  if (writing && entry.write_protected && e == EBADF) RaiseRunTimeError(error::kPermissionDenied);
  RaiseRunTimeError(TransferErrorNumber(e));
}

void RecordFiles::ReadAt(int number, int64_t position, std::string& text) {
  if (position < 1) RaiseRunTimeError(error::kBadRecordNumber);
  OpenFileEntry& entry = Require(number);
  if (text.empty()) return;
  const int64_t offset = entry.character_device ? -1 : position - 1;
  const int64_t moved = disk_.ReadAt(entry.fd, text.data(), text.size(), offset);
  if (moved < 0) FailTransfer(entry, static_cast<int>(-moved), /*writing=*/false);
  const size_t got = static_cast<size_t>(moved);
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(got), text.end(), '\0');
  entry.tracked_position = (entry.character_device ? entry.tracked_position : offset) + moved;
  if (entry.tracked_position > kLastPosition) RaiseRunTimeError(error::kBadRecordNumber);
}

void RecordFiles::WriteAt(int number, int64_t position, const std::string& text, std::string_view replaced) {
  if (position < 1) RaiseRunTimeError(error::kBadRecordNumber);
  OpenFileEntry& entry = Require(number);
  if (text.empty()) return;
  const int64_t offset = entry.character_device ? -1 : position - 1;
  if (entry.character_device) entry.device_byte_count += static_cast<int64_t>(text.size());
  entry.written = true;
  const int64_t moved = disk_.WriteAt(entry.fd, text.data(), text.size(), offset);
  if (moved < 0) FailTransfer(entry, static_cast<int>(-moved), /*writing=*/true);
  entry.tracked_position = (entry.character_device ? entry.tracked_position : offset) + moved;
  if (static_cast<size_t>(moved) < text.size()) {
    // The room the disk did give holds the part just written, so the old
    // bytes fit back in it; then the file is closed before the report.
    if (!entry.character_device && moved > 0 && replaced.size() >= static_cast<size_t>(moved)) {
      disk_.WriteAt(entry.fd, replaced.data(), static_cast<size_t>(moved), offset);
    }
    const bool device = entry.character_device;
    CloseEntry(entry);
    Release(number);
    RaiseRunTimeError(device ? error::kDeviceIoError : error::kDiskFull);
  }
  if (entry.tracked_position > kLastPosition) RaiseRunTimeError(error::kBadRecordNumber);
}

// Syncs what was written, then closes. Returns the first errno, or 0.
int RecordFiles::CloseEntry(const OpenFileEntry& entry) {
  int first_error = 0;
  if (entry.written && !entry.character_device) {
    if (const int synced = disk_.Sync(entry.fd); synced < 0) first_error = -synced;
  }
  if (const int closed = disk_.Close(entry.fd); closed < 0 && first_error == 0) first_error = -closed;
  return first_error;
}

void RecordFiles::CloseAll() {
  while (!open_files_.empty()) {
    const OpenFileEntry entry = open_files_.front();
    open_files_.erase(open_files_.begin());
    if (const int e = CloseEntry(entry)) {
      RaiseRunTimeError(entry.character_device ? error::kDeviceIoError : TransferErrorNumber(e));
    }
  }
}

void RecordFiles::CloseAllQuietly() {
  for (const OpenFileEntry& entry : open_files_) CloseEntry(entry);
  open_files_.clear();
}

}  // namespace tovek
