// Signals from outside while the program walks the file at a real terminal
// (a tmux pane): a stop signal ends the run after a whole record and gives
// the terminal back as it was found; SIGINT ends nothing.
#include <signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "posix/stop_signal.h"
#include "run_support.h"
#include "search/record_walk.h"
#include "tmux_support.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

// The first block of the walk ends at this record.
constexpr size_t kFirstBlockEnd = 1 + kWalkBlockBytes / kWalkRecordLength;

// What the dialogue says on standard error when stopped after the first block.
std::string StopLine(int signal) {
  return "tovek: stopped by " + SignalName(signal) + "; records 2 to " + std::to_string(kFirstBlockEnd) +
         " are edited, records " + std::to_string(kFirstBlockEnd + 1) + " to " + std::to_string(kWalkRecords) +
         " are not.";
}

// The line as the pane's rows show it from `row` on: wrapped at the width,
// trailing blanks dropped.
void ExpectLineAt(TmuxSession& t, int row, const std::string& line) {
  constexpr size_t kWidth = 80;
  for (size_t at = 0; at < line.size(); at += kWidth, ++row) {
    std::string part = line.substr(at, kWidth);
    while (part.ends_with(' ')) part.pop_back();
    EXPECT_EQ(t.Row(row), part) << t.Dump();
  }
}

class TerminalWalk : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    dir_.Write("BIG.SCH", file_);
    TmuxOptions options;
    options.workdir = dir_.path();
    options.redirection = redirection_;
    session_ = std::make_unique<TmuxSession>(options);
    if (redirection_.empty()) {
      ASSERT_TRUE(session_->WaitForCursor({5, 45})) << session_->Dump();
    } else {
      ASSERT_TRUE(session_->WaitForRawMode()) << session_->Dump();
    }
    pid_ = session_->ProgramPid().value_or(0);
    ASSERT_GT(pid_, 0);
  }

  // The dialogue up to the confirmation's key, then the walk caught in the middle.
  void ConfirmAndFreezeInTheWalk() {
    TmuxSession& t = *session_;
    for (const std::string reply : {"BIG.SCH", "abc", "xyz"}) {
      t.Type(reply);
      t.Keys({"Enter"});
    }
    if (redirection_.empty()) {
      ASSERT_TRUE(t.WaitForText("Are you sure?")) << t.Dump();
    } else {
      ASSERT_TRUE(t.WaitUntil([&] { return dir_.Read("OUT.TXT").ends_with("Are you sure? "); })) << t.Dump();
    }
    ASSERT_TRUE(FollowCalls(pid_));
    t.Type("Y");
    ASSERT_TRUE(FreezeInTheWalk(pid_, dir_.Join("BIG.SCH"))) << "the walk never began\n" << t.Dump();
  }

  // Frozen in the walk, then sent `signal`: the run ends with its exit code
  // and the terminal's settings given back.
  void StopInTheWalk(int signal) {
    TmuxSession& t = *session_;
    ConfirmAndFreezeInTheWalk();
    ::kill(pid_, signal);
    ::kill(pid_, SIGCONT);
    EXPECT_EQ(t.WaitForExit(30000), 128 + signal) << t.Dump();
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
  }

  // Standard output's redirection, if any.
  std::string redirection_;
  const std::string file_ = LargestFile();
  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
  int pid_ = 0;
};

TEST_P(TerminalWalk, StopSignalEndsAfterAWholeRecordWithTheTerminalGivenBack) {
  const int signal = GetParam();
  TmuxSession& t = *session_;
  StopInTheWalk(signal);
  EXPECT_TRUE(t.CursorVisible());
  // The terminal given back, the line below the question says how far the
  // edit went (wrapped by the terminal at its width), and the shell's
  // prompt would come after it.
  EXPECT_EQ(t.Row(9), "Are you sure?");
  ExpectLineAt(t, 10, StopLine(signal));
  EXPECT_EQ(t.Cursor(), (PaneCursor{12, 1}));
  const std::string after = dir_.Read("BIG.SCH");
  ASSERT_EQ(after.size(), file_.size()) << "the file keeps its length";
  EXPECT_EQ(after.substr(0, kWalkRecordLength), file_.substr(0, kWalkRecordLength));
  const size_t replaced = ReplacedPrefix(after);
  // Caught as its first block was written: the stop comes at that block's end.
  EXPECT_EQ(replaced, kWalkBlockBytes / kWalkRecordLength);
  EXPECT_LT(replaced, kWalkRecords - 1) << "the walk went on to the end";
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalWalk, testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info_) {
                           return std::string(info_.param == SIGTERM ? "Term" : info_.param == SIGHUP ? "Hup" : "Quit");
                         });

class TerminalWalkOutputRedirected : public TerminalWalk {
 protected:
  TerminalWalkOutputRedirected() { redirection_ = "> OUT.TXT"; }
};

TEST_P(TerminalWalkOutputRedirected, StopLineGoesToTheScreenAndTheOutputKeepsItsBytes) {
  const int signal = GetParam();
  TmuxSession& t = *session_;
  StopInTheWalk(signal);
  EXPECT_EQ(dir_.Read("OUT.TXT"), Dialogue("BIG.SCH", "abc", "xyz") + "\r\n");
  // Below the typist's echo.
  EXPECT_EQ(t.Row(3), "xyz");
  ExpectLineAt(t, 4, StopLine(signal));
  EXPECT_EQ(ReplacedPrefix(dir_.Read("BIG.SCH")), kFirstBlockEnd - 1);
}

INSTANTIATE_TEST_SUITE_P(Once, TerminalWalkOutputRedirected, testing::Values(SIGTERM));

class TerminalWalkInterrupt : public TerminalWalk {};

TEST_P(TerminalWalkInterrupt, InterruptSignalEndsNothing) {
  TmuxSession& t = *session_;
  ConfirmAndFreezeInTheWalk();
  ::kill(pid_, SIGINT);
  ::kill(pid_, SIGCONT);
  EXPECT_EQ(t.WaitForExit(30000), 0) << t.Dump();
  EXPECT_TRUE(t.WaitForText("32766 strings were replaced.")) << t.Dump();
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
  EXPECT_EQ(ReplacedPrefix(dir_.Read("BIG.SCH")), kWalkRecords - 1);
}

INSTANTIATE_TEST_SUITE_P(Once, TerminalWalkInterrupt, testing::Values(SIGINT));

}  // namespace
}  // namespace tovek::testing_support
