#include "search/record_walk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "failure/run_time_error.h"
#include "files/fake_disk.h"
#include "posix/stop_signal.h"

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

  std::optional<int64_t> Walk(std::string bytes, std::string_view search, std::string_view replacement,
                              const WalkWrites& writes = {}, const WalkMatching& matching = {}) {
    disk.AddFile("/w/F.SCH", std::move(bytes));
    files.OpenRecordFile("/w/F.SCH", 1);
    return WalkRecords(files, 1, search, replacement, writes, matching);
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

TEST_F(RecordWalkTest, LengthDecidesRecordSize) {
  // 18,060 bytes are 42 records of 430, not 86 of 210: the match at byte
  // 211 is inside record 1 of a 430-byte layout and stays.
  std::string file(18060, '.');
  file.replace(210, 3, "abc");
  file.replace(430, 3, "abc");
  EXPECT_EQ(Walk(file, "abc", "XYZ"), 1);
  EXPECT_EQ(Bytes().substr(210, 3), "abc");
  EXPECT_EQ(Bytes().substr(430, 3), "XYZ");
  EXPECT_EQ(disk.CallCount(Op::kRead), 1) << "41 records are one block";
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

// Files of records that each hold "abc" once, numbered so that a record
// moved to another place would show.
std::string NumberedFile(size_t length, int64_t records) {
  std::string file;
  for (int64_t i = 1; i <= records; ++i) file += Record(length, "r" + std::to_string(i) + " abc");
  return file;
}

// The same file with records 2 to `last_edited` edited.
std::string EditedUpTo(size_t length, int64_t records, int64_t last_edited, std::string_view edited = "XYZ") {
  std::string file;
  for (int64_t i = 1; i <= records; ++i) {
    file += Record(length, "r" + std::to_string(i) + " " + std::string(i >= 2 && i <= last_edited ? edited : "abc"));
  }
  return file;
}

int64_t PerBlock(size_t length) { return static_cast<int64_t>(kWalkBlockBytes / length); }

struct BlockCase {
  const char* name;
  size_t record_length;
  int64_t records;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class WalkBlocks : public RecordWalkTest, public testing::WithParamInterface<BlockCase> {};

// One read and one write per block of whole records, in file order, from
// record 2 on; the last block ends at the last record.
TEST_P(WalkBlocks, MovesWholeRecordsInBlocksFromTheSecondToTheLast) {
  const BlockCase& c = GetParam();
  const size_t length = c.record_length;
  EXPECT_EQ(Walk(NumberedFile(length, c.records), "abc", "XYZ"), c.records - 1);
  EXPECT_EQ(Bytes(), EditedUpTo(length, c.records, c.records));
  std::vector<FakeDisk::Transfer> expected;
  for (int64_t first = 2; first <= c.records; first += PerBlock(length)) {
    const int64_t offset = (first - 1) * static_cast<int64_t>(length);
    const size_t size = static_cast<size_t>(std::min(PerBlock(length), c.records - first + 1)) * length;
    expected.push_back({Op::kRead, offset, size});
    expected.push_back({Op::kWrite, offset, size});
  }
  EXPECT_EQ(disk.transfers(), expected);
}

// 210-byte record counts that are no multiple of 43, so the length is never
// taken for 430-byte records.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WalkBlocks,
    testing::Values(BlockCase{"OneRecordWalked", 210, 2}, BlockCase{"ExactlyOneBlock", 210, PerBlock(210) + 1},
                    BlockCase{"OneBlockAndOneRecord", 210, PerBlock(210) + 2},
                    BlockCase{"TwoBlocksLastShort", 430, 2 * PerBlock(430) - 5}, BlockCase{"LargestFile", 430, 32767}),
    [](const testing::TestParamInfo<BlockCase>& param_info) { return std::string(param_info.param.name); });

// A file of two full blocks and a short third one, for the failures.
constexpr size_t kLength = 210;
const int64_t kRecords = 1 + 2 * PerBlock(kLength) + 7;

struct FailureCase {
  const char* name;
  Op op;
  int occurrence;
  int error;
  int number;           // the run-time error raised
  int64_t last_edited;  // the last record rewritten when it is raised
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WalkFailures : public RecordWalkTest, public testing::WithParamInterface<FailureCase> {};

// A refused read or write leaves every record of the earlier blocks
// rewritten and the rest as they were.
TEST_P(WalkFailures, LeaveEarlierBlocksRewrittenAndTheRestOriginal) {
  const FailureCase& c = GetParam();
  disk.FailCall(c.op, c.occurrence, c.error);
  try {
    Walk(NumberedFile(kLength, kRecords), "abc", "XYZ");
    FAIL() << "no failure";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), c.number);
  }
  EXPECT_EQ(Bytes(), EditedUpTo(kLength, kRecords, c.last_edited));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WalkFailures,
    testing::Values(FailureCase{"FirstReadRefused", Op::kRead, 1, EIO, 57, 1},
                    FailureCase{"FirstWriteRefused", Op::kWrite, 1, ENOSPC, 61, 1},
                    FailureCase{"SecondReadRefused", Op::kRead, 2, EMEDIUMTYPE, 72, 1 + PerBlock(kLength)},
                    FailureCase{"SecondWriteRefused", Op::kWrite, 2, EROFS, 70, 1 + PerBlock(kLength)},
                    FailureCase{"LastReadRefused", Op::kRead, 3, EACCES, 75, 1 + 2 * PerBlock(kLength)},
                    FailureCase{"LastWriteRefused", Op::kWrite, 3, EIO, 57, 1 + 2 * PerBlock(kLength)}),
    [](const testing::TestParamInfo<FailureCase>& param_info) { return std::string(param_info.param.name); });

struct ShortCase {
  const char* name;
  int write;     // which block's write comes up short
  size_t taken;  // how many of its bytes the disk took
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

// How each record's " abc" is edited: by the general search, and by the
// one-byte substitution, which writes the block from the copy kept as it
// was read rather than over it.
struct ShortEdit {
  const char* name;
  const char* search;
  const char* replacement;
  const char* edited;  // what " abc" becomes
};

class WalkShortWrites : public RecordWalkTest, public testing::WithParamInterface<std::tuple<ShortCase, ShortEdit>> {};

// The records the disk took whole stay rewritten, the one it cut is put
// back as it was, the file is closed and the report is "Disk full".
TEST_P(WalkShortWrites, KeepWholeRecordsAndPutBackTheCutOne) {
  const auto& [c, edit] = GetParam();
  disk.ShortWrite(c.write, c.taken);
  try {
    Walk(NumberedFile(kLength, kRecords), edit.search, edit.replacement);
    FAIL() << "no failure";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), 61);
  }
  const int64_t block_start = 2 + (c.write - 1) * PerBlock(kLength);
  const int64_t whole = static_cast<int64_t>(c.taken / kLength);
  EXPECT_EQ(Bytes(), EditedUpTo(kLength, kRecords, block_start - 1 + whole, edit.edited));
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

const size_t kBlock = static_cast<size_t>(PerBlock(kLength)) * kLength;

INSTANTIATE_TEST_SUITE_P(Cuts, WalkShortWrites,
                         testing::Combine(testing::Values(ShortCase{"NothingTaken", 1, 0},
                                                          ShortCase{"InsideTheFirstRecord", 1, 5},
                                                          ShortCase{"OnARecordBoundary", 1, 3 * kLength},
                                                          ShortCase{"InsideTheLastRecord", 2, kBlock - 5},
                                                          ShortCase{"AllButTheLastRecord", 2, kBlock - kLength},
                                                          ShortCase{"InsideTheShortLastBlock", 3, 2 * kLength + 100}),
                                          testing::Values(ShortEdit{"Search", "abc", "XYZ", "XYZ"},
                                                          ShortEdit{"ByteSubstitution", "a", "A", "Abc"})),
                         [](const testing::TestParamInfo<std::tuple<ShortCase, ShortEdit>>& param_info) {
                           return std::string(std::get<0>(param_info.param).name) + std::get<1>(param_info.param).name;
                         });

// Searched and counted only: every block is read and none is written. With
// writing on, the hook runs once, before the first block is written.
TEST_F(RecordWalkTest, WriteBackChoicesHoldForEveryBlock) {
  const std::string file = NumberedFile(kLength, kRecords);
  EXPECT_EQ(Walk(file, "abc", "XYZ", WalkWrites{false, nullptr}), kRecords - 1);
  EXPECT_EQ(Bytes(), file);
  EXPECT_EQ(disk.CallCount(Op::kRead), 3);
  EXPECT_EQ(disk.CallCount(Op::kWrite), 0);

  FakeDisk writing;
  writing.AddFile("/F", file);
  RecordFiles writing_files(writing);
  writing_files.OpenRecordFile("/F", 1);
  std::vector<int> writes_before_hook;
  const WalkWrites hooked{true, [&] { writes_before_hook.push_back(writing.CallCount(Op::kWrite)); }};
  EXPECT_EQ(WalkRecords(writing_files, 1, "abc", "XYZ", hooked), kRecords - 1);
  EXPECT_EQ(writes_before_hook, std::vector<int>{0});
  EXPECT_EQ(writing.CallCount(Op::kWrite), 3);
  EXPECT_EQ(writing.Bytes("/F"), EditedUpTo(kLength, kRecords, kRecords));
}

// A search that asks only whether the text occurs ends with the first
// block that holds it, and says how many that block holds; without a match
// it reads every block, as the whole search does.
TEST_F(RecordWalkTest, SearchUntilTheFirstMatchReadsNoFurther) {
  WalkWrites until;
  until.write_back = false;
  until.until_first_match = true;
  const int64_t per_block = PerBlock(kLength);
  // Two matches in the second block, one in the third.
  std::string file;
  for (int64_t record = 1; record <= kRecords; ++record) {
    const bool matched = record == per_block + 2 || record == per_block + 9 || record == 2 * per_block + 3;
    file += Record(kLength, matched ? "abc" : "none");
  }
  EXPECT_EQ(Walk(file, "abc", "XYZ", until), 2);
  EXPECT_EQ(disk.CallCount(Op::kRead), 2);
  FakeDisk none;
  none.AddFile("/F", std::string(static_cast<size_t>(kRecords) * kLength, '.'));
  RecordFiles none_files(none);
  none_files.OpenRecordFile("/F", 1);
  EXPECT_EQ(WalkRecords(none_files, 1, "abc", "XYZ", until), 0);
  EXPECT_EQ(none.CallCount(Op::kRead), 3);
  EXPECT_EQ(none.CallCount(Op::kWrite), 0);
}

// Another program cuts the file to 10 records just after the second block
// is read: that block is not written past the new end, and the walk ends
// with the report of a read that comes up short.
class ShrinkingDisk : public FakeDisk {
 public:
  int64_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) override {
    const int64_t read = FakeDisk::ReadAt(fd, buffer, size, offset);
    if (++reads_ == 2) AddFile("/F", Bytes("/F").substr(0, 10 * kLength));
    return read;
  }

 private:
  int reads_ = 0;
};

TEST(RecordWalkShrink, NothingIsWrittenPastTheFilesEnd) {
  for (const bool unchanged_blocks_too : {true, false}) {
    ShrinkingDisk disk;
    disk.AddFile("/F", NumberedFile(kLength, kRecords));
    RecordFiles files(disk);
    files.OpenRecordFile("/F", 1);
    WalkWrites writes;
    writes.unchanged_blocks_too = unchanged_blocks_too;
    try {
      WalkRecords(files, 1, "abc", "XYZ", writes);
      ADD_FAILURE() << "the walk went on";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 57);
    }
    files.CloseAllQuietly();
    EXPECT_EQ(disk.CallCount(Op::kWrite), 1);
    EXPECT_EQ(disk.Bytes("/F"), EditedUpTo(kLength, kRecords, kRecords).substr(0, 10 * kLength));
  }
}

// A disk that raises a stop signal while it reads the given block: the
// handlers and the stop they record belong to the whole process, so the
// case runs in a child of its own and says by its exit code how it went.
class SignallingDisk : public FakeDisk {
 public:
  explicit SignallingDisk(int signal_at) : signal_at_(signal_at) {}
  int64_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) override {
    if (++reads_ == signal_at_) std::raise(SIGTERM);
    return FakeDisk::ReadAt(fd, buffer, size, offset);
  }

 private:
  int signal_at_;
  int reads_ = 0;
};

constexpr int kStoppedAsExpected = 40;

[[noreturn]] void WalkUntilStopped(int signal_at) {
  InstallStopSignals();
  SignallingDisk disk(signal_at);
  disk.AddFile("/F", NumberedFile(kLength, kRecords));
  RecordFiles files(disk);
  files.OpenRecordFile("/F", 1);
  try {
    WalkRecords(files, 1, "abc", "XYZ");
  } catch (const StopBySignal& stop) {
    // The block being read when the signal came is finished, and no other;
    // but a stop before the first write leaves the file untouched.
    const int64_t last_edited = signal_at == 1 ? 1 : std::min(kRecords, 1 + signal_at * PerBlock(kLength));
    const bool whole = disk.Bytes("/F") == EditedUpTo(kLength, kRecords, last_edited);
    ::_exit(stop.signal == SIGTERM && whole && disk.CallCount(Op::kRead) == signal_at ? kStoppedAsExpected : 1);
  }
  ::_exit(2);
}

// Each replacement is told with its record's number as an operator counts,
// across the blocks the walk reads, in a dry run too; a whole-word rule is
// kept in every record.
TEST_F(RecordWalkTest, ReportsEachReplacementWhereItStands) {
  constexpr size_t kReported = 430;
  const int64_t per_block = static_cast<int64_t>(kWalkBlockBytes / kReported);
  const int64_t records = 2 * per_block + 5;
  std::string file;
  for (int64_t record = 1; record <= records; ++record) file += Record(kReported, "Ann Anna");
  // The last record holds it at its very end too, beside nothing.
  file.replace(file.size() - 3, 3, "ann");
  struct Told {
    int64_t record;
    int64_t column;
    std::string after;
    bool operator==(const Told&) const = default;
  };
  std::vector<Told> told;
  WalkMatching matching;
  matching.rule.whole_word = true;
  matching.report = [&](const ReplacementSite& site) {
    told.push_back({site.record, site.column, std::string(site.after.substr(0, 8))});
  };
  WalkWrites dry;
  dry.write_back = false;
  EXPECT_EQ(Walk(file, "ann", "Eva", dry, matching), records);
  ASSERT_EQ(told.size(), static_cast<size_t>(records));
  for (int64_t record = 2; record <= records; ++record) {
    EXPECT_EQ(told[static_cast<size_t>(record - 2)], (Told{record, 1, "Eva Anna"})) << record;
  }
  EXPECT_EQ(told.back(), (Told{records, 428, "Eva Anna"}));
  EXPECT_EQ(Bytes(), file) << "a dry run writes nothing";
}

class WalkStops : public testing::TestWithParam<int> {};

TEST_P(WalkStops, AtTheEndOfTheBlockTheSignalCameIn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WalkUntilStopped(GetParam()), testing::ExitedWithCode(kStoppedAsExpected), "");
}

INSTANTIATE_TEST_SUITE_P(Blocks, WalkStops, testing::Values(1, 2, 3));

}  // namespace
}  // namespace tovek
