// The rollback journal as the built program keeps it: a stop during an edit
// rolls it back, a kill leaves the journal and the next run puts the file
// back, in either mode; a dry run and a journal of another file leave it
// alone; a folder that takes no journal refuses the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <fstream>
#include <vector>
#include <iterator>

#include "mount_support.h"
#include "run_support.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

const std::string kWeek = ScheduleFile({"HEADER abc", "Mon abc ABC", "Tue aBc", "Wed none"});
const std::string kWeekEdited = ScheduleFile({"HEADER abc", "Mon xyz xyz", "Tue xyz", "Wed none"});
constexpr char kBigJournal[] = ".BIG.SCH.tovek-journal";
constexpr char kWeekJournal[] = ".A.SCH.tovek-journal";

// The largest file with every record's "abc" made "xyz" from the second on.
std::string LargestEdited(const std::string& big) {
  std::string edited = big;
  for (size_t at = kWalkRecordLength; at < edited.size(); at += kWalkRecordLength) edited.replace(at, 3, "xyz");
  return edited;
}

// The second record of the file at `path` is edited ("xyz" where "abc"
// was, at its start or after the day's name): the walk's first block is
// written.
bool Rewritten(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string start(7, '\0');
  in.seekg(static_cast<std::streamoff>(kWalkRecordLength));
  return static_cast<bool>(in.read(start.data(), 7)) && (start.starts_with("xyz") || start == "Mon xyz");
}

// The program on `arguments` in `dir`, held at its start and followed, then
// frozen just after its first write to `file` has returned: the journal is
// durable, and one block of the file is written.
struct Frozen {
  pid_t child = -1;
  bool frozen = false;
};

Frozen StartAndFreeze(const ScratchDir& dir, const ScratchDir& streams, const std::vector<std::string>& arguments,
                      const std::string& file) {
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int output = ::open(streams.Join("output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int errors = ::open(streams.Join("errors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  Frozen frozen;
  frozen.child = ::fork();
  if (frozen.child == 0) {
    ::raise(SIGSTOP);
    // One worker: the run is followed call by call in its one thread.
    std::vector<std::string> serial = {"-j1"};
    serial.insert(serial.end(), arguments.begin(), arguments.end());
    ExecTovek(input, output, RunOptions{"", dir.path(), {}, false}, RunEnvironment({}), {}, ExecExtras{serial, errors});
  }
  ::close(input);
  ::close(output);
  ::close(errors);
  int status = 0;
  if (::waitpid(frozen.child, &status, WUNTRACED) != frozen.child || !WIFSTOPPED(status)) return frozen;
  const bool following = FollowCalls(frozen.child);
  ::kill(frozen.child, SIGCONT);
  // The journal's sync, its folder's, then the file's first block.
  const CallMark sync = AfterCall(SYS_fsync);
  frozen.frozen =
      following && FreezeAtCalls(frozen.child, {sync, sync, AfterCall(SYS_pwrite64)}) && Rewritten(dir.Join(file));
  return frozen;
}

// Ends the frozen program with `signal` and returns how it ended.
RunResult EndWith(const Frozen& frozen, int signal) {
  ::kill(frozen.child, signal);
  ::kill(frozen.child, SIGCONT);
  int status = 0;
  ::waitpid(frozen.child, &status, 0);
  RunResult result;
  RecordStatus(status, result);
  return result;
}

// A run killed in the middle of its edit of `file` (SIGKILL, as the
// system's out-of-memory killer would): its journal stays beside the file.
void KillDuringTheEdit(const ScratchDir& dir, const std::string& file) {
  ScratchDir streams;
  const Frozen frozen = StartAndFreeze(dir, streams, {"abc", "xyz", file}, file);
  const RunResult killed = EndWith(frozen, SIGKILL);
  ASSERT_TRUE(frozen.frozen) << "the edit never wrote to " << file;
  ASSERT_EQ(killed.killed_by, SIGKILL);
  ASSERT_TRUE(std::filesystem::exists(dir.Join("." + file + ".tovek-journal")));
}

RunResult RunIn(const ScratchDir& dir, const std::vector<std::string>& arguments, std::string input = "") {
  return RunTovekWithArguments(RunOptions{std::move(input), dir.path(), {}, false}, arguments);
}

// SIGTERM just after the file's first write: the journal puts back what was
// written, the files after it are left alone, and nothing is left beside it.
TEST(JournalRun, StopDuringTheEditRollsItBack) {
  ScratchDir dir;
  ScratchDir streams;
  const std::string big = LargestFile();
  dir.Write("BIG.SCH", big);
  dir.Write("A.SCH", kWeek);
  const Frozen frozen = StartAndFreeze(dir, streams, {"abc", "xyz", "BIG.SCH", "A.SCH"}, "BIG.SCH");
  ASSERT_TRUE(frozen.frozen) << "the edit never wrote to BIG.SCH";
  EXPECT_NE(dir.Read("BIG.SCH"), big) << "frozen after a write of the file";
  EXPECT_TRUE(std::filesystem::exists(dir.Join(kBigJournal)));
  const RunResult stopped = EndWith(frozen, SIGTERM);
  EXPECT_EQ(stopped.exit_code, 128 + SIGTERM);
  EXPECT_EQ(streams.Read("output"), "");
  EXPECT_EQ(streams.Read("errors"),
            "tovek: BIG.SCH: stopped by SIGTERM; the edit was rolled back: the file is as it was, and no further "
            "file was edited\n");
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeek}, {"BIG.SCH", big}}));
}

// SIGKILL in the middle of the edit, then the next run: the file is put back
// first, and the run's own edit is then made whole; with -b, the backup is
// of the file as it was, never of the half-edited one.
TEST(JournalRun, NextRunAfterAKillRecoversFirst) {
  for (const bool backup : {false, true}) {
    ScratchDir dir;
    const std::string big = LargestFile();
    dir.Write("BIG.SCH", big);
    KillDuringTheEdit(dir, "BIG.SCH");
    EXPECT_NE(dir.Read("BIG.SCH"), big);
    std::vector<std::string> arguments = {"abc", "xyz", "BIG.SCH"};
    if (backup) arguments.insert(arguments.begin(), "-b");
    const RunResult next = RunIn(dir, arguments);
    EXPECT_EQ(next.output, "BIG.SCH: 32766 strings were replaced.\n");
    EXPECT_EQ(next.error_output,
              "tovek: BIG.SCH: recovered: put back as it was before an interrupted edit (32766 records from its "
              "journal)\n");
    EXPECT_EQ(next.exit_code, 0);
    Files expected = {{"BIG.SCH", LargestEdited(big)}};
    if (backup) expected["BIG.SCH.bak"] = big;
    EXPECT_EQ(FilesIn(dir), expected) << (backup ? "with -b" : "without -b");
  }
}

// --recover only puts the file back; a second one finds nothing to do. A
// dry run on a file with a journal writes nothing and names --recover.
TEST(JournalRun, RecoverAndDryRunOnAFileWithAJournal) {
  ScratchDir dir;
  const std::string big = LargestFile();
  dir.Write("BIG.SCH", big);
  dir.Write("A.SCH", kWeek);
  KillDuringTheEdit(dir, "BIG.SCH");
  const std::string half = dir.Read("BIG.SCH");
  const RunResult dry = RunIn(dir, {"-n", "abc", "xyz", "BIG.SCH", "A.SCH"});
  EXPECT_EQ(dry.output,
            "A.SCH: 3 strings would be replaced.\nTotal: 1 file would be edited, 3 strings would be "
            "replaced, 1 file would be left untouched.\n");
  EXPECT_EQ(dry.error_output, std::string("tovek: BIG.SCH: an interrupted edit left its journal ") + kBigJournal +
                                  "; tovek --recover puts the file back first\n");
  EXPECT_EQ(dry.exit_code, 1);
  EXPECT_EQ(dir.Read("BIG.SCH"), half);
  EXPECT_TRUE(std::filesystem::exists(dir.Join(kBigJournal)));

  const RunResult recovered = RunIn(dir, {"--recover", "BIG.SCH", "A.SCH"});
  EXPECT_EQ(recovered.output,
            "BIG.SCH: recovered: put back as it was before the interrupted edit.\n"
            "A.SCH: no journal: nothing to recover.\n"
            "Total: 0 files edited, 0 strings replaced, 2 files left untouched.\n");
  EXPECT_EQ(recovered.error_output, "");
  EXPECT_EQ(recovered.exit_code, 0);
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeek}, {"BIG.SCH", big}}));
  const RunResult again = RunIn(dir, {"--recover", "--porcelain", "BIG.SCH"});
  EXPECT_EQ(again.output, "0\tuntouched\tBIG.SCH\n");
  EXPECT_EQ(again.exit_code, 0);
}

// The dialogue finds the journal a killed command-line run left: it puts the
// file back under its lock, says so on standard error once the dialogue is
// over, and makes its own edit of the file as it was.
TEST(JournalRun, DialogueRecoversAFileWithAJournal) {
  ScratchDir dir;
  dir.Write("A.SCH", kWeek);
  KillDuringTheEdit(dir, "A.SCH");
  // The one block was written whole before the kill.
  EXPECT_EQ(dir.Read("A.SCH"), kWeekEdited);
  const RunResult run = RunIn(dir, {}, "A.SCH\rabc\rxyz\rY");
  EXPECT_EQ(run.output, Dialogue("A.SCH", "abc", "xyz") + "\r\nDone.\r\n 3 strings were replaced.\r\n");
  EXPECT_EQ(run.error_output,
            "tovek: A.SCH: recovered: put back as it was before an interrupted edit (2 records from its journal)\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}}));
}

// The file was replaced since its journal was made (a new file under its
// name): the journal is of another file, and is left alone; the run does
// not edit over it.
TEST(JournalRun, JournalOfAnotherFileIsLeftAlone) {
  ScratchDir dir;
  dir.Write("A.SCH", kWeek);
  KillDuringTheEdit(dir, "A.SCH");
  const std::string journal = dir.Read(kWeekJournal);
  dir.Write("NEW.SCH", kWeek);
  ASSERT_EQ(std::rename(dir.Join("NEW.SCH").c_str(), dir.Join("A.SCH").c_str()), 0);
  // The file after it is edited as ever: the refused one was closed (one
  // worker, so both files go through the same files' table).
  dir.Write("B.SCH", kWeek);
  const RunResult run = RunIn(dir, {"-j1", "abc", "xyz", "A.SCH", "B.SCH"});
  EXPECT_EQ(run.output,
            "B.SCH: 3 strings were replaced.\nTotal: 1 file edited, 3 strings replaced, 1 file left untouched.\n");
  EXPECT_EQ(run.error_output, std::string("tovek: A.SCH: the journal ") + kWeekJournal +
                                  " beside it is of another file, or of this one before it was replaced; left "
                                  "alone: move it away to edit the file\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeek}, {"B.SCH", kWeekEdited}, {kWeekJournal, journal}}));
}

// A folder the operator may not write to, and a full one: no journal can be
// made, so the file is refused with the reason and the way round it, and
// --no-journal edits it.
TEST(JournalRun, FolderThatTakesNoJournalRefusesTheFile) {
  {
    ScratchDir dir;
    dir.Write("A.SCH", kWeek);
    ASSERT_EQ(::chmod(dir.Join("A.SCH").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const RunResult refused = RunTovekWithArguments(RunOptions{"", dir.path(), {}, true}, {"abc", "xyz", "A.SCH"});
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.error_output,
              "tovek: A.SCH: Path/File access error (error 75): no rollback journal can be made beside it "
              "(no permission); --no-journal edits it without one\n");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(dir.Read("A.SCH"), kWeek);
    const RunResult unprotected =
        RunTovekWithArguments(RunOptions{"", dir.path(), {}, true}, {"--no-journal", "abc", "xyz", "A.SCH"});
    EXPECT_EQ(unprotected.output, "A.SCH: 3 strings were replaced.\n");
    EXPECT_EQ(unprotected.exit_code, 0);
    ::chmod(dir.path().c_str(), 0777);
    EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", kWeekEdited}}));
  }
  TmpfsMount disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  std::ofstream(disk.Join("A.SCH"), std::ios::binary) << kWeek;
  disk.FillLeaving(0);
  const RunResult full = RunTovekWithArguments(RunOptions{"", disk.path(), {}, false}, {"abc", "xyz", "A.SCH"});
  EXPECT_EQ(full.output, "");
  EXPECT_EQ(full.error_output,
            std::string("tovek: A.SCH: Disk full (error 61): no rollback journal can be made beside it (writing "
                        "the journal ") +
                kWeekJournal +
                ": No space left on device); --no-journal edits it without one; the file is "
                "unchanged\n");
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(disk.Join(kWeekJournal)));
  const RunResult unprotected =
      RunTovekWithArguments(RunOptions{"", disk.path(), {}, false}, {"--no-journal", "abc", "xyz", "A.SCH"});
  EXPECT_EQ(unprotected.output, "A.SCH: 3 strings were replaced.\n");
  EXPECT_EQ(unprotected.exit_code, 0);
  std::ifstream in(disk.Join("A.SCH"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kWeekEdited);
}

// The file's own write cut short part-way by the size limit for files
// (ulimit -f), well past the journal's end: the journal puts back what was
// written, and only that, since the rest of the file never changed and a
// write there would pass the limit too.
TEST(JournalRun, WriteCutShortIsRolledBack) {
  ScratchDir dir;
  const std::string file = ScheduleFile(std::vector<std::string>(1000, "abc"), 430);
  dir.Write("A.SCH", file);
  // In the middle of a record and of the edit's second block.
  RunResult run;
  ASSERT_TRUE(WithFileSizeLimit(200 * 1024, [&] { run = RunIn(dir, {"abc", "xyz", "A.SCH"}); }));
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error_output, "tovek: A.SCH: Disk full (error 61); the edit was rolled back: the file is as it was\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(FilesIn(dir), (Files{{"A.SCH", file}}));
}

// The journal holds one round and the blocks it covers: an edit of every
// record of the largest file stays under 4 MiB resident. The peak is read
// from the program's own memory as it removes the journal, every round
// written (a child's peak as wait4 gives it counts the forked test too).
TEST(JournalRun, ResidentMemoryStaysUnderFourMebibytes) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' run-time takes memory of its own";
  ScratchDir dir;
  ScratchDir streams;
  dir.Write("BIG.SCH", LargestFile());
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    ::raise(SIGSTOP);
    ExecTovek(input, output, RunOptions{"", dir.path(), {}, false}, RunEnvironment({}), {},
              ExecExtras{{"abc", "xyz", "BIG.SCH"}, -1});
  }
  ::close(input);
  ::close(output);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  const bool following = FollowCalls(child);
  ::kill(child, SIGCONT);
  const bool ending = following && FreezeAtCalls(child, {CallMark{SYS_unlink, -1, CallEdge::kEntry}});
  std::ifstream proc("/proc/" + std::to_string(child) + "/status");
  long peak_kib = -1;
  for (std::string line; std::getline(proc, line);) {
    if (line.starts_with("VmHWM:")) peak_kib = std::stol(line.substr(6));
  }
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(ending) << "the program never removed its journal";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(peak_kib, 0);
  EXPECT_LT(peak_kib, 4 * 1024) << "KiB";
  EXPECT_EQ(dir.Read("BIG.SCH"), LargestEdited(LargestFile()));
}

}  // namespace
}  // namespace tovek::testing_support
