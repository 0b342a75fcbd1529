#include "command_line/file_edit.h"

#include <cerrno>
#include <new>

#include "backup/backup_copy.h"
#include "command_line/lock_holder.h"
#include "files/plain_reason.h"
#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "files/error_mapping.h"
#include "posix/stop_signal.h"
#include "search/record_walk.h"

namespace tovek {

namespace {

constexpr int kScheduleFile = 1;

// The replacement as the walk wants it: padded with blanks to the search
// text's length; a longer one stays as given.
std::string Padded(std::string text, size_t length) {
  if (text.size() < length) text.resize(length, ' ');
  return text;
}

std::string KindReason(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular: return {};
    case FileKind::kDirectory: return "is a directory";
    case FileKind::kCharacterDevice: return "is a character device, not a regular file";
    case FileKind::kBlockDevice: return "is a block device, not a regular file";
    case FileKind::kFifo: return "is a FIFO, not a regular file";
    case FileKind::kSocket: return "is a socket, not a regular file";
    case FileKind::kOther: break;
  }
  return "is not a regular file";
}

FileOutcome Refused(Failure failure) {
  FileOutcome outcome;
  outcome.kind = FileOutcome::Kind::kRefused;
  outcome.failure = std::move(failure);
  return outcome;
}

FileOutcome Counted(int64_t count) {
  FileOutcome outcome;
  outcome.count = count;
  return outcome;
}

// One file's edit, from the first look at its name to the close.
class FileEdit {
 public:
  FileEdit(RecordFiles& files, DiskInterface& disk, const std::string& path, const EditRequest& request, RunRecord& run,
           const ReplacementReport& report)
      : files_(files), disk_(disk), path_(path), request_(request), run_(run), report_(report) {}

  FileOutcome Run() {
    try {
      try {
        return Edit();
      } catch (const RunTimeError& e) {
        files_.CloseAllQuietly();
        return FromRunTimeError(e);
      } catch (const std::bad_alloc&) {
        files_.CloseAllQuietly();
        return Failed(Failure{error::kOutOfStringSpace, 0, path_, {}});
      }
    } catch (const StopBySignal& stop) {
      // Between whole records: the ones written are made durable.
      files_.CloseAllQuietly();
      FileOutcome outcome;
      outcome.kind = FileOutcome::Kind::kStopped;
      outcome.signal = stop.signal;
      outcome.untouched = !writing_;
      return outcome;
    }
  }

 private:
  FileOutcome Edit() {
    if (path_.empty()) return NotFound();
    run_.BeforeLookup(path_, Backs());
    FileStatus named;
    if (const int got = disk_.PathStatus(path_, &named); got < 0) {
      // A missing folder is told as a file in the way of one is.
      if (-got == ENOENT && FolderMissing())
        return Refused(DiskFailure(error::kPathNotFound, -ENOTDIR, path_, PlainReason(ENOTDIR)));
      if (-got == ENOENT) return NotFound();
      return Refused(DiskFailure(OpenErrorNumber(-got), got, path_, PlainReason(-got)));
    }
    if (named.kind != FileKind::kRegular) return Refused(NotRegular(named.kind));
    OpenOrSayWhy(RecordFiles::PathAccess::kSearchOnly);
    const FileStatus opened = OpenStatus();
    // What the name named a moment ago may have been swapped since.
    if (opened.kind != FileKind::kRegular) {
      files_.CloseAll();
      return Refused(NotRegular(opened.kind));
    }
    identity_ = {opened.device, opened.inode};
    if (std::optional<RunRecord::Passed> passed = run_.Take(identity_, path_)) {
      files_.CloseAll();
      FileOutcome outcome;
      outcome.kind = FileOutcome::Kind::kSkipped;
      if (!passed->backup) outcome.same_as = passed->same_as.value_or("");
      return outcome;
    }
    const std::optional<int64_t> found = Search();
    if (!found) return LengthInvalid();
    if (request_.dry_run || *found == 0) return Counted(*found);
    if (std::optional<FileOutcome> refused = RefuseUnlessWritable()) return *refused;
    return Replace();
  }

  FileStatus OpenStatus() {
    FileStatus status;
    if (const int got = disk_.Status(files_.DescriptorOf(kScheduleFile), &status); got < 0) {
      RaiseRunTimeError(DiskFailure(TransferErrorNumber(-got), got, path_));
    }
    return status;
  }

  Failure NotRegular(FileKind kind) const { return Failure{error::kPathFileAccessError, 0, path_, KindReason(kind)}; }

  // The search alone, on the file opened read-only and without a lock.
  std::optional<int64_t> Search() {
    if (Backs()) {
      if (Failure taken = TakeTimes(disk_, files_.DescriptorOf(kScheduleFile), path_, times_); taken.failed()) {
        RaiseRunTimeError(std::move(taken));
      }
    }
    length_ = files_.FileLength(kScheduleFile);
    WalkWrites search_only;
    search_only.write_back = false;
    // A dry run's replacements are told here; a real run's in its edit.
    const std::optional<int64_t> count = Walk(search_only, request_.dry_run);
    files_.CloseAll();
    return count;
  }

  // The open for the edit would fall back to reading only, and the file
  // would be refused at its first write; it is refused here instead, before
  // anything is locked or copied.
  std::optional<FileOutcome> RefuseUnlessWritable() {
    const int fd = disk_.Open(path_, Access::kReadWrite, /*nonblocking=*/true);
    if (fd >= 0) {
      disk_.Close(fd);
      return std::nullopt;
    }
    const int e = -fd;
    if (e == EROFS) return Refused(DiskFailure(error::kPermissionDenied, fd, path_, PlainReason(e)));
    if (e == EACCES || e == EPERM) {
      return Refused(DiskFailure(error::kPathFileAccessError, fd, path_, "read-only (no write permission)"));
    }
    if (e == ENOENT) return NotFound();
    return Refused(DiskFailure(OpenErrorNumber(e), fd, path_, PlainReason(e)));
  }

  // The edit itself: opened for writing and locked; each block that changes
  // is written, the backup made just before the first.
  FileOutcome Replace() {
    OpenOrSayWhy(RecordFiles::PathAccess::kEdit);
    length_ = files_.FileLength(kScheduleFile);
    WalkWrites writes;
    writes.unchanged_blocks_too = false;
    writes.before_first_write = [&] {
      if (Backs()) MakeTheBackup();
      ThrowIfStopRequested();
      writing_ = true;
    };
    const std::optional<int64_t> count = Walk(writes, /*told=*/true);
    files_.CloseAll();
    if (!count) return LengthInvalid();
    return Counted(*count);
  }

  void MakeTheBackup() {
    in_backup_ = true;
    const BackupOutcome made =
        MakeBackup(disk_, files_.DescriptorOf(kScheduleFile), path_, request_.backup, request_.backup_suffix, times_);
    backup_path_ = made.path;
    if (made.failure.failed()) RaiseRunTimeError(made.failure);
    run_.AddBackup({made.device, made.inode});
    in_backup_ = false;
  }

  // `told`: the report hears of this walk's replacements.
  std::optional<int64_t> Walk(const WalkWrites& writes, bool told) {
    const WalkMatching matching{request_.rule, told ? report_ : ReplacementReport()};
    return WalkRecords(files_, kScheduleFile, request_.search, Padded(request_.replacement, request_.search.size()),
                       writes, matching);
  }

  // The open; a refusal keeps the reason its failure carries, and one by
  // the lock says who holds it: the numbers alone say little.
  void OpenOrSayWhy(RecordFiles::PathAccess access) {
    try {
      files_.OpenPath(path_, kScheduleFile, access);
    } catch (RunTimeError& e) {
      // Writable a moment ago, so refused by the lock.
      if (access == RecordFiles::PathAccess::kEdit && e.number() == error::kPermissionDenied) {
        e.failure.reason = LockedReason();
      }
      refused_ = true;
      throw;
    }
  }

  std::string LockedReason() const {
    const std::optional<pid_t> holder = LockHolder(disk_, identity_.first, identity_.second);
    return "locked by another program" + (holder ? " (pid " + std::to_string(*holder) + ")" : std::string());
  }

  FileOutcome FromRunTimeError(const RunTimeError& e) {
    if (e.number() == error::kFileNotFound) return NotFound();
    if (e.number() == error::kOverflow) return TooManyRecords();
    if (refused_) return Refused(e.failure);
    FileOutcome outcome = Failed(e.failure);
    outcome.half_edited_record = e.half_edited_record;
    return outcome;
  }

  FileOutcome Failed(Failure failure) const {
    FileOutcome outcome;
    outcome.kind = FileOutcome::Kind::kFailed;
    outcome.failure = std::move(failure);
    outcome.untouched = !writing_;
    outcome.in_backup = in_backup_;
    outcome.backup_path = backup_path_;
    return outcome;
  }

  bool FolderMissing() const {
    const size_t slash = path_.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    FileStatus folder;
    return disk_.PathStatus(path_.substr(0, slash), &folder) == -ENOENT;
  }

  FileOutcome NotFound() const {
    FileOutcome outcome;
    outcome.kind = FileOutcome::Kind::kNotFound;
    return outcome;
  }

  FileOutcome LengthInvalid() {
    FileOutcome outcome;
    outcome.kind = FileOutcome::Kind::kLengthInvalid;
    outcome.length = length_;
    return outcome;
  }

  // Too many records: the length says how many.
  FileOutcome TooManyRecords() const {
    FileOutcome outcome = Failed(Failure{error::kOverflow, 0, path_, {}});
    outcome.length = length_;
    outcome.untouched = true;
    return outcome;
  }

  bool Backs() const { return request_.backup != BackupControl::kNone && !request_.dry_run; }

  RecordFiles& files_;
  DiskInterface& disk_;
  const std::string& path_;
  const EditRequest& request_;
  RunRecord& run_;
  const ReplacementReport& report_;
  RunRecord::Identity identity_;
  BackupTimes times_;
  // The open was refused: nothing of the file was read or written.
  bool refused_ = false;
  bool in_backup_ = false;
  bool writing_ = false;
  int64_t length_ = 0;
  std::string backup_path_;
};

}  // namespace

std::optional<RunRecord::Passed> RunRecord::Take(Identity identity, const std::string& name) {
  if (backups_.count(identity) != 0) return Passed{true, std::nullopt};
  if (const auto found = taken_.find(identity); found != taken_.end()) return Passed{false, found->second};
  taken_.emplace(identity, name);
  return std::nullopt;
}

FileOutcome EditFile(RecordFiles& files, DiskInterface& disk, const std::string& path, const EditRequest& request,
                     RunRecord& run, const ReplacementReport& report) {
  return FileEdit(files, disk, path, request, run, report).Run();
}

}  // namespace tovek
