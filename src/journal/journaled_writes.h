// The edit's writes, made all or nothing by a rollback journal. The walk
// hands over each block it has changed; the old bytes of its changed records
// go into the round, and the blocks wait. When the round is full, and at
// the end, the round is appended to the journal and synced (the journal's
// folder too, the first time), and only then are its blocks written in
// place. After the last, the file is synced, the journal removed and the
// folder synced: the edit is done only then. Stopped or failed before that,
// the journal is played back and the file is as it was.
//
// Memory: one round (at most kJournalRoundBytes) and the blocks it covers
// (at most as many bytes again), whatever the size of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The block at the 1-based `position` as the walk changed it, and as it
  // was read. A failure to journal is raised as a RunTimeError, after
  // `failure()` is set.
  void Put(int64_t position, std::string_view block, std::string_view original);
  // Writes what waits, and ends the journal as above. Raises as Put does.
  void Finish();
  // After a stop or a failure: what waits is dropped, and what was written
  // is put back.
  PlaybackResult RollBack();

  bool begun() const { return begun_; }
  // Some block has been written in place.
  bool file_written() const { return file_written_; }
  // What failed, in words, for the file's line: empty when the file's own
  // write failed.
  const std::string& failure() const { return failure_; }
  const std::string& journal_path() const { return journal_path_; }

 private:
  // A block waiting for its round to be durable.
  struct Waiting {
    int64_t position;
    size_t offset;  // where its bytes are in waiting_bytes_
    size_t size;
    size_t first_entry;  // where its changed records' entries begin in the round
    size_t entries;
  };

  void FlushRound();
  void WriteBlocks();
  [[noreturn]] void FailJournal(int error, std::string doing);
  void CloseJournal();

  DiskInterface& disk_;
  RecordFiles& files_;
  int number_;
  std::string file_path_;
  std::string journal_path_;
  std::string folder_;
  JournalIdentity identity_;
  uint64_t header_checksum_ = 0;
  int journal_fd_ = -1;
  bool begun_ = false;
  int64_t journal_size_ = 0;
  uint64_t rounds_ = 0;
  bool file_written_ = false;
  std::optional<JournalRound> round_;
  std::string waiting_bytes_;
  std::vector<Waiting> waiting_;
  // A block as it was read, rebuilt for the write's put-back of a cut record,
  // and the block itself, as the write takes it.
  std::string original_;
  std::string block_;
  std::string failure_;
};

}  // namespace tovek
