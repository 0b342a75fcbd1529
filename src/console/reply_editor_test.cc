/*
 * Feeds sequences of keys to ApplyKey and checks the reply, cursor, insert mode and number of
 * beeps they lead to. Most checks are rows of EditCase, built by joining key lists with + and run
 * by the one body of ReachesState. A row can imitate either typing, where each character is placed
 * at once, or redirected input, where characters stay in groups. Two tests at the end stand apart
 * from the tables: one follows a line too long for the reply, the other looks at the flags that
 * ApplyKey returns.
 */
#include "console/reply_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "keys/key_mapping.h"

namespace tovek {
namespace {

// Keys as redirected input delivers them: each byte through KeyForByte.
std::vector<Key> Bytes(std::string_view bytes) {
  std::vector<Key> keys;
  for (char c : bytes) keys.push_back(KeyForByte(static_cast<uint8_t>(c)));
  return keys;
}

// The left side is taken by value, so a chain such as Bytes("ab") + kHome + kIns grows a copy and
// leaves the shared key constants unchanged.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Key> Code(uint8_t c) { return {Key::Code(c)}; }

// One row: the keys to feed and the state expected once the last pending group has been placed.
// The name also becomes part of the test's name, so within one table it must be unique and made of
// letters, digits or underscores.
struct EditCase {
  const char* name;
  std::vector<Key> keys;
  std::string reply;
  size_t cursor;
  bool insert_mode;
  // The total over the whole row, counting groups refused for length as well as codes that beep by
  // themselves.
  int beeps;
  // At the keyboard each character is placed as soon as no further key
  // waits; from redirected input groups close at 16 or an editing code.
  bool typed = false;
};

// Cases print by name in test output.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class ReplyEditorTest : public testing::TestWithParam<EditCase> {};

TEST_P(ReplyEditorTest, ReachesState) {
  const EditCase& c = GetParam();
  ReplyEditor editor;
  int beeps = 0;
  for (Key key : c.keys) {
    beeps += ApplyKey(editor, key).beeps;
    // Placing after each key keeps the pending group from growing past one character, so at the
    // limit only the single character that does not fit is refused. PlacePendingGroup has to stay
    // to the right of the &&, or the redirected rows would be placed one by one too.
    if (c.typed && !PlacePendingGroup(editor)) ++beeps;
  }
  // A row that ends in characters still has them pending here; without this step "abc" alone would
  // leave the reply empty. After an editing code the group is already empty and the call changes
  // nothing.
  if (!PlacePendingGroup(editor)) ++beeps;
  EXPECT_EQ(editor.reply, c.reply);
  EXPECT_EQ(editor.cursor, c.cursor);
  EXPECT_EQ(editor.insert_mode, c.insert_mode);
  EXPECT_EQ(beeps, c.beeps);
}

// As long as a reply may be. In groups it is 15 times 16 characters, which makes 240, and a last
// group of 15.
const std::string k255(255, 'x');

// The editing keys by their names on the keyboard. Esc and Ctrl-U stay bytes:
// both arrive as the one editing code, and the rows show each byte's way there.
const std::vector<Key> kHome = Code(code::kHome);
const std::vector<Key> kEnd = Code(code::kEnd);
const std::vector<Key> kIns = Code(code::kInsert);
const std::vector<Key> kLeft = Code(code::kLeft);
const std::vector<Key> kRight = Code(code::kRight);
const std::vector<Key> kCtrlLeft = Code(code::kWordLeft);
const std::vector<Key> kCtrlRight = Code(code::kWordRight);
const std::vector<Key> kCtrlEnd = Code(code::kDeleteToEnd);
const std::vector<Key> kBackspace = Code(code::kBackspace);
const std::vector<Key> kDel = Code(code::kDelete);
const std::vector<Key> kTab = Code(code::kTab);
// This code changes no text and does not beep, but it still places the pending group and ends
// insert mode, as the CtrlJEndsIt row shows.
const std::vector<Key> kCtrlJ = Code(code::kCtrlEnter);
const std::vector<Key> kEnter = Code(code::kEnter);
const std::vector<Key> kCtrlC = Code(code::kBreak);
constexpr const char* kEscByte = "\x1B";
constexpr const char* kCtrlUByte = "\x15";

// The rows at the limit depend on how characters are grouped. With 256 characters, typing loses
// only the last one, while redirected input loses the whole sixteenth group, since 240 + 16 passes
// 255, and keeps 240. Tab at 250 needs 8 - 250 % 8 = 6 blanks, which would make 256, so it beeps
// and adds none. Overwriting at the start of a full reply does not lengthen it and is accepted.
// BeepingControls gives its length of 5 because the NUL at its end would otherwise cut the string
// short.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReplyEditorTest,
    testing::Values(
        EditCase{"PlainTyping", Bytes("abc"), "abc", 3, false, 0},
        EditCase{"BlanksCommasQuotesKept", Bytes(" a, \"b\" "), " a, \"b\" ", 8, false, 0},
        EditCase{"OverwriteReplacesUnderCursor", Bytes("abcd") + kHome + Bytes("XY"), "XYcd", 2, false, 0},
        EditCase{"InsertShiftsRest", Bytes("abcd") + kHome + kIns + Bytes("XY"), "XYabcd", 2, true, 0},
        EditCase{"InsertToggledTwiceIsOverwrite", Bytes("ab") + kHome + kIns + kIns + Bytes("Z"), "Zb", 1, false, 0},
        EditCase{"CursorMoveEndsInsertMode", Bytes("ab") + kIns + kLeft, "ab", 1, false, 0},
        EditCase{"BackspaceDeletesBeforeCursor", Bytes("abc") + kBackspace, "ab", 2, false, 0},
        EditCase{"BackspaceAtStartDeletesFirst", Bytes("abc") + kHome + kBackspace, "bc", 0, false, 0},
        EditCase{"BackspaceOnEmptyDoesNothing", kBackspace, "", 0, false, 0},
        EditCase{"BackspaceKeepsInsertMode", Bytes("ab") + kIns + kBackspace, "a", 1, true, 0},
        EditCase{"DelUnderCursor", Bytes("abc") + kHome + kDel, "bc", 0, false, 0},
        EditCase{"DelAtEndDoesNothingSilently", Bytes("abc") + kDel, "abc", 3, false, 0},
        EditCase{"LeftAtStartSilent", kLeft + kLeft + Bytes("a"), "a", 1, false, 0},
        EditCase{"RightAtEndAddsBlank", Bytes("ab") + kRight + kRight, "ab  ", 4, false, 0},
        EditCase{"RightInsideMoves", Bytes("abc") + kHome + kRight + Bytes("X"), "aXc", 2, false, 0},
        EditCase{"EndMovesToEnd", Bytes("abc") + kHome + kEnd + Bytes("d"), "abcd", 4, false, 0},
        EditCase{"WordLeftLandsOnWordStart", Bytes("one two  ") + kCtrlLeft, "one two  ", 4, false, 0},
        EditCase{"WordLeftTwice", Bytes("one two") + kCtrlLeft + kCtrlLeft, "one two", 0, false, 0},
        EditCase{"WordRightSkipsWordThenGap", Bytes("one, two") + kHome + kCtrlRight, "one, two", 5, false, 0},
        EditCase{"WordRightAtLastWordGoesToEnd", Bytes("one two") + kHome + kCtrlRight + kCtrlRight, "one two", 7,
                 false, 0},
        EditCase{"DeleteToEnd", Bytes("abcdef") + kHome + kRight + kRight + kCtrlEnd, "ab", 2, false, 0},
        EditCase{"EscErasesAll", Bytes("abc") + Bytes(kEscByte) + Bytes("d"), "d", 1, false, 0},
        EditCase{"CtrlUErasesAll", Bytes("abc") + Bytes(kCtrlUByte), "", 0, false, 0},
        EditCase{"TabToNextStop", Bytes("abc") + kTab + Bytes("d"), "abc     d", 9, false, 0},
        EditCase{"TabAtStopIsEight", kTab, "        ", 8, false, 0},
        EditCase{"TabInInsertMode", Bytes("ab") + kHome + kIns + kTab, "        ab", 8, true, 0},
        EditCase{"UpDownBeep", Code(code::kUp) + Code(code::kDown), "", 0, false, 2},
        EditCase{"FunctionKeysSilent", Code(code::kF1) + Code(code::kF12) + Bytes("a"), "a", 1, false, 0},
        EditCase{"BeepingControls", Bytes(std::string("\x07\x0C\x1E\x1F\0", 5)), "", 0, false, 5},
        EditCase{"OtherKeyBeeps", Code(code::kOtherKey), "", 0, false, 1},
        EditCase{"ControlCharactersJoinReply", Bytes("\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A"),
                 "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A", 11, false, 0},
        EditCase{"HighBytesAndDelAreCharacters", Bytes("\x7F\x82\xFF"), "\x7F\x82\xFF", 3, false, 0},
        EditCase{"CtrlJDoesNothing", Bytes("ab") + kCtrlJ + Bytes("c"), "abc", 3, false, 0},
        EditCase{"Exactly255Accepted", Bytes(k255), k255, 255, false, 0},
        EditCase{"The256thTypedRefused", Bytes(k255 + "y"), k255, 255, false, 1, true},
        EditCase{"EditingStillWorksWhenFull", Bytes(k255 + "y") + kBackspace + Bytes("z"), k255.substr(1) + "z", 255,
                 false, 1, true},
        EditCase{"RedirectedGroupPastLimitRefusedWhole", Bytes(k255 + "y"), k255.substr(0, 240), 240, false, 1},
        EditCase{"RightAtFullReplyBeeps", Bytes(k255) + kRight, k255, 255, false, 1},
        EditCase{"TabPastLimitBeeps", Bytes(std::string(250, 'x')) + kTab, std::string(250, 'x'), 250, false, 1},
        EditCase{"OverwriteInsideFullReplyFits", Bytes(k255) + kHome + Bytes("ab"), "ab" + k255.substr(2), 2, false, 0},
        EditCase{"BreakMovesCursorToEnd", Bytes("abc") + kHome + kCtrlC, "abc", 3, false, 0}),
    [](const testing::TestParamInfo<EditCase>& param_info) { return std::string(param_info.param.name); });

// Each key that switches insert mode off, then one that leaves it on: the
// character typed after the key shows which mode it left behind.
INSTANTIATE_TEST_SUITE_P(
    InsertMode, ReplyEditorTest,
    testing::Values(
        EditCase{"LeftEndsIt", Bytes("abc") + kIns + kLeft + Bytes("X"), "abX", 3, false, 0},
        EditCase{"RightEndsIt", Bytes("abc") + kHome + kIns + kRight + Bytes("X"), "aXc", 2, false, 0},
        EditCase{"HomeEndsIt", Bytes("ab") + kIns + kHome + Bytes("X"), "Xb", 1, false, 0},
        EditCase{"EndEndsIt", Bytes("ab") + kHome + kIns + kEnd + Bytes("X"), "abX", 3, false, 0},
        EditCase{"CtrlLeftEndsIt", Bytes("ab cd") + kIns + kCtrlLeft + Bytes("X"), "ab Xd", 4, false, 0},
        EditCase{"CtrlRightEndsIt", Bytes("ab cd") + kHome + kIns + kCtrlRight + Bytes("X"), "ab Xd", 4, false, 0},
        EditCase{"CtrlEndEndsIt", Bytes("abcd") + kHome + kRight + kIns + kCtrlEnd + Bytes("X"), "aX", 2, false, 0},
        EditCase{"EscEndsIt", Bytes("ab") + kIns + Bytes(kEscByte) + Bytes("X"), "X", 1, false, 0},
        EditCase{"CtrlUEndsIt", Bytes("ab") + kIns + Bytes(kCtrlUByte) + Bytes("X"), "X", 1, false, 0},
        EditCase{"CtrlJEndsIt", Bytes("ab") + kHome + kIns + kCtrlJ + Bytes("X"), "Xb", 1, false, 0},
        EditCase{"EnterEndsIt", Bytes("ab") + kHome + kIns + kEnter + Bytes("X"), "Xb", 1, false, 0},
        EditCase{"DelKeepsIt", Bytes("abc") + kHome + kIns + kDel + Bytes("X"), "Xbc", 1, true, 0},
        EditCase{"KeyLabelsKeepIt", Bytes("ab") + kHome + kIns + Code(code::kKeyLabels) + Bytes("X"), "Xab", 1, true,
                 0},
        EditCase{"FunctionKeyKeepsIt", Bytes("ab") + kHome + kIns + Code(code::kF1) + Bytes("X"), "Xab", 1, true, 0},
        EditCase{"BeepingKeyKeepsIt", Bytes("ab") + kHome + kIns + Code(code::kUp) + Bytes("X"), "Xab", 1, true, 1}),
    [](const testing::TestParamInfo<EditCase>& param_info) { return std::string(param_info.param.name); });

// Words are runs of letters and digits: a run of digits is a word of its own.
INSTANTIATE_TEST_SUITE_P(
    Words, ReplyEditorTest,
    testing::Values(EditCase{"CtrlLeftStopsAtDigits", Bytes("ab 12 cd") + kCtrlLeft + kCtrlLeft + Bytes("X"),
                             "ab X2 cd", 4, false, 0},
                    EditCase{"CtrlRightStopsAfterDigits",
                             Bytes("ab 12 cd") + kHome + kCtrlRight + kCtrlRight + Bytes("X"), "ab 12 Xd", 7, false, 0},
                    EditCase{"LettersAndDigitsAreOneWord", Bytes("x a1b2") + kCtrlLeft + Bytes("Y"), "x Y1b2", 3, false,
                             0}),
    [](const testing::TestParamInfo<EditCase>& param_info) { return std::string(param_info.param.name); });

// The 300 characters make 18 groups of 16 and 12 left over. The first 15 groups fill 240 places.
// Groups 16, 17 and 18 would each reach 256, so each is dropped with one beep, which loses
// characters 240 to 287. The last 12 are placed when Enter arrives and fit, since 240 + 12 = 252.
// A refusal therefore does not close the reply to later, shorter groups.
TEST(ReplyEditorTest, LongRedirectedLineLosesWholeGroupsOfSixteen) {
  std::string line;
  // The letters repeat every 26 characters and not every 16, so neighbouring groups differ and the
  // comparison shows which ones were kept.
  for (int i = 1; i <= 300; ++i) line.push_back(static_cast<char>('A' + i % 26));
  ReplyEditor editor;
  int beeps = 0;
  // The carriage return matters: no PlacePendingGroup call follows the loop, so the final 12
  // characters reach the reply only through the editing code it maps to.
  for (Key key : Bytes(line + "\r")) beeps += ApplyKey(editor, key).beeps;
  EXPECT_EQ(editor.reply, line.substr(0, 240) + line.substr(288, 12));
  EXPECT_EQ(beeps, 3);
}

TEST(ReplyEditorTest, EffectsOfEnterBreakAndKeyLabels) {
  // One editor serves all four calls, because ApplyKey starts a new EditEffect each time and no
  // flag carries over from the key before. The last line checks this for a plain character after
  // an Enter.
  ReplyEditor editor;
  EXPECT_TRUE(ApplyKey(editor, Key::Code(code::kEnter)).enter);
  EXPECT_TRUE(ApplyKey(editor, Key::Code(code::kBreak)).brk);
  EXPECT_TRUE(ApplyKey(editor, Key::Code(code::kKeyLabels)).toggle_key_labels);
  EXPECT_FALSE(ApplyKey(editor, Key::Character('a')).enter);
}

}  // namespace
}  // namespace tovek
