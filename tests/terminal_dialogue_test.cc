// The whole dialogue at a real terminal (a tmux pane): what the operator
// sees row by row, where the cursor stands after each step, and that the
// terminal is given back with the settings it had.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

// Record 0 is a header that edits leave alone. "Mon" holds two matches because ASCII case folds,
// and 82h is é in code page 437, which the accented-text tests look for.
const std::vector<std::string> kRecords = {"HEADER abc", "Mon abc ABC", "Tue caf\x82", "Wed none"};

// The parameter is the terminal type, so each test runs once per type. A test must call Start()
// before either Expect helper, since session_ is null until then.
class TerminalDialogue : public testing::TestWithParam<std::string> {
 protected:
  // GTEST_SKIP returns from SetUp at once and the test body is not run, so without tmux no test
  // reaches Start().
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    dir_.Write("WEEK.SCH", ScheduleFile(kRecords));
  }

  // The terminal type and work directory are overwritten here whatever the caller set; other
  // options, such as width, locale or a command to run before, pass through. The reference lasts
  // until the next Start() or the end of the fixture.
  TmuxSession& Start(TmuxOptions options = {}) {
    options.term = GetParam();
    options.workdir = dir_.path();
    session_ = std::make_unique<TmuxSession>(options);
    return *session_;
  }

  // Waits for the program to end and checks the terminal was given back.
  void ExpectEndsWith(int exit_code) { ExpectEnded(session_->WaitForExit(), exit_code); }
  // Takes the exit code as an argument for tests that already got it from AcknowledgeWith. An
  // empty optional equals no int, so a run without an exit code fails here. The check for
  // non-empty settings keeps two failed captures from comparing as equal.
  void ExpectEnded(std::optional<int> code, int exit_code) {
    EXPECT_EQ(code, exit_code) << session_->Dump();
    EXPECT_FALSE(session_->SettingsBefore().empty());
    EXPECT_EQ(session_->SettingsAfter(), session_->SettingsBefore());
  }

  // Declared before session_ so that it is destroyed after it: the session ends while its work
  // directory still exists.
  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_P(TerminalDialogue, TheWholeRunAsTheOperatorSeesIt) {
  TmuxSession& t = Start();
  ASSERT_TRUE(t.WaitForRow(5, "Enter name of schedule file (include .SCH):")) << t.Dump();
  EXPECT_EQ(t.Row(1), "ZEB Schedule File Search and Replace Utility");
  EXPECT_EQ(t.Row(2), "");
  EXPECT_EQ(t.Row(3), "Make SURE you have made a backup copy of your file!");
  EXPECT_EQ(t.Row(4), "");
  // Rows and columns count from 1. The prompt is 44 characters with its trailing blank, so the
  // reply starts at column 45; the eight characters of the name then move the cursor to 53.
  EXPECT_TRUE(t.WaitForCursor({5, 45}));
  EXPECT_TRUE(t.CursorVisible());
  t.Type("WEEK.SCH");
  ASSERT_TRUE(t.WaitForCursor({5, 53})) << t.Dump();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(6, "Search for  :")) << t.Dump();
  EXPECT_TRUE(t.WaitForCursor({6, 15}));
  t.Type("abc");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(7, "Replace with:")) << t.Dump();
  t.Type("xyz");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  EXPECT_EQ(t.Row(8), "");
  EXPECT_TRUE(t.WaitForCursor({9, 15}));
  // The cursor is shown while a reply is edited but hidden while a single key is awaited.
  EXPECT_FALSE(t.CursorVisible());
  t.Type("y");
  ExpectEndsWith(0);
  EXPECT_EQ(t.Row(5), "Enter name of schedule file (include .SCH): WEEK.SCH");
  EXPECT_EQ(t.Row(6), "Search for  : abc");
  EXPECT_EQ(t.Row(7), "Replace with: xyz");
  EXPECT_EQ(t.Row(10), "Done.");
  // Both matches are in the "Mon" record; the "abc" of the header is neither changed nor counted.
  EXPECT_EQ(t.Row(11), " 2 strings were replaced.");
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile({"HEADER abc", "Mon xyz xyz", "Tue caf\x82", "Wed none"}));
}

TEST_P(TerminalDialogue, AnyKeyButYEndsAtTheQuestion) {
  TmuxSession& t = Start();
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.Type("WEEK.SCH");
  t.Keys({"Enter"});
  t.Type("abc");
  // The first Enter ends the search text, the second gives an empty replacement.
  t.Keys({"Enter", "Enter"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  // An arrow is one key of two bytes, never "Y".
  t.Keys({"Up"});
  ExpectEndsWith(0);
  EXPECT_EQ(t.Row(10), "");
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile(kRecords));
}

TEST_P(TerminalDialogue, AnAccentedSearchTextMatchesItsCodePage437Byte) {
  TmuxSession& t = Start();
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.Type("WEEK.SCH");
  t.Keys({"Enter"});
  t.Type("CAFÉ");  // É is not é: only ASCII letters fold, so this finds nothing
  // Takes the É back out, leaving "CAF" for the é that follows.
  t.Keys({"BSpace"});
  t.Type("é");
  ASSERT_TRUE(t.WaitForRow(6, "Search for  : CAFé")) << t.Dump();
  t.Keys({"Enter"});
  // ☺ is code 1 in code page 437, hence the 01h byte expected in the file.
  t.Type("tea☺");
  ASSERT_TRUE(t.WaitForRow(7, "Replace with: tea☺")) << t.Dump();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  t.Type("Y");
  ExpectEndsWith(0);
  EXPECT_EQ(t.Row(11), " 1 strings were replaced.");
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile({"HEADER abc", "Mon abc ABC", "Tue tea\x01", "Wed none"}));
}

TEST_P(TerminalDialogue, OutsideUtf8TypedBytesAreTheirOwnCharacters) {
  TmuxOptions options;
  // A string, not the bare literal: g++ 12 at -O3 warns falsely (-Wrestrict)
  // about assigning a one-character literal.
  options.locale = std::string("C");
  TmuxSession& t = Start(options);
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.Type("WEEK.SCH");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForCursor({6, 15})) << t.Dump();
  t.Type("caf");
  // tmux itself always speaks UTF-8, so the byte sent back for 82h shows as
  // no character there; what counts is that it is the reply's byte.
  t.Bytes("\x82");
  t.Keys({"Enter"});
  t.Type("tea");
  // Ctrl-A enters the reply as the byte 01h, so the file ends up the same as with ☺ typed under
  // UTF-8.
  t.Keys({"C-a", "Enter"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  // A control byte of the reply is shown as "?".
  EXPECT_EQ(t.Row(7), "Replace with: tea?");
  t.Type("y");
  ExpectEndsWith(0);
  EXPECT_EQ(t.Row(11), " 1 strings were replaced.");
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile({"HEADER abc", "Mon abc ABC", "Tue tea\x01", "Wed none"}));
}

TEST_P(TerminalDialogue, CtrlCInAReplyBreaksAfterTheTypedText) {
  TmuxSession& t = Start();
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.Type("WEEK");
  ASSERT_TRUE(t.WaitForCursor({5, 49}));
  // Home puts the cursor on the W, so a break written at the cursor would overwrite the name; row
  // 5 below shows it after the text instead.
  t.Keys({"Home", "C-c"});
  ASSERT_TRUE(t.WaitForRow(6, "Hit any key to return to system")) << t.Dump();
  EXPECT_EQ(t.Row(5), "Enter name of schedule file (include .SCH): WEEK*Break*");
  ExpectEnded(t.AcknowledgeWith("x"), 0);
  EXPECT_EQ(t.Row(7), "");
  EXPECT_TRUE(t.WaitForCursor({7, 1}));
}

TEST_P(TerminalDialogue, AFailureReportWaitsForAKey) {
  // 32768 records of 210 bytes: too many for the record count.
  dir_.Write("BIG.SCH", "");
  // 32768 * 210 = 6881280, one record more than a signed 16-bit count can hold (32767).
  // resize_file needs an existing file, hence the empty one written first.
  std::filesystem::resize_file(dir_.Join("BIG.SCH"), 6881280);
  TmuxSession& t = Start();
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.Type("BIG.SCH");
  t.Keys({"Enter"});
  t.Type("abc");
  t.Keys({"Enter", "Enter"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  t.Type("y");
  ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << t.Dump();
  EXPECT_EQ(t.Row(10), "");
  EXPECT_TRUE(t.Row(11).starts_with("Overflow in module TOVEK    at address ")) << t.Dump();
  // Only the length is compared, so any address of the same width passes.
  EXPECT_EQ(t.Row(11).size(), std::string("Overflow in module TOVEK    at address 0001:00DE").size());
  EXPECT_EQ(t.Row(12), "");
  EXPECT_EQ(t.Row(13), "Hit any key to return to system");
  ExpectEnded(t.AcknowledgeWith("Enter"), 255);
  EXPECT_TRUE(t.WaitForCursor({14, 1}));
}

TEST_P(TerminalDialogue, StartedOnTheBottomRowTheTextAreaScrollsFirst) {
  TmuxOptions options;
  // Fill the screen so the cursor stands on the bottom row.
  options.before = "i=0; while [ $i -lt 30 ]; do i=$((i+1)); echo line$i; done; echo last";
  TmuxSession& t = Start(options);
  // The opening takes five rows, 20 to 24, which pushes "last" up to row 19. Row 25 stays out of
  // the scrolling.
  ASSERT_TRUE(t.WaitForRow(24, "Enter name of schedule file (include .SCH):")) << t.Dump();
  EXPECT_EQ(t.Row(19), "last");
  EXPECT_EQ(t.Row(20), "ZEB Schedule File Search and Replace Utility");
  EXPECT_EQ(t.Row(25), "");
  EXPECT_TRUE(t.WaitForCursor({24, 45}));
  t.Type("WEEK.SCH");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(24, "Search for  :")) << t.Dump();
  EXPECT_EQ(t.Row(23), "Enter name of schedule file (include .SCH): WEEK.SCH");
  EXPECT_EQ(t.Row(25), "");
  // Ctrl-T toggles the key line on row 25: shown, blanked, then shown again so that the run ends
  // with it on screen. The cursor stays in the reply.
  t.Keys({"C-t"});
  ASSERT_TRUE(t.WaitForRow(25, "1       2       3       4       5       6       7       8       9       10"))
      << t.Dump();
  EXPECT_TRUE(t.WaitForCursor({24, 15}));
  t.Keys({"C-t"});
  ASSERT_TRUE(t.WaitForRow(25, "")) << t.Dump();
  t.Keys({"C-t"});
  ASSERT_TRUE(t.WaitForRow(25, "1       2       3       4       5       6       7       8       9       10"))
      << t.Dump();
  // Shown at the end, the row is blanked by the restore.
  t.Keys({"C-c"});
  ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << t.Dump();
  ExpectEnded(t.AcknowledgeWith("x"), 0);
  EXPECT_EQ(t.Row(25), "");
}

TEST_P(TerminalDialogue, AtFortyColumnsLongLinesWrap) {
  TmuxOptions options;
  options.width = 40;
  TmuxSession& t = Start(options);
  // The 44-character prompt fills row 7 and leaves four characters on row 8, so the reply starts
  // at column 5.
  ASSERT_TRUE(t.WaitForCursor({8, 5})) << t.Dump();
  EXPECT_EQ(t.Row(1), "ZEB Schedule File Search and Replace Uti");
  EXPECT_EQ(t.Row(2), "lity");
  EXPECT_EQ(t.Row(3), "");
  EXPECT_EQ(t.Row(4), "Make SURE you have made a backup copy of");
  EXPECT_EQ(t.Row(5), " your file!");
  EXPECT_EQ(t.Row(6), "");
  EXPECT_EQ(t.Row(7), "Enter name of schedule file (include .SC");
  EXPECT_EQ(t.Row(8), "H):");
  t.TypeReplies({"WEEK.SCH", "abc", "xyz"});
  // Banner, warning and prompt each wrap onto one extra row, so the question moves from row 9 to
  // row 12.
  ASSERT_TRUE(t.WaitForRow(12, "Are you sure?")) << t.Dump();
  t.Type("y");
  ExpectEndsWith(0);
  EXPECT_EQ(t.Row(13), "Done.");
  EXPECT_EQ(t.Row(14), " 2 strings were replaced.");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalDialogue, testing::Values("xterm-256color", "screen"),
                         [](const testing::TestParamInfo<std::string>& info_) {
                           // Test names may not contain the hyphen of "xterm-256color". Every
                           // value but "screen" maps to "Xterm", so a third terminal needs a name
                           // of its own here, as names must be unique.
                           return info_.param == "screen" ? std::string("Screen") : std::string("Xterm");
                         });

}  // namespace
}  // namespace tovek::testing_support
