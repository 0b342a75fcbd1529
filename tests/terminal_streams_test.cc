// One side redirected, the other a terminal (a tmux pane): with output
// redirected the typist still sees the echo; with input redirected the
// dialogue and its echo are on the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

// The header record is left alone by the edit. Of the three matches here, the two in "Mon abc ABC"
// are replaced, case ignored, and "HEADER abc" stays, which gives the 2 strings the tests expect.
const std::vector<std::string> kRecords = {"HEADER abc", "Mon abc ABC", "Tue x", "Wed none"};

class TerminalStreams : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    dir_.Write("WEEK.SCH", ScheduleFile(kRecords));
  }

  // The redirection goes behind the program's arguments in the pane's shell line, so file names in
  // it resolve in dir_. The fixture owns the session: a second call would end the first one and
  // leave its reference dangling.
  TmuxSession& Start(const std::string& redirection) {
    TmuxOptions options;
    options.workdir = dir_.path();
    options.redirection = redirection;
    session_ = std::make_unique<TmuxSession>(options);
    return *session_;
  }

  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalStreams, OutputRedirectedTheTypistSeesOnlyTheEcho) {
  TmuxSession& t = Start("> out.txt");
  // The prompts go to out.txt, so the screen has no prompt to wait for; the change of settings
  // shows that the program now takes the keys.
  ASSERT_TRUE(t.WaitForRawMode()) << t.Dump();
  t.Type("WEEK.SCH");
  ASSERT_TRUE(t.WaitForRow(1, "WEEK.SCH")) << t.Dump();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForCursor({2, 1})) << t.Dump();
  // BSpace takes back the d and c follows, so "abd" becomes the "abc" expected on row 2.
  t.Type("abd");
  t.Keys({"Up", "BSpace"});  // Up beeps, into the output file
  t.Type("c");
  t.Keys({"Enter"});
  t.Type("xyz");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(3, "xyz")) << t.Dump();
  t.Type("y");
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  EXPECT_EQ(t.Row(1), "WEEK.SCH");
  EXPECT_EQ(t.Row(2), "abc");
  EXPECT_EQ(t.Row(4), "");
  std::string expected = Dialogue("WEEK.SCH", "abc", "xyz") + "\r\nDone.\r\n 2 strings were replaced.\r\n";
  // The prompt is 14 characters long, so the bell lands right behind it.
  expected.insert(expected.find("Search for  : ") + 14, 1, '\a');
  EXPECT_EQ(dir_.Read("out.txt"), expected);
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(TerminalStreams, InputRedirectedTheDialogueIsOnTheScreen) {
  // Each reply ends in \r, the byte Enter sends; the confirmation is a single key and needs none.
  dir_.Write("in.txt", "WEEK.SCH\rabc\rxyz\rY");
  TmuxSession& t = Start("< in.txt");
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  EXPECT_EQ(t.Row(5), "Enter name of schedule file (include .SCH): WEEK.SCH");
  EXPECT_EQ(t.Row(6), "Search for  : abc");
  EXPECT_EQ(t.Row(7), "Replace with: xyz");
  EXPECT_EQ(t.Row(9), "Are you sure?");
  EXPECT_EQ(t.Row(10), "Done.");
  EXPECT_EQ(t.Row(11), " 2 strings were replaced.");
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile({"HEADER abc", "Mon xyz xyz", "Tue x", "Wed none"}));
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(TerminalStreams, InputRedirectedBreakNeedsNoAcknowledgement) {
  // Byte 03 is what Ctrl-C sends; coming from a file it is plain input and raises no signal.
  dir_.Write("in.txt", "WE\x03");
  TmuxSession& t = Start("< in.txt");
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  EXPECT_EQ(t.Row(5), "Enter name of schedule file (include .SCH): WE*Break*");
  EXPECT_EQ(t.Row(6), "");
}

TEST_F(TerminalStreams, InputRedirectedThatEndsEarlyIsReported) {
  // No \r follows "ab", so the input ends inside the second reply.
  dir_.Write("in.txt", "WEEK.SCH\rab");
  TmuxSession& t = Start("< in.txt");
  EXPECT_EQ(t.WaitForExit(), 255) << t.Dump();
  // The characters of the unfinished reply were never placed, so never shown.
  EXPECT_EQ(t.Row(6), "Search for  :");
  EXPECT_EQ(t.Row(7), "Input past end of file in module TOVEK    at address 0001:0066") << t.Dump();
  EXPECT_EQ(t.Row(8), "");
}

}  // namespace
}  // namespace tovek::testing_support
