/*
 * Restores a file from its rollback journal, then removes the journal. PlayBackJournal checks that
 * the header names the open file and walks the rounds in number order; PutRoundBack writes the old
 * bytes of each round that passes its checks before the next is read. Since the writes go to fixed
 * offsets, a playback that failed part-way can start again from the first round.
 */
#include "journal/journal_playback.h"

#include <algorithm>
#include <cerrno>

#include "journal/journal_name.h"

namespace tovek {

namespace {

// The old bytes of each record of the round written back.
int PutRoundBack(DiskInterface& disk, int file_fd, std::string_view round, const RoundHead& head,
                 const JournalIdentity& identity, int64_t written_end, int64_t& records) {
  const auto length = static_cast<int64_t>(identity.record_length);
  return ForEachOldBytes(round, head, identity, [&](const OldBytes& old) {
    // Record numbers start at 1: with 210-byte records, old bytes at offset 100 of record 5 begin
    // at 4 * 210 + 100 = 940 in the file.
    const int64_t offset = (old.record - 1) * length + static_cast<int64_t>(old.offset);
    if (offset >= written_end) return 0;
    // Old bytes that straddle written_end are cut there: 10 bytes at 940 with written_end 945
    // leave 5 unwritten, so only the first 5 go back. With the default maximum the difference is
    // negative and nothing is cut.
    const auto unwritten =
        static_cast<size_t>(std::max<int64_t>(0, offset + static_cast<int64_t>(old.bytes.size()) - written_end));
    if (const int e = WriteFully(disk, file_fd, old.bytes.substr(0, old.bytes.size() - unwritten), offset); e < 0) {
      return e;
    }
    ++records;
    return 0;
  });
}

// Removes the journal and makes that durable; the result, or the failure.
PlaybackResult Removed(DiskInterface& disk, const std::string& journal, const std::string& folder,
                       PlaybackResult result) {
  // A journal that is already gone counts as removed. The folder is synced after the unlink, since
  // until then a crash could bring the name back.
  if (const int e = disk.Unlink(journal); e < 0 && e != -ENOENT) return PlaybackFailure(-e, "removing the journal");
  if (const int e = disk.SyncDirectory(folder); e < 0) return PlaybackFailure(-e, "syncing the folder");
  return result;
}

}  // namespace

PlaybackResult PlaybackFailure(int error, std::string doing) {
  PlaybackResult result;
  result.kind = PlaybackResult::Kind::kFailed;
  result.error = error;
  result.doing = std::move(doing);
  return result;
}

int IdentityOf(DiskInterface& disk, int fd, JournalIdentity& identity) {
  FileStatus status;
  if (const int e = disk.Status(fd, &status); e < 0) return e;
  identity.device = status.device;
  identity.inode = status.inode;
  identity.size = status.size;
  return 0;
}

int64_t ReadFully(DiskInterface& disk, int fd, char* text, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    const int64_t got = disk.ReadAt(fd, text + done, size - done, offset + static_cast<int64_t>(done));
    if (got < 0) return got;
    // A short read is continued from where it stopped; only a read of nothing ends the loop early.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int WriteFully(DiskInterface& disk, int fd, std::string_view text, int64_t offset) {
  size_t done = 0;
  while (done < text.size()) {
    const int64_t put = disk.WriteAt(fd, text.data() + done, text.size() - done, offset + static_cast<int64_t>(done));
    if (put < 0) return static_cast<int>(put);
    // A write that takes no bytes and reports no error would repeat forever, so it becomes an I/O
    // error.
    if (put == 0) return -EIO;
    done += static_cast<size_t>(put);
  }
  return 0;
}

PlaybackResult PlayBackJournal(DiskInterface& disk, int file_fd, const std::string& file_path, int64_t written_end) {
  JournalIdentity identity;
  if (const int e = IdentityOf(disk, file_fd, identity); e < 0) return PlaybackFailure(-e, "reading the file's status");
  const std::string journal = JournalPathFor(file_path);
  const std::string folder = FolderOf(file_path);
  const int fd = disk.Open(journal, Access::kReadOnly, /*nonblocking=*/true);
  if (fd == -ENOENT) return {};
  if (fd < 0) return PlaybackFailure(-fd, "opening the journal");
  std::string bytes(kJournalHeaderBytes, '\0');
  const int64_t got = ReadFully(disk, fd, bytes.data(), bytes.size(), 0);
  if (got < 0) {
    disk.Close(fd);
    return PlaybackFailure(static_cast<int>(-got), "reading the journal");
  }
  bytes.resize(static_cast<size_t>(got));
  const std::optional<DecodedHeader> header = DecodeJournalHeader(bytes);
  // The edit syncs its header and rounds before it touches the file, so a header that can't be
  // decoded leaves nothing to undo. Finish also blanks the header of a journal it can't unlink,
  // for the same outcome.
  if (!header) {
    disk.Close(fd);
    PlaybackResult torn;
    torn.kind = PlaybackResult::Kind::kTorn;
    return Removed(disk, journal, folder, torn);
  }
  // Copying the journal's own record length leaves the comparison to decide on device, inode and
  // size.
  JournalIdentity expected = identity;
  expected.record_length = header->identity.record_length;
  // The zero test must come first, as it guards the modulo. A size of 4200 fits records of 210
  // bytes; 4201 does not.
  const bool fits = expected.record_length != 0 && expected.size % expected.record_length == 0;
  if (!(header->identity == expected) || !fits) {
    disk.Close(fd);
    PlaybackResult foreign;
    foreign.kind = PlaybackResult::Kind::kForeign;
    return foreign;
  }
  PlaybackResult result;
  int64_t offset = static_cast<int64_t>(kJournalHeaderBytes);
  std::string round;
  // Whole rounds in order; the first that is cut short, torn or out of
  // order ends the journal: it, and any after it, never reached the file.
  for (uint64_t expected_round = 1;; ++expected_round) {
    round.assign(kRoundHeadBytes, '\0');
    const int64_t head_read = ReadFully(disk, fd, round.data(), round.size(), offset);
    if (head_read < 0) {
      disk.Close(fd);
      return PlaybackFailure(static_cast<int>(-head_read), "reading the journal");
    }
    // A round of whole records, as earlier versions wrote them, has a
    // shorter head than the journal's end may leave of a round.
    const auto head_bytes = static_cast<size_t>(head_read);
    const std::optional<RoundHead> decoded =
        DecodeRoundHead(std::string_view(round).substr(0, head_bytes), expected.record_length);
    // The last test keeps the subtraction below from wrapping around, as both sizes are unsigned.
    if (!decoded || decoded->number != expected_round || decoded->total_bytes < head_bytes) break;
    round.resize(decoded->total_bytes);
    const size_t rest = decoded->total_bytes - head_bytes;
    const int64_t body = ReadFully(disk, fd, round.data() + head_bytes, rest, offset + head_read);
    if (body < 0) {
      disk.Close(fd);
      return PlaybackFailure(static_cast<int>(-body), "reading the journal");
    }
    if (body < static_cast<int64_t>(rest)) break;
    // Checked over the whole round before any of it is written, so a damaged round changes nothing
    // in the file.
    if (!RoundChecks(round, header->checksum)) break;
    if (const int e = PutRoundBack(disk, file_fd, round, *decoded, expected, written_end, result.records); e < 0) {
      disk.Close(fd);
      return PlaybackFailure(-e, "writing the old records back");
    }
    offset += static_cast<int64_t>(decoded->total_bytes);
  }
  disk.Close(fd);
  // Nothing was written to the file, so it needs no sync before the journal goes.
  if (result.records == 0) {
    result.kind = PlaybackResult::Kind::kTorn;
    return Removed(disk, journal, folder, result);
  }
  // The old bytes must be durable before their only other copy is deleted; if this sync fails, the
  // journal stays.
  if (const int e = disk.Sync(file_fd); e < 0) return PlaybackFailure(-e, "syncing the file");
  result.kind = PlaybackResult::Kind::kPlayedBack;
  return Removed(disk, journal, folder, result);
}

}  // namespace tovek
