#include "console/terminal_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/fake_standard_streams.h"
#include "console/fake_terminal_io.h"
#include "console/terminal_settings.h"

namespace tovek {
namespace {

std::string Report(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
}

class TerminalConsoleTest : public testing::Test {
 protected:
  // `typed` starts with the terminal's answer to the cursor question, when
  // the test wants one; a pause lies between chunks.
  void Open(int rows, int columns, std::vector<std::string> typed, TerminalConsoleOptions options = {},
            std::string redirected_input = "") {
    auto io = std::make_unique<FakeTerminalIo>(rows, columns, std::move(typed));
    io_ = io.get();
    streams_ = std::make_unique<FakeStandardStreams>(std::move(redirected_input));
    console_ = std::make_unique<TerminalConsole>(std::move(io), *streams_, options);
  }

  void TearDown() override {
    if (!console_) return;
    console_->Restore();
    // The console positions every character itself and sends only what the
    // screen model knows.
    EXPECT_EQ(screen().unexpected(), std::vector<std::string>{});
    EXPECT_EQ(screen().autowraps(), 0);
    EXPECT_TRUE(SameSettings(io_->settings(), SampleCookedSettings()));
  }

  FakeScreen& screen() { return io_->screen(); }
  std::string Output() const { return streams_->output(); }
  void ExpectCursorAt(int row, int column) {
    EXPECT_EQ(screen().cursor_row(), row);
    EXPECT_EQ(screen().cursor_column(), column);
  }

  FakeTerminalIo* io_ = nullptr;
  std::unique_ptr<FakeStandardStreams> streams_;
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(TerminalConsoleTest, TheDialogueOnTheScreen) {
  Open(25, 80, {Report(3, 1), "sample.sch\r", "abc\r", "XY\r", "y"});
  console_->PrintLine("Banner");
  console_->PrintLine("");
  ASSERT_EQ(console_->ReadReply("Name: ").text, "sample.sch");
  ASSERT_EQ(console_->ReadReply("Search for  : ").text, "abc");
  ASSERT_EQ(console_->ReadReply("Replace with: ").text, "XY");
  console_->PrintLine("");
  console_->PrintText("Are you sure? ");
  EXPECT_EQ(console_->WaitKey(), "y");
  ExpectCursorAt(9, 15);
  EXPECT_FALSE(screen().cursor_visible());
  console_->PrintLine("");
  console_->PrintLine("Done.");
  console_->PrintCount(3);
  console_->PrintLine("strings were replaced.");
  EXPECT_EQ(screen().Row(2), "");
  EXPECT_EQ(screen().Row(3), "Banner");
  EXPECT_EQ(screen().Row(5), "Name: sample.sch");
  EXPECT_EQ(screen().Row(6), "Search for  : abc");
  EXPECT_EQ(screen().Row(7), "Replace with: XY");
  EXPECT_EQ(screen().Row(9), "Are you sure?");
  EXPECT_EQ(screen().Row(10), "Done.");
  EXPECT_EQ(screen().Row(11), " 3 strings were replaced.");
  console_->Restore();
  ExpectCursorAt(12, 1);
  EXPECT_TRUE(screen().cursor_visible());
  EXPECT_EQ(screen().scroll_top(), 1);
  EXPECT_EQ(screen().scroll_bottom(), 25);
  EXPECT_EQ(Output(), "");
}

TEST_F(TerminalConsoleTest, RawModeForTheRunAndSettingsGivenBackAsFound) {
  Open(25, 80, {Report(1, 1)});
  const termios raw = io_->settings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_TRUE(io_->keeping_across_stops());
  console_->Restore();
  console_->Restore();
  EXPECT_FALSE(io_->keeping_across_stops());
  ASSERT_EQ(io_->applied().size(), 2u);
  EXPECT_TRUE(SameSettings(io_->applied().back(), SampleCookedSettings()));
}

TEST_F(TerminalConsoleTest, TheTextAreaScrollsAndTheBottomRowStays) {
  Open(5, 20, {Report(4, 1)});
  screen().PutText(5, "bottom");
  for (const char* line : {"one", "two", "three"}) console_->PrintLine(line);
  // Each line end on the text area's last row scrolls it; the bottom row
  // stays where it is.
  EXPECT_EQ(screen().Text(), "one\ntwo\nthree\n\nbottom\n");
  EXPECT_EQ(screen().scroll_bottom(), 4);
}

TEST_F(TerminalConsoleTest, StartOnTheBottomRowScrollsFirst) {
  Open(5, 20, {Report(5, 1)});
  screen().PutText(4, "$ tovek");
  console_->PrintText("Banner");
  EXPECT_EQ(screen().Row(3), "$ tovek");
  EXPECT_EQ(screen().Row(4), "Banner");
  EXPECT_EQ(screen().Row(5), "");
}

TEST_F(TerminalConsoleTest, WithoutAnAnswerTheBottomRowIsTakenAndTypeAheadKept) {
  Open(5, 20, {"ab\x1b[D", "c\r"});
  screen().PutText(4, "$ tovek");
  const ReplyResult reply = console_->ReadReply("P: ");
  EXPECT_EQ(reply.text, "ac");
  // The start scroll, then the reply's line end on the text area's last row.
  EXPECT_EQ(screen().Row(2), "$ tovek");
  EXPECT_EQ(screen().Row(3), "P: ac");
}

TEST_F(TerminalConsoleTest, TypeAheadBeforeTheAnswerStaysQueued) {
  Open(25, 80, {"xy" + Report(2, 1), "\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, "xy");
  EXPECT_EQ(screen().Row(2), "P: xy");
}

TEST_F(TerminalConsoleTest, ASizeOfZeroMeansTheUsualScreen) {
  auto io = std::make_unique<FakeTerminalIo>(25, 80, std::vector<std::string>{Report(1, 1)});
  io->set_size(ScreenSize{0, 0});
  io_ = io.get();
  streams_ = std::make_unique<FakeStandardStreams>("");
  console_ = std::make_unique<TerminalConsole>(std::move(io), *streams_, TerminalConsoleOptions{});
  console_->PrintText(std::string(79, 'a'));
  console_->PrintText("bb");
  EXPECT_EQ(screen().Row(2), "bb");
}

struct FitCase {
  const char* name;
  std::vector<std::string> items;  // printed with PrintText, "\n" for a PrintLine("")
  std::vector<std::string> rows;
};

TEST_F(TerminalConsoleTest, ALineOfExactlyTheWidthTakesOneRow) {
  Open(6, 10, {Report(1, 1)});
  console_->PrintLine("0123456789");
  console_->PrintLine("next");
  EXPECT_EQ(screen().Row(1), "0123456789");
  EXPECT_EQ(screen().Row(2), "next");
  EXPECT_EQ(screen().Row(3), "");
}

struct EditCase {
  const char* name;
  std::string typed;
  std::string reply;
  std::string row;  // the first row before Enter
  int cursor_column;
  std::string shape = "3 q";
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EchoTest : public TerminalConsoleTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EchoTest, KeysEditTheReplyAndTheEchoShowsIt) {
  const EditCase& c = GetParam();
  Open(6, 40, {Report(1, 1), c.typed, "", "\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, c.reply);
  ASSERT_FALSE(io_->snapshots().empty());
  const ScreenSnapshot& before_enter = io_->snapshots().back();
  EXPECT_EQ(before_enter.text.substr(0, before_enter.text.find('\n')), c.row);
  EXPECT_EQ(before_enter.row, 1);
  EXPECT_EQ(before_enter.column, c.cursor_column);
  EXPECT_TRUE(before_enter.cursor_visible);
  EXPECT_EQ(before_enter.cursor_shape, c.shape);
  // Enter makes the line end from the cursor's row.
  console_->PrintText("z");
  EXPECT_EQ(screen().Row(2), "z");
  EXPECT_FALSE(screen().cursor_visible());
}

const EditCase kEditCases[] = {
    {"PlainTyping", "hello", "hello", "P: hello", 9},
    {"BackspaceLeavesBlanks", "hello\x7f\x08", "hel", "P: hel", 7},
    {"LeftThenOverwrite", "hello\x1b[D\x1b[DXY", "helXY", "P: helXY", 9},
    {"InsertModeBlockCursor", "hello\x1b[H\x1b[2~>>", ">>hello", "P: >>hello", 6, "1 q"},
    {"MovingEndsInsertMode", "hello\x1b[2~\x1b[D", "hello", "P: hello", 8},
    {"HomeAndDel", "hello\x1b[1~\x1b[3~", "ello", "P: ello", 4},
    {"CtrlEndDeletesToEnd", "hello\x1b[D\x1b[D\x1b[1;5F", "hel", "P: hel", 7},
    {"WordLeftAndRight", "ab cd\x1b[1;5D\x1b[1;5D\x1b[1;5C!", "ab !d", "P: ab !d", 8},
    {"RxvtWordLeft", "ab cd\x1bOd!", "ab !d", "P: ab !d", 8},
    {"EscErases", "hello\x1b", "", "P:", 4},
    {"CtrlUErases", "hello\x15", "", "P:", 4},
    {"TabStopsFromTheReplysStart", "ab\t|", "ab      |", "P: ab      |", 13},
    {"RightAtTheEndAddsABlank", "ab\x1bOC|", "ab |", "P: ab |", 8},
    {"UpAndDownChangeNothing", "ab\x1b[A\x1b[B", "ab", "P: ab", 6},
    {"FunctionKeysChangeNothing", "a\x1bOP\x1b[24~\x1b[[Eb", "ab", "P: ab", 6},
    {"UnknownSequencesLeaveNothing", "a\x1b[2;5Xb\x1b[99~c", "abc", "P: abc", 7},
    {"ControlCharactersShowAsGlyphs", "a\x1a\x01\x13", "a\x1a\x01\x13", "P: a→☺‼", 8},
    {"TypedGlyphsBecomeTheirBytes", "caf\xc3\xa9 \xe2\x99\xa6", "caf\x82 \x04", "P: café ♦", 10},
    {"GlyphOfAnEditingCodeOnlyBeeps", "a\xe2\x99\xa5\xe2\x99\xaa" "b", "ab", "P: ab", 6},
    {"CharacterWithoutAByteOnlyBeeps", "a\xe2\x82\xac" "b", "ab", "P: ab", 6},
};
INSTANTIATE_TEST_SUITE_P(Keys, EchoTest, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& case_info) { return case_info.param.name; });

TEST_F(TerminalConsoleTest, BeepsGoToStandardOutput) {
  Open(6, 40, {Report(1, 1), "a\xe2\x99\xa5\x1b[A\x1b[1;5H\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, "a");
  EXPECT_EQ(Output(), "\a\a\a");
}

}  // namespace
}  // namespace tovek
