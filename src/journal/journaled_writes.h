// The edit's old records, made durable in a rollback journal before the
// file changes. The edit walks the file twice under its lock: the first walk
// hands over each block it would change, and the old bytes of its changed
// records (from the first byte that changes in each to the last) go into
// rounds appended to the journal; once the journal and its
// folder are synced, the second walk writes the blocks in place. After it,
// the file is synced, the journal removed and the folder synced: the edit is
// done only then. Stopped or failed before that, the journal is played back
// and the file is as it was.
//
// Memory: one round, at most kJournalRoundBytes, whatever the size of the
// file; and four syncs whatever the size of the edit. The second walk writes
// only the records that change, not their whole blocks: the journal keeps
// them whole against a crash.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "files/disk_interface.h"
#include "files/record_file.h"
#include "journal/journal_format.h"
#include "journal/journal_playback.h"

namespace tovek {

class JournaledWrites {
 public:
  // `number` is the file's number in `files`, open for the edit and locked.
  JournaledWrites(DiskInterface& disk, RecordFiles& files, int number, std::string file_path);
  JournaledWrites(const JournaledWrites&) = delete;
  JournaledWrites& operator=(const JournaledWrites&) = delete;
  ~JournaledWrites();

  // Makes the journal, empty, beside the file; the file is not touched.
  // 0, or the errno that refused it.
  int Begin(uint32_t record_length);
  // The block at the 1-based `position` as the walk would change it, and as
  // it is: the old bytes of each record that changes are journaled. A
  // failure to journal is raised as a RunTimeError, after `failure()` is
  // set.
  void Put(int64_t position, std::string_view block, std::string_view original);
  // Writes the last round and syncs the journal and its folder: from here on
  // the file may be written. Raises as Put does.
  void MakeDurable();
  // After the file's last write: syncs it, removes the journal and syncs the
  // folder. Raises as Put does.
  void Finish();
  // After a stop or a failure: what was written of the file, in file order
  // and up to `written_end`, is put back.
  PlaybackResult RollBack(int64_t written_end = std::numeric_limits<int64_t>::max());

  bool begun() const { return begun_; }
  // What failed, in words, for the file's line: empty when the file's own
  // write failed.
  const std::string& failure() const { return failure_; }
  const std::string& journal_path() const { return journal_path_; }

 private:
  void WriteRound();
  [[noreturn]] void FailJournal(int error, std::string doing);
  void CloseJournal();

  DiskInterface& disk_;
  RecordFiles& files_;
  int number_;
  std::string file_path_;
  std::string journal_path_;
  std::string folder_;
  JournalIdentity identity_;
  // Written before the first round; its checksum seeds every round's.
  std::string header_;
  uint64_t header_checksum_ = 0;
  int journal_fd_ = -1;
  bool begun_ = false;
  int64_t journal_size_ = 0;
  uint64_t rounds_ = 0;
  std::optional<JournalRound> round_;
  std::string failure_;
};

}  // namespace tovek
