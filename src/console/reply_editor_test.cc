#include "console/reply_editor.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovek {
namespace {

// Keys as redirected input delivers them: each byte through KeyForByte.
std::vector<Key> Bytes(std::string_view bytes) {
  std::vector<Key> keys;
  for (char c : bytes) keys.push_back(KeyForByte(static_cast<uint8_t>(c)));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Key> Code(uint8_t c) { return {Key::Code(c)}; }

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  std::string reply;
  size_t cursor;
  bool insert_mode;
  int beeps;
  // At the keyboard each character is placed as soon as no further key
  // waits; from redirected input groups close at 16 or an editing code.
  bool typed = false;
};

// Cases print by name in test output.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class ReplyEditorTable : public testing::TestWithParam<EditCase> {};

TEST_P(ReplyEditorTable, ReachesState) {
  const EditCase& c = GetParam();
  ReplyEditor editor;
  int beeps = 0;
  for (Key key : c.keys) {
    beeps += ApplyKey(editor, key).beeps;
    if (c.typed && !PlacePendingGroup(editor)) ++beeps;
  }
  if (!PlacePendingGroup(editor)) ++beeps;
  EXPECT_EQ(editor.reply, c.reply);
  EXPECT_EQ(editor.cursor, c.cursor);
  EXPECT_EQ(editor.insert_mode, c.insert_mode);
  EXPECT_EQ(beeps, c.beeps);
}

const std::string k255(255, 'x');

INSTANTIATE_TEST_SUITE_P(
    Keys, ReplyEditorTable,
    testing::Values(
        EditCase{"PlainTyping", Bytes("abc"), "abc", 3, false, 0},
        EditCase{"BlanksCommasQuotesKept", Bytes(" a, \"b\" "), " a, \"b\" ", 8, false, 0},
        EditCase{"OverwriteReplacesUnderCursor", Bytes("abcd\x0B" "XY"), "XYcd", 2, false, 0},
        EditCase{"InsertShiftsRest", Bytes("abcd\x0B\x12XY"), "XYabcd", 2, true, 0},
        EditCase{"InsertToggledTwiceIsOverwrite", Bytes("ab\x0B\x12\x12Z"), "Zb", 1, false, 0},
        EditCase{"CursorMoveEndsInsertMode", Bytes("ab\x12\x1D"), "ab", 1, false, 0},
        EditCase{"BackspaceDeletesBeforeCursor", Bytes("abc\x08"), "ab", 2, false, 0},
        EditCase{"BackspaceAtStartDeletesFirst", Bytes("abc\x0B\x08"), "bc", 0, false, 0},
        EditCase{"BackspaceOnEmptyDoesNothing", Bytes("\x08"), "", 0, false, 0},
        EditCase{"BackspaceKeepsInsertMode", Bytes("ab\x12\x08"), "a", 1, true, 0},
        EditCase{"DelUnderCursor", Bytes("abc\x0B") + Code(code::kDelete), "bc", 0, false, 0},
        EditCase{"DelAtEndDoesNothingSilently", Bytes("abc") + Code(code::kDelete), "abc", 3, false, 0},
        EditCase{"LeftAtStartSilent", Bytes("\x1D\x1D" "a"), "a", 1, false, 0},
        EditCase{"RightAtEndAddsBlank", Bytes("ab\x1C\x1C"), "ab  ", 4, false, 0},
        EditCase{"RightInsideMoves", Bytes("abc\x0B\x1C" "X"), "aXc", 2, false, 0},
        EditCase{"EndMovesToEnd", Bytes("abc\x0B\x0E" "d"), "abcd", 4, false, 0},
        EditCase{"WordLeftLandsOnWordStart", Bytes("one two  \x02"), "one two  ", 4, false, 0},
        EditCase{"WordLeftTwice", Bytes("one two\x02\x02"), "one two", 0, false, 0},
        EditCase{"WordRightSkipsWordThenGap", Bytes("one, two\x0B\x06"), "one, two", 5, false, 0},
        EditCase{"WordRightAtLastWordGoesToEnd", Bytes("one two\x0B\x06\x06"), "one two", 7, false, 0},
        EditCase{"DeleteToEnd", Bytes("abcdef\x0B\x1C\x1C\x05"), "ab", 2, false, 0},
        EditCase{"EscErasesAll", Bytes("abc\x1B" "d"), "d", 1, false, 0},
        EditCase{"CtrlUErasesAll", Bytes("abc\x15"), "", 0, false, 0},
        EditCase{"TabToNextStop", Bytes("abc\x09" "d"), "abc     d", 9, false, 0},
        EditCase{"TabAtStopIsEight", Bytes("\x09"), "        ", 8, false, 0},
        EditCase{"TabInInsertMode", Bytes("ab\x0B\x12\x09"), "        ab", 8, true, 0},
        EditCase{"UpDownBeep", Code(code::kUp) + Code(code::kDown), "", 0, false, 2},
        EditCase{"FunctionKeysSilent", Code(code::kF1) + Code(code::kF12) + Bytes("a"), "a", 1, false, 0},
        EditCase{"BeepingControls", Bytes(std::string("\x07\x0C\x1E\x1F\0", 5)), "", 0, false, 5},
        EditCase{"OtherKeyBeeps", Code(code::kOtherKey), "", 0, false, 1},
        EditCase{"ControlCharactersJoinReply", Bytes("\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A"),
                 "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A", 11, false, 0},
        EditCase{"HighBytesAndDelAreCharacters", Bytes("\x7F\x82\xFF"), "\x7F\x82\xFF", 3, false, 0},
        EditCase{"CtrlJDoesNothing", Bytes("ab\x0A" "c"), "abc", 3, false, 0},
        EditCase{"Exactly255Accepted", Bytes(k255), k255, 255, false, 0},
        EditCase{"The256thTypedRefused", Bytes(k255 + "y"), k255, 255, false, 1, true},
        EditCase{"EditingStillWorksWhenFull", Bytes(k255 + "y\x08z"), k255.substr(1) + "z", 255, false, 1, true},
        EditCase{"RedirectedGroupPastLimitRefusedWhole", Bytes(k255 + "y"), k255.substr(0, 240), 240, false, 1},
        EditCase{"RightAtFullReplyBeeps", Bytes(k255) + Code(code::kRight), k255, 255, false, 1},
        EditCase{"TabPastLimitBeeps", Bytes(std::string(250, 'x') + "\x09"), std::string(250, 'x'), 250, false, 1},
        EditCase{"OverwriteInsideFullReplyFits", Bytes(k255 + "\x0B" "ab"), "ab" + k255.substr(2), 2, false, 0},
        EditCase{"BreakMovesCursorToEnd", Bytes("abc\x0B\x03"), "abc", 3, false, 0}),
    [](const testing::TestParamInfo<EditCase>& param_info) { return std::string(param_info.param.name); });

// Each key that switches insert mode off, then one that leaves it on: the
// character typed after the key shows which mode it left behind.
const std::vector<Key> kIns = Code(code::kInsert);
const std::vector<Key> kHome = Code(code::kHome);

INSTANTIATE_TEST_SUITE_P(
    InsertMode, ReplyEditorTable,
    testing::Values(
        EditCase{"LeftEndsIt", Bytes("abc") + kIns + Code(code::kLeft) + Bytes("X"), "abX", 3, false, 0},
        EditCase{"RightEndsIt", Bytes("abc") + kHome + kIns + Code(code::kRight) + Bytes("X"), "aXc", 2, false, 0},
        EditCase{"HomeEndsIt", Bytes("ab") + kIns + kHome + Bytes("X"), "Xb", 1, false, 0},
        EditCase{"EndEndsIt", Bytes("ab") + kHome + kIns + Code(code::kEnd) + Bytes("X"), "abX", 3, false, 0},
        EditCase{"CtrlLeftEndsIt", Bytes("ab cd") + kIns + Code(code::kWordLeft) + Bytes("X"), "ab Xd", 4, false, 0},
        EditCase{"CtrlRightEndsIt", Bytes("ab cd") + kHome + kIns + Code(code::kWordRight) + Bytes("X"), "ab Xd", 4,
                 false, 0},
        EditCase{"CtrlEndEndsIt", Bytes("abcd") + kHome + Code(code::kRight) + kIns + Code(code::kDeleteToEnd) +
                                      Bytes("X"),
                 "aX", 2, false, 0},
        EditCase{"EscEndsIt", Bytes("ab") + kIns + Bytes("\x1B" "X"), "X", 1, false, 0},
        EditCase{"CtrlUEndsIt", Bytes("ab") + kIns + Bytes("\x15" "X"), "X", 1, false, 0},
        EditCase{"CtrlJEndsIt", Bytes("ab") + kHome + kIns + Code(code::kCtrlEnter) + Bytes("X"), "Xb", 1, false, 0},
        EditCase{"EnterEndsIt", Bytes("ab") + kHome + kIns + Code(code::kEnter) + Bytes("X"), "Xb", 1, false, 0},
        EditCase{"DelKeepsIt", Bytes("abc") + kHome + kIns + Code(code::kDelete) + Bytes("X"), "Xbc", 1, true, 0},
        EditCase{"KeyLabelsKeepIt", Bytes("ab") + kHome + kIns + Code(code::kKeyLabels) + Bytes("X"), "Xab", 1, true,
                 0},
        EditCase{"FunctionKeyKeepsIt", Bytes("ab") + kHome + kIns + Code(code::kF1) + Bytes("X"), "Xab", 1, true, 0},
        EditCase{"BeepingKeyKeepsIt", Bytes("ab") + kHome + kIns + Code(code::kUp) + Bytes("X"), "Xab", 1, true, 1}),
    [](const testing::TestParamInfo<EditCase>& param_info) { return std::string(param_info.param.name); });

// Words are runs of letters and digits: a run of digits is a word of its own.
INSTANTIATE_TEST_SUITE_P(
    Words, ReplyEditorTable,
    testing::Values(
        EditCase{"CtrlLeftStopsAtDigits", Bytes("ab 12 cd") + Code(code::kWordLeft) + Code(code::kWordLeft) + Bytes("X"),
                 "ab X2 cd", 4, false, 0},
        EditCase{"CtrlRightStopsAfterDigits",
                 Bytes("ab 12 cd") + kHome + Code(code::kWordRight) + Code(code::kWordRight) + Bytes("X"), "ab 12 Xd", 7,
                 false, 0},
        EditCase{"LettersAndDigitsAreOneWord", Bytes("x a1b2") + Code(code::kWordLeft) + Bytes("Y"), "x Y1b2", 3, false,
                 0}),
    [](const testing::TestParamInfo<EditCase>& param_info) { return std::string(param_info.param.name); });

TEST(ReplyEditor, LongRedirectedLineLosesWholeGroupsOfSixteen) {
  std::string line;
  for (int i = 1; i <= 300; ++i) line.push_back(static_cast<char>('A' + i % 26));
  ReplyEditor editor;
  int beeps = 0;
  for (Key key : Bytes(line + "\r")) beeps += ApplyKey(editor, key).beeps;
  EXPECT_EQ(editor.reply, line.substr(0, 240) + line.substr(288, 12));
  EXPECT_EQ(beeps, 3);
}

TEST(ReplyEditor, EffectsOfEnterBreakAndKeyLabels) {
  ReplyEditor editor;
  EXPECT_TRUE(ApplyKey(editor, Key::Code(code::kEnter)).enter);
  EXPECT_TRUE(ApplyKey(editor, Key::Code(code::kBreak)).brk);
  EXPECT_TRUE(ApplyKey(editor, Key::Code(code::kKeyLabels)).toggle_key_labels);
  EXPECT_FALSE(ApplyKey(editor, Key::Character('a')).enter);
}

TEST(KeyForByte, MapsEveryControlByte) {
  EXPECT_EQ(KeyForByte(0x1B), Key::Code(code::kErase));
  EXPECT_EQ(KeyForByte(0x00), Key::Code(code::kNulByte));
  EXPECT_EQ(KeyForByte(0x0D), Key::Code(code::kEnter));
  EXPECT_EQ(KeyForByte(0x03), Key::Code(code::kBreak));
  EXPECT_EQ(KeyForByte(0x1A), Key::Character(0x1A));
  EXPECT_EQ(KeyForByte(0x20), Key::Character(0x20));
  EXPECT_EQ(KeyForByte(0x7F), Key::Character(0x7F));
}

TEST(EditingCodeForScanCode, MapsKeysWithoutCharacter) {
  const std::vector<std::pair<uint8_t, uint8_t>> table = {
      {0x3B, 0x20}, {0x44, 0x29}, {0x85, 0x2A}, {0x86, 0x2B}, {0x73, 0x02}, {0x75, 0x05}, {0x74, 0x06},
      {0x47, 0x0B}, {0x77, 0x0C}, {0x4F, 0x0E}, {0x52, 0x12}, {0x76, 0x1A}, {0x4D, 0x1C}, {0x4B, 0x1D},
      {0x48, 0x1E}, {0x50, 0x1F}, {0x53, 0x7F}, {0x49, 0x80}, {0x51, 0x80}, {0x0F, 0x80}};
  for (const auto& [scan, expected] : table) EXPECT_EQ(EditingCodeForScanCode(scan), expected) << int(scan);
}

}  // namespace
}  // namespace tovek
