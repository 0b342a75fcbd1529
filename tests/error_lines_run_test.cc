// The lines the dialogue keeps for standard error until it has given the
// terminal back, from real runs on the tests' FUSE file system: one that has
// no locks, and one whose disk takes part of the walk's write and then
// nothing, so that a record is left half edited. Each line must come out,
// once, after everything the console wrote: at the end of a redirected run's
// output, and at a terminal on a line of its own below the given-back screen.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fault_fs_support.h"
#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

const std::string kNoLockLine = "tovek: no lock can be taken on this file system; the file is edited without one.";
const std::string kHalfEditedLine = "tovek: record 3 may be half edited; compare it with your backup.";

// Record 3 has a match at each end, so a write cut inside it leaves it
// edited at its start and as it was at its end.
const std::string kDots(400, '.');
const std::vector<std::string> kRecords = {"HEADER", "one abc", "two abc" + kDots + "abc", "three abc", "four abc"};
const std::vector<std::string> kAllEdited = {"HEADER", "one xyz", "two xyz" + kDots + "xyz", "three xyz", "four xyz"};

struct Fault {
  const char* name;
  std::vector<std::string> options;
  // The error every lock on the mount is refused with; 0 when locks work.
  int lock_error;
  // What the dialogue writes, redirected, after its question.
  std::string ending;
  int exit_code;
  std::string line;
  std::vector<std::string> file_after;
};

// For a failure's message: the case's name, not its bytes.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

const Fault kFaults[] = {
    {"NoLocksENOLCK", {"--refuse-locks=ENOLCK"}, ENOLCK, "\r\n" + Done(5), 0, kNoLockLine, kAllEdited},
    {"NoLocksEOPNOTSUPP", {"--refuse-locks=EOPNOTSUPP"}, EOPNOTSUPP, "\r\n" + Done(5), 0, kNoLockLine, kAllEdited},
    // The walk's one write (records 2 to 5) is taken up to 100 bytes into
    // record 3; putting those bytes back fails, as does every write after.
    {"HalfEdited",
     {"--short-write=1:530", "--failing-writes-from=2"},
     0,
     "\r\n" + Report("Disk full", "0001:00DE"),
     255,
     kHalfEditedLine,
     {"HEADER", "one xyz", "two xyz" + kDots + "abc", "three abc", "four abc"}}};

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The fault the run meets must be the one the mount was asked for, or the
// test would pass on a file system that locks after all.
void ExpectBothLocksRefused(const std::string& path, int error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  errno = 0;
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, error) << "flock";
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &whole), -1);
  EXPECT_EQ(errno, error) << "F_OFD_SETLK";
  ::close(fd);
}

// A redirected run with standard output and standard error in one file, so
// the order of the two shows.
RunResult RunWithErrorsInTheOutput(const RunOptions& options) {
  ScratchDir streams;
  streams.Write("input", options.input);
  const int input = ::open(streams.Join("input").c_str(), O_RDONLY | O_CLOEXEC);
  const int output = ::open(streams.Join("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (input < 0 || output < 0) throw std::runtime_error("cannot set up the streams");
  const pid_t child = ::fork();
  if (child == 0) ExecTovek(input, output, options, RunEnvironment(options.environment), {}, ExecExtras{{}, output});
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(input);
  ::close(output);
  RunResult result;
  RecordStatus(status, result);
  result.output = streams.Read("output");
  return result;
}

class ErrorLinesRun : public testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    mount_ = std::make_unique<FaultFsMount>(GetParam().options);
    if (!mount_->mounted()) GTEST_SKIP() << mount_->why_not();
    mount_->source().Write("WEEK.SCH", ScheduleFile(kRecords));
    if (GetParam().lock_error != 0) ExpectBothLocksRefused(mount_->Join("WEEK.SCH"), GetParam().lock_error);
  }

  void ExpectFileAfter() const { EXPECT_EQ(mount_->source().Read("WEEK.SCH"), ScheduleFile(GetParam().file_after)); }

  std::unique_ptr<FaultFsMount> mount_;
};

TEST_P(ErrorLinesRun, RedirectedTheLineEndsTheOutput) {
  const Fault& fault = GetParam();
  const RunResult run = RunWithErrorsInTheOutput(RunOptions{"WEEK.SCH\rabc\rxyz\rY", mount_->path(), {}, false});
  EXPECT_EQ(run.output, Dialogue("WEEK.SCH", "abc", "xyz") + fault.ending + fault.line + "\n");
  EXPECT_EQ(run.exit_code, fault.exit_code);
  ExpectFileAfter();
}

TEST_P(ErrorLinesRun, AtATerminalTheLineFollowsTheGivenBackScreen) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
  const Fault& fault = GetParam();
  TmuxOptions options;
  options.workdir = mount_->path();
  options.record_output = true;
  // The acknowledgement's key is pressed until the run takes one; one more,
  // pressed as the run ends, is then kept unread instead of echoed below
  // the line by the given-back terminal.
  options.before = "stty -echo";
  // Ended before the mount, which it works in.
  TmuxSession t(options);
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.TypeReplies({"WEEK.SCH", "abc", "xyz"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  t.Type("Y");
  if (fault.exit_code == 0) {
    EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  } else {
    ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << t.Dump();
    EXPECT_EQ(t.AcknowledgeWith("Enter"), fault.exit_code) << t.Dump();
  }
  // Written once the settings are given back: the terminal's own line end
  // (CR LF, where raw mode writes a bare LF) ends it, and nothing the console
  // wrote comes after it.
  std::string output;
  t.WaitUntil([&] {
    output = t.RawOutput();
    return output.ends_with(fault.line + "\r\n");
  });
  EXPECT_TRUE(output.ends_with(fault.line + "\r\n"))
      << "the output ends: " << output.substr(output.size() - std::min<size_t>(output.size(), 200));
  EXPECT_EQ(Count(output, fault.line), 1u);
  // On a line of its own, and the next line (the shell's prompt) starts at
  // the left edge below it, not where the line ended.
  const std::vector<std::string> rows = t.Rows();
  const auto at = std::find(rows.begin(), rows.end(), fault.line);
  ASSERT_NE(at, rows.end()) << t.Dump();
  const int row = static_cast<int>(at - rows.begin()) + 1;
  EXPECT_EQ(t.Cursor(), (PaneCursor{row + 1, 1})) << t.Dump();
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
  ExpectFileAfter();
}

INSTANTIATE_TEST_SUITE_P(Faults, ErrorLinesRun, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& fault) { return std::string(fault.param.name); });

}  // namespace
}  // namespace tovek::testing_support
