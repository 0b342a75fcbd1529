// The put-back of a journal over the file it protects: the old bytes of
// every whole round written in place, the file synced, the journal removed
// and its folder synced. The same for the recovery of a run that ended
// without finishing (a crash, a kill) and for the rollback of one that is
// stopped or fails part-way.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "files/disk_interface.h"
#include "journal/journal_format.h"

namespace tovek {

struct PlaybackResult {
  enum class Kind {
    kNone,        // no journal
    kPlayedBack,  // the file is as it was before the edit that made the journal
    kTorn,        // cut short before a whole round: the file was never written; removed
    kForeign,     // the journal is of another file, or of this one at another size: left alone
    kFailed,      // a read, write or sync failed: the journal stays, for the next run
  };
  Kind kind = Kind::kNone;
  // kPlayedBack: the records put back.
  int64_t records = 0;
  // kFailed: the errno, and what was being done.
  int error = 0;
  std::string doing;
};

// A put-back that failed, with the errno and what was being done.
PlaybackResult PlaybackFailure(int error, std::string doing);

// `file_fd` is the file, open for writing and locked; the journal must
// name it as it is now (device, inode, size; the record length is taken
// from the journal). Old bytes at or past `written_end` (the end of the furthest write of an
// edit, which writes in file order) are passed over: the edit never wrote
// there. A journal left by a run that ended unseen is put back whole.
PlaybackResult PlayBackJournal(DiskInterface& disk, int file_fd, const std::string& file_path,
                               int64_t written_end = std::numeric_limits<int64_t>::max());

// Fills in the identity of the open file, record length left as it is: 0,
// or -errno.
int IdentityOf(DiskInterface& disk, int fd, JournalIdentity& identity);

// Reads `size` bytes from `offset`: -errno, or the bytes read (fewer only
// at the file's end).
int64_t ReadFully(DiskInterface& disk, int fd, char* text, size_t size, int64_t offset);
// Writes all of `text` at `offset`: 0 or -errno.
int WriteFully(DiskInterface& disk, int fd, std::string_view text, int64_t offset);

}  // namespace tovek
