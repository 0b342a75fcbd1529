// Signals from outside while the program runs with redirected input: every
// signal whose default would end the process ends the run between whole
// records instead; Ctrl-C's signal, SIGPIPE and SIGXFSZ end nothing, and a
// closed output pipe stops nothing half-way.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "live_run_support.h"
#include "run_support.h"
#include "search/record_walk.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

constexpr size_t kRecords = kWalkRecords;

TEST(SignalRun, StopSignalEndsTheWalkAfterAWholeRecord) {
  for (const auto& [signal, name] : EndingSignals()) {
    ScratchDir dir;
    const std::string file = LargestFile();
    dir.Write("BIG.SCH", file);
    LiveRun run(RunOptions{"", dir.path(), {}, false});
    ASSERT_TRUE(run.WaitForOutput("(include .SCH): ")) << run.output();
    ASSERT_TRUE(FollowCalls(run.pid()));
    run.Send("BIG.SCH\rabc\rxyz\rY");
    ASSERT_TRUE(FreezeInTheWalk(run.pid(), dir.Join("BIG.SCH"))) << "the walk never began";
    run.Signal(signal);
    run.Signal(SIGCONT);
    const RunResult result = run.Finish();
    EXPECT_EQ(result.killed_by, 0) << name << ": the program ends itself";
    EXPECT_EQ(result.exit_code, 128 + signal) << name;
    EXPECT_EQ(result.output, Dialogue("BIG.SCH", "abc", "xyz") + "\r\n") << name;
    const std::string after = dir.Read("BIG.SCH");
    ASSERT_EQ(after.size(), file.size()) << name << ": the file keeps its length";
    EXPECT_EQ(after.substr(0, kWalkRecordLength), file.substr(0, kWalkRecordLength));
    const size_t replaced = ReplacedPrefix(after);
    // Caught as its first block was written: the stop comes at that block's end.
    EXPECT_EQ(replaced, kWalkBlockBytes / kWalkRecordLength) << name;
    EXPECT_LT(replaced, kRecords - 1) << name << ": the walk went on to the end";
  }
}

TEST(SignalRun, StopSignalWhileAReplyIsAwaitedTouchesNothing) {
  struct Case {
    int signal;
    std::string sent;        // what the program has read when the signal comes
    std::string waited_for;  // the output that shows it is waiting
  };
  const std::vector<Case> table = {
      {SIGTERM, "", "(include .SCH): "},
      {SIGHUP, "A.SCH\r", "Search for  : "},
      {SIGQUIT, "A.SCH\rabc\rxyz\r", "Are you sure? "},
  };
  for (const Case& c : table) {
    ScratchDir dir;
    const std::string file = ScheduleFile({"HEAD", "one abc"});
    dir.Write("A.SCH", file);
    LiveRun run(RunOptions{"", dir.path(), {}, false});
    run.Send(c.sent);
    ASSERT_TRUE(run.WaitForOutput(c.waited_for)) << run.output();
    run.Signal(c.signal);
    const RunResult result = run.Finish();
    EXPECT_EQ(result.killed_by, 0) << strsignal(c.signal);
    EXPECT_EQ(result.exit_code, 128 + c.signal) << strsignal(c.signal);
    EXPECT_TRUE(result.output.ends_with(c.waited_for)) << strsignal(c.signal) << ": nothing more is written\n"
                                                       << result.output;
    EXPECT_EQ(dir.Read("A.SCH"), file) << strsignal(c.signal);
  }
}

// Ctrl-C is a key of the reply editor; its signal from outside, at any point
// of the run, ends nothing. Nor do SIGPIPE and SIGXFSZ, sent from outside in
// the walk: what they tell of is a failed write, which the write reports.
TEST(SignalRun, InterruptSignalNeverEndsTheRun) {
  ScratchDir dir;
  const std::string file = LargestFile();
  dir.Write("BIG.SCH", file);
  LiveRun run(RunOptions{"", dir.path(), {}, false});
  for (const auto& [reply, prompt] : std::vector<std::pair<std::string, std::string>>{{"BIG.SCH\r", "(include .SCH): "},
                                                                                      {"abc\r", "Search for  : "},
                                                                                      {"xyz\r", "Replace with: "},
                                                                                      {"Y", "Are you sure? "}}) {
    ASSERT_TRUE(run.WaitForOutput(prompt)) << run.output();
    run.Signal(SIGINT);
    if (reply == "Y") {
      ASSERT_TRUE(FollowCalls(run.pid()));
    }
    run.Send(reply);
  }
  ASSERT_TRUE(FreezeInTheWalk(run.pid(), dir.Join("BIG.SCH"))) << "the walk never began";
  run.Signal(SIGINT);
  run.Signal(SIGPIPE);
  run.Signal(SIGXFSZ);
  run.Signal(SIGCONT);
  const RunResult result = run.Finish();
  EXPECT_EQ(result.killed_by, 0);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, Dialogue("BIG.SCH", "abc", "xyz") + "\r\n" + "Done.\r\n 32766 strings were replaced.\r\n");
  EXPECT_EQ(ReplacedPrefix(dir.Read("BIG.SCH")), kRecords - 1);
}

// Nobody reads the output: every write meets a closed pipe, and the edit is
// still made whole.
TEST(SignalRun, ClosedOutputPipeEndsNothingHalfDone) {
  ScratchDir dir;
  dir.Write("A.SCH", ScheduleFile({"HEAD abc", "one abc", "two ABC"}));
  LiveRun run(RunOptions{"", dir.path(), {}, false});
  run.CloseOutput();
  run.Send("A.SCH\rabc\rxyz\rY");
  const RunResult result = run.Finish();
  EXPECT_EQ(result.killed_by, 0) << "a closed pipe does not kill the program";
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(dir.Read("A.SCH"), ScheduleFile({"HEAD abc", "one xyz", "two xyz"}));
}

}  // namespace
}  // namespace tovek::testing_support
