/*
 * Runs RunToEnd on small bodies that return or throw, then compares the exit code, the text
 * written to the console and the order of the console calls. A fake disk shows whether the files
 * were closed. The recording console adds marks to one events string and EventLines adds to the
 * same string, so the order of a console call and a line on standard error can be checked. A table
 * holds the plain endings; separate tests take a stop during the key wait, a stop in the walk and
 * a failing final close.
 */
#include "dialogue/run_ending.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "files/fake_disk.h"
#include "posix/stop_signal.h"

namespace tovek {
namespace {

// Records what the ending does to the console.
class RecordingConsole : public Console {
 public:
  // One flag answers for input and output alike, so a run with only one of them redirected is not
  // covered here.
  explicit RecordingConsole(bool redirected) : redirected_(redirected) {}
  bool InputRedirected() const override { return redirected_; }
  bool OutputRedirected() const override { return redirected_; }
  void PrintLine(std::string_view) override {}
  void PrintText(std::string_view) override {}
  void PrintCount(int64_t) override {}
  ReplyResult ReadReply(std::string_view) override { return {}; }
  std::optional<std::string> WaitKey() override { return std::nullopt; }
  // Kept apart from events, so the event strings do not show when the report was written.
  void WriteFailureText(std::string_view text) override { written += text; }
  void DiscardTypeAhead() override { events += "discard;"; }
  void WaitForAnyKey() override {
    events += "ack;";
    // Thrown after the mark is added, so events prove that the wait had begun.
    if (stop_during_ack) throw StopBySignal{SIGHUP};
  }
  void Restore() override { events += "restore;"; }

  std::string written;
  std::string events;
  bool stop_during_ack = false;

 private:
  bool redirected_;
};

// Lines for standard error, noted among the console's events.
class EventLines : public ErrorLines {
 public:
  // Holds a reference to the console's string, so the console must outlive this object.
  explicit EventLines(std::string& events) : events_(events) {}
  void WriteLine(std::string_view line) override {
    events_ += "line;";
    lines.emplace_back(line);
  }
  std::vector<std::string> lines;

 private:
  std::string& events_;
};

// The body stands in for the main procedure; events lists the marked console calls in order, each
// ended by a semicolon.
struct EndingCase {
  const char* name;
  bool redirected;
  std::function<void()> body;
  int exit_code;
  std::string written;
  std::string events;
};

// Cases print by name in test output.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

const std::string kDiskFullReport = "\r\nDisk full in module TOVEK    at address 0001:0042\r\n";

class RunEndingTable : public testing::TestWithParam<EndingCase> {};

TEST_P(RunEndingTable, EndsAsItShould) {
  const EndingCase& c = GetParam();
  FakeDisk disk;
  disk.AddFile("/F", "abc");
  RecordFiles files(disk);
  // Opened before the run, because the descriptor check at the end would prove nothing with no
  // file open.
  files.OpenRecordFile("/F", 1);
  RecordingConsole console(c.redirected);
  // 0x0099 appears in a report only when the error carries no site of its own: DiskFullAt42 still
  // gives 0001:0042, while a bare error 75 gives 0001:0099.
  EXPECT_EQ(RunToEnd(console, files, 0x0099, c.body), c.exit_code);
  EXPECT_EQ(console.written, c.written);
  EXPECT_EQ(console.events, c.events);
  EXPECT_EQ(disk.OpenDescriptors(), 0) << "every ending closes the file";
}

[[noreturn]] void DiskFullAt42() {
  RunTimeError failure = NumberedRunTimeError(61);
  failure.site = 0x0042;
  throw failure;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunEndingTable,
    testing::Values(
        EndingCase{"Ordinary", false, [] {}, 0, "", "restore;"},
        EndingCase{"FailureAtConsoleIsAcknowledged", false, DiskFullAt42, 255, kDiskFullReport, "ack;restore;"},
        EndingCase{"FailureRedirectedIsNot", true, DiskFullAt42, 255, kDiskFullReport, "restore;"},
        EndingCase{"FailureWithoutSiteTakesTheEndingSite", true, [] { RaiseRunTimeError(75); }, 255,
                   "\r\nPath/File access error in module TOVEK    at address 0001:0099\r\n", "restore;"},
        EndingCase{"UnprintableError", true, [] { RaiseRunTimeError(99); }, 255,
                   "\r\nUnprintable error in module TOVEK    at address 0001:0099\r\n", "restore;"},
        EndingCase{"NoMemoryIsOutOfStringSpace", true, [] { throw std::bad_alloc(); }, 255,
                   "\r\nOut of string space in module TOVEK    at address 0001:0099\r\n", "restore;"},
        EndingCase{"BreakAtConsole", false, [] { throw BreakRequested{}; }, 0, "*Break*", "discard;ack;restore;"},
        EndingCase{"BreakRedirected", true, [] { throw BreakRequested{}; }, 0, "*Break*", "discard;restore;"},
        EndingCase{"StopSignal", false, [] { throw StopBySignal{SIGTERM}; }, 128 + SIGTERM, "", "restore;"}),
    [](const testing::TestParamInfo<EndingCase>& param_info) { return std::string(param_info.param.name); });

// The signal replaces the 255 of the failure already reported, and the console is still restored,
// once.
TEST(RunEnding, StopDuringTheAcknowledgementEndsWithTheSignal) {
  FakeDisk disk;
  RecordFiles files(disk);
  RecordingConsole console(false);
  console.stop_during_ack = true;
  EXPECT_EQ(RunToEnd(console, files, 0, DiskFullAt42), 128 + SIGHUP);
  EXPECT_EQ(console.events, "ack;restore;");
}

TEST(RunEnding, AStopInTheWalkSaysHowFarTheEditWentOnceTheConsoleIsGivenBack) {
  // The stop's values are the signal, the last record done and the last record of the walk. With
  // 153 and 32767 the edited part is 2 to 153 and the rest starts at 154; a range of one record
  // takes the singular.
  struct Case {
    const char* name;
    StopBySignal stop;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"MidWay",
       {SIGTERM, 153, 32767},
       {"tovek: stopped by SIGTERM; records 2 to 153 are edited, records 154 to 32767 are not."}},
      {"OneRecordEachSide", {SIGHUP, 2, 3}, {"tovek: stopped by SIGHUP; record 2 is edited, record 3 is not."}},
      {"AfterTheLast",
       {SIGQUIT, 400, 400},
       {"tovek: stopped by SIGQUIT after the last record; records 2 to 400 are edited."}},
      // Stopped while a key was awaited: nothing was edited, nothing to say.
      {"OutsideTheWalk", {SIGTERM}, {}},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    RecordFiles files(disk);
    RecordingConsole console(false);
    EventLines errors(console.events);
    EXPECT_EQ(RunToEnd(
                  console, files, 0, [&] { throw c.stop; }, errors),
              128 + c.stop.signal)
        << c.name;
    // The line comes once the console is given back, below the dialogue.
    EXPECT_EQ(console.events, c.lines.empty() ? "restore;" : "restore;line;") << c.name;
    EXPECT_EQ(errors.lines, c.lines) << c.name;
  }
}

// The body succeeds, so the error comes from the close that follows it, inside the same try block,
// and is reported at the ending site 011A. The quiet close afterwards must still release the
// descriptor.
TEST(RunEnding, FailedFinalCloseIsReportedNotDone) {
  FakeDisk disk;
  disk.AddFile("/F", "abc");
  RecordFiles files(disk);
  files.OpenRecordFile("/F", 1);
  files.WriteAt(1, 1, "x");
  disk.FailCall(FakeDisk::Op::kSync, 1, EIO);
  RecordingConsole console(true);
  EXPECT_EQ(RunToEnd(console, files, 0x011A, [] {}), 255);
  EXPECT_EQ(console.written, "\r\nDevice I/O error in module TOVEK    at address 0001:011A\r\n");
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

}  // namespace
}  // namespace tovek
