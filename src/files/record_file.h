// Byte-addressed access to the schedule file under a file number: open,
// length, positioned read and write, close. Every failure is raised as a
// RunTimeError, with the errno and the path of the call that failed; none is
// returned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failure/error_lines.h"
#include "files/disk_interface.h"
#include "files/name_preparation.h"

namespace tovek {

class RecordFiles {
 public:
  // `errors` hears what the operator must know beside a report: that the
  // file is edited without a lock.
  explicit RecordFiles(DiskInterface& disk, ErrorLines& errors = StandardError()) : disk_(disk), errors_(errors) {}
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  // Opens an existing file unchanged (never truncated), with the most access
  // it allows, and locks it both ways other programs lock files; a missing
  // file is created empty first. Where the file system gives neither lock,
  // the file is opened without one, and a line on standard error says so.
  void OpenRecordFile(std::string_view name, int number);

  // How a path taken exactly as given is opened: never created, never
  // prepared as a typed name.
  enum class PathAccess {
    // The most access the file allows, and locked, as for the edit.
    kEdit,
    // Read-only and not locked: nothing will be written.
    kSearchOnly,
  };
  // A missing file raises 53 "File not found".
  void OpenPath(const std::string& path, int number, PathAccess access);
  int64_t FileLength(int number);
  // Fills all of `text` from the 1-based byte position. A disk file's bytes
  // are read until the text is whole, however few each read brings; a read
  // that brings nothing before the end the file had (it shrank) raises 57.
  // Bytes past that end, and those a device does not give, read as 00h.
  void ReadAt(int number, int64_t position, std::string& text);
  // `replaced` holds the bytes that `text` overwrites, as they were, and
  // `text` is whole records of `record_length` bytes (0: one record): when
  // the disk takes only part of the text, the records it took whole stay
  // written and the part of the one it cut is put back from `replaced`, so
  // no record is left half edited. When even that cannot be done, the error
  // raised names, given the record length, the record left half edited.
  void WriteAt(int number, int64_t position, std::string_view text, std::string_view replaced = {},
               size_t record_length = 0);
  // Makes the records written so far durable now, so that the close has
  // none left to sync: the rollback journal is removed only after this.
  void Sync(int number);
  // Makes written records durable and closes every open file.
  void CloseAll();
  // The same, for the ending after a failure: nothing more is raised.
  void CloseAllQuietly();

  bool IsOpen(int number) const { return Find(number) != nullptr; }
  // Where the lines beside a report go: the rollback journal's recovery
  // tells it there.
  ErrorLines& errors() const { return errors_; }
  // The path the file under the number was opened by (its journal lies
  // beside it); empty when nothing is open under it.
  std::string PathOf(int number) const {
    const OpenFileEntry* entry = Find(number);
    return entry == nullptr ? std::string() : entry->path;
  }
  // Open, and no write to it has yet put a byte on the disk: a write that
  // failed outright left it as it was.
  bool NothingWritten(int number) const {
    const OpenFileEntry* entry = Find(number);
    return entry != nullptr && !entry->landed;
  }
  // The disk's descriptor of the open file, for the calls on the very file
  // that was opened and locked that this interface does not make (a backup's
  // copy of its attributes); -1 when nothing is open under the number.
  int DescriptorOf(int number) const {
    const OpenFileEntry* entry = Find(number);
    return entry == nullptr ? -1 : entry->fd;
  }

 private:
  struct OpenFileEntry {
    int number = 0;
    int fd = -1;
    // The path it was opened by, for the failures of its calls.
    std::string path;
    // A FIFO or a character device: no positions, lengths counted here.
    bool character_device = false;
    // Opened read-only because the file system is: writes are refused as
    // from a write-protected disk.
    bool write_protected = false;
    bool written = false;
    // A write has put at least one byte on the disk.
    bool landed = false;
    int64_t device_byte_count = 0;
    // The file's length as last learnt: reads inside it must be whole.
    int64_t known_length = 0;
    int64_t tracked_position = 0;
  };

  OpenFileEntry* Find(int number);
  const OpenFileEntry* Find(int number) const;
  OpenFileEntry& Require(int number);
  void OpenPrepared(const FullPath& path, int number, Access first_access, bool create_missing, bool lock);
  int OpenWithFallback(const FullPath& full_path, Access first_access, bool create_missing, bool& write_protected);
  void LockBothWays(int fd, const std::string& path);
  void RefuseUnlessLocked(int fd, int lock_result, const std::string& path);
  int64_t ReadWhole(const OpenFileEntry& entry, std::string& text, int64_t offset);
  bool PutBack(const OpenFileEntry& entry, std::string_view replaced, int64_t offset);
  void Release(int number);
  int CloseEntry(const OpenFileEntry& entry);
  [[noreturn]] void FailTransfer(const OpenFileEntry& entry, int error, bool writing);

  DiskInterface& disk_;
  ErrorLines& errors_;
  // A table by number though only the schedule file (number 1) is ever
  // open: the dialogue names its file by number, and the ending closes
  // whatever the table holds without knowing which step opened it.
  std::vector<OpenFileEntry> open_files_;
};

}  // namespace tovek
