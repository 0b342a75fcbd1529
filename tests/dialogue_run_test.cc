// The built program driven by redirected input, as an operator's script
// drives it: exact output bytes, the file's bytes and the exit code.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "device_turn_support.h"
#include "run_support.h"

namespace tovek::testing_support {
namespace {

// Each test writes files into the scratch folder, runs the program there with its whole input
// given beforehand, and compares the bytes that come out and the bytes left on disk. GoogleTest
// builds a new fixture for each test, so files last from one run to the next within a test but not
// beyond it.
class DialogueRun : public testing::Test {
 protected:
  // The program's folder is the scratch folder, so replies can name files without a path. Tests
  // that need the last option set must call RunTovek themselves, since it is fixed to false here.
  RunResult Run(const std::string& input, std::vector<std::string> environment = {}) {
    return RunTovek(RunOptions{input, dir.path(), std::move(environment), false});
  }
  ScratchDir dir;
};

// The first record holds a match that must survive. The others hold three matches for abc in mixed
// case, two in Mon and one in Tue, which is where the expected count of 3 comes from.
const std::vector<std::string> kRecords = {"HEADER abc", "Mon abc ABC", "Tue aBc", "Wed none"};

TEST_F(DialogueRun, ReplacesInEveryRecordButTheFirst) {
  dir.Write("WEEK.SCH", ScheduleFile(kRecords));
  // A line feed after a reply's carriage return is swallowed, so both line endings work. The last
  // reply ends in a bare return because the confirmation takes the very next byte as its key.
  const RunResult run = Run("WEEK.SCH\r\nabc\r\nxyz\rY");
  EXPECT_EQ(run.output, Dialogue("WEEK.SCH", "abc", "xyz") + "\r\nDone.\r\n 3 strings were replaced.\r\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(dir.Read("WEEK.SCH"), ScheduleFile({"HEADER abc", "Mon xyz xyz", "Tue xyz", "Wed none"}));
}

// A replacement never shifts the rest of the record. Replacing cat by DO leaves one blank before
// the "!", while replacing the B at offset 1 of "xBy-" by XYZ also covers "y-" and gives "xXYZ".
// The second run works on the file the first one left.
TEST_F(DialogueRun, ShortReplacementIsPaddedLongerOneOverwrites) {
  dir.Write("A.SCH", ScheduleFile({"", "CAT!", "xBy-"}, 210));
  Run("A.SCH\rcat\rDO\ry");
  EXPECT_EQ(dir.Read("A.SCH"), ScheduleFile({"", "DO !", "xBy-"}, 210));
  Run("A.SCH\rb\rXYZ\rY");
  EXPECT_EQ(dir.Read("A.SCH"), ScheduleFile({"", "DO !", "xXYZ"}, 210));
}

TEST_F(DialogueRun, EndsWithoutChangeBeforeTheEdit) {
  const std::string file = ScheduleFile(kRecords);
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  };
  // The first three cases stop at the file name, so their later replies are never asked for. In
  // the others anything but a yes refuses, including a line feed: after "xyz\r\n" the line feed is
  // the answer and the Y comes too late.
  const std::vector<Case> table = {
      {"NotFound", "NONE.SCH\rabc\rxyz\rY", kOpening + "NONE.SCH\r\n** File not found!\r\n"},
      {"DirectoryIsNotFound", ".\rabc\rxyz\rY", kOpening + ".\r\n** File not found!\r\n"},
      {"EmptyNameIsNotFound", "\rabc\rxyz\rY", kOpening + "\r\n** File not found!\r\n"},
      {"Refused", "WEEK.SCH\rabc\rxyz\rn", Dialogue("WEEK.SCH", "abc", "xyz")},
      {"EnterRefuses", "WEEK.SCH\rabc\rxyz\r\r", Dialogue("WEEK.SCH", "abc", "xyz")},
      {"LineFeedAfterLastReplyRefuses", "WEEK.SCH\r\nabc\r\nxyz\r\nY", Dialogue("WEEK.SCH", "abc", "xyz")},
      {"CtrlCAtConfirmationIsAKey", "WEEK.SCH\rabc\rxyz\r\x03", Dialogue("WEEK.SCH", "abc", "xyz")},
      {"InputEndsAtConfirmation", "WEEK.SCH\rabc\rxyz\r", Dialogue("WEEK.SCH", "abc", "xyz")},
  };
  for (const Case& c : table) {
    // Written anew for each case, so that a case which wrongly edits the file cannot make later
    // ones fail.
    dir.Write("WEEK.SCH", file);
    const RunResult run = Run(c.input);
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(dir.Read("WEEK.SCH"), file) << c.name;
  }
}

TEST_F(DialogueRun, BreakInAReplyEndsAfterItsText) {
  // The literal is split because a hex escape takes in every hex digit that follows: "\x03cd"
  // would be a single escape.
  const RunResult run =
      Run("X.SCH\rab\x03"
          "cd\r");
  EXPECT_EQ(run.output, kOpening + "X.SCH\r\n** File not found!\r\n") << "the file is looked for first";
  dir.Write("X.SCH", ScheduleFile(kRecords));
  const RunResult broken =
      Run("X.SCH\rab\x03"
          "cd\r");
  // The characters typed before the break are not echoed: *Break* stands right after the prompt.
  EXPECT_EQ(broken.output, kOpening + "X.SCH\r\nSearch for  : *Break*");
  EXPECT_EQ(broken.exit_code, 0);
}

// The unfinished "xy" is not echoed, and the report follows the prompt directly. The reported
// address depends on which question ran out of input, so the empty input gives another one.
TEST_F(DialogueRun, InputThatEndsInAReplyIsReported) {
  dir.Write("X.SCH", ScheduleFile(kRecords));
  const RunResult run = Run("X.SCH\rabc\rxy");
  EXPECT_EQ(run.output,
            kOpening + "X.SCH\r\nSearch for  : abc\r\nReplace with: " + Report("Input past end of file", "0001:007D"));
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(Run("").output, kOpening + Report("Input past end of file", "0001:0031"));
}

// Both lengths are refused only after the confirmation, but differently: a length that fits no
// record size is a plain message with exit code 0, an overflow is a runtime error with 255.
TEST_F(DialogueRun, UnusableLengthsChangeNothing) {
  dir.Write("ODD.SCH", std::string(211, 'a'));
  const RunResult odd = Run("ODD.SCH\ra\rb\rY");
  EXPECT_EQ(odd.output, Dialogue("ODD.SCH", "a", "b") + "\r\n** Source File record length invalid.\r\n");
  EXPECT_EQ(odd.exit_code, 0);
  EXPECT_EQ(dir.Read("ODD.SCH"), std::string(211, 'a'));

  // 6881280 is 32768 times 210, one more than a signed 16-bit number can hold.
  dir.Write("BIG.SCH", std::string(6881280, 'a'));
  const RunResult big = Run("BIG.SCH\ra\rb\rY");
  EXPECT_EQ(big.output, Dialogue("BIG.SCH", "a", "b") + "\r\n" + Report("Overflow", "0001:00DE"));
  EXPECT_EQ(big.exit_code, 255);
  EXPECT_EQ(dir.Read("BIG.SCH"), std::string(6881280, 'a'));
}

TEST_F(DialogueRun, LargestFileIsWalkedToItsLastRecord) {
  // 14089810 is 32767 times 430, the highest count that still fits a signed 16-bit number. The
  // only match is in the last three bytes, so it is found only if the walk reaches the end.
  std::string file(14089810, '.');
  file.replace(file.size() - 3, 3, "end");
  dir.Write("MAX.SCH", file);
  const RunResult run = Run("MAX.SCH\rEND\rfin\rY");
  EXPECT_EQ(run.output, Dialogue("MAX.SCH", "END", "fin") + "\r\nDone.\r\n 1 strings were replaced.\r\n");
  EXPECT_EQ(dir.Read("MAX.SCH").substr(file.size() - 3), "fin");
}

TEST_F(DialogueRun, CountPast32767IsPrintedInFull) {
  // The first 430 bytes are the skipped record, and the 100 records after it give 43000 matches. A
  // count kept in 16 signed bits would print as -22536.
  dir.Write("MANY.SCH", std::string(430, '-') + std::string(430 * 100, 'a'));
  const RunResult run = Run("MANY.SCH\ra\rb\rY");
  EXPECT_EQ(run.output, Dialogue("MANY.SCH", "a", "b") + "\r\nDone.\r\n 43000 strings were replaced.\r\n");
}

TEST_F(DialogueRun, EmptySearchTextMatchesNothing) {
  const std::string file = ScheduleFile(kRecords);
  dir.Write("A.SCH", file);
  const RunResult run = Run("A.SCH\r\rxyz\rY");
  EXPECT_EQ(run.output, Dialogue("A.SCH", "", "xyz") + "\r\nDone.\r\n 0 strings were replaced.\r\n");
  EXPECT_EQ(dir.Read("A.SCH"), file);
}

TEST_F(DialogueRun, RepliesKeepEveryCharacter) {
  // The search text is the whole record: leading blank, comma, quotes and the 0x1A byte. If any of
  // them were dropped or ended the reply, the record would not become "<q>" followed by blanks.
  dir.Write("A.SCH", ScheduleFile({"", " a, \"b\" \x1A"}));
  const RunResult run = Run("A.SCH\r a, \"b\" \x1A\r<q>\rY");
  EXPECT_EQ(dir.Read("A.SCH"), ScheduleFile({"", "<q>"}));
  EXPECT_NE(run.output.find("Search for  :  a, \"b\" \x1A\r\n"), std::string::npos);
}

TEST_F(DialogueRun, OverlongReplyBeepsAndKeepsWholeGroups) {
  std::string line;
  // The alphabet repeats every 26 characters, so a wrongly placed gap shows in the comparison.
  for (int i = 0; i < 300; ++i) line.push_back(static_cast<char>('a' + i % 26));
  const RunResult run = Run(line + "\r");
  // Of 300 characters the first 240 and the last 12 are kept. The 48 between are lost with three
  // beeps, one for each 16.
  const std::string stored = line.substr(0, 240) + line.substr(288);
  EXPECT_EQ(run.output,
            "ZEB Schedule File Search and Replace Utility\r\n\r\n"
            "Make SURE you have made a backup copy of your file!\r\n\r\n"
            "Enter name of schedule file (include .SCH): \a\a\a" +
                stored + "\r\n** File not found!\r\n");
}

TEST_F(DialogueRun, EditedRedirectedReplyEchoesRestThenWhole) {
  // Home and then Enter: the cursor stood at the start, so the reply is
  // written twice, yet the search text is the reply once.
  dir.Write("A.SCH", ScheduleFile(kRecords));
  const RunResult run = Run("A.SCH\rabc\x0B\rxyz\rY");
  // The echo shows abcabc, which occurs in no record; the count of 3 proves that the search used
  // abc.
  EXPECT_EQ(run.output, Dialogue("A.SCH", "abcabc", "xyz") + "\r\n" + Done(3));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(dir.Read("A.SCH"), ScheduleFile({"HEADER abc", "Mon xyz xyz", "Tue xyz", "Wed none"}));
}

TEST_F(DialogueRun, InputAfterTheConfirmationStaysUnread) {
  dir.Write("A.SCH", ScheduleFile(kRecords));
  const std::string used = "A.SCH\rabc\rxyz\rY";
  const RunResult run = Run(used + "next command\n");
  // The used part is 15 bytes. Reading ahead into a buffer would take bytes that belong to the
  // next command of a script.
  EXPECT_EQ(run.input_consumed, static_cast<long>(used.size()));
}

// Leading blanks of the value are dropped, a value of blanks prints nothing, and the variable's
// name is case-sensitive. Searching backwards from position 0 tests for a prefix, so the error
// that ends these runs without input does not matter.
TEST_F(DialogueRun, No87MessageComesFirst) {
  EXPECT_EQ(Run("", {"NO87=  coprocessor ignored"}).output.rfind("coprocessor ignored\r\nZEB", 0), 0u);
  EXPECT_EQ(Run("", {"NO87=   "}).output.rfind("ZEB", 0), 0u);
  EXPECT_EQ(Run("", {"no87=x"}).output.rfind("ZEB", 0), 0u);
}

// Another program holds the file with one of the locks programs use: flock,
// a process's record lock (lockf, F_SETLK), or an open file's own record
// lock; a reader's shared record lock counts too. Each refuses the run.
TEST_F(DialogueRun, FileLockedByAnotherProgramIsRefused) {
  const auto record_lock = [](int command, short type) {
    return [command, type](int fd) {
      // The zeroed start and length cover the whole file, and F_OFD_SETLK requires the zeroed
      // process id. The word struct is needed because the function flock hides the type's name.
      struct flock lock {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      return ::fcntl(fd, command, &lock);
    };
  };
  const std::vector<std::pair<const char*, std::function<int(int)>>> holders = {
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX); }},
      {"lockf", [](int fd) { return ::lockf(fd, F_TLOCK, 0); }},
      {"F_SETLK read lock", record_lock(F_SETLK, F_RDLCK)},
      {"F_OFD_SETLK write lock", record_lock(F_OFD_SETLK, F_WRLCK)},
  };
  const std::string file = ScheduleFile(kRecords);
  dir.Write("A.SCH", file);
  for (const auto& [name, take] : holders) {
    // Opened for reading and writing, since a write lock needs a writable descriptor and a read
    // lock a readable one. It stays open during the run. The file must not be read here meanwhile:
    // closing any descriptor of it drops this process's record locks.
    const int held = ::open(dir.Join("A.SCH").c_str(), O_RDWR);
    ASSERT_EQ(take(held), 0) << name;
    const RunResult run = Run("A.SCH\rabc\rxyz\rY");
    ::close(held);
    EXPECT_EQ(run.output, Dialogue("A.SCH", "abc", "xyz") + "\r\n" + Report("Permission denied", "0001:00C8")) << name;
    EXPECT_EQ(run.exit_code, 255) << name;
    EXPECT_EQ(dir.Read("A.SCH"), file) << name;
  }
}

TEST_F(DialogueRun, ReadOnlyFileIsRefusedAtTheFirstWrite) {
  const std::string file = ScheduleFile(kRecords);
  dir.Write("RO.SCH", file);
  ::chmod(dir.Join("RO.SCH").c_str(), 0444);
  // Permission bits do not stop root, so the run must be unprivileged for the mode 0444 to count.
  const RunResult run = RunTovek(RunOptions{"RO.SCH\rabc\rxyz\rY", dir.path(), {}, /*unprivileged=*/true});
  EXPECT_EQ(run.output, Dialogue("RO.SCH", "abc", "xyz") + "\r\n" + Report("Path/File access error", "0001:00DE"));
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(dir.Read("RO.SCH"), file);
}

TEST_F(DialogueRun, DevicesAndFifosHoldNoRecords) {
  {
    // Held only for this block, because the FIFO below lies in the test's own folder and needs no
    // turn.
    const DeviceTurn turn;
    const RunResult null_device = Run("/dev/null\ra\rb\rY");
    EXPECT_EQ(null_device.output, Dialogue("/dev/null", "a", "b") + "\r\nDone.\r\n 0 strings were replaced.\r\n");
  }
  ASSERT_EQ(::mkfifo(dir.Join("PIPE.SCH").c_str(), 0666), 0);
  // Nobody opens the other end, so the run would hang if it waited for a peer.
  const RunResult fifo = Run("PIPE.SCH\ra\rb\rY");
  EXPECT_EQ(fifo.output, Dialogue("PIPE.SCH", "a", "b") + "\r\nDone.\r\n 0 strings were replaced.\r\n");
  EXPECT_EQ(fifo.exit_code, 0);
}

TEST_F(DialogueRun, NulByteOfInputBeepsAndIsNoCharacter) {
  dir.Write("A.SCH", ScheduleFile(kRecords));
  // The length is given because the literal holds a NUL, at which the string would otherwise end:
  // 7 bytes for the name, 4 for each text and 1 for the key.
  const RunResult run = Run(std::string("A.S\0CH\rabc\rxyz\rY", 16));
  // The beep comes before the name because the reply is echoed only once it is complete.
  EXPECT_EQ(run.output, kOpening +
                            "\aA.SCH\r\nSearch for  : abc\r\nReplace with: xyz\r\n\r\nAre you sure? \r\n"
                            "Done.\r\n 3 strings were replaced.\r\n");
}

}  // namespace
}  // namespace tovek::testing_support
