#include "search/record_walk.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "failure/run_time_error.h"
#include "files/fake_disk.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

std::string Record(size_t length, std::string_view text) {
  std::string record(length, '.');
  record.replace(0, text.size(), text);
  return record;
}

class RecordWalkTest : public testing::Test {
 protected:
  RecordWalkTest() { disk.AddDirectory("/w"); }

  std::optional<int64_t> Walk(std::string bytes, std::string_view search, std::string_view replacement) {
    disk.AddFile("/w/F.SCH", std::move(bytes));
    files.OpenRecordFile("/w/F.SCH", 1);
    return WalkRecords(files, 1, search, replacement);
  }
  const std::string& Bytes() const { return disk.Bytes("/w/F.SCH"); }

  FakeDisk disk;
  RecordFiles files{disk};
};

TEST_F(RecordWalkTest, FirstRecordNeverTouched) {
  const std::string file = Record(210, "Cat cat") + Record(210, "cAt") + Record(210, "dog CAT");
  EXPECT_EQ(Walk(file, "cat", "Dog"), 2);
  EXPECT_EQ(Bytes(), Record(210, "Cat cat") + Record(210, "Dog") + Record(210, "dog Dog"));
}

TEST_F(RecordWalkTest, OneReadAndOneWritePerRecordFromTheSecond) {
  std::string file;
  for (int i = 0; i < 5; ++i) file += Record(430, "none");
  EXPECT_EQ(Walk(file, "xyz", "abc"), 0);
  EXPECT_EQ(Bytes(), file);
  EXPECT_EQ(disk.CallCount(Op::kRead), 4);
  EXPECT_EQ(disk.CallCount(Op::kWrite), 4) << "every record is written back, changed or not";
}

TEST_F(RecordWalkTest, LengthDecidesRecordSize) {
  // 18,060 bytes are 42 records of 430, not 86 of 210: the match at byte
  // 211 is inside record 1 of a 430-byte layout and stays.
  std::string file(18060, '.');
  file.replace(210, 3, "abc");
  file.replace(430, 3, "abc");
  EXPECT_EQ(Walk(file, "abc", "XYZ"), 1);
  EXPECT_EQ(Bytes().substr(210, 3), "abc");
  EXPECT_EQ(Bytes().substr(430, 3), "XYZ");
  EXPECT_EQ(disk.CallCount(Op::kRead), 41);
}

TEST_F(RecordWalkTest, SmallFilesAreLeftUntouched) {
  for (const std::string& file : {std::string(), std::string(210, 'a'), std::string(430, 'a')}) {
    FakeDisk fresh;
    fresh.AddFile("/F", file);
    RecordFiles fresh_files(fresh);
    fresh_files.OpenRecordFile("/F", 1);
    EXPECT_EQ(WalkRecords(fresh_files, 1, "a", "b"), 0) << file.size();
    EXPECT_EQ(fresh.CallCount(Op::kRead) + fresh.CallCount(Op::kWrite), 0) << file.size();
    EXPECT_EQ(fresh.Bytes("/F"), file);
  }
}

TEST_F(RecordWalkTest, InvalidLengthReadsAndWritesNothing) {
  EXPECT_EQ(Walk(std::string(211, 'a'), "a", "b"), std::nullopt);
  EXPECT_EQ(disk.CallCount(Op::kRead) + disk.CallCount(Op::kWrite), 0);
}

TEST_F(RecordWalkTest, TooManyRecordsOverflowsBeforeAnyTransfer) {
  try {
    Walk(std::string(6881280, ' '), "a", "b");
    FAIL() << "no overflow";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), 6);
  }
  EXPECT_EQ(disk.CallCount(Op::kRead) + disk.CallCount(Op::kWrite), 0);
}

TEST_F(RecordWalkTest, OccurrenceNeverSpansTwoRecords) {
  const std::string file = Record(210, "") + std::string(209, '.') + "a" + "b" + std::string(209, '.');
  EXPECT_EQ(Walk(file, "ab", "XY"), 0);
  EXPECT_EQ(Bytes(), file);
}

TEST_F(RecordWalkTest, FailedWriteLeavesEarlierRecordsRewritten) {
  std::string file;
  for (int i = 0; i < 4; ++i) file += Record(210, "abc");
  disk.FailCall(Op::kWrite, 2, ENOSPC);
  try {
    Walk(file, "abc", "XYZ");
    FAIL() << "no failure";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), 61);
  }
  EXPECT_EQ(Bytes(), Record(210, "abc") + Record(210, "XYZ") + Record(210, "abc") + Record(210, "abc"));
  EXPECT_EQ(Bytes().size(), file.size());
}

}  // namespace
}  // namespace tovek
