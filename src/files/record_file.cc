#include "files/record_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "files/error_mapping.h"
#include "files/name_preparation.h"
#include "files/plain_reason.h"

namespace tovek {

namespace {

constexpr int64_t kLastPosition = INT32_MAX;

Access LessAccess(Access access) { return access == Access::kReadWrite ? Access::kWriteOnly : Access::kReadOnly; }

bool HasPositions(FileKind kind) { return kind == FileKind::kRegular || kind == FileKind::kBlockDevice; }

// Writes that may move nothing, in a row, before a put-back is given up.
constexpr int kPutBackTries = 3;

// Why an open was refused for good. A refused permission ends the steps
// down at the read-only open, so it is read access that was refused.
std::string OpenReason(int error) {
  if (error == EACCES || error == EPERM) return "no read permission";
  return PlainReason(error);
}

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
int RecordFiles::OpenWithFallback(const FullPath& full_path, Access first_access, bool create_missing,
                                  bool& write_protected) {
  Access access = first_access;
  bool created = !create_missing;
  std::string path = full_path.path;
  for (;;) {
    const int fd = disk_.Open(path, access, /*nonblocking=*/true);
    if (fd >= 0) return fd;
    const int e = -fd;
    if (OpenFindsNoFile(e) && !created) {
      path = full_path.path_to_create;
      const int made = disk_.Create(path);
      if (made < 0) {
        if (const int number = CreateErrorNumber(-made)) RaiseRunTimeError(DiskFailure(number, made, path));
      } else {
        disk_.Close(made);
      }
      created = true;
      continue;
    }
    if (OpenStepsDownAccess(e) && access != Access::kReadOnly) {
      write_protected = MeansReadOnlyFileSystem(e);
      access = LessAccess(access);
      continue;
    }
    RaiseRunTimeError(DiskFailure(OpenErrorNumber(e, created), fd, path, OpenReason(e)));
  }
}

void RecordFiles::OpenRecordFile(std::string_view name, int number) {
  if (number > 255 || name.empty()) RaiseRunTimeError(error::kBadFileNameOrNumber);
  OpenPrepared(MakeFullPath(name, disk_), number, Access::kReadWrite, /*create_missing=*/true, /*lock=*/true);
}

void RecordFiles::OpenPath(const std::string& path, int number, PathAccess access) {
  if (path.empty()) RaiseRunTimeError(error::kFileNotFound);
  const bool edit = access == PathAccess::kEdit;
  OpenPrepared(FullPath{path, path}, number, edit ? Access::kReadWrite : Access::kReadOnly, /*create_missing=*/false,
               /*lock=*/edit);
}

void RecordFiles::OpenPrepared(const FullPath& path, int number, Access first_access, bool create_missing, bool lock) {
  if (number <= 0 || number > 255) RaiseRunTimeError(error::kBadFileNameOrNumber);
  if (IsOpen(number)) RaiseRunTimeError(error::kFileAlreadyOpen);

  bool write_protected = false;
  const int fd = OpenWithFallback(path, first_access, create_missing, write_protected);
  if (lock) LockBothWays(fd, path.path);
  FileStatus status;
  if (const int got = disk_.Status(fd, &status); got < 0) {
    disk_.Close(fd);
    RaiseRunTimeError(DiskFailure(TransferErrorNumber(-got), got, path.path));
  }
  // Only a read-only open gets this far with a directory; it holds no records.
  if (status.kind == FileKind::kDirectory) {
    disk_.Close(fd);
    RaiseRunTimeError(Failure{error::kPathFileAccessError, 0, path.path, {}});
  }
  OpenFileEntry entry;
  entry.number = number;
  entry.fd = fd;
  entry.path = path.path;
  entry.character_device = !HasPositions(status.kind);
  entry.write_protected = write_protected;
  entry.known_length = status.size;
  entry.path = path.path;
  open_files_.push_back(std::move(entry));
}

// A lock refused for any reason but the file system having none closes the
// file and refuses it.
void RecordFiles::RefuseUnlessLocked(int fd, int lock_result, const std::string& path) {
  if (lock_result >= 0) return;
  const int number = LockErrorNumber(-lock_result);
  if (number == 0) return;
  disk_.Close(fd);
  RaiseRunTimeError(DiskFailure(number, lock_result, path));
}

// Both locks before anything is read: the whole-file lock keeps out the
// programs that use flock (other copies of this one among them), the record
// lock those that use fcntl or lockf. Either held elsewhere refuses the file.
void RecordFiles::LockBothWays(int fd, const std::string& path) {
  const int whole_file = disk_.Lock(fd);
  RefuseUnlessLocked(fd, whole_file, path);
  const int record = disk_.RecordLock(fd);
  RefuseUnlessLocked(fd, record, path);
  if (whole_file < 0 && record < 0) {
    errors_.WriteLine(kEditedWithoutLockLine);
  }
}

int64_t RecordFiles::FileLength(int number) {
  OpenFileEntry& entry = Require(number);
  if (entry.character_device) return entry.device_byte_count;
  FileStatus status;
  if (const int got = disk_.Status(entry.fd, &status); got < 0) {
    RaiseRunTimeError(DiskFailure(LengthErrorNumber(-got), got, entry.path));
  }
  entry.known_length = status.size;
  return status.size;
}

void RecordFiles::FailTransfer(const OpenFileEntry& entry, int e, bool writing) {
  const int number = entry.character_device ? error::kDeviceIoError
                     : writing              ? WriteErrorNumber(e, entry.write_protected)
                                            : TransferErrorNumber(e);
  RaiseRunTimeError(Failure{number, e, entry.path, {}});
}

void RecordFiles::ReadAt(int number, int64_t position, std::string& text) {
  if (position < 1) RaiseRunTimeError(error::kBadRecordNumber);
  OpenFileEntry& entry = Require(number);
  if (text.empty()) return;
  const int64_t offset = entry.character_device ? -1 : position - 1;
  const int64_t moved = ReadWhole(entry, text, offset);
  std::fill(text.begin() + moved, text.end(), '\0');
  entry.tracked_position = (entry.character_device ? entry.tracked_position : offset) + moved;
  if (entry.tracked_position > kLastPosition) RaiseRunTimeError(error::kBadRecordNumber);
}

// Reads into all of `text`, call after call, and returns the bytes got. A
// device gets one call: what it does not give now it has not got.
int64_t RecordFiles::ReadWhole(const OpenFileEntry& entry, std::string& text, int64_t offset) {
  const int64_t size = static_cast<int64_t>(text.size());
  int64_t got = 0;
  do {
    const int64_t at = entry.character_device ? -1 : offset + got;
    const int64_t moved = disk_.ReadAt(entry.fd, text.data() + got, static_cast<size_t>(size - got), at);
    if (moved < 0) FailTransfer(entry, static_cast<int>(-moved), /*writing=*/false);
    if (moved == 0) break;
    got += moved;
  } while (got < size && !entry.character_device);
  // The file ended before the length it had: never taken for 00h bytes.
  if (!entry.character_device && offset + got < std::min(offset + size, entry.known_length)) {
    RaiseRunTimeError(error::kDeviceIoError);
  }
  return got;
}

// Writes `replaced` back over the part of a text the disk took, call after
// call; true when all of it is back.
bool RecordFiles::PutBack(const OpenFileEntry& entry, std::string_view replaced, int64_t offset) {
  size_t done = 0;
  for (int idle = 0; done < replaced.size() && idle < kPutBackTries;) {
    const int64_t moved =
        disk_.WriteAt(entry.fd, replaced.data() + done, replaced.size() - done, offset + static_cast<int64_t>(done));
    if (moved > 0) {
      done += static_cast<size_t>(moved);
      idle = 0;
    } else {
      ++idle;
    }
  }
  return done == replaced.size();
}

void RecordFiles::WriteAt(int number, int64_t position, std::string_view text, std::string_view replaced,
                          size_t record_length) {
  if (position < 1) RaiseRunTimeError(error::kBadRecordNumber);
  OpenFileEntry& entry = Require(number);
  if (text.empty()) return;
  const int64_t offset = entry.character_device ? -1 : position - 1;
  if (entry.character_device) entry.device_byte_count += static_cast<int64_t>(text.size());
  entry.written = true;
  const int64_t moved = disk_.WriteAt(entry.fd, text.data(), text.size(), offset);
  if (moved < 0) FailTransfer(entry, static_cast<int>(-moved), /*writing=*/true);
  if (moved > 0) entry.landed = true;
  entry.tracked_position = (entry.character_device ? entry.tracked_position : offset) + moved;
  if (static_cast<size_t>(moved) < text.size()) {
    // The records the disk took whole stay written. The room it gave holds
    // the part of the one it cut, so the old bytes fit back in it; then the
    // file is closed before the report.
    const size_t taken = static_cast<size_t>(moved);
    const size_t unit = record_length == 0 ? text.size() : record_length;
    const size_t whole = taken - taken % unit;
    const bool restored = entry.character_device || taken == whole ||
                          (replaced.size() >= taken &&
                           PutBack(entry, replaced.substr(whole, taken - whole), offset + static_cast<int64_t>(whole)));
    const bool device = entry.character_device;
    const std::string path = entry.path;
    CloseEntry(entry);
    Release(number);
    RunTimeError failure;
    failure.failure = Failure{device ? error::kDeviceIoError : error::kDiskFull, 0, path, {}};
    if (!device) failure.written_end = offset + moved;
    if (!restored && record_length != 0) {
      failure.half_edited_record = (offset + static_cast<int64_t>(whole)) / static_cast<int64_t>(record_length) + 1;
    }
    throw failure;
  }
  if (entry.tracked_position > kLastPosition) RaiseRunTimeError(error::kBadRecordNumber);
}

// Syncs what was written, then closes. Returns the first errno, or 0.
void RecordFiles::Sync(int number) {
  OpenFileEntry& entry = Require(number);
  if (!entry.written || entry.character_device) return;
  if (const int synced = disk_.Sync(entry.fd); synced < 0) RaiseRunTimeError(TransferErrorNumber(-synced));
  entry.written = false;
}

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
      const int failed = entry.character_device ? error::kDeviceIoError : TransferErrorNumber(e);
      RaiseRunTimeError(Failure{failed, e, entry.path, {}});
    }
  }
}

void RecordFiles::CloseAllQuietly() {
  for (const OpenFileEntry& entry : open_files_) CloseEntry(entry);
  open_files_.clear();
}

}  // namespace tovek
