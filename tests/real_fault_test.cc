// Faults a real machine gives, set up here for real: a disk that fills in
// the middle of the walk, a read-only file system, a file another tovek is
// editing, things that are not files named as the file, and a file that
// goes away while the operator is still typing.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "device_turn_support.h"
#include "live_run_support.h"
#include "mount_support.h"
#include "run_support.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

void WriteAt(const std::string& path, off_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string ReadAll(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::string bytes;
  char buffer[65536];
  for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<size_t>(got));
  if (fd >= 0) ::close(fd);
  return bytes;
}

// The disk fills while record 20 is written: that record straddles the last
// page the file system could give and a hole of the sparse file, and its
// match sits just before the hole, so half of its replacement lands and half
// does not. The record must end up as it was, never half edited.
TEST(RealFault, DiskThatFillsDuringTheWalkLeavesWholeRecords) {
  TmpfsMount disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::string path = disk.Join("FULL.SCH");
  constexpr off_t kRecord = 430;
  constexpr off_t kPage = 4096;
  WriteAt(path, 0, "HEADER abc");
  WriteAt(path, kRecord, "abc first");
  WriteAt(path, 2 * kPage - 3, "abc");  // in record 20, which runs on into page 3
  ASSERT_EQ(::truncate(path.c_str(), 100 * kRecord), 0);
  const std::string original = ReadAll(path);
  disk.FillLeaving(0);
  const int probe = ::open(disk.Join("probe").c_str(), O_WRONLY | O_CREAT, 0666);
  ASSERT_LT(::write(probe, "x", 1), 1) << "the file system should be full now";
  ::close(probe);

  const RunResult run = RunTovek(RunOptions{"FULL.SCH\rabc\rQRSXYZW\rY", disk.path(), {}, false});
  EXPECT_EQ(run.output, Dialogue("FULL.SCH", "abc", "QRSXYZW") + "\r\n" + Report("Disk full", "0001:00DE"));
  EXPECT_EQ(run.exit_code, 255);
  std::string expected = original;
  expected.replace(kRecord, 7, "QRSXYZW");
  const std::string after = ReadAll(path);
  ASSERT_EQ(after.size(), original.size()) << "the file keeps its length";
  EXPECT_EQ(after.substr(19 * kRecord, kRecord), original.substr(19 * kRecord, kRecord))
      << "the record the disk could not hold is as it was";
  EXPECT_TRUE(after == expected) << "only the records before the full disk are rewritten";
}

TEST(RealFault, ReadOnlyFileSystemRefusesTheFirstWrite) {
  TmpfsMount disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::string file = ScheduleFile({"HEAD", "one abc", "two abc"});
  WriteAt(disk.Join("RO.SCH"), 0, file);
  if (!disk.MakeReadOnly()) GTEST_SKIP() << disk.why_not();
  const RunResult run = RunTovek(RunOptions{"RO.SCH\rabc\rxyz\rY", disk.path(), {}, false});
  EXPECT_EQ(run.output, Dialogue("RO.SCH", "abc", "xyz") + "\r\n" + Report("Permission denied", "0001:00DE"));
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(ReadAll(disk.Join("RO.SCH")), file);
}

TEST(RealFault, FileInTheHandsOfAnotherTovekIsRefused) {
  ScratchDir dir;
  const std::string file = LargestFile();
  dir.Write("BIG.SCH", file);
  LiveRun first(RunOptions{"", dir.path(), {}, false});
  ASSERT_TRUE(first.WaitForOutput("(include .SCH): ")) << first.output();
  // Caught just after the first write of its walk: both locks are taken
  // before anything is read, so the others meet a file held both ways.
  ASSERT_TRUE(FollowCalls(first.pid()));
  first.Send("BIG.SCH\rabc\rxyz\rY");
  ASSERT_TRUE(FreezeInTheWalk(first.pid(), dir.Join("BIG.SCH"))) << "the first editor's walk never began";

  const RunResult second = RunTovek(RunOptions{"BIG.SCH\rabc\rxyz\rY", dir.path(), {}, false});
  EXPECT_EQ(second.output, Dialogue("BIG.SCH", "abc", "xyz") + "\r\n" + Report("Permission denied", "0001:00C8"));
  EXPECT_EQ(second.exit_code, 255);
  // Programs that lock with lockf or fcntl are kept out as well.
  const int other = ::open(dir.Join("BIG.SCH").c_str(), O_RDWR);
  EXPECT_EQ(::lockf(other, F_TLOCK, 0), -1) << "lockf got the file in the middle of the walk";
  struct flock reading {};
  reading.l_type = F_RDLCK;
  reading.l_whence = SEEK_SET;
  EXPECT_EQ(::fcntl(other, F_SETLK, &reading), -1) << "a reader's record lock got the file in the middle of the walk";
  ::close(other);

  first.Signal(SIGCONT);
  const RunResult done = first.Finish();
  EXPECT_EQ(done.output, Dialogue("BIG.SCH", "abc", "xyz") + "\r\n" + Done(32766));
  EXPECT_EQ(done.exit_code, 0);
  std::string expected = file;
  for (size_t at = 430; at < expected.size(); at += 430) expected.replace(at, 3, "xyz");
  EXPECT_TRUE(dir.Read("BIG.SCH") == expected) << "the first editor's walk is whole, the second touched nothing";
}

// Devices and FIFOs have no records: the run ends at once with nothing
// replaced, never hangs, and takes no byte from a FIFO.
TEST(RealFault, NonFilesNamedAsTheFileHoldNoRecords) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.Join("EMPTY.FIFO").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo(dir.Join("FED.FIFO").c_str(), 0666), 0);
  // Both ends held here, with bytes waiting in it.
  const int fed = ::open(dir.Join("FED.FIFO").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_EQ(::write(fed, "waiting", 7), 7);
  const DeviceTurn turn;
  for (const std::string name : {"/dev/null", "/dev/zero", "/dev/full", "EMPTY.FIFO", "FED.FIFO"}) {
    const RunResult run = RunTovek(RunOptions{name + "\rabc\rxyz\rY", dir.path(), {}, false});
    EXPECT_EQ(run.output, Dialogue(name, "abc", "xyz") + "\r\n" + Done(0)) << name;
    EXPECT_EQ(run.exit_code, 0) << name;
  }
  char left[16] = {};
  EXPECT_EQ(::read(fed, left, sizeof left), 7) << "the FIFO's bytes are still there";
  ::close(fed);
}

// The file goes while the operator types the search text: after the probe
// said it is there and before the open. Made anew, it takes the name as
// typed less the blanks at its end.
TEST(RealFault, FileThatGoesAfterTheProbe) {
  struct Case {
    const char* name;
    std::string on_disk;
    std::string typed;
    std::function<void(const ScratchDir&)> take_away;
    std::string ending;
    int exit_code;
    std::string made_anew;  // empty when nothing is made
  };
  const auto unlink_a = [](const ScratchDir& d) { ::unlink(d.Join("A.SCH").c_str()); };
  const std::vector<Case> table = {
      {"Deleted: made anew, empty", "A.SCH", "A.SCH", unlink_a, Done(0), 0, "A.SCH"},
      {"Typed loosely: made anew without the blanks", "A.SCH", "a.sch  ", unlink_a, Done(0), 0, "a.sch"},
      {"A directory in its place", "A.SCH", "A.SCH",
       [](const ScratchDir& d) {
         ::unlink(d.Join("A.SCH").c_str());
         ::mkdir(d.Join("A.SCH").c_str(), 0777);
       },
       Report("Path/File access error", "0001:00C8"), 255, ""},
      {"Its directory gone", "SUB/A.SCH", "SUB/A.SCH",
       [](const ScratchDir& d) {
         ::unlink(d.Join("SUB/A.SCH").c_str());
         ::rmdir(d.Join("SUB").c_str());
       },
       Report("Path not found", "0001:00C8"), 255, ""},
  };
  for (const Case& c : table) {
    ScratchDir dir;
    ::mkdir(dir.Join("SUB").c_str(), 0777);
    dir.Write(c.on_disk, ScheduleFile({"HEAD", "one abc"}));
    LiveRun run(RunOptions{"", dir.path(), {}, false});
    run.Send(c.typed + "\r");
    ASSERT_TRUE(run.WaitForOutput("Search for  : ")) << c.name << ": " << run.output();
    c.take_away(dir);
    run.Send("abc\rxyz\rY");
    const RunResult result = run.Finish();
    EXPECT_EQ(result.output, Dialogue(c.typed, "abc", "xyz") + "\r\n" + c.ending) << c.name;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
    if (!c.made_anew.empty()) {
      struct stat st {};
      EXPECT_EQ(::stat(dir.Join(c.made_anew).c_str(), &st), 0) << c.name;
      EXPECT_EQ(st.st_size, 0) << c.name;
      if (c.typed != c.made_anew) {
        EXPECT_NE(::stat(dir.Join(c.typed).c_str(), &st), 0) << c.name << ": made under the name with its blanks";
      }
    }
  }
}

// A limit on the size of the files a process may write (ulimit -f) that
// the file already passes: the first write past it is refused like a full
// disk, never a killed program.
TEST(RealFault, FileSizeLimitIsAFullDisk) {
  ScratchDir dir;
  const std::string file = ScheduleFile({"HEAD abc", "one abc", "two abc", "three abc", "four abc"});
  dir.Write("A.SCH", file);
  // Records 1 and 2 lie below the limit; record 3 starts on it.
  RunResult run;
  ASSERT_TRUE(WithFileSizeLimit(2 * 430, [&] {
    run = RunTovek(RunOptions{"A.SCH\rabc\rxyz\rY", dir.path(), {}, false});
  }));
  EXPECT_EQ(run.killed_by, 0);
  EXPECT_EQ(run.output, Dialogue("A.SCH", "abc", "xyz") + "\r\n" + Report("Disk full", "0001:00DE"));
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(dir.Read("A.SCH"), ScheduleFile({"HEAD abc", "one xyz", "two abc", "three abc", "four abc"}));
}

// No descriptor left when the file is checked: that says nothing of the
// file, so the run ends with the report of it and never with "** File not
// found!". The limit is lowered while the program waits for the name, as
// an operator's `prlimit --pid` would, since the loader itself needs one.
TEST(RealFault, NoDescriptorLeftForTheCheckIsReported) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' run-time opens files of its own";
  ScratchDir dir;
  const std::string file = ScheduleFile({"HEAD abc", "one abc"});
  dir.Write("A.SCH", file);
  LiveRun run(RunOptions{"", dir.path(), {}, false});
  ASSERT_TRUE(run.WaitForOutput("(include .SCH): "));
  const rlimit three{3, 3};
  ASSERT_EQ(::prlimit(run.pid(), RLIMIT_NOFILE, &three, nullptr), 0);
  run.Send("A.SCH\rabc\rxyz\rY");
  const RunResult result = run.Finish();
  EXPECT_EQ(result.output, kOpening + "A.SCH\r\n" + Report("Too many files", "0001:0047"));
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(dir.Read("A.SCH"), file);
}

// Started with a standard descriptor closed, the schedule file must not take
// its number: the report of a failure would be written into record 1.
TEST(RealFault, ClosedStandardDescriptorsNeverReachTheFile) {
  const std::string big(32768 * 210, 'a');
  const std::string small = ScheduleFile({"HEAD abc", "one abc"});
  const std::string small_edited = ScheduleFile({"HEAD abc", "one xyz"});
  struct Case {
    const char* name;
    std::vector<int> closed;
    const std::string& file;
    std::string input;
    int exit_code;
    const std::string& after;
  };
  const std::vector<Case> table = {
      {"No output, a failure after the open", {1}, big, "A.SCH\ra\rb\rY", 255, big},
      {"No output, a whole run", {1}, small, "A.SCH\rabc\rxyz\rY", 0, small_edited},
      {"No error stream, a failure after the open", {2}, big, "A.SCH\ra\rb\rY", 255, big},
      {"No output and no error stream", {1, 2}, big, "A.SCH\ra\rb\rY", 255, big},
  };
  for (const Case& c : table) {
    ScratchDir dir;
    dir.Write("A.SCH", c.file);
    const RunResult run = RunTovekWithout(RunOptions{c.input, dir.path(), {}, false}, c.closed);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_TRUE(dir.Read("A.SCH") == c.after) << c.name << ": " << dir.Read("A.SCH").substr(0, 60);
  }
  ScratchDir dir;
  dir.Write("A.SCH", small);
  const RunResult run = RunTovekWithout(RunOptions{"", dir.path(), {}, false}, {0});
  EXPECT_EQ(run.output, kOpening + Report("Input past end of file", "0001:0031")) << "a closed input is an ended one";
  EXPECT_EQ(run.exit_code, 255);
}

}  // namespace
}  // namespace tovek::testing_support
