// Signals from outside while the program walks the file at a real terminal
// (a tmux pane): a stop signal ends the run after a whole record and gives
// the terminal back as it was found; SIGINT ends nothing.
#include <signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run_support.h"
#include "search/record_walk.h"
#include "tmux_support.h"
#include "walk_support.h"

namespace tovek::testing_support {
namespace {

class TerminalWalk : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    dir_.Write("BIG.SCH", file_);
    TmuxOptions options;
    options.workdir = dir_.path();
    session_ = std::make_unique<TmuxSession>(options);
    ASSERT_TRUE(session_->WaitForCursor({5, 45})) << session_->Dump();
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
    ASSERT_TRUE(t.WaitForText("Are you sure?")) << t.Dump();
    ASSERT_TRUE(FollowCalls(pid_));
    t.Type("Y");
    ASSERT_TRUE(FreezeInTheWalk(pid_, dir_.Join("BIG.SCH"))) << "the walk never began\n" << t.Dump();
  }

  const std::string file_ = LargestFile();
  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
  int pid_ = 0;
};

TEST_P(TerminalWalk, StopSignalEndsAfterAWholeRecordWithTheTerminalGivenBack) {
  const int signal = GetParam();
  TmuxSession& t = *session_;
  ConfirmAndFreezeInTheWalk();
  ::kill(pid_, signal);
  ::kill(pid_, SIGCONT);
  EXPECT_EQ(t.WaitForExit(30000), 128 + signal) << t.Dump();
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
  EXPECT_TRUE(t.CursorVisible());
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
