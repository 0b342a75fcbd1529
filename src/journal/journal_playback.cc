#include "journal/journal_playback.h"

#include <cerrno>

#include "journal/journal_name.h"

namespace tovek {

namespace {

PlaybackResult Failed(int error, std::string doing) {
  PlaybackResult result;
  result.kind = PlaybackResult::Kind::kFailed;
  result.error = error;
  result.doing = std::move(doing);
  return result;
}

// Each of the old records written back; the file's own bounds kept, so that
// a damaged journal cannot make the file grow.
int PutRoundBack(DiskInterface& disk, int file_fd, std::string_view round, const JournalIdentity& identity,
                 int64_t& records) {
  const size_t length = identity.record_length;
  const int64_t record_count = identity.size / static_cast<int64_t>(length);
  for (size_t at = kRoundHeadBytes; at + 8 + length + kChecksumBytes <= round.size(); at += 8 + length) {
    int64_t number = 0;
    for (int i = 0; i < 8; ++i) number |= int64_t{static_cast<uint8_t>(round[at + static_cast<size_t>(i)])} << (8 * i);
    if (number < 1 || number > record_count) return -EIO;
    const int64_t offset = (number - 1) * static_cast<int64_t>(length);
    if (const int e = WriteFully(disk, file_fd, round.substr(at + 8, length), offset); e < 0) return e;
    ++records;
  }
  return 0;
}

// Removes the journal and makes that durable; the result, or the failure.
PlaybackResult Removed(DiskInterface& disk, const std::string& journal, const std::string& folder,
                       PlaybackResult result) {
  if (const int e = disk.Unlink(journal); e < 0 && e != -ENOENT) return Failed(-e, "removing the journal");
  if (const int e = disk.SyncDirectory(folder); e < 0) return Failed(-e, "syncing the folder");
  return result;
}

}  // namespace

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
    if (put == 0) return -EIO;
    done += static_cast<size_t>(put);
  }
  return 0;
}

PlaybackResult PlayBackJournal(DiskInterface& disk, int file_fd, const std::string& file_path,
                               const JournalIdentity& identity) {
  const std::string journal = JournalPathFor(file_path);
  const std::string folder = FolderOf(file_path);
  const int fd = disk.Open(journal, Access::kReadOnly, /*nonblocking=*/true);
  if (fd == -ENOENT) return {};
  if (fd < 0) return Failed(-fd, "opening the journal");
  std::string bytes(kJournalHeaderBytes, '\0');
  const int64_t got = ReadFully(disk, fd, bytes.data(), bytes.size(), 0);
  if (got < 0) {
    disk.Close(fd);
    return Failed(static_cast<int>(-got), "reading the journal");
  }
  bytes.resize(static_cast<size_t>(got));
  const std::optional<DecodedHeader> header = DecodeJournalHeader(bytes);
  if (!header) {
    disk.Close(fd);
    PlaybackResult torn;
    torn.kind = PlaybackResult::Kind::kTorn;
    return Removed(disk, journal, folder, torn);
  }
  JournalIdentity expected = identity;
  expected.record_length = header->identity.record_length;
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
    const int64_t head = ReadFully(disk, fd, round.data(), round.size(), offset);
    if (head < 0) {
      disk.Close(fd);
      return Failed(static_cast<int>(-head), "reading the journal");
    }
    if (head < static_cast<int64_t>(kRoundHeadBytes)) break;
    const std::optional<RoundHead> decoded = DecodeRoundHead(round, expected.record_length);
    if (!decoded || decoded->number != expected_round) break;
    round.resize(decoded->total_bytes);
    const size_t rest = decoded->total_bytes - kRoundHeadBytes;
    const int64_t body =
        ReadFully(disk, fd, round.data() + kRoundHeadBytes, rest, offset + static_cast<int64_t>(kRoundHeadBytes));
    if (body < 0) {
      disk.Close(fd);
      return Failed(static_cast<int>(-body), "reading the journal");
    }
    if (body < static_cast<int64_t>(rest)) break;
    if (!RoundChecks(round, header->checksum)) break;
    if (const int e = PutRoundBack(disk, file_fd, round, expected, result.records); e < 0) {
      disk.Close(fd);
      return Failed(-e, "writing the old records back");
    }
    offset += static_cast<int64_t>(decoded->total_bytes);
  }
  disk.Close(fd);
  if (result.records == 0) {
    result.kind = PlaybackResult::Kind::kTorn;
    return Removed(disk, journal, folder, result);
  }
  if (const int e = disk.Sync(file_fd); e < 0) return Failed(-e, "syncing the file");
  result.kind = PlaybackResult::Kind::kPlayedBack;
  return Removed(disk, journal, folder, result);
}

}  // namespace tovek
