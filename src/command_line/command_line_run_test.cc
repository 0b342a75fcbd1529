#include "command_line/command_line_run.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "report/fake_script_output.h"
#include "failure/fake_error_lines.h"
#include "files/fake_disk.h"
#include "search/record_walk.h"
#include "terminal/fake_standard_streams.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

std::string Records(const std::vector<std::string>& texts, size_t length = 210) {
  std::string bytes;
  for (std::string text : texts) {
    text.resize(length, '.');
    bytes += text;
  }
  return bytes;
}

// The lines as standard error would hold them.
std::string Joined(const FakeErrorLines& errors) {
  std::string joined;
  for (const std::string& line : errors.lines()) joined += line + "\n";
  return joined;
}

const std::string kA = Records({"head abc", "abc 2", "abc 3", "abc 4"});
const std::string kB = Records({"head abc", "abc"}, 430);
// The last line of a run over A.SCH, which fails after its first write, and B.SCH.
const std::string kFailedPartWay =
    "Total: 1 file edited, 1 string replaced, 0 files left untouched, 1 file failed part-way.\n";

class CommandLineRunTest : public testing::Test {
 protected:
  CommandLineRunTest() {
    disk.AddDirectory("/w");
    disk.AddFile("/w/A.SCH", kA);
    disk.AddFile("/w/B.SCH", kB);
  }
  int Run(const std::vector<std::string_view>& arguments) {
    return RunCommandLine(arguments, {}, streams, errors, disk);
  }
  std::string ErrorOutput() const { return Joined(errors); }

  FakeDisk disk;
  FakeScriptOutput streams;
  FakeErrorLines errors;
};

// A failure in one file leaves it in whole records and closed; the next file
// is edited all the same, and the exit code tells of the failure.
TEST_F(CommandLineRunTest, FailureInOneFileGoesOnWithTheNext) {
  struct Case {
    const char* name;
    Op op;
    int occurrence;
    int error;
    std::string a_after;
    std::string message;
    int exit_code;
  };
  const std::vector<Case> table = {
      // A's records 2 to 4 are one block, written by one call.
      {"Write", Op::kWrite, 1, EIO, kA, "tovek: /w/A.SCH: Device I/O error (error 57)\n", 3},
      // The search, before anything is opened for writing.
      {"FirstRead", Op::kRead, 1, EIO, kA, "tovek: /w/A.SCH: Device I/O error (error 57); the file is unchanged\n", 1},
      {"ReadOfTheEdit", Op::kRead, 2, EIO, kA, "tovek: /w/A.SCH: Device I/O error (error 57); the file is unchanged\n",
       1},
      {"FullDisk", Op::kWrite, 1, ENOSPC, kA, "tovek: /w/A.SCH: Disk full (error 61)\n", 3},
      {"Sync", Op::kSync, 1, EIO, Records({"head abc", "xyz 2", "xyz 3", "xyz 4"}),
       "tovek: /w/A.SCH: Device I/O error (error 57)\n", 3},
      {"LockHeldElsewhere", Op::kLock, 1, EWOULDBLOCK, kA,
       "tovek: /w/A.SCH: Permission denied (error 70): locked by another program\n", 1},
      {"RecordLockHeldElsewhere", Op::kRecordLock, 1, EACCES, kA,
       "tovek: /w/A.SCH: Permission denied (error 70): locked by another program\n", 1},
      // Why the open was refused is the errno of that open, not of another
      // one made afterwards, which may well succeed.
      {"Open", Op::kOpen, 1, EMFILE, kA, "tovek: /w/A.SCH: Too many files (error 67): no file descriptor left\n", 1},
      {"OpenForTheEdit", Op::kOpen, 3, EMFILE, kA,
       "tovek: /w/A.SCH: Too many files (error 67): no file descriptor left\n", 1},
      {"WhatTheNameIs", Op::kPathStatus, 1, EACCES, kA,
       "tovek: /w/A.SCH: Path/File access error (error 75): no permission\n", 1},
  };
  for (const Case& c : table) {
    FakeDisk case_disk;
    case_disk.AddDirectory("/w");
    case_disk.AddFile("/w/A.SCH", kA);
    case_disk.AddFile("/w/B.SCH", kB);
    case_disk.FailCall(c.op, c.occurrence, c.error);
    FakeScriptOutput case_streams;
    FakeErrorLines case_errors;
    EXPECT_EQ(RunCommandLine({"abc", "xyz", "/w/A.SCH", "/w/B.SCH"}, {}, case_streams, case_errors, case_disk),
              c.exit_code)
        << c.name;
    EXPECT_EQ(case_disk.Bytes("/w/A.SCH"), c.a_after) << c.name;
    EXPECT_EQ(case_disk.Bytes("/w/B.SCH"), Records({"head abc", "xyz"}, 430)) << c.name;
    // A failure after the first write (exit 3) left A part-way, any other untouched.
    const std::string totals =
        c.exit_code == 3 ? kFailedPartWay : "Total: 1 file edited, 1 string replaced, 1 file left untouched.\n";
    EXPECT_EQ(case_streams.output(), "/w/B.SCH: 1 string was replaced.\n" + totals) << c.name;
    EXPECT_EQ(Joined(case_errors), c.message) << c.name;
    EXPECT_EQ(case_disk.OpenDescriptors(), 0) << c.name;
  }
}

// A short write whose old bytes cannot be put back leaves that one record
// half edited: the line names it.
TEST_F(CommandLineRunTest, RecordThatCannotBePutBackIsNamed) {
  // The block of A's records 2 to 4 is cut 6 bytes into record 3, and the
  // put-back is refused each time it is tried.
  disk.ShortWrite(1, 210 + 6);
  for (int i = 2; i <= 4; ++i) disk.FailCall(Op::kWrite, i, ENOSPC);
  EXPECT_EQ(Run({"abc", "xyz", "/w/A.SCH", "/w/B.SCH"}), 3);
  EXPECT_EQ(ErrorOutput(),
            "tovek: /w/A.SCH: Disk full (error 61); record 3 may be half edited; compare it with your backup.\n");
  EXPECT_EQ(disk.Bytes("/w/A.SCH"), Records({"head abc", "xyz 2", "xyz 3"}).substr(0, 420 + 6) + kA.substr(426));
  EXPECT_EQ(streams.output(), "/w/B.SCH: 1 string was replaced.\n" + kFailedPartWay);
}

TEST_F(CommandLineRunTest, HighestExitCodeCounts) {
  struct Case {
    std::vector<std::string_view> arguments;
    int exit_code;
  };
  disk.AddFile("/w/ODD.SCH", std::string(211, '.'));
  disk.AddFile("/w/RO.SCH", kA, /*writable=*/false);
  const std::vector<Case> table = {
      {{"abc", "xyz", "/w/A.SCH", "/w/B.SCH"}, 0},
      {{"abc", "xyz", "/w/NONE.SCH", "/w/B.SCH"}, 1},
      {{"abc", "xyz", "/w/B.SCH", "/w/ODD.SCH"}, 1},
      {{"abc", "xyz", "/w/RO.SCH", "/w/NONE.SCH"}, 1},
      {{"abc", "xyz", "/w/NONE.SCH", "/w/RO.SCH", "/w/B.SCH"}, 1},
      {{"abc", "xyz", "/w/B.SCH", "/w/RO.SCH", "/w/ODD.SCH"}, 1},
      {{"-n", "abc", "xyz", "/w/B.SCH", "/w/RO.SCH"}, 0},
      {{"abc", "xyz"}, 2},
  };
  for (const Case& c : table) {
    EXPECT_EQ(Run(c.arguments), c.exit_code) << c.arguments.back();
  }
}

// Lengths the walk refuses say what is wrong with them; nothing is written.
TEST_F(CommandLineRunTest, RefusedLengthsSayWhy) {
  disk.AddFile("/w/ODD.SCH", std::string(1000, '.'));
  disk.AddFile("/w/HUGE.SCH", std::string(32768 * 430, '.'));
  EXPECT_EQ(Run({"abc", "xyz", "/w/ODD.SCH", "/w/HUGE.SCH"}), 1);
  EXPECT_EQ(ErrorOutput(),
            "tovek: /w/ODD.SCH: record length invalid: size 1000 is not a multiple of 210 or 430\n"
            "tovek: /w/HUGE.SCH: Overflow (error 6): size 14090240 holds more than 32767 records\n");
  EXPECT_EQ(disk.CallCount(Op::kWrite), 0);
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

// A file of too many records is refused before a byte is written, as one of
// an odd length is: porcelain gives both the same word.
TEST_F(CommandLineRunTest, TooManyRecordsIsAnInvalidLengthForPrograms) {
  disk.AddFile("/w/ODD.SCH", std::string(1000, '.'));
  disk.AddFile("/w/HUGE.SCH", std::string(32768 * 430, '.'));
  EXPECT_EQ(Run({"--porcelain", "abc", "xyz", "/w/ODD.SCH", "/w/HUGE.SCH"}), 1);
  EXPECT_EQ(streams.output(), "0\tinvalid-length\t/w/ODD.SCH\n0\tinvalid-length\t/w/HUGE.SCH\n");
  EXPECT_EQ(disk.CallCount(Op::kWrite), 0);
}

// Not found means not there, and it stays not there: the open never creates.
TEST_F(CommandLineRunTest, MissingFileIsNotCreated) {
  EXPECT_EQ(Run({"abc", "xyz", "/w/NONE.SCH", "/w/GONE/X.SCH"}), 1);
  EXPECT_FALSE(disk.Exists("/w/NONE.SCH"));
  EXPECT_EQ(disk.CallCount(Op::kCreate), 0);
  EXPECT_EQ(ErrorOutput(),
            "tovek: /w/NONE.SCH: File not found\ntovek: /w/GONE/X.SCH: Path not found (error 76): no such directory\n");
}

// A dry run opens for reading only, takes no lock and writes nothing.
TEST_F(CommandLineRunTest, DryRunOnlyReads) {
  EXPECT_EQ(Run({"-n", "abc", "xyz", "/w/A.SCH", "/w/B.SCH"}), 0);
  EXPECT_EQ(streams.output(),
            "/w/A.SCH: 3 strings would be replaced.\n/w/B.SCH: 1 string would be replaced.\n"
            "Total: 2 files would be edited, 4 strings would be replaced, 0 files would be left untouched.\n");
  EXPECT_EQ(disk.Bytes("/w/A.SCH"), kA);
  EXPECT_EQ(disk.CallCount(Op::kWrite), 0);
  EXPECT_EQ(disk.CallCount(Op::kLock), 0);
  EXPECT_EQ(disk.CallCount(Op::kSync), 0);
  EXPECT_EQ(disk.CallCount(Op::kRead), 2) << "one block of records from each file";
}

// A path is used as it is given: no name of a DOS device, no letter case
// looked up, no backslash taken for a separator.
TEST_F(CommandLineRunTest, PathIsNotPreparedAsATypedName) {
  disk.AddFile("/w/LPT1:", kB);
  disk.AddFile("/w/a\\b.SCH", kB);
  disk.SetCurrentDirectory("/w");
  EXPECT_EQ(Run({"abc", "xyz", "LPT1:", "a\\b.SCH", "a.sch"}), 1);
  EXPECT_EQ(streams.output(),
            "LPT1:: 1 string was replaced.\na\\b.SCH: 1 string was replaced.\n"
            "Total: 2 files edited, 2 strings replaced, 1 file left untouched.\n");
  EXPECT_EQ(ErrorOutput(), "tovek: a.sch: File not found\n");
  EXPECT_EQ(disk.Bytes("/w/A.SCH"), kA);
}

// A file without a match is searched through a descriptor that only reads:
// no lock, no write, no sync.
TEST_F(CommandLineRunTest, FileWithoutAMatchIsOnlyRead) {
  disk.AddFile("/w/C.SCH", Records({"head abc", "none", "nothing"}));
  EXPECT_EQ(Run({"abc", "xyz", "/w/C.SCH"}), 0);
  EXPECT_EQ(streams.output(), "/w/C.SCH: 0 strings were replaced.\n");
  EXPECT_EQ(ErrorOutput(), "");
  for (const Op op : {Op::kWrite, Op::kLock, Op::kRecordLock, Op::kSync, Op::kCreate}) {
    EXPECT_EQ(disk.CallCount(op), 0) << static_cast<int>(op);
  }
}

// Of a file with a match only the block that holds it is written.
TEST_F(CommandLineRunTest, OnlyTheBlocksThatChangeAreWritten) {
  // Records 2 to per_block + 1 are the first block, the next per_block the
  // second, and the text stands in the middle of the second only.
  constexpr int64_t per_block = static_cast<int64_t>(kWalkBlockBytes / 430);
  std::vector<std::string> records(2 * per_block + 100, "none");
  const size_t matched = per_block + 50;
  records[matched] = "matched abc";
  disk.AddFile("/w/C.SCH", Records(records, 430));
  EXPECT_EQ(Run({"abc", "xyz", "/w/C.SCH"}), 0);
  std::vector<FakeDisk::Transfer> writes;
  for (const FakeDisk::Transfer& t : disk.transfers()) {
    if (t.op == Op::kWrite) writes.push_back(t);
  }
  EXPECT_EQ(writes, (std::vector<FakeDisk::Transfer>{{Op::kWrite, (1 + per_block) * 430, per_block * 430}}));
  records[matched] = "matched xyz";
  EXPECT_EQ(disk.Bytes("/w/C.SCH"), Records(records, 430));
}

}  // namespace
}  // namespace tovek
