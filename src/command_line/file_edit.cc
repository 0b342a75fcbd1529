#include "command_line/file_edit.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "backup/backup_copy.h"
#include "command_line/lock_holder.h"
#include "files/plain_reason.h"
#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "files/error_mapping.h"
#include "journal/journal_name.h"
#include "journal/journal_playback.h"
#include "journal/journaled_writes.h"
#include "journal/recovery_line.h"
#include "posix/stop_signal.h"
#include "search/record_layout.h"
#include "search/record_walk.h"
#include "text/cp437.h"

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
           const ReplacementReport& report, const std::function<void()>& before_each_write)
      : files_(files),
        disk_(disk),
        path_(path),
        request_(request),
        run_(run),
        report_(report),
        before_each_write_(before_each_write) {}

  FileOutcome Run() {
    FileOutcome outcome = Guarded();
    outcome.recovery = recovery_;
    const bool untouched = outcome.kind == FileOutcome::Kind::kRefused ||
                           (outcome.kind == FileOutcome::Kind::kFailed && outcome.untouched);
    if (took_ && untouched) run_.Release(identity_);
    return outcome;
  }

 private:
  FileOutcome Guarded() {
    try {
      try {
        return Edit();
      } catch (const RunTimeError& e) {
        // A first write that failed outright left the file as it was.
        nothing_written_ = writing_ && files_.NothingWritten(kScheduleFile);
        RollBackIfJournaled();
        files_.CloseAllQuietly();
        return FromRunTimeError(e);
      } catch (const std::bad_alloc&) {
        RollBackIfJournaled();
        files_.CloseAllQuietly();
        return Failed(Failure{error::kOutOfStringSpace, 0, path_, {}});
      }
    } catch (const StopBySignal& stop) {
      // Between whole records: the journal puts back the ones written, or,
      // without one, they are made durable.
      RollBackIfJournaled();
      files_.CloseAllQuietly();
      FileOutcome outcome;
      outcome.kind = FileOutcome::Kind::kStopped;
      outcome.signal = stop.signal;
      outcome.untouched = !writing_;
      outcome.rolled_back = rolled_back_;
      outcome.journal_left = journal_left_;
      return outcome;
    }
  }

  // A stop or a failure after the journal was begun: what the edit wrote
  // is put back while the file is still open and locked.
  void RollBackIfJournaled() {
    if (!journal_ || !journal_->begun()) return;
    const bool written = writing_;
    if (!journal_->failure().empty()) reason_ = journal_->failure();
    const PlaybackResult result = journal_->RollBack(written_end_);
    if (result.kind == PlaybackResult::Kind::kFailed) {
      journal_left_ = result.doing + ": " + std::strerror(result.error);
      writing_ = true;
      return;
    }
    writing_ = false;
    rolled_back_ = written;
  }

  // A journal beside the file is an edit that never finished: played back
  // under the file's lock before the file is searched, so the search and
  // the edit see the file as it was before that edit. nullopt when the
  // file is free to go on.
  std::optional<FileOutcome> RecoverFirst() {
    const std::string journal = JournalPathFor(path_);
    if (!run_.MayHaveJournal(journal)) return std::nullopt;
    FileStatus found;
    if (disk_.PathStatus(journal, &found) < 0) return std::nullopt;
    if (request_.dry_run) {
      files_.CloseAll();
      return JournalInWay("an interrupted edit left its journal " + Shown(journal) +
                          "; tovek --recover puts the file back first");
    }
    // The search's open, read-only and unlocked, gives way to the edit's.
    files_.CloseAll();
    OpenOrSayWhy(RecordFiles::PathAccess::kEdit);
    const PlaybackResult result = PlayBackJournal(disk_, files_.DescriptorOf(kScheduleFile), path_);
    files_.CloseAll();
    if (!request_.recover) OpenOrSayWhy(RecordFiles::PathAccess::kSearchOnly);
    switch (result.kind) {
      case PlaybackResult::Kind::kNone: return std::nullopt;
      case PlaybackResult::Kind::kTorn: recovery_ = FileOutcome::Recovery::kTornRemoved; return std::nullopt;
      case PlaybackResult::Kind::kPlayedBack:
        recovery_ = FileOutcome::Recovery::kPlayedBack;
        if (!request_.recover) files_.errors().WriteLine(RecoveredLine(path_, result.records));
        return std::nullopt;
      case PlaybackResult::Kind::kForeign:
        // Left alone, and closed: a run of several files goes on to the next.
        files_.CloseAll();
        return JournalInWay("the journal " + Shown(journal) +
                            " beside it is of another file, or of this one before it was replaced; left alone: "
                            "move it away to edit the file");
      case PlaybackResult::Kind::kFailed: break;
    }
    files_.CloseAllQuietly();
    FileOutcome failed = Failed(DiskFailure(TransferErrorNumber(result.error), -result.error, journal,
                                            "the journal of an interrupted edit could not be played back"));
    failed.untouched = false;
    failed.journal_left = result.doing + ": " + std::strerror(result.error);
    return failed;
  }

  static FileOutcome JournalInWay(std::string why) {
    FileOutcome outcome;
    outcome.kind = FileOutcome::Kind::kJournalInWay;
    outcome.journal_left = std::move(why);
    return outcome;
  }

  static std::string Shown(std::string_view name) { return TerminalText(name, /*utf8=*/false); }

  FileOutcome Edit() {
    if (path_.empty()) return NotFound();
    run_.BeforeLookup(path_, Backs());
    FileStatus named;
    if (const int got = disk_.PathStatus(path_, &named); got < 0) {
      // A missing folder is told as a file in the way of one is.
      if (-got == ENOENT && FolderMissing()) {
        return Refused(DiskFailure(error::kPathNotFound, -ENOTDIR, path_, PlainReason(ENOTDIR)));
      }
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
    took_ = true;
    if (std::optional<FileOutcome> stopped = RecoverFirst()) return *stopped;
    if (request_.recover) {
      files_.CloseAll();
      FileOutcome outcome = Counted(0);
      outcome.recovery_run = true;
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
    // An edit counts in its own walk: here it need only know that the text
    // occurs, and a match near the start spares the read of the rest.
    search_only.until_first_match = !request_.dry_run;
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
  // is written, the backup made just before the first. With the journal, a
  // first walk journals the old bytes of the records the edit will change
  // (the backup is made before it), and only once they are durable does the
  // second write those records.
  FileOutcome Replace() {
    OpenOrSayWhy(RecordFiles::PathAccess::kEdit);
    if (std::optional<FileOutcome> swapped = RefuseUnlessSearched()) {
      files_.CloseAll();
      return *swapped;
    }
    length_ = files_.FileLength(kScheduleFile);
    if (request_.journal) {
      const std::optional<int64_t> journaled = Journal();
      if (!journaled || !journal_->begun()) {
        files_.CloseAll();
        return journaled ? Counted(*journaled) : LengthInvalid();
      }
    }
    WalkWrites writes;
    writes.unchanged_blocks_too = false;
    writes.before_first_write = [&] {
      if (Backs() && !journal_) MakeTheBackup();
      ThrowIfStopRequested();
      writing_ = true;
    };
    writes.before_each_write = before_each_write_;
    if (journal_) {
      writes.put_block = [&](int64_t position, const std::string& block, const std::string& original) {
        WriteChangedRecords(position, block, original);
      };
    }
    const std::optional<int64_t> count = Walk(writes, /*told=*/true);
    if (journal_) journal_->Finish();
    files_.CloseAll();
    if (!count) return LengthInvalid();
    return Counted(*count);
  }

  // Of a block, only the runs of records that changed are written: the
  // journal, not the whole block, keeps them whole against a crash, and the
  // file's sync then has only those to write. How far the writes went is
  // kept, for a put-back of only what was written.
  void WriteChangedRecords(int64_t position, std::string_view block, std::string_view original) {
    const auto length = static_cast<size_t>(RecordLength());
    const auto changed = [&](size_t at) { return block.substr(at, length) != original.substr(at, length); };
    for (size_t at = 0; at < block.size();) {
      if (!changed(at)) {
        at += length;
        continue;
      }
      size_t end = at + length;
      while (end < block.size() && changed(end)) end += length;
      const int64_t run = position + static_cast<int64_t>(at);
      written_end_ = run - 1 + static_cast<int64_t>(end - at);
      try {
        files_.WriteAt(kScheduleFile, run, block.substr(at, end - at), original.substr(at, end - at), length);
      } catch (const RunTimeError& e) {
        // Cut short: nothing past what the disk took was written.
        if (e.written_end) written_end_ = *e.written_end;
        throw;
      }
      at = end;
    }
  }

  // The first walk: nothing of the file is written. The count, or nullopt
  // for a length that fits no record length.
  std::optional<int64_t> Journal() {
    journal_.emplace(disk_, files_, kScheduleFile, path_);
    WalkWrites journaling;
    journaling.unchanged_blocks_too = false;
    journaling.put_block = [&](int64_t position, const std::string& block, const std::string& original) {
      journal_->Put(position, block, original);
    };
    journaling.before_first_write = [&] {
      if (Backs()) MakeTheBackup();
      BeginJournal();
    };
    const std::optional<int64_t> count = Walk(journaling, /*told=*/false);
    if (count && journal_->begun()) journal_->MakeDurable();
    return count;
  }

  // After the backup, before the first byte of the file changes. A folder
  // that takes no journal refuses the file: it is never edited unprotected
  // unless that is asked for.
  void BeginJournal() {
    const int e = journal_->Begin(static_cast<uint32_t>(RecordLength()));
    if (e == 0) return;
    refused_ = true;
    RaiseRunTimeError(DiskFailure(
        OpenErrorNumber(e), -e, JournalPathFor(path_),
        "no rollback journal can be made beside it (" + PlainReason(e) + "); --no-journal edits it without one"));
  }

  // The name is opened again for the edit, and may name something else by
  // then (a FIFO, a link to a device, another file moved in): only the file
  // that was searched is edited.
  std::optional<FileOutcome> RefuseUnlessSearched() {
    const FileStatus opened = OpenStatus();
    const std::string reason = "not the file that was searched: ";
    if (opened.kind != FileKind::kRegular) {
      return Refused(Failure{error::kPathFileAccessError, 0, path_, reason + "it " + KindReason(opened.kind)});
    }
    if (RunRecord::Identity{opened.device, opened.inode} != identity_) {
      return Refused(Failure{error::kPathFileAccessError, 0, path_, reason + "another file has its name now"});
    }
    return std::nullopt;
  }

  void MakeTheBackup() {
    in_backup_ = true;
    const BackupOutcome made =
        MakeBackup(disk_, files_.DescriptorOf(kScheduleFile), path_, request_.backup, request_.backup_suffix, times_,
                   [&](const FileStatus& there) { return DestroyedFile(there); });
    backup_path_ = made.path;
    if (made.failure.failed()) RaiseRunTimeError(made.failure);
    run_.AddBackup({made.device, made.inode});
    in_backup_ = false;
  }

  // Why a backup by the name of the file `there` would destroy a FILE of
  // this run, or empty.
  std::string DestroyedFile(const FileStatus& there) const {
    const std::optional<std::string> given = run_.GivenAs({there.device, there.inode});
    if (!given) return {};
    return "backing up " + TerminalText(path_, /*utf8=*/false) + " would destroy " +
           TerminalText(*given, /*utf8=*/false) + ", a FILE of this run";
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
    Failure failure = e.failure;
    // The journal says why its own call failed better than the number does.
    if (!reason_.empty()) failure.reason = reason_;
    if (refused_) return Refused(std::move(failure));
    FileOutcome outcome = Failed(std::move(failure));
    outcome.half_edited_record = e.half_edited_record;
    // Unless the journal's put-back failed: its own writes may have landed.
    if (nothing_written_ && journal_left_.empty()) {
      outcome.untouched = true;
      if (outcome.failure.reason.empty() && outcome.failure.error != 0) {
        outcome.failure.reason = PlainReason(outcome.failure.error);
      }
    }
    return outcome;
  }

  FileOutcome Failed(Failure failure) const {
    FileOutcome outcome;
    outcome.kind = FileOutcome::Kind::kFailed;
    outcome.failure = std::move(failure);
    outcome.untouched = !writing_;
    outcome.rolled_back = rolled_back_;
    outcome.journal_left = journal_left_;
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

  // The file's record length, or 0 where its length fits none.
  int64_t RecordLength() const {
    const std::optional<RecordLayout> layout = ChooseRecordLayout(length_);
    return layout ? layout->record_length : 0;
  }

  bool Backs() const { return request_.backup != BackupControl::kNone && !request_.dry_run; }

  RecordFiles& files_;
  DiskInterface& disk_;
  const std::string& path_;
  const EditRequest& request_;
  RunRecord& run_;
  const ReplacementReport& report_;
  const std::function<void()>& before_each_write_;
  RunRecord::Identity identity_;
  BackupTimes times_;
  // The open was refused: nothing of the file was read or written.
  bool refused_ = false;
  // The first write failed without a byte written.
  bool nothing_written_ = false;
  // This name took the file for the run.
  bool took_ = false;
  bool in_backup_ = false;
  bool writing_ = false;
  int64_t length_ = 0;
  std::string backup_path_;
  std::string reason_;
  std::optional<JournaledWrites> journal_;
  FileOutcome::Recovery recovery_ = FileOutcome::Recovery::kNone;
  bool rolled_back_ = false;
  std::string journal_left_;
  // The end of the furthest write of the journaled edit: its writes go in
  // file order.
  int64_t written_end_ = 0;
};

}  // namespace

std::optional<RunRecord::Passed> RunRecord::Take(Identity identity, const std::string& name) {
  if (backups_.count(identity) != 0) return Passed{true, std::nullopt};
  if (const auto found = taken_.find(identity); found != taken_.end()) return Passed{false, found->second};
  taken_.emplace(identity, name);
  return std::nullopt;
}

std::optional<std::string> RunRecord::GivenAs(Identity identity) const {
  const auto found = given_.find(identity);
  if (found == given_.end()) return std::nullopt;
  return found->second;
}

void GiveFiles(DiskInterface& disk, const std::vector<std::string>& names, RunRecord& run) {
  for (const std::string& name : names) {
    FileStatus status;
    if (disk.PathStatus(name, &status) == 0) run.Give({status.device, status.inode}, name);
    if (disk.LinkStatus(name, &status) == 0) run.Give({status.device, status.inode}, name);
  }
}

FileOutcome EditFile(RecordFiles& files, DiskInterface& disk, const std::string& path, const EditRequest& request,
                     RunRecord& run, const ReplacementReport& report, const std::function<void()>& before_each_write) {
  return FileEdit(files, disk, path, request, run, report, before_each_write).Run();
}

}  // namespace tovek
