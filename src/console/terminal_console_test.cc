/*
 * Drives a TerminalConsole with scripted terminal input and checks the screen, terminal settings
 * and standard output it leaves behind. A test opens the console over a fake terminal whose input
 * comes in chunks divided by pauses, makes the calls of a dialogue, then compares the fake screen
 * or the snapshots kept while keys were awaited. The console asks its questions in its
 * constructor, so the first chunk usually carries the answers and later chunks the keys, in the
 * order they are read. Teardown restores the console and checks what must hold after a run; a
 * derived fixture adds the rules for a terminal that takes no sequences.
 */
#include "console/terminal_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/script_hint.h"
#include "failure/fake_error_lines.h"
#include "failure/run_time_error.h"
#include "posix/stop_signal.h"
#include "terminal/fake_standard_streams.h"
#include "terminal/fake_terminal_io.h"
#include "terminal/terminal_settings.h"

namespace tovek {
namespace {

// Rows and columns count from 1, so Report(3, 1) gives ESC [3;1R.
std::string Report(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R"; }

// The terminal's answers to the questions at start: its cursor style (a
// steady block) and where the cursor is.
std::string Answers(int row, int column) { return "\x1bP1$r2 q\x1b\\" + Report(row, column); }

class TerminalConsoleTest : public testing::Test {
 protected:
  // `typed` starts with the terminal's answer to the cursor question, when
  // the test wants one; a pause lies between chunks.
  void Open(int rows, int columns, std::vector<std::string> typed, TerminalConsoleOptions options = {},
            std::string redirected_input = "") {
    auto io = std::make_unique<FakeTerminalIo>(rows, columns, std::move(typed));
    // Taken before the move, since the console owns the fake from then on. The pointer, and
    // references got through it, are good only while console_ lives.
    io_ = io.get();
    // A console left from an earlier case still refers to the streams replaced here, so it has to
    // be restored before the next Open: its destructor's Restore then returns at once.
    streams_ = std::make_unique<FakeStandardStreams>(std::move(redirected_input));
    console_ = std::make_unique<TerminalConsole>(std::move(io), *streams_, options, errors_);
  }

  // Some tests that loop over cases also call this by hand, to get these checks for each case.
  // They then reset console_, so the automatic call after the test finds nothing to do.
  void TearDown() override {
    if (!console_) return;
    // The checks below concern the terminal as it is given back, so the run is ended first. After
    // a test that has already restored, this call does nothing.
    console_->Restore();
    // The console positions every character itself and sends only what the
    // screen model knows.
    EXPECT_EQ(screen().unexpected(), std::vector<std::string>{});
    // An autowrap means that the terminal moved to the next row by itself, not because the console
    // placed the cursor there.
    if (!terminal_wraps_) {
      EXPECT_EQ(screen().autowraps(), 0);
    }
    EXPECT_TRUE(SameSettings(io_->settings(), SampleCookedSettings()));
    // A mode taken for the run is given back.
    EXPECT_NE(screen().alt_sends_escape(), 'h');
  }

  FakeScreen& screen() { return io_->screen(); }
  std::string Output() const { return streams_->output(); }
  void ExpectCursorAt(int row, int column) {
    EXPECT_EQ(screen().cursor_row(), row);
    EXPECT_EQ(screen().cursor_column(), column);
  }

  FakeTerminalIo* io_ = nullptr;
  // A plain terminal's long echo is left to the terminal's own wrapping.
  bool terminal_wraps_ = false;
  std::unique_ptr<FakeStandardStreams> streams_;
  FakeErrorLines errors_;
  // Declared after the streams and the error lines so that it is destroyed before them: its
  // destructor calls Restore, which may still write the hint to errors_.
  std::unique_ptr<TerminalConsole> console_;
};

// Starting on row 3, the banner and an empty line take rows 3 and 4, the three replies rows 5 to
// 7, another empty line row 8, and the question row 9.
TEST_F(TerminalConsoleTest, TheDialogueOnTheScreen) {
  Open(25, 80, {Answers(3, 1), "sample.sch\r", "abc\r", "XY\r", "y"});
  console_->PrintLine("Banner");
  console_->PrintLine("");
  ASSERT_EQ(console_->ReadReply("Name: ").text, "sample.sch");
  ASSERT_EQ(console_->ReadReply("Search for  : ").text, "abc");
  ASSERT_EQ(console_->ReadReply("Replace with: ").text, "XY");
  console_->PrintLine("");
  console_->PrintText("Are you sure? ");
  EXPECT_EQ(console_->WaitKey(), "y");
  // The question is 14 characters long with its trailing blank, so the cursor waits in column 15.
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
  // The blanks on both sides of the 3 come from FormatCount. PrintCount makes no line end, so the
  // next text follows on the same row.
  EXPECT_EQ(screen().Row(11), " 3 strings were replaced.");
  console_->Restore();
  ExpectCursorAt(12, 1);
  EXPECT_TRUE(screen().cursor_visible());
  EXPECT_EQ(screen().scroll_top(), 1);
  EXPECT_EQ(screen().scroll_bottom(), 25);
  // Dialogue text reaches the screen through the terminal's own channel. Standard output gets
  // bytes only for a beep or when it is redirected.
  EXPECT_EQ(Output(), "");
}

TEST_F(TerminalConsoleTest, EachOperationGoesOutInOneWrite) {
  Open(5, 10, {Answers(4, 1), "abc", "\r"});
  int writes = io_->writes();
  // These 28 characters fill three rows of ten columns, yet leave in one write, because the screen
  // holds its bytes until Flush.
  console_->PrintLine("a line longer than the width");
  EXPECT_EQ(io_->writes(), writes + 1);
  writes = io_->writes();
  console_->ReadReply("P: ");
  // The prompt with the first echo, the echo after the typing, the Enter.
  EXPECT_EQ(io_->writes(), writes + 3);
}

TEST_F(TerminalConsoleTest, RawModeForTheRunAndSettingsGivenBackAsFound) {
  Open(25, 80, {Answers(1, 1)});
  const termios raw = io_->settings();
  // With ISIG set, Ctrl+C would raise a signal instead of arriving as the byte 0x03, which the
  // editor takes as a break. With ICANON set, keys would be held back until a whole line was
  // typed.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // ICRNL would turn Enter's carriage return into a line feed, and IXON would take Ctrl+S and
  // Ctrl+Q for flow control instead of passing them on as keys.
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  // Without output processing a line feed gets no carriage return from the driver, so the console
  // has to send both itself.
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_TRUE(io_->keeping_across_stops());
  console_->Restore();
  // The second call must change nothing: the counts below allow one change to raw mode and one
  // giving back.
  console_->Restore();
  EXPECT_FALSE(io_->keeping_across_stops());
  ASSERT_EQ(io_->applied().size(), 2u);
  EXPECT_TRUE(SameSettings(io_->applied().back(), SampleCookedSettings()));
  // Given back with what was typed and not read dropped.
  EXPECT_EQ(io_->given_back(), 1);
}

TEST_F(TerminalConsoleTest, TheTextAreaScrollsAndTheBottomRowStays) {
  // The text area is rows 1 to 4 and printing starts on its last row, so each of the three line
  // ends scrolls it by one: "one" ends on row 1 and row 4 is left empty.
  Open(5, 20, {Answers(4, 1)});
  screen().PutText(5, "bottom");
  for (const char* line : {"one", "two", "three"}) console_->PrintLine(line);
  // Each line end on the text area's last row scrolls it; the bottom row
  // stays where it is.
  EXPECT_EQ(screen().Text(), "one\ntwo\nthree\n\nbottom\n");
  EXPECT_EQ(screen().scroll_bottom(), 4);
}

TEST_F(TerminalConsoleTest, StartOnTheBottomRowScrollsFirst) {
  Open(5, 20, {Answers(5, 1)});
  // Put on row 4 after the console has opened, this text stands on row 3 after the first print.
  // The scroll that frees the bottom row therefore comes with the first text, not with the
  // opening.
  screen().PutText(4, "$ tovek");
  console_->PrintText("Banner");
  EXPECT_EQ(screen().Row(3), "$ tovek");
  EXPECT_EQ(screen().Row(4), "Banner");
  EXPECT_EQ(screen().Row(5), "");
}

TEST_F(TerminalConsoleTest, WithoutAnAnswerTheBottomRowIsTakenAndTypeAheadKept) {
  // The first chunk holds keys but no report, so the wait for the answer ends at the pause and the
  // cursor is taken to be at row 5, column 1. The keys read meanwhile are queued: "ab", Left onto
  // the "b", then "c" from the next chunk overwrites it and gives "ac".
  Open(5, 20, {"ab\x1b[D", "c\r"});
  screen().PutText(4, "$ tovek");
  const ReplyResult reply = console_->ReadReply("P: ");
  EXPECT_EQ(reply.text, "ac");
  // The start scroll, then the reply's line end on the text area's last row.
  EXPECT_EQ(screen().Row(2), "$ tovek");
  EXPECT_EQ(screen().Row(3), "P: ac");
}

TEST_F(TerminalConsoleTest, TypeAheadBeforeTheAnswerStaysQueued) {
  Open(25, 80, {"xy" + Answers(2, 1), "\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, "xy");
  EXPECT_EQ(screen().Row(2), "P: xy");
}

TEST_F(TerminalConsoleTest, ASizeOfZeroMeansTheUsualScreen) {
  auto io = std::make_unique<FakeTerminalIo>(25, 80, std::vector<std::string>{Answers(1, 1)});
  // Open is not used here because the size must be zero before the constructor asks for it.
  io->set_size(ScreenSize{0, 0});
  io_ = io.get();
  streams_ = std::make_unique<FakeStandardStreams>("");
  console_ = std::make_unique<TerminalConsole>(std::move(io), *streams_, TerminalConsoleOptions{});
  // On the assumed 80 columns, 79 characters leave the cursor in the last one. "bb" needs two
  // columns, so PutItem ends the line before it and the text lands whole on row 2.
  console_->PrintText(std::string(79, 'a'));
  console_->PrintText("bb");
  EXPECT_EQ(screen().Row(2), "bb");
}

TEST_F(TerminalConsoleTest, ALineOfExactlyTheWidthTakesOneRow) {
  Open(6, 10, {Answers(1, 1)});
  // Ten characters fill the row exactly. The line end that follows must not add to the wrap, or
  // "next" would stand on row 3.
  console_->PrintLine("0123456789");
  console_->PrintLine("next");
  EXPECT_EQ(screen().Row(1), "0123456789");
  EXPECT_EQ(screen().Row(2), "next");
  EXPECT_EQ(screen().Row(3), "");
}

// One run of keys with the reply and the echo it must give. The cursor column counts from 1 on the
// screen, and the prompt "P: " takes three columns, so an empty reply has its cursor in column 4.
// The default shape is the one for overwrite mode; insert mode shows "1 q".
struct EditCase {
  const char* name;
  std::string typed;
  std::string reply;
  std::string row;  // the first row before Enter
  int cursor_column;
  std::string shape = "3 q";
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of EditCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EchoTest : public TerminalConsoleTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EchoTest, KeysEditTheReplyAndTheEchoShowsIt) {
  const EditCase& c = GetParam();
  // The empty chunk adds a second pause before Enter. When the keys end in a lone Esc, the first
  // pause settles that no sequence follows, and the second catches the screen after the reply has
  // been erased.
  Open(6, 40, {Answers(1, 1), c.typed, "", "\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, c.reply);
  ASSERT_FALSE(io_->snapshots().empty());
  const ScreenSnapshot& before_enter = io_->snapshots().back();
  // The fake drops trailing blanks from a row, so an erased reply shows as "P:" although the
  // cursor is in column 4.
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

// In LeftThenOverwrite two Lefts put the cursor on the second "l", and "XY" replaces "lo": the
// reply is "helXY" and the cursor stands in column 3 + 5 + 1 = 9. In the tab case "ab" is filled
// up to eight characters, so "|" is the ninth and the cursor goes to column 13. Some literals are
// split because a hex escape takes in all hex digits that follow, and a "b" right after \xaa would
// become part of it.
const EditCase kEditCases[] = {
    {"PlainTyping", "hello", "hello", "P: hello", 9},
    {"BackspaceLeavesBlanks", "hello\x7f\x08", "hel", "P: hel", 7},
    {"LeftThenOverwrite", "hello\x1b[D\x1b[DXY", "helXY", "P: helXY", 9},
    {"InsertModeBlockCursor", "hello\x1b[H\x1b[2~>>", ">>hello", "P: >>hello", 6, "1 q"},
    {"MovingEndsInsertMode", "hello\x1b[2~\x1b[D", "hello", "P: hello", 8},
    {"EndEndsInsertMode", "hello\x1b[H\x1b[2~\x1b[F", "hello", "P: hello", 9},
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
    {"GlyphOfAnEditingCodeOnlyBeeps",
     "a\xe2\x99\xa5\xe2\x99\xaa"
     "b",
     "ab", "P: ab", 6},
    {"CharacterWithoutAByteOnlyBeeps",
     "a\xe2\x82\xac"
     "b",
     "ab", "P: ab", 6},
};
// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, EchoTest, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& case_info) { return case_info.param.name; });

TEST_F(TerminalConsoleTest, BeepsGoToStandardOutput) {
  // The heart, Up and Ctrl+Home each leave the reply as it is and beep once, which gives the three
  // bells. The heart is refused because its byte is an editing code.
  Open(6, 40, {Answers(1, 1), "a\xe2\x99\xa5\x1b[A\x1b[1;5H\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, "a");
  EXPECT_EQ(Output(), "\a\a\a");
}

// Answers that come after the wait for them is over: the Alt mode's, with
// its private marker, then the cursor position's.
const std::string kLateAnswers = "\x1b[?1036;2$y" + Report(3, 1);

TEST_F(TerminalConsoleTest, ALateAnswerIsPassedOverWhereverItComes) {
  struct Case {
    // The empty first chunk lets the wait at start run out with nothing read, so the decoder is
    // told to expect the missing answers later.
    const char* name;
    std::vector<std::string> typed;
    std::function<std::string(Console&)> wait;
    std::string got;
  };
  const Case cases[] = {
      {"AtAReply", {"", kLateAnswers + "ab\r"}, [](Console& c) { return c.ReadReply("P: ").text; }, "ab"},
      {"AtTheConfirmation", {"", kLateAnswers + "y"}, [](Console& c) { return c.WaitKey().value_or("end"); }, "y"},
      // The answer comes after the pause whose keys are dropped; the key
      // after it acknowledges, and what follows is the next key.
      {"AtTheAcknowledgement",
       {"", "", kLateAnswers, "k", "after"},
       [](Console& c) {
         c.WaitForAnyKey();
         return c.WaitKey().value_or("end");
       },
       "a"},
  };
  for (const Case& c : cases) {
    Open(6, 40, c.typed);
    EXPECT_EQ(c.wait(*console_), c.got) << c.name;
    // An answer taken for a key would beep, as the next test shows, so silence proves that it was
    // passed over.
    EXPECT_EQ(Output(), "") << c.name << ": no beep";
    TearDown();
    // Resetting here keeps the automatic teardown after the loop from checking the last case
    // again.
    console_.reset();
  }
}

TEST_F(TerminalConsoleTest, AnswersGivenInTimeMakeTheSameFormsKeysAgain) {
  // All answers arrive at start, so the decoder has none left to expect. The same forms later on
  // are ordinary unknown keys, and each of the two beeps.
  Open(6, 40, {"\x1b[?1036;2$y" + Answers(1, 1), "a\x1b[?1036;1$y" + Report(2, 2) + "\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, "a");
  EXPECT_EQ(Output(), "\a\a");
}

TEST_F(TerminalConsoleTest, ALongReplyScrollsTheTextAreaAndIsEditedAfterwards) {
  // The prompt and "abcdefg" fill row 4, so the other nine letters need a new row and the text
  // area scrolls: the echo now begins on row 3. With ">" inserted, prompt and reply are 20
  // characters and fill both rows exactly.
  Open(5, 10, {Answers(4, 1), "abcdefghijklmnop", "\x1b[H\x1b[2~>", "", "\r"});
  screen().PutText(5, "bottom");
  EXPECT_EQ(console_->ReadReply("P: ").text, ">abcdefghijklmnop");
  const std::vector<ScreenSnapshot>& shots = io_->snapshots();
  // The snapshots are read by index below, so too few must stop the test here.
  ASSERT_GE(shots.size(), 3u);
  // After typing: the reply ran past the text area's last row, which
  // scrolled; the bottom row stayed.
  EXPECT_EQ(shots[1].text, "\n\nP: abcdefg\nhijklmnop\nbottom\n");
  EXPECT_EQ(shots[1].row, 4);
  EXPECT_EQ(shots[1].column, 10);
  // Home and an insertion redraw both rows from where the echo now stands.
  EXPECT_EQ(shots.back().text, "\n\nP: >abcdef\nghijklmnop\nbottom\n");
  EXPECT_EQ(shots.back().row, 3);
  EXPECT_EQ(shots.back().column, 5);
}

TEST_F(TerminalConsoleTest, AReplyEndingInTheLastColumnWrapsTheCursorAtOnce) {
  Open(5, 10, {Answers(4, 1), "abcdefg", "", "\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, "abcdefg");
  const ScreenSnapshot& typed = io_->snapshots().back();
  EXPECT_EQ(typed.text, "\n\nP: abcdefg\n\n\n");
  EXPECT_EQ(typed.row, 4);
  EXPECT_EQ(typed.column, 1);
  console_->PrintText("next");
  // Filling the last column had already moved the cursor to the next row, and Enter makes its line
  // end from there. That leaves an empty row between the reply and "next".
  EXPECT_EQ(screen().Text(), "\nP: abcdefg\n\nnext\n\n");
}

TEST_F(TerminalConsoleTest, APromptEndingInTheLastColumnPutsTheEchoOnTheNextRow) {
  // The prompt's ten characters fill row 1, so the reply starts in column 1 of row 2 and "ab"
  // leaves the cursor in column 3.
  Open(5, 10, {Answers(1, 1), "ab", "", "\r"});
  EXPECT_EQ(console_->ReadReply("Prompt is:").text, "ab");
  EXPECT_EQ(io_->snapshots().back().text, "Prompt is:\nab\n\n\n\n");
  EXPECT_EQ(io_->snapshots().back().row, 2);
  EXPECT_EQ(io_->snapshots().back().column, 3);
}

TEST_F(TerminalConsoleTest, CtrlTShowsAndBlanksTheKeyLabelRow) {
  Open(4, 40, {Answers(1, 1), "a\x14", "", "\x14", "", "\r"});
  console_->ReadReply("P: ");
  const std::vector<ScreenSnapshot>& shots = io_->snapshots();
  ASSERT_GE(shots.size(), 4u);
  // Counted from the end, this is the screen with the labels shown, before the second Ctrl+T.
  // Labels stand eight columns apart, so 40 columns hold five. Drawing them must leave the cursor
  // where the reply has it.
  EXPECT_EQ(shots[shots.size() - 3].text, "P: a\n\n\n1       2       3       4       5\n");
  EXPECT_EQ(shots[shots.size() - 3].row, 1);
  EXPECT_EQ(shots[shots.size() - 3].column, 5);
  EXPECT_EQ(shots.back().text, "P: a\n\n\n\n");
  EXPECT_EQ(shots.back().column, 5);
}

TEST_F(TerminalConsoleTest, KeyLabelsStillShownAreBlankedAtTheEnd) {
  Open(4, 40, {Answers(1, 1), "\x14\r"});
  console_->ReadReply("P: ");
  EXPECT_EQ(screen().Row(4), "1       2       3       4       5");
  console_->Restore();
  EXPECT_EQ(screen().Row(4), "");
}

TEST_F(TerminalConsoleTest, BreakLeavesTheCursorAfterTheReplyForTheBreakText) {
  // Two Lefts put the cursor on the "b" when Ctrl+C comes. The break must first move it past the
  // "c", or "*Break*" would overwrite the reply.
  Open(6, 40, {Answers(1, 1), "abc\x1b[D\x1b[D\x03", "k"});
  const ReplyResult reply = console_->ReadReply("P: ");
  EXPECT_EQ(reply.ending, ReplyResult::Ending::kBreak);
  EXPECT_EQ(reply.text, "abc");
  console_->DiscardTypeAhead();
  console_->WriteFailureText("*Break*");
  console_->WaitForAnyKey();
  EXPECT_EQ(screen().Row(1), "P: abc*Break*");
  EXPECT_EQ(screen().Row(2), "Hit any key to return to system");
  console_->Restore();
  // The line end after the acknowledgement already put the cursor in column 1, so Restore adds no
  // further one.
  ExpectCursorAt(3, 1);
}

TEST_F(TerminalConsoleTest, TheAcknowledgementDropsKeysTypedBeforeItsPause) {
  Open(6, 40, {Answers(1, 1) + "early", "k", "after"});
  // The text is cut at each CR LF: an empty row 1, the report on row 2, the cursor on row 3.
  // WaitForAnyKey starts with a line end of its own, which leaves row 3 blank above its message.
  console_->WriteFailureText("\r\nReport line\r\n");
  console_->WaitForAnyKey();
  EXPECT_EQ(screen().Row(2), "Report line");
  EXPECT_EQ(screen().Row(3), "");
  EXPECT_EQ(screen().Row(4), "Hit any key to return to system");
  EXPECT_GT(io_->paused_ms(), 0);
  // "early" was dropped, "k" acknowledged, and what came with it dropped.
  EXPECT_EQ(io_->discards(), 2);
  EXPECT_EQ(console_->WaitKey(), "a");
}

TEST_F(TerminalConsoleTest, TheConfirmationTakesOneKeyOfOneOrTwoBytes) {
  Open(6, 40, {Answers(1, 1) + "y", "\x1b[A", "\x1b", "\x03"});
  console_->PrintText("Are you sure? ");
  EXPECT_EQ(console_->WaitKey(), "y");
  // Up comes as a zero byte followed by 0x48. The length must be given, since a plain C string
  // would end at the zero.
  EXPECT_EQ(console_->WaitKey(), std::string("\0\x48", 2));
  EXPECT_EQ(console_->WaitKey(), "\x1b");
  EXPECT_EQ(console_->WaitKey(), "\x03");
  EXPECT_EQ(screen().Row(1), "Are you sure?");
  EXPECT_FALSE(screen().cursor_visible());
}

TEST_F(TerminalConsoleTest, OutputRedirectedPromptsGoOutAndTheEchoStaysOnTheScreen) {
  TerminalConsoleOptions options;
  options.output_redirected = true;
  // Left puts the cursor on the "b" and Up only beeps. The bell goes out at once while the reply
  // is written at Enter, so it lands between the prompt and the reply.
  Open(6, 40, {Answers(3, 1), "ab\x1b[D\x1b[A", "", "\r"}, options);
  console_->PrintLine("Banner");
  EXPECT_EQ(console_->ReadReply("P: ").text, "ab");
  console_->PrintText("Are you sure? ");
  // The cursor stood on "b" at Enter: the rest from there, then the whole
  // reply, as redirected output always writes it.
  EXPECT_EQ(Output(), "Banner\r\nP: \abab\r\nAre you sure? ");
  EXPECT_EQ(screen().Text(), "\n\nab\n\n\n\n");
  EXPECT_EQ(io_->snapshots().back().row, 3);
  // The prompt is not on the screen, so the reply begins in column 1 and its "b" is in column 2.
  EXPECT_EQ(io_->snapshots().back().column, 2);
  console_->Restore();
  ExpectCursorAt(4, 1);
}

TEST_F(TerminalConsoleTest, InputRedirectedKeysAreTheBytesAndTheTerminalKeepsItsSettings) {
  TerminalConsoleOptions options;
  options.input_redirected = true;
  // The terminal supplies only the answers, and the keys come from the redirected bytes. The line
  // feed after the first carriage return does not become part of the second reply.
  Open(6, 40, {Answers(2, 1)}, options, "abc\x1b[Dxy\r\n" + std::string(20, 'z') + "\r");
  // Only for the answer to the cursor question was the terminal raw.
  ASSERT_EQ(io_->applied().size(), 2u);
  EXPECT_TRUE(SameSettings(io_->settings(), SampleCookedSettings()));
  // Esc erases; "[D" are characters from redirected input.
  EXPECT_EQ(console_->ReadReply("P: ").text, "[Dxy");
  EXPECT_EQ(console_->ReadReply("Q: ").text, std::string(20, 'z'));
  EXPECT_EQ(screen().Row(2), "P: [Dxy");
  EXPECT_EQ(screen().Row(3), "Q: " + std::string(20, 'z'));
  // The end of redirected input is an ordinary result here, whereas at the keyboard the same end
  // is treated as a hang-up.
  EXPECT_EQ(console_->WaitKey(), std::nullopt);
  EXPECT_EQ(io_->applied().size(), 2u);
}

// The hint for scripts waits until the terminal is given back, so it never
// lands in the middle of the dialogue on the screen; typed keys never call
// for it.
TEST_F(TerminalConsoleTest, HintForScriptsComesAfterTheScreenIsGivenBack) {
  struct Case {
    const char* name;
    bool input_redirected;
    std::string input;  // redirected, or typed
    bool reply_first;
    bool hinted;
  };
  // Line feeds do not end a reply, so the first input runs out before Enter: ReadReply throws and
  // the hint is due. At the confirmation either line end calls for it. The last row sends the same
  // "\r" from the keyboard, where no hint is wanted.
  const std::vector<Case> table = {
      {"LineFeedsInAReplyThatEnds", true, "a\nb\n", true, true},
      {"LineEndForTheKey", true, "\n", false, true},
      {"EnterForTheKey", true, "\r", false, true},
      {"YForTheKey", true, "Y", false, false},
      {"ReplyThatEndsWithoutLineFeed", true, "ab", true, false},
      {"EnterTypedForTheKey", false, "\r", false, false},
  };
  for (const Case& c : table) {
    // The error lines are shared by all the cases, so only those added after this count belong to
    // the current one.
    const size_t at_start = errors_.lines().size();
    TerminalConsoleOptions options;
    options.input_redirected = c.input_redirected;
    if (c.input_redirected) {
      Open(6, 40, {Report(1, 1)}, options, c.input);
    } else {
      Open(6, 40, {Report(1, 1), c.input}, options);
    }
    if (c.reply_first) {
      EXPECT_THROW(console_->ReadReply("P: "), RunTimeError) << c.name;
    } else {
      EXPECT_EQ(console_->WaitKey(), c.input) << c.name;
    }
    EXPECT_EQ(errors_.lines().size(), at_start) << c.name << ": nothing before the screen is given back";
    console_->Restore();
    const std::vector<std::string> written(errors_.lines().begin() + static_cast<std::ptrdiff_t>(at_start),
                                           errors_.lines().end());
    EXPECT_EQ(written, c.hinted ? std::vector<std::string>{std::string(kScriptHint)} : std::vector<std::string>{})
        << c.name;
  }
}

TEST_F(TerminalConsoleTest, TheCursorShapeIsLeftAloneWhenItWasNeverChanged) {
  Open(6, 40, {Answers(1, 1)});
  console_->PrintLine("x");
  console_->Restore();
  // The terminal did report its shape, but no reply was read, so the console never set another and
  // has nothing to put back.
  EXPECT_EQ(screen().cursor_shape(), "");
  EXPECT_TRUE(screen().cursor_visible());
}

TEST_F(TerminalConsoleTest, OutsideUtf8ControlBytesShowAsQuestionMarks) {
  TerminalConsoleOptions options;
  options.utf8 = false;
  Open(6, 40, {Answers(1, 1), "\x82\x01\r"}, options);
  // Only the display differs: the reply keeps the byte 0x01 while the screen gets a question mark
  // for it. The byte 0x82 is sent unchanged.
  EXPECT_EQ(console_->ReadReply("P: ").text, "\x82\x01");
  EXPECT_EQ(io_->written().find('\x01'), std::string::npos);
  EXPECT_NE(io_->written().find("\x82?"), std::string::npos);
}

// What the terminal was sent after a given point, with the control
// sequences dropped: the text an operator reads there.
std::string ControlBytesIn(const std::string& written) {
  // Gathers bytes below 0x20 other than carriage return, line feed, backspace and bell. An escape
  // sequence is noticed by its ESC, and plain output gives an empty string.
  std::string found;
  for (const char c : written) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control bytes.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n' && c != '\b' && c != '\a') found += c;
  }
  return found;
}

class PlainTerminalTest : public TerminalConsoleTest {
 protected:
  // A plain terminal is asked nothing, so the first chunk already holds keys and not answers.
  void OpenPlain(int columns, std::vector<std::string> typed) {
    TerminalConsoleOptions options;
    options.kind = TerminalKind::kPlain;
    Open(4, columns, std::move(typed), options);
  }
  void TearDown() override {
    if (console_) {
      // Restored before the checks, so that whatever the ending writes is covered by them too.
      console_->Restore();
      // Text, line ends, backspaces and nothing else; nothing was asked.
      EXPECT_EQ(ControlBytesIn(io_->written()), "");
      EXPECT_EQ(screen().questions(), std::vector<std::string>{});
      EXPECT_EQ(io_->stopped_bytes(), "");
    }
    TerminalConsoleTest::TearDown();
  }
};

// There is no cursor shape to expect, as a plain terminal is sent no sequences.
struct PlainEditCase {
  const char* name;
  std::string typed;
  std::string reply;
  std::string row;
  int cursor_column;
};

void PrintTo(const PlainEditCase& c, std::ostream* os) { *os << c.name; }

class PlainEchoTest : public PlainTerminalTest, public testing::WithParamInterface<PlainEditCase> {};

TEST_P(PlainEchoTest, TheEchoIsAppendedAndBackedOver) {
  const PlainEditCase& c = GetParam();
  OpenPlain(40, {c.typed, "", "\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, c.reply);
  const ScreenSnapshot& before_enter = io_->snapshots().back();
  EXPECT_EQ(before_enter.text.substr(0, before_enter.text.find('\n')), c.row);
  EXPECT_EQ(before_enter.column, c.cursor_column);
  console_->PrintText("z");
  EXPECT_EQ(screen().Row(2), "z");
}

// With no sequence to move right, Right writes the character under the cursor again: after Home,
// two of them rewrite "he" and leave the cursor in column 6. A change in the middle rewrites the
// rest and backs up over it, so Del on the "e" gives "hllo" with the cursor in column 5. The
// Ctrl+T literal is split because "c" is a hex digit.
const PlainEditCase kPlainEditCases[] = {
    {"PlainTyping", "hello", "hello", "P: hello", 9},
    {"BackspaceBlanksTheLastCharacter", "hello\x7f\x7f", "hel", "P: hel", 7},
    {"LeftAndOverwrite", "hello\x1b[D\x1b[DXY", "helXY", "P: helXY", 9},
    {"InsertRewritesTheRest", "hello\x1b[H\x1b[2~>>", ">>hello", "P: >>hello", 6},
    {"DelInTheMiddleRewritesTheRest", "hello\x1b[H\x1b[C\x1b[3~", "hllo", "P: hllo", 5},
    {"RightWritesTheCharacterAgain", "hello\x1b[H\x1b[C\x1b[C", "hello", "P: hello", 6},
    {"EscErasesTheWholeReply", "hello\x1b", "", "P:", 4},
    {"CtrlTDoesNothing",
     "ab\x14"
     "c",
     "abc", "P: abc", 7},
};
INSTANTIATE_TEST_SUITE_P(Keys, PlainEchoTest, testing::ValuesIn(kPlainEditCases),
                         [](const testing::TestParamInfo<PlainEditCase>& case_info) { return case_info.param.name; });

TEST_F(PlainTerminalTest, TheDialogueIsPlainLines) {
  OpenPlain(40, {"name\r", "n"});
  console_->PrintLine("Banner");
  EXPECT_EQ(console_->ReadReply("Name: ").text, "name");
  console_->PrintText("Are you sure? ");
  EXPECT_EQ(console_->WaitKey(), "n");
  console_->Restore();
  // The refusal leaves the cursor mid-line: the shell's prompt gets a line
  // of its own.
  EXPECT_EQ(io_->written(), "Banner\r\nName: name\r\nAre you sure? \r\n");
  // A line feed (as an editor's shell buffer sends for Enter) is taken as
  // a carriage return.
  EXPECT_NE(io_->applied().front().c_iflag & INLCR, 0u);
  EXPECT_EQ(screen().bells(), 0);
}

TEST_F(PlainTerminalTest, LongLinesWrapAtTheWidthAndALongEchoStaysOneLine) {
  // Prompt and reply take 15 columns on a terminal of ten, and the console adds no line end inside
  // the echo, so the terminal itself wraps it.
  terminal_wraps_ = true;
  // Home backs up over the 12 letters. Del writes the 11 that are left and one blank, then backs
  // up 12 again.
  OpenPlain(10, {"abcdefghijkl", "\x1b[H\x1b[3~", "\x03", "k"});
  console_->PrintLine("0123456789x");
  const ReplyResult reply = console_->ReadReply("P: ");
  EXPECT_EQ(reply.ending, ReplyResult::Ending::kBreak);
  EXPECT_EQ(reply.text, "bcdefghijkl");
  console_->WriteFailureText("*Break*");
  // The echo was rewritten from its start, a blank over the last
  // character, and backed up over the whole line; the break moved to the end.
  EXPECT_EQ(io_->written(), "0123456789\r\nx\r\nP: abcdefghijkl" + std::string(12, '\b') + "bcdefghijkl " +
                                std::string(12, '\b') + "bcdefghijkl*Break*");
}

// Each kind of terminal is asked and sent what its row says, and gets back
// exactly the shape and the Alt mode it had.
TEST_F(TerminalConsoleTest, EachKindIsAskedAndSentWhatItsRowSays) {
  struct Case {
    const char* name;
    TerminalKind kind;
    std::string answers;
    std::vector<std::string> questions;
    // The shape in overwrite mode, in insert mode, and at the end.
    std::string overwrite;
    std::string insert;
    std::string shape_at_the_end;
    // 'h' means the mode was set, 'l' that it was reset, and 0 that neither was sent.
    char alt_during;
    char alt_at_the_end;
  };
  const std::vector<std::string> all = {"?1036$p", "$q q", "6n"};
  const std::vector<std::string> position = {"6n"};
  constexpr TerminalKind kXterm = TerminalKind::kXtermFamily;
  // The shape is changed only where it can be put back: from the terminal's answer, or from a
  // default known for the kind, as in a tmux pane. An answer without a value counts as none. The
  // old form begins with 0 even for a known shape, so its "4 q" is still used.
  const Case cases[] = {
      {"Answered", kXterm, "\x1bP1$r2 q\x1b\\" + Report(1, 1), all, "3 q", "1 q", "2 q", 'h', 'l'},
      {"AnsweredInTheOldForm", kXterm, "\x1bP0$r4 q\x1b\\" + Report(1, 1), all, "3 q", "1 q", "4 q", 'h', 'l'},
      {"NotAnsweredNeverChanged", kXterm, Report(1, 1), all, "", "", "", 'h', 'l'},
      {"NotKnownNeverChanged", kXterm, "\x1bP0$r\x1b\\" + Report(1, 1), all, "", "", "", 'h', 'l'},
      {"TmuxPaneDefault", TerminalKind::kTmuxPane, Report(1, 1), all, "3 q", "1 q", "0 q", 'h', 'l'},
      {"OtherVt100NoControlString", TerminalKind::kVt100Family, Report(1, 1), {"?1036$p", "6n"}, "", "", "", 'h', 'l'},
      {"LinuxConsoleOwnShapes", TerminalKind::kLinuxConsole, Report(1, 1), position, "?2c", "?4c", "?0c", 0, 0},
      {"GnuScreenAskedNoControlString", TerminalKind::kGnuScreen, Report(1, 1), position, "", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    TerminalConsoleOptions options;
    options.kind = c.kind;
    // The reply and the Insert key come in separate chunks, so the last two snapshots show
    // overwrite mode and then insert mode.
    Open(6, 40, {c.answers, "a", "\x1b[2~", "\r"}, options);
    EXPECT_EQ(screen().alt_sends_escape(), c.alt_during) << c.name;
    console_->ReadReply("P: ");
    const std::vector<ScreenSnapshot>& shots = io_->snapshots();
    ASSERT_GE(shots.size(), 2u) << c.name;
    EXPECT_EQ(shots[shots.size() - 2].cursor_shape, c.overwrite) << c.name;
    EXPECT_EQ(shots.back().cursor_shape, c.insert) << c.name;
    console_->Restore();
    EXPECT_EQ(screen().cursor_shape(), c.shape_at_the_end) << c.name;
    EXPECT_EQ(screen().alt_sends_escape(), c.alt_at_the_end) << c.name;
    EXPECT_EQ(screen().questions(), c.questions) << c.name;
    TearDown();
    console_.reset();
  }
}

TEST_F(TerminalConsoleTest, AltSendsEscapeWhileTheKeyboardIsTheSource) {
  struct Case {
    const char* name;
    bool input_redirected;
    std::string answers;
    char during;
    char at_the_end;
  };
  // The digit after 1036 is the state reported: 1 set, 2 reset, 0 not recognized, 4 permanently
  // reset. The console sets the mode only when it is reset or the terminal gave no answer, and
  // then resets it at the end.
  const Case cases[] = {
      {"NoAnswerSetThenReset", false, Report(1, 1), 'h', 'l'},
      {"WasResetSetThenReset", false, "\x1b[?1036;2$y" + Report(1, 1), 'h', 'l'},
      {"WasSetLeftAlone", false, "\x1b[?1036;1$y" + Report(1, 1), 0, 0},
      {"NotKnownLeftAlone", false, "\x1b[?1036;0$y" + Report(1, 1), 0, 0},
      {"FixedLeftAlone", false, "\x1b[?1036;4$y" + Report(1, 1), 0, 0},
      {"KeysRedirectedNotAsked", true, Report(1, 1), 0, 0},
  };
  for (const Case& c : cases) {
    TerminalConsoleOptions options;
    options.input_redirected = c.input_redirected;
    Open(6, 40, {c.answers + "\r"}, options, "x\r");
    EXPECT_EQ(screen().alt_sends_escape(), c.during) << c.name;
    EXPECT_EQ(console_->ReadReply("P: ").text, c.input_redirected ? "x" : "") << c.name;
    console_->Restore();
    EXPECT_EQ(screen().alt_sends_escape(), c.at_the_end) << c.name;
    const std::vector<std::string>& asked = screen().questions();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "?1036$p"), c.input_redirected ? 0 : 1) << c.name;
    console_.reset();
  }
}

TEST_F(TerminalConsoleTest, TypeAheadAroundTheAnswersStaysQueued) {
  // One letter stands before, between and after the answers. Those read during the wait are queued
  // ahead of what is still unread, so the reply keeps the typed order.
  Open(25, 80,
       {"a\x1bP1$r2 q\x1b\\b\x1b[?1036;2$y"
        "c" +
            Report(2, 1) + "d",
        "\r"});
  EXPECT_EQ(console_->ReadReply("P: ").text, "abcd");
}

TEST_F(TerminalConsoleTest, SizesBeyondEightBitsAreUsed) {
  Open(300, 300, {Answers(300, 1), "abcdefghijklmno", "", "\r"});
  console_->PrintLine("Banner");
  console_->PrintText(std::string(290, '-'));
  EXPECT_EQ(console_->ReadReply("P:").text, "abcdefghijklmno");
  // Started on the bottom row: the text area ends on row 299, and a reply
  // wraps after column 300.
  EXPECT_EQ(screen().Row(296), "Banner");
  // The 290 dashes and "P:" leave eight columns of 300, so "abcdefgh" ends the row and the rest
  // wraps. Three scrolls (after the banner, at the wrap and at Enter) move the banner from row 299
  // to 296.
  EXPECT_EQ(screen().Row(297), std::string(290, '-') + "P:abcdefgh");
  EXPECT_EQ(screen().Row(298), "ijklmno");
  EXPECT_EQ(screen().Row(299), "");
  EXPECT_EQ(screen().scroll_bottom(), 299);
}

TEST_F(TerminalConsoleTest, TheRunEndsOnALineOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    bool input_redirected;
    std::string input;
    int given_back;
  };
  // From "nes" only the "n" is taken, and giving the settings back drops the rest so that it never
  // reaches the shell. With redirected input the terminal had its settings back since the start,
  // so the count is 0.
  const Case cases[] = {
      {"RefusedAtTheKeyboard", {Answers(1, 1), "nes\r"}, false, "", 1},
      {"RefusedFromRedirectedInput", {Answers(1, 1)}, true, "n", 0},
  };
  for (const Case& c : cases) {
    TerminalConsoleOptions options;
    options.input_redirected = c.input_redirected;
    Open(6, 40, c.typed, options, c.input);
    console_->PrintText("Are you sure? ");
    EXPECT_EQ(console_->WaitKey(), "n") << c.name;
    console_->Restore();
    // The question left the cursor in column 15 of row 1, so Restore makes the line end that
    // brings it here.
    ExpectCursorAt(2, 1);
    EXPECT_EQ(io_->given_back(), c.given_back) << c.name;
    console_.reset();
  }
}

TEST_F(TerminalConsoleTest, TheEndOfTheTerminalIsAHangUp) {
  struct Case {
    const char* name;
    std::function<void(Console&)> wait;
    std::string typed;
    int signal_that_comes;
    int ends_with;
  };
  // A signal of 0 means that none comes within the wait, and the run then ends as if by SIGHUP. A
  // signal that does come decides the ending, as SIGTERM shows. "early" is dropped by the
  // acknowledgement's pause, so the end of input is met after it.
  const Case cases[] = {
      {"AtTheConfirmation", [](Console& c) { c.WaitKey(); }, "", 0, SIGHUP},
      {"AtTheConfirmationTheSignalThatComes", [](Console& c) { c.WaitKey(); }, "", SIGTERM, SIGTERM},
      {"AtTheAcknowledgement", [](Console& c) { c.WaitForAnyKey(); }, "early", 0, SIGHUP},
      {"InAReply", [](Console& c) { c.ReadReply("P: "); }, "ab", SIGHUP, SIGHUP},
  };
  for (const Case& c : cases) {
    Open(6, 40, {Answers(1, 1) + c.typed});
    io_->DeliverOnHangUp(c.signal_that_comes);
    try {
      c.wait(*console_);
      ADD_FAILURE() << c.name << ": the wait ended without a stop";
    } catch (const StopBySignal& stop) {
      EXPECT_EQ(stop.signal, c.ends_with) << c.name;
    }
    EXPECT_EQ(io_->stop_signal_waits(), 1) << c.name;
    console_.reset();
  }
}

TEST_F(TerminalConsoleTest, AfterAStopAndContinueThePromptAndReplyAreDrawnAfresh) {
  // Report(5, 6) answers the question asked after the continue: "tovek" on row 5 leaves the cursor
  // in column 6. As that is not column 1, a line end comes first and the prompt is drawn on row 6.
  Open(8, 40, {Answers(1, 1), "ab\x1b[D", Report(5, 6), "c\r"});
  screen().PutText(8, "bottom");
  console_->PrintLine("Banner");
  // The shell writes its lines below the run's and leaves the cursor
  // mid-line, where the terminal reports it.
  io_->ContinueAtPause(1, "\r\n[1]+ Stopped\r\n$ fg\r\ntovek");
  EXPECT_EQ(console_->ReadReply("P: ").text, "ac");
  EXPECT_EQ(screen().Row(1), "Banner");
  EXPECT_EQ(screen().Row(2), "P: ab");
  EXPECT_EQ(screen().Row(5), "tovek");
  // A new line, the prompt and the reply, edited on from where its cursor
  // was (on the "b", in overwrite mode).
  EXPECT_EQ(screen().Row(6), "P: ac");
  EXPECT_EQ(screen().Row(8), "bottom");
  EXPECT_EQ(screen().scroll_bottom(), 7);
  // While stopped the terminal had its whole screen, its shape and its
  // Alt mode back.
  EXPECT_NE(io_->stopped_bytes().find("\x1b[r"), std::string::npos);
  EXPECT_NE(io_->stopped_bytes().find("\x1b[2 q"), std::string::npos);
  EXPECT_NE(io_->stopped_bytes().find("\x1b[?1036l"), std::string::npos);
  EXPECT_EQ(screen().alt_sends_escape(), 'h');
  // A continue asks only for the cursor position; the shape and the Alt mode are known from the
  // start.
  EXPECT_EQ(screen().questions().back(), "6n");
}

TEST_F(TerminalConsoleTest, AfterAContinueTheKeyLabelRowShownIsDrawnAgain) {
  Open(8, 40, {Answers(1, 1), "a\x14", Report(8, 1), "b\r"});
  // Enough lines from the shell to scroll the whole screen, the key-label
  // row with it.
  io_->ContinueAtPause(1, "\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n$ fg\r\n");
  EXPECT_EQ(console_->ReadReply("P: ").text, "ab");
  // The prompt below the shell's lines, scrolled up by the reply's line end.
  EXPECT_EQ(screen().Row(5), "$ fg");
  EXPECT_EQ(screen().Row(6), "P: ab");
  EXPECT_EQ(screen().Row(8), "1       2       3       4       5");
}

TEST_F(TerminalConsoleTest, AfterAContinueWithNothingWrittenTheReplyGoesOnInPlace) {
  // Row 1, column 6 is where the echo had left the cursor, so nothing is drawn again and only the
  // cursor is shown anew.
  Open(8, 40, {Answers(1, 1), "ab", Report(1, 6), "c", "\r"});
  io_->ContinueAtPause(1, "");
  EXPECT_EQ(console_->ReadReply("P: ").text, "abc");
  EXPECT_EQ(screen().Row(1), "P: abc");
  EXPECT_EQ(screen().Row(2), "");
  // The cursor was shown again in its shape before the next key.
  const ScreenSnapshot& after_continue = io_->snapshots()[2];
  EXPECT_TRUE(after_continue.cursor_visible);
  EXPECT_EQ(after_continue.cursor_shape, "3 q");
  EXPECT_EQ(after_continue.column, 6);
}

TEST_F(TerminalConsoleTest, AfterAContinueAtTheConfirmationItsLineIsDrawnAgain) {
  // The shell's lines leave the cursor at the start of row 3, so no extra line end is made. No
  // reply is being read, and only the open line with the question is written again.
  Open(8, 40, {Answers(1, 1), Report(3, 1), "y"});
  console_->PrintText("Are you sure? ");
  io_->ContinueAtPause(0, "\r\n$ fg\r\n");
  EXPECT_EQ(console_->WaitKey(), "y");
  EXPECT_EQ(screen().Row(2), "$ fg");
  EXPECT_EQ(screen().Row(3), "Are you sure?");
  ExpectCursorAt(3, 15);
}

TEST_F(PlainTerminalTest, AfterAContinueThePromptAndReplyAreWrittenAgain) {
  OpenPlain(40, {"ab", "c\r"});
  // A plain terminal is not asked for its position, so prompt and reply are simply written again
  // where the cursor is. That is row 4, the last one, and the line end at Enter scrolls them to
  // row 3.
  io_->ContinueAtPause(0, "\r\n[1]+ Stopped\r\n$ fg\r\n");
  EXPECT_EQ(console_->ReadReply("P: ").text, "abc");
  const std::string& written = io_->written();
  EXPECT_EQ(written, "P: abP: abc\r\n");
  EXPECT_EQ(screen().Row(2), "$ fg");
  EXPECT_EQ(screen().Row(3), "P: abc");
}

}  // namespace
}  // namespace tovek
