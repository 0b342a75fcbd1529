#include "command_line/command_line_run.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "report/fake_script_output.h"
#include "failure/fake_error_lines.h"
#include "files/fake_disk.h"
#include "search/record_walk.h"
#include "terminal/fake_standard_streams.h"
#include "test.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

using testing_support::ScheduleFile;

// The lines as standard error would hold them.
std::string Joined(const FakeErrorLines& errors) {
  std::string joined;
  for (const std::string& line : errors.lines()) joined += line + "\n";
  return joined;
}

const std::string kA = ScheduleFile({"head abc", "abc 2", "abc 3", "abc 4"}, 210);
const std::string kB = ScheduleFile({"head abc", "abc"}, 430);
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
// is edited all the same, and the exit code tells of the failure. Without
// the journal, as here, a failure after the first write leaves the file
// part-way.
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
      // A's records 2 to 4 are one block, written by one call; refused
      // outright, it wrote nothing.
      {"Write", Op::kWrite, 1, EIO, kA,
       "tovek: /w/A.SCH: Device I/O error (error 57): input/output error; the file is unchanged\n", 1},
      // The search, before anything is opened for writing.
      {"FirstRead", Op::kRead, 1, EIO, kA, "tovek: /w/A.SCH: Device I/O error (error 57); the file is unchanged\n", 1},
      {"ReadOfTheEdit", Op::kRead, 2, EIO, kA, "tovek: /w/A.SCH: Device I/O error (error 57); the file is unchanged\n",
       1},
      {"FullDisk", Op::kWrite, 1, ENOSPC, kA,
       "tovek: /w/A.SCH: Disk full (error 61): no room left on the device; the file is unchanged\n", 1},
      {"Sync", Op::kSync, 1, EIO, ScheduleFile({"head abc", "xyz 2", "xyz 3", "xyz 4"}, 210),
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
    EXPECT_EQ(RunCommandLine({"--no-journal", "abc", "xyz", "/w/A.SCH", "/w/B.SCH"}, {}, case_streams, case_errors,
                             case_disk),
              c.exit_code)
        << c.name;
    EXPECT_EQ(case_disk.Bytes("/w/A.SCH"), c.a_after) << c.name;
    EXPECT_EQ(case_disk.Bytes("/w/B.SCH"), ScheduleFile({"head abc", "xyz"}, 430)) << c.name;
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
  EXPECT_EQ(Run({"--no-journal", "abc", "xyz", "/w/A.SCH", "/w/B.SCH"}), 3);
  EXPECT_EQ(ErrorOutput(),
            "tovek: /w/A.SCH: Disk full (error 61); record 3 may be half edited; compare it with your backup.\n");
  EXPECT_EQ(disk.Bytes("/w/A.SCH"),
            ScheduleFile({"head abc", "xyz 2", "xyz 3"}, 210).substr(0, 420 + 6) + kA.substr(426));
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
  disk.AddFile("/w/C.SCH", ScheduleFile({"head abc", "none", "nothing"}, 210));
  EXPECT_EQ(Run({"abc", "xyz", "/w/C.SCH"}), 0);
  EXPECT_EQ(streams.output(), "/w/C.SCH: 0 strings were replaced.\n");
  EXPECT_EQ(ErrorOutput(), "");
  for (const Op op : {Op::kWrite, Op::kLock, Op::kRecordLock, Op::kSync, Op::kCreate}) {
    EXPECT_EQ(disk.CallCount(op), 0) << static_cast<int>(op);
  }
}

// Of a file with a match only the block that holds it is written; with the
// journal, only the records that changed, those side by side in one write.
TEST_F(CommandLineRunTest, OnlyTheBlocksThatChangeAreWritten) {
  // Records 2 to per_block + 1 are the first block, the next per_block the
  // second, and the text stands in three records in the middle of the
  // second only, two of them side by side.
  constexpr int64_t per_block = static_cast<int64_t>(kWalkBlockBytes / 430);
  std::vector<std::string> records(2 * per_block + 100, "none");
  const size_t matched = per_block + 50;
  for (const size_t at : {matched, matched + 1, matched + 5}) records[at] = "matched abc";
  disk.AddFile("/w/C.SCH", ScheduleFile(records, 430));
  disk.AddFile("/w/D.SCH", ScheduleFile(records, 430));
  EXPECT_EQ(Run({"--no-journal", "abc", "xyz", "/w/C.SCH"}), 0);
  const auto writes = [&] {
    std::vector<FakeDisk::Transfer> made;
    for (const FakeDisk::Transfer& t : disk.transfers()) {
      if (t.op == Op::kWrite) made.push_back(t);
    }
    return made;
  };
  const FakeDisk::Transfer block{Op::kWrite, (1 + per_block) * 430, per_block * 430};
  EXPECT_EQ(writes(), std::vector<FakeDisk::Transfer>{block});
  // With the journal, its header and one round of the three bytes that
  // change in each come first; then the records that changed: the journal
  // keeps them whole.
  EXPECT_EQ(Run({"abc", "xyz", "/w/D.SCH"}), 0);
  const auto at = [](size_t record) { return static_cast<int64_t>(record) * 430; };
  const std::vector<FakeDisk::Transfer> journaled = {block,
                                                     {Op::kWrite, 0, 48},
                                                     {Op::kWrite, 48, 24 + 3 * (16 + 3) + 8},
                                                     {Op::kWrite, at(matched), 2 * 430},
                                                     {Op::kWrite, at(matched + 5), 430}};
  EXPECT_EQ(writes(), journaled);
  for (const size_t record : {matched, matched + 1, matched + 5}) records[record] = "matched xyz";
  EXPECT_EQ(disk.Bytes("/w/C.SCH"), ScheduleFile(records, 430));
  EXPECT_EQ(disk.Bytes("/w/D.SCH"), ScheduleFile(records, 430));
  EXPECT_FALSE(disk.Exists("/w/.D.SCH.tovek-journal"));
}

// With the journal, a failure anywhere in the edit leaves the file as it
// was: before the first write of the file it is untouched, after it the
// edit is rolled back. Each call named is the first of its kind after the
// file's search (the write of the file is the third, after the journal's
// header and round; its sync the second, after the journal's).
TEST_F(CommandLineRunTest, JournaledFailuresLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    Op op;
    int occurrence;
    int error;
    std::string message;
  };
  const std::string journal = "/w/.A.SCH.tovek-journal";
  const std::vector<Case> table = {
      {"WriteOfTheFile", Op::kWrite, 3, EIO,
       "tovek: /w/A.SCH: Device I/O error (error 57): input/output error; the edit was rolled back: the file is as it "
       "was\n"},
      {"FullDiskInTheFile", Op::kWrite, 3, ENOSPC,
       "tovek: /w/A.SCH: Disk full (error 61): no room left on the device; the edit was rolled back: the file is as it "
       "was\n"},
      {"SyncOfTheFile", Op::kSync, 2, EIO,
       "tovek: /w/A.SCH: Device I/O error (error 57); the edit was rolled back: the file is as it was\n"},
      {"WriteOfTheJournal", Op::kWrite, 2, ENOSPC,
       "tovek: /w/A.SCH: Disk full (error 61): no rollback journal can be made beside it (writing the journal " +
           journal + ": No space left on device); --no-journal edits it without one; the file is unchanged\n"},
      {"SyncOfTheJournal", Op::kSync, 1, EIO,
       "tovek: /w/A.SCH: Device I/O error (error 57): syncing the journal " + journal +
           ": Input/output error; the file is unchanged\n"},
      {"SyncOfTheFolder", Op::kSyncDirectory, 1, EIO,
       "tovek: /w/A.SCH: Device I/O error (error 57): syncing the folder of the journal " + journal +
           ": Input/output error; the file is unchanged\n"},
  };
  for (const Case& c : table) {
    FakeDisk case_disk;
    case_disk.AddDirectory("/w");
    case_disk.AddFile("/w/A.SCH", kA);
    case_disk.AddFile("/w/B.SCH", kB);
    case_disk.FailCall(c.op, c.occurrence, c.error);
    FakeScriptOutput case_streams;
    FakeErrorLines case_errors;
    EXPECT_EQ(RunCommandLine({"abc", "xyz", "/w/A.SCH", "/w/B.SCH"}, {}, case_streams, case_errors, case_disk), 1)
        << c.name;
    EXPECT_EQ(case_disk.Bytes("/w/A.SCH"), kA) << c.name;
    EXPECT_FALSE(case_disk.Exists(journal)) << c.name;
    EXPECT_EQ(case_disk.Bytes("/w/B.SCH"), ScheduleFile({"head abc", "xyz"}, 430)) << c.name;
    EXPECT_EQ(case_streams.output(),
              "/w/B.SCH: 1 string was replaced.\nTotal: 1 file edited, 1 string replaced, 1 file left untouched.\n")
        << c.name;
    EXPECT_EQ(Joined(case_errors), c.message) << c.name;
    EXPECT_EQ(case_disk.OpenDescriptors(), 0) << c.name;
  }
}

// The put-back after a failure fails too: the journal stays, and the line
// says the next run finishes it; that run does, before its own edit.
TEST_F(CommandLineRunTest, JournalThatCannotBePutBackIsLeftForTheNextRun) {
  const std::string journal = "/w/.A.SCH.tovek-journal";
  // The file's write fails, and so does the first write of the put-back.
  disk.FailCall(Op::kWrite, 3, EIO);
  disk.FailCall(Op::kWrite, 4, EIO);
  EXPECT_EQ(Run({"abc", "xyz", "/w/A.SCH"}), 3);
  EXPECT_EQ(ErrorOutput(),
            "tovek: /w/A.SCH: Device I/O error (error 57); putting the file back failed (writing the old records "
            "back: Input/output error): the file is part-edited, and the next run on it (or tovek --recover) "
            "finishes putting it back\n");
  ASSERT_TRUE(disk.Exists(journal));
  FakeScriptOutput dry_streams;
  FakeErrorLines dry_errors;
  EXPECT_EQ(RunCommandLine({"-n", "abc", "xyz", "/w/A.SCH"}, {}, dry_streams, dry_errors, disk), 1);
  EXPECT_EQ(Joined(dry_errors), "tovek: /w/A.SCH: an interrupted edit left its journal " + journal +
                                    "; tovek --recover puts the file back first\n");
  FakeScriptOutput recover_streams;
  FakeErrorLines recover_errors;
  EXPECT_EQ(RunCommandLine({"--recover", "--porcelain", "/w/A.SCH"}, {}, recover_streams, recover_errors, disk), 0);
  EXPECT_EQ(recover_streams.output(), "0\trecovered\t/w/A.SCH\n");
  EXPECT_EQ(Joined(recover_errors), "");
  EXPECT_EQ(disk.Bytes("/w/A.SCH"), kA);
  EXPECT_FALSE(disk.Exists(journal));
}

// A folder where no journal can be made refuses the file before anything
// of it is written; --no-journal edits it.
TEST_F(CommandLineRunTest, FolderThatTakesNoJournalRefusesTheFile) {
  disk.FailCall(Op::kCreate, 1, EROFS);
  EXPECT_EQ(Run({"abc", "xyz", "/w/A.SCH"}), 1);
  EXPECT_EQ(ErrorOutput(),
            "tovek: /w/A.SCH: Path/File access error (error 75): no rollback journal can be made beside it (read-only "
            "file system); --no-journal edits it without one\n");
  EXPECT_EQ(disk.Bytes("/w/A.SCH"), kA);
  EXPECT_EQ(Run({"--no-journal", "abc", "xyz", "/w/A.SCH"}), 0);
  EXPECT_EQ(disk.Bytes("/w/A.SCH"), ScheduleFile({"head abc", "xyz 2", "xyz 3", "xyz 4"}, 210));
  EXPECT_EQ(disk.CallCount(Op::kCreate), 1);
}

}  // namespace
}  // namespace tovek
