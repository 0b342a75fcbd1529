#include "journal/journaled_writes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "failure/fake_error_lines.h"
#include "failure/run_time_error.h"
#include "files/fake_disk.h"
#include "journal/journal_name.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;
using Kind = PlaybackResult::Kind;

constexpr size_t kLength = 210;
constexpr char kPath[] = "/d/F.SCH";
constexpr char kJournal[] = "/d/.F.SCH.tovek-journal";

std::string Records(size_t count, char fill) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += std::string(kLength, static_cast<char>(fill + i % 20));
  return bytes;
}

// A file of `count` records, and the edit of some of them handed over in
// blocks as the first walk hands them: every record `every`-th from the
// second gets a '#' at its start and at its end. The second walk's writes are made here
// as one.
class JournaledWritesTest : public testing::Test {
 protected:
  void SetUpFile(size_t count) {
    disk.AddDirectory("/d");
    before = Records(count, 'a');
    disk.AddFile(kPath, before);
    files.OpenPath(kPath, 1, RecordFiles::PathAccess::kEdit);
  }

  // Hands the blocks of `per_block` records to `writes`, and returns the
  // file as the edit would make it.
  std::string PutAll(JournaledWrites& writes, size_t every, size_t per_block = 600) {
    std::string after = before;
    const size_t count = before.size() / kLength;
    for (size_t first = 1; first < count; first += per_block) {
      const size_t records = std::min(per_block, count - first);
      const std::string original = before.substr(first * kLength, records * kLength);
      std::string block = original;
      for (size_t r = 0; r < records; ++r) {
        // Its first byte and its last: the whole record is journaled.
        if ((first + r - 1) % every == 0) block[r * kLength] = block[(r + 1) * kLength - 1] = '#';
      }
      after.replace(first * kLength, block.size(), block);
      writes.Put(static_cast<int64_t>(first * kLength + 1), block, original);
    }
    return after;
  }

  // The edit's own writes, once the journal is durable.
  void WriteInPlace(const std::string& after) {
    files.WriteAt(1, static_cast<int64_t>(kLength) + 1, after.substr(kLength), before.substr(kLength), kLength);
  }

  // An edit journaled and written in place, then ended as a kill ends it:
  // the journal stays beside the file.
  void EditAndLeaveTheJournal(size_t every) {
    JournaledWrites writes(disk, files, 1, kPath);
    EditInPlace(writes, every);
  }

  // The whole edit journaled, made durable and written in place, as the
  // edit leaves it just before its end; the file as edited.
  std::string EditInPlace(JournaledWrites& writes, size_t every) {
    EXPECT_EQ(writes.Begin(kLength), 0);
    const std::string after = PutAll(writes, every);
    writes.MakeDurable();
    WriteInPlace(after);
    return after;
  }

  PlaybackResult PlayBack() { return PlayBackJournal(disk, files.DescriptorOf(1), kPath); }

  FakeDisk disk;
  FakeErrorLines errors;
  RecordFiles files{disk, errors};
  std::string before;
};

// The journal's data and name are durable before the file's first write;
// the file is synced before the journal goes, and the folder after.
TEST_F(JournaledWritesTest, FinishedEditKeepsTheOrderOfDurability) {
  SetUpFile(20);
  JournaledWrites writes(disk, files, 1, kPath);
  ASSERT_EQ(writes.Begin(kLength), 0);
  const size_t first_call = disk.calls().size();
  const std::string after = PutAll(writes, 3);
  writes.MakeDurable();
  WriteInPlace(after);
  writes.Finish();
  EXPECT_EQ(disk.Bytes(kPath), after);
  EXPECT_FALSE(disk.Exists(kJournal));
  const std::vector<Op> ops(disk.calls().begin() + static_cast<long>(first_call), disk.calls().end());
  // Header and round, the journal's sync, the folder's, the file's write,
  // the file's sync, the journal's close and removal, the folder.
  std::vector<Op> without_status;
  for (Op op : ops) {
    if (op != Op::kStatus) without_status.push_back(op);
  }
  const std::vector<Op> expected = {Op::kWrite, Op::kWrite, Op::kSync,   Op::kSyncDirectory, Op::kWrite,
                                    Op::kSync,  Op::kClose, Op::kUnlink, Op::kSyncDirectory};
  EXPECT_EQ(without_status, expected);
}

// More changed records than a round holds: several rounds, none larger
// than the bound, and one sync for all of them.
TEST_F(JournaledWritesTest, LargeEditGoesInBoundedRounds) {
  SetUpFile(12000);
  JournaledWrites writes(disk, files, 1, kPath);
  ASSERT_EQ(writes.Begin(kLength), 0);
  const size_t first_transfer = disk.transfers().size();
  PutAll(writes, 1);
  writes.MakeDurable();
  // 11,999 changed records of 226 bytes each in the journal: ten rounds at
  // least, after the header.
  ASSERT_GE(disk.transfers().size() - first_transfer, 1u + 10u);
  for (size_t i = first_transfer; i < disk.transfers().size(); ++i) {
    EXPECT_EQ(disk.transfers()[i].op, Op::kWrite);
    EXPECT_LE(disk.transfers()[i].size, kJournalRoundBytes);
  }
  EXPECT_EQ(disk.CallCount(Op::kSync), 1);
  EXPECT_EQ(disk.CallCount(Op::kSyncDirectory), 1);
  EXPECT_EQ(disk.Bytes(kPath), before);
}

// Stopped or failed part-way: the rounds written are put back, the ones
// still waiting were never written, and the journal is gone.
TEST_F(JournaledWritesTest, RollBackPutsBackWhatWasWritten) {
  SetUpFile(12000);
  JournaledWrites writes(disk, files, 1, kPath);
  EditInPlace(writes, 1);
  ASSERT_NE(disk.Bytes(kPath), before);
  const PlaybackResult result = writes.RollBack();
  EXPECT_EQ(result.kind, Kind::kPlayedBack);
  EXPECT_GT(result.records, 0);
  EXPECT_EQ(disk.Bytes(kPath), before);
  EXPECT_FALSE(disk.Exists(kJournal));
}

// The put-back of a rollback stops where the edit's writes stopped: bytes
// at or past that point were never written, and a write there (past a size
// limit, on a full disk) could fail where nothing needs putting back.
// Here the whole edit is in place, so what the put-back passed over shows.
TEST_F(JournaledWritesTest, RollBackPutsBackOnlyUpToWhereTheWritesEnded) {
  const struct {
    const char* name;
    size_t written_end;
  } cases[] = {
      {"nothing written", 0},
      {"in the middle of record 5", 4 * kLength + 100},
      {"at the start of record 9", 8 * kLength},
      {"all of it", 20 * kLength},
  };
  for (const auto& c : cases) {
    FakeDisk fresh;
    disk = std::move(fresh);
    SetUpFile(20);
    JournaledWrites writes(disk, files, 1, kPath);
    const std::string after = EditInPlace(writes, 1);
    EXPECT_NE(writes.RollBack(static_cast<int64_t>(c.written_end)).kind, Kind::kFailed) << c.name;
    EXPECT_EQ(disk.Bytes(kPath), before.substr(0, c.written_end) + after.substr(c.written_end)) << c.name;
    EXPECT_FALSE(disk.Exists(kJournal)) << c.name;
    files.CloseAllQuietly();
  }
}

// A run killed after some rounds leaves its journal: the next run's
// playback makes the file as it was.
TEST_F(JournaledWritesTest, JournalLeftByKilledRunIsPlayedBack) {
  SetUpFile(12000);
  EditAndLeaveTheJournal(2);
  ASSERT_TRUE(disk.Exists(kJournal));
  ASSERT_NE(disk.Bytes(kPath), before);
  const PlaybackResult result = PlayBack();
  EXPECT_EQ(result.kind, Kind::kPlayedBack);
  EXPECT_EQ(disk.Bytes(kPath), before);
  EXPECT_FALSE(disk.Exists(kJournal));
}

// A journal cut short in its last round: the whole rounds before it are
// put back, the torn one never reached the file and is passed over.
TEST_F(JournaledWritesTest, TornLastRoundIsPassedOver) {
  SetUpFile(12000);
  EditAndLeaveTheJournal(1);
  // The journal's last round cut short: a whole journal has no such round,
  // but one cut so is passed over, and the rounds before it put back.
  const std::string journal = disk.Bytes(kJournal);
  const std::string edited = disk.Bytes(kPath);
  disk.AddFile(kJournal, journal.substr(0, journal.size() - 100));
  const PlaybackResult result = PlayBack();
  EXPECT_EQ(result.kind, Kind::kPlayedBack);
  // Everything the whole rounds covered is back; what is left changed is
  // what the torn round covered.
  size_t still_changed = 0;
  for (size_t at = 0; at < before.size(); at += kLength) {
    if (disk.Bytes(kPath).compare(at, kLength, before, at, kLength) != 0) ++still_changed;
  }
  EXPECT_GT(still_changed, 0u);
  EXPECT_LT(still_changed, 12000u / 2);
  EXPECT_NE(disk.Bytes(kPath), edited);
}

TEST_F(JournaledWritesTest, TornOrForeignJournals) {
  SetUpFile(10);
  // Created, and nothing of it durable: torn, removed, the file untouched.
  disk.AddFile(kJournal, "");
  EXPECT_EQ(PlayBack().kind, Kind::kTorn);
  EXPECT_FALSE(disk.Exists(kJournal));
  // A header whose identity is another file's: left alone.
  JournalIdentity other{1, 42, static_cast<int64_t>(before.size()), kLength};
  disk.AddFile(kJournal, EncodeJournalHeader(other));
  EXPECT_EQ(PlayBack().kind, Kind::kForeign);
  EXPECT_TRUE(disk.Exists(kJournal));
  EXPECT_EQ(disk.Bytes(kPath), before);
  // No journal at all.
  disk.Remove(kJournal);
  EXPECT_EQ(PlayBack().kind, Kind::kNone);
}

// A failure to journal leaves the file untouched and says what failed; a
// folder where no journal can be made is known before anything is written.
TEST_F(JournaledWritesTest, JournalFailuresComeBeforeTheFilesWrites) {
  SetUpFile(20);
  {
    JournaledWrites refused(disk, files, 1, kPath);
    disk.FailCall(Op::kCreate, 1, EROFS);
    EXPECT_EQ(refused.Begin(kLength), EROFS);
  }
  JournaledWrites writes(disk, files, 1, kPath);
  ASSERT_EQ(writes.Begin(kLength), 0);
  PutAll(writes, 3);
  disk.FailCall(Op::kSync, 1, EIO);
  EXPECT_THROW(writes.MakeDurable(), RunTimeError);
  EXPECT_EQ(writes.failure(), std::string("syncing the journal ") + kJournal + ": Input/output error");
  EXPECT_EQ(disk.Bytes(kPath), before);
  // The round may be whole though its sync failed: put back, it writes
  // the bytes the file still holds.
  EXPECT_EQ(writes.RollBack().kind, Kind::kPlayedBack);
  EXPECT_EQ(disk.Bytes(kPath), before);
  EXPECT_FALSE(disk.Exists(kJournal));
}

}  // namespace
}  // namespace tovek
