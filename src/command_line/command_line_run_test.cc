#include "command_line/command_line_run.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "failure/fake_error_lines.h"
#include "files/fake_disk.h"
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

class CommandLineRunTest : public testing::Test {
 protected:
  CommandLineRunTest() {
    disk.AddDirectory("/w");
    disk.AddFile("/w/A.SCH", kA);
    disk.AddFile("/w/B.SCH", kB);
  }
  int Run(const std::vector<std::string_view>& arguments) {
    return RunCommandLine(arguments, true, streams, errors, disk);
  }
  std::string ErrorOutput() const { return Joined(errors); }

  FakeDisk disk;
  FakeStandardStreams streams{""};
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
  };
  const std::vector<Case> table = {
      // A's records 2 to 4 are one block, written by one call.
      {"Write", Op::kWrite, 1, EIO, kA, "tovek: /w/A.SCH: Device I/O error (error 57)\n"},
      {"FirstRead", Op::kRead, 1, EIO, kA, "tovek: /w/A.SCH: Device I/O error (error 57)\n"},
      {"FullDisk", Op::kWrite, 1, ENOSPC, kA, "tovek: /w/A.SCH: Disk full (error 61)\n"},
      {"Sync", Op::kSync, 1, EIO, Records({"head abc", "xyz 2", "xyz 3", "xyz 4"}),
       "tovek: /w/A.SCH: Device I/O error (error 57)\n"},
      {"LockHeldElsewhere", Op::kLock, 1, EWOULDBLOCK, kA, "tovek: /w/A.SCH: Permission denied (error 70)\n"},
      {"RecordLockHeldElsewhere", Op::kRecordLock, 1, EACCES, kA, "tovek: /w/A.SCH: Permission denied (error 70)\n"},
      {"Open", Op::kOpen, 1, EMFILE, kA, "tovek: /w/A.SCH: Too many files (error 67)\n"},
  };
  for (const Case& c : table) {
    FakeDisk case_disk;
    case_disk.AddDirectory("/w");
    case_disk.AddFile("/w/A.SCH", kA);
    case_disk.AddFile("/w/B.SCH", kB);
    case_disk.FailCall(c.op, c.occurrence, c.error);
    FakeStandardStreams case_streams("");
    FakeErrorLines case_errors;
    EXPECT_EQ(RunCommandLine({"abc", "xyz", "/w/A.SCH", "/w/B.SCH"}, true, case_streams, case_errors, case_disk), 3)
        << c.name;
    EXPECT_EQ(case_disk.Bytes("/w/A.SCH"), c.a_after) << c.name;
    EXPECT_EQ(case_disk.Bytes("/w/B.SCH"), Records({"head abc", "xyz"}, 430)) << c.name;
    EXPECT_EQ(case_streams.output(), "/w/B.SCH: 1 strings were replaced.\n") << c.name;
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
  EXPECT_EQ(streams.output(), "/w/B.SCH: 1 strings were replaced.\n");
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
      {{"abc", "xyz", "/w/RO.SCH", "/w/NONE.SCH"}, 3},
      {{"abc", "xyz", "/w/NONE.SCH", "/w/RO.SCH", "/w/B.SCH"}, 3},
      {{"abc", "xyz", "/w/B.SCH", "/w/RO.SCH", "/w/ODD.SCH"}, 3},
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
  EXPECT_EQ(Run({"abc", "xyz", "/w/ODD.SCH", "/w/HUGE.SCH"}), 3);
  EXPECT_EQ(ErrorOutput(),
            "tovek: /w/ODD.SCH: record length invalid: size 1000 is not a multiple of 210 or 430\n"
            "tovek: /w/HUGE.SCH: Overflow (error 6): size 14090240 holds more than 32767 records\n");
  EXPECT_EQ(disk.CallCount(Op::kWrite), 0);
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

// Not found means not there, and it stays not there: the open never creates.
TEST_F(CommandLineRunTest, MissingFileIsNotCreated) {
  EXPECT_EQ(Run({"abc", "xyz", "/w/NONE.SCH", "/w/GONE/X.SCH"}), 1);
  EXPECT_FALSE(disk.Exists("/w/NONE.SCH"));
  EXPECT_EQ(disk.CallCount(Op::kCreate), 0);
  EXPECT_EQ(ErrorOutput(), "tovek: /w/NONE.SCH: File not found\ntovek: /w/GONE/X.SCH: File not found\n");
}

// A dry run opens for reading only, takes no lock and writes nothing.
TEST_F(CommandLineRunTest, DryRunOnlyReads) {
  EXPECT_EQ(Run({"-n", "abc", "xyz", "/w/A.SCH", "/w/B.SCH"}), 0);
  EXPECT_EQ(streams.output(), "/w/A.SCH: 3 strings would be replaced.\n/w/B.SCH: 1 strings would be replaced.\n");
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
  EXPECT_EQ(streams.output(), "LPT1:: 1 strings were replaced.\na\\b.SCH: 1 strings were replaced.\n");
  EXPECT_EQ(ErrorOutput(), "tovek: a.sch: File not found\n");
  EXPECT_EQ(disk.Bytes("/w/A.SCH"), kA);
}

}  // namespace
}  // namespace tovek
