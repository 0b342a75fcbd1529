/*
 * Feeds scripted terminal bytes to KeyDecoder and checks the keys that come out, then checks the
 * functions that turn a decoded key into an editor key, a "changed" flag and the confirmation's
 * bytes. The byte tables share one parameterised test, which decodes a case to the end of its
 * source and compares the keys one by one. What a table cannot express, such as other options or
 * calls to KeyWaiting, Queue and ExpectLateAnswer between keys, has tests of its own. The split
 * into chunks is part of the input: a pause inside a sequence cuts it short and changes the keys.
 * Each test builds its own source and decoder, so none depends on another's state.
 */
#include "keys/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "keys/key_mapping.h"
#include "terminal/fake_byte_source.h"

namespace tovek {
namespace {

using K = TerminalKey;

// Function key n, F1 to F10, by its scan code.
K F(int n) { return K::Scan(static_cast<uint8_t>(scan::kF1 + n - 1)); }

// One row of the sequence tables. The keys must be the complete result, since the test compares
// the count too; the closing kEnd is left out because DecodeAll drops it.
struct DecodeCase {
  // Becomes part of the test's name through CaseName, so googletest needs it to be letters, digits
  // or underscores and unique within its table.
  const char* name;
  std::vector<std::string> chunks;  // a pause between chunks
  std::vector<TerminalKey> keys;
};

// Runs the decoder until the terminal is gone. An end met inside a sequence is used up there: a
// last lone Esc takes it as "nothing follows" and gives the Esc key, and only the next read yields
// kEnd. The source must therefore report its end again when asked again, or this loop would not
// stop.
std::vector<TerminalKey> DecodeAll(std::vector<std::string> chunks, KeyDecoderOptions options = {}) {
  FakeByteSource source(std::move(chunks));
  // The decoder keeps a reference to the source, so the source has to be declared first and
  // outlive it.
  KeyDecoder decoder(source, options);
  std::vector<TerminalKey> keys;
  for (TerminalKey key = decoder.Next(); key.kind != K::Kind::kEnd; key = decoder.Next()) keys.push_back(key);
  return keys;
}

// googletest finds this by argument-dependent lookup, so it must stay in DecodeCase's namespace.
// Without it, a failing case would be shown as the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// All the tables below instantiate this one fixture, so each needs a prefix of its own.
class SequenceTest : public testing::TestWithParam<DecodeCase> {};

std::string CaseName(const testing::TestParamInfo<DecodeCase>& case_info) { return case_info.param.name; }

TEST_P(SequenceTest, DecodesToKeys) {
  const DecodeCase& c = GetParam();
  // The default options apply to every table: UTF-8 is on and the erase character is 7Fh. A case
  // that needs other options cannot be a row here.
  const std::vector<TerminalKey> keys = DecodeAll(c.chunks);
  // Stops the test on a wrong count, because the loop below indexes both lists with the same i.
  ASSERT_EQ(keys.size(), c.keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    // Kind and value are compared apart, so a failure tells a wrong sort of key (a look-alike for
    // a glyph) from a wrong byte. The cast makes the kind print as a number.
    EXPECT_EQ(static_cast<int>(keys[i].kind), static_cast<int>(c.keys[i].kind)) << "key " << i;
    EXPECT_EQ(keys[i].value, c.keys[i].value) << "key " << i;
  }
}

// A kScan key with value FFh, which is not the same as Unmappable: this one is a key without a
// character, the other a typed character that no byte shows.
const K kUnknownKey = K::Scan(scan::kUnknown);

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4. So 5 is Ctrl, 6 is Ctrl
// with Shift, and 7 is Ctrl with Alt, which the Alt bit makes unknown. In "CSI 5C" the lone 5 is
// the modifier, while in "CSI 5~" it is the key's number, Page Up. The "x" after "CSI 7$" shows
// that "$" closed the sequence and took nothing more.
const DecodeCase kCursorPad[] = {
    {"CsiArrows",
     {"\x1b[A\x1b[B\x1b[C\x1b[D"},
     {K::Scan(scan::kUp), K::Scan(scan::kDown), K::Scan(scan::kRight), K::Scan(scan::kLeft)}},
    {"Ss3Arrows",
     {"\x1bOA\x1bOB\x1bOC\x1bOD"},
     {K::Scan(scan::kUp), K::Scan(scan::kDown), K::Scan(scan::kRight), K::Scan(scan::kLeft)}},
    {"HomeEndLetters",
     {"\x1b[H\x1b[F\x1bOH\x1bOF"},
     {K::Scan(scan::kHome), K::Scan(scan::kEnd), K::Scan(scan::kHome), K::Scan(scan::kEnd)}},
    {"HomeEndTilde",
     {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
     {K::Scan(scan::kHome), K::Scan(scan::kEnd), K::Scan(scan::kHome), K::Scan(scan::kEnd)}},
    {"InsDelPages",
     {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"},
     {K::Scan(scan::kIns), K::Scan(scan::kDel), K::Scan(scan::kPgUp), K::Scan(scan::kPgDn)}},
    {"XtermCtrlForms",
     {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[6;5~"},
     {K::Scan(scan::kCtrlLeft), K::Scan(scan::kCtrlRight), K::Scan(scan::kCtrlHome), K::Scan(scan::kCtrlEnd),
      K::Scan(scan::kCtrlPgDn)}},
    {"CtrlShiftCountsAsCtrl", {"\x1b[1;6C"}, {K::Scan(scan::kCtrlRight)}},
    {"ShiftLeavesPadKeysPlain", {"\x1b[1;2C\x1b[3;2~"}, {K::Scan(scan::kRight), K::Scan(scan::kDel)}},
    {"AltMakesUnknownKeys", {"\x1b[1;3C\x1b[1;7D\x1b[3;3~"}, {kUnknownKey, kUnknownKey, kUnknownKey}},
    {"OldCtrlFormWithLoneModifier", {"\x1b[5C\x1b[5D"}, {K::Scan(scan::kCtrlRight), K::Scan(scan::kCtrlLeft)}},
    {"RxvtCtrlArrows", {"\x1bOc\x1bOd\x1bOa"}, {K::Scan(scan::kCtrlRight), K::Scan(scan::kCtrlLeft), kUnknownKey}},
    {"RxvtCaretIsCtrl",
     {"\x1b[7^\x1b[8^\x1b[6^\x1b[2^"},
     {K::Scan(scan::kCtrlHome), K::Scan(scan::kCtrlEnd), K::Scan(scan::kCtrlPgDn), kUnknownKey}},
    {"RxvtDollarIsShift", {"\x1b[3$\x1b[7$x"}, {K::Scan(scan::kDel), K::Scan(scan::kHome), K::Byte('x')}},
    {"CtrlUpHasNoEditorForm", {"\x1b[1;5A"}, {kUnknownKey}},
};
// The prefix, the fixture and the case name make up the full test name, as in
// CursorPad/SequenceTest.DecodesToKeys/CsiArrows, which is what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(CursorPad, SequenceTest, testing::ValuesIn(kCursorPad), CaseName);

// The "~" numbers have gaps, so F6 is 17 and not 16: 17 gives 3Bh + 5 + 0 = 40h, the scan code
// F(6) computes. The last row probes the gaps at 16 and 22 and the first number past F12. A
// modifier of any sort makes a function key unknown, unlike the cursor pad, where Shift changes
// nothing.
const DecodeCase kFunctionKeys[] = {
    {"Ss3F1ToF4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {K::Scan(scan::kF1), F(2), F(3), F(4)}},
    {"TildeF1ToF5", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, {K::Scan(scan::kF1), F(2), F(3), F(4), F(5)}},
    {"TildeF6ToF10", {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, {F(6), F(7), F(8), F(9), K::Scan(scan::kF10)}},
    {"F11F12", {"\x1b[23~\x1b[24~"}, {K::Scan(scan::kF11), K::Scan(scan::kF12)}},
    {"LinuxConsoleF1ToF5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {K::Scan(scan::kF1), F(2), F(3), F(4), F(5)}},
    {"ModifiedFunctionKeysAreUnknown", {"\x1b[1;2P\x1b[15;5~\x1bO2Q"}, {kUnknownKey, kUnknownKey, kUnknownKey}},
    {"NumbersOutsideTheFunctionRows", {"\x1b[16~\x1b[22~\x1b[25~"}, {kUnknownKey, kUnknownKey, kUnknownKey}},
};
INSTANTIATE_TEST_SUITE_P(FunctionKeys, SequenceTest, testing::ValuesIn(kFunctionKeys), CaseName);

// Whatever a sequence is, none of its bytes may reach the reply.
const DecodeCase kUnknownSequences[] = {
    {"UnknownFinal", {"\x1b[2;5Xa"}, {kUnknownKey, K::Byte('a')}},
    {"UnknownTildeNumber", {"\x1b[99~b"}, {kUnknownKey, K::Byte('b')}},
    {"PrivateParameters", {"\x1b[?1;2;3cz"}, {kUnknownKey, K::Byte('z')}},
    {"IntermediateBytes", {"\x1b[2 qz"}, {kUnknownKey, K::Byte('z')}},
    {"ShiftTab", {"\x1b[Z"}, {kUnknownKey}},
    {"UnknownSs3", {"\x1bOz1"}, {kUnknownKey, K::Byte('1')}},
    {"Ss3KeypadEnter", {"\x1bOM"}, {K::Byte(0x0D)}},
    {"CutOffByAPause", {"\x1b[2;", "5~"}, {kUnknownKey, K::Byte('5'), K::Byte('~')}},
    {"CutOffByAnotherEscape", {"\x1b[2\x1b[A"}, {kUnknownKey, K::Scan(scan::kUp)}},
    {"CutOffByAControlByte", {"\x1b[1\r"}, {kUnknownKey, K::Byte(0x0D)}},
    {"LinuxPrefixWithUnknownLetter", {"\x1b[[Zq"}, {kUnknownKey, K::Byte('q')}},
    {"AltLetter", {"\x1bxy"}, {kUnknownKey, K::Byte('y')}},
    {"AltGlyphIsReadWhole", {"\x1b\xc3\xa9z"}, {kUnknownKey, K::Byte('z')}},
    {"EscBracketThenPause", {"\x1b[", "a"}, {kUnknownKey, K::Byte('a')}},
    // An answer's "$" is no rxvt Shift: the final byte after it is read too.
    {"ModeAnswerNotDueIsReadWhole", {"\x1b[?1036;2$yz"}, {kUnknownKey, K::Byte('z')}},
};
// The plain character after a sequence shows where reading stopped: one byte too many would
// swallow it, one too few would add a key. When another Esc cuts a sequence off, it is pushed back
// and starts the next one, so "CSI 2" followed by "CSI A" gives an unknown key and then Up. After
// a pause nothing is joined up again: the late "5~" is two typed characters.
INSTANTIATE_TEST_SUITE_P(UnknownSequences, SequenceTest, testing::ValuesIn(kUnknownSequences), CaseName);

// Strings and reports a terminal sends that are no keys: read to their end,
// passed over, and none of their bytes reaches a reply. Cut short, they are
// one key that beeps (Alt with ], P, _, ^ or X typed alone).
const DecodeCase kTerminalStrings[] = {
    {"OscEndedByBel",
     {"\x1b]0;title\x07"
      "a"},
     {K::Byte('a')}},
    {"OscEndedBySt", {"\x1b]2;title\x1b\\a"}, {K::Byte('a')}},
    {"OscWithUtf8Title",
     {"\x1b]0;caf\xc3\xa9\x07"
      "a"},
     {K::Byte('a')}},
    {"DcsAnswer", {"\x1bP1$r2 q\x1b\\a"}, {K::Byte('a')}},
    {"BelDoesNotEndADcs", {"\x1bPq\x07w\x1b\\a"}, {K::Byte('a')}},
    {"Apc", {"\x1b_Gi=1;OK\x1b\\a"}, {K::Byte('a')}},
    {"Pm", {"\x1b^note\x1b\\a"}, {K::Byte('a')}},
    {"Sos", {"\x1bXtext\x1b\\a"}, {K::Byte('a')}},
    {"EmptyString",
     {"\x1b]\x07"
      "a"},
     {K::Byte('a')}},
    {"StringsBetweenKeys", {"a\x1b]0;x\x07\x1bP0$r\x1b\\b"}, {K::Byte('a'), K::Byte('b')}},
    {"CutByAPause", {"\x1b]0;ti", "tle\x07"}, {kUnknownKey, K::Byte('t'), K::Byte('l'), K::Byte('e'), K::Byte(0x07)}},
    {"CutByAnEscape", {"\x1b]0;x\x1b[A"}, {kUnknownKey, K::Scan(scan::kUp)}},
    {"CutByTheEnd", {"\x1bPqwerty"}, {kUnknownKey}},
    {"AltBracketAlone", {"\x1b]", "a"}, {kUnknownKey, K::Byte('a')}},
    {"AltCapitalPAlone", {"\x1bP", "a"}, {kUnknownKey, K::Byte('a')}},
    {"X10Mouse", {"\x1b[M !!a"}, {K::Byte('a')}},
    {"X10MouseFarRight",
     {"\x1b[M\x20\xff\xa0"
      "a"},
     {K::Byte('a')}},
    {"X10MouseCutShort", {"\x1b[M!", "a"}, {kUnknownKey, K::Byte('a')}},
};
// Some literals are split before the "a" because a hex escape takes every hex digit that follows:
// "\x07a" would be one escape, not BEL and "a". In CutByAnEscape the string reader stops at the
// "[" after Esc; "[" and then Esc are pushed to the front of the queue, so they come out again as
// Esc "[" and the arrow survives. The mouse report's three bytes are taken unseen, so FFh and A0h
// never reach the UTF-8 decoder.
INSTANTIATE_TEST_SUITE_P(TerminalStrings, SequenceTest, testing::ValuesIn(kTerminalStrings), CaseName);

// xterm's modifyOtherKeys (CSI 27;mod;code~) and the "CSI code;mod u" form:
// the key each stands for on a PC keyboard.
const DecodeCase kModifiedKeys[] = {
    {"CtrlTBothForms", {"\x1b[27;5;116~\x1b[116;5u"}, {K::Byte(0x14), K::Byte(0x14)}},
    {"ShiftFBothForms", {"\x1b[27;2;70~\x1b[70;2u\x1b[102;2u"}, {K::Byte('F'), K::Byte('F'), K::Byte('F')}},
    {"CtrlShiftIsCtrl", {"\x1b[27;6;84~"}, {K::Byte(0x14)}},
    {"CtrlCStillBreaks", {"\x1b[99;5u"}, {K::Byte(0x03)}},
    {"CtrlBracketIsEsc", {"\x1b[27;5;91~"}, {K::Byte(0x1B)}},
    {"PlainAndShiftedCharacters", {"\x1b[97u\x1b[27;2;33~"}, {K::Byte('a'), K::Byte('!')}},
    {"AltAndMetaAreUnknown", {"\x1b[27;3;97~\x1b[97;9u\x1b[97;7u"}, {kUnknownKey, kUnknownKey, kUnknownKey}},
    {"Enter", {"\x1b[13u\x1b[27;2;13~\x1b[13;5u"}, {K::Byte(0x0D), K::Byte(0x0D), K::Byte(0x0A)}},
    {"TabEscBackspace",
     {"\x1b[9u\x1b[9;2u\x1b[27u\x1b[127u\x1b[127;5u"},
     {K::Byte(0x09), kUnknownKey, K::Byte(0x1B), K::Byte(0x08), K::Byte(0x7F)}},
    {"CtrlDigitsAsOnAPc",
     {"\x1b[27;5;50~\x1b[54;5u\x1b[27;5;45~\x1b[27;5;49~"},
     {K::Scan(scan::kCtrl2), K::Byte(0x1E), K::Byte(0x1F), kUnknownKey}},
    {"NonAsciiCharacters",
     {"\x1b[233u\x1b[946;2u\x1b[8211u\x1b[26085u"},
     {K::Glyph(0x82), K::LookAlike(0xE1), K::Unmappable(), K::Unmappable()}},
    {"SubParametersCountOnlyTheirFirst", {"\x1b[97:65;5u"}, {K::Byte(0x01)}},
    {"PrivateUseCodesAreKeysWithoutCharacters", {"\x1b[57399u"}, {kUnknownKey}},
    {"PrivateMarkerIsNoKey", {"\x1b[?1u"}, {kUnknownKey}},
    // Caps Lock (64) and Num Lock (128) are states, not keys held: alone or
    // beside Ctrl or Shift, in either form, they change nothing.
    {"LockBitsChangeNoKey",
     {"\x1b[97;65u\x1b[97;129u\x1b[27;65;97~\x1b[116;69u\x1b[27;197;116~\x1b[70;66u"},
     {K::Byte('a'), K::Byte('a'), K::Byte('a'), K::Byte(0x14), K::Byte(0x14), K::Byte('F')}},
};
// Worked values: 116 with modifier 69 has bits 68 = 64 + 4, so Num or Caps Lock bits drop out and
// Ctrl remains; "t" (74h) becomes 54h, less 40h is 14h. Modifier 9 sets bit 8, which makes the key
// unknown. Code 57399 is E037h, inside the private-use range. "CSI 27 u" is the Esc key itself,
// because 27 marks a modified key only before "~" with three parameters.
INSTANTIATE_TEST_SUITE_P(ModifiedKeys, SequenceTest, testing::ValuesIn(kModifiedKeys), CaseName);

// The keypad in application mode: keys with a cursor-pad twin act as it,
// the rest give their characters, its Enter is Enter.
const DecodeCase kApplicationKeypad[] = {
    {"CursorTwins",
     {"\x1bOw\x1bOq\x1bOt\x1bOv\x1bOx\x1bOr"},
     {K::Scan(scan::kHome), K::Scan(scan::kEnd), K::Scan(scan::kLeft), K::Scan(scan::kRight), K::Scan(scan::kUp),
      K::Scan(scan::kDown)}},
    {"EditingTwins",
     {"\x1bOp\x1bOn\x1bOy\x1bOs"},
     {K::Scan(scan::kIns), K::Scan(scan::kDel), K::Scan(scan::kPgUp), K::Scan(scan::kPgDn)}},
    {"MiddleFive", {"\x1bOu\x1bOE\x1b[E"}, {K::Byte('5'), K::Byte('5'), K::Byte('5')}},
    {"Operators",
     {"\x1bOj\x1bOk\x1bOl\x1bOm\x1bOo\x1bOX"},
     {K::Byte('*'), K::Byte('+'), K::Byte(','), K::Byte('-'), K::Byte('/'), K::Byte('=')}},
    {"TabBlankEnter", {"\x1bOI\x1bO \x1bOM"}, {K::Byte(0x09), K::Byte(' '), K::Byte(0x0D)}},
    {"WithModifiers",
     {"\x1bO5w\x1bO5t\x1bO2k\x1bO5k"},
     {K::Scan(scan::kCtrlHome), K::Scan(scan::kCtrlLeft), K::Byte('+'), kUnknownKey}},
};
// In "SS3 5 w" the lone parameter is the modifier, so the keypad's Home becomes Ctrl-Home. For a
// key that gives a character, Shift is ignored ("+" stays "+") but Ctrl makes it unknown.
INSTANTIATE_TEST_SUITE_P(ApplicationKeypad, SequenceTest, testing::ValuesIn(kApplicationKeypad), CaseName);

// In TwoEscs the pause before "x" matters: the second Esc is pushed back and read anew, and an "x"
// following it at once would turn it into an Alt combination. The NUL case needs a sized string,
// since a plain literal would end at its first zero byte. Broken UTF-8 gives one key per refused
// piece: E2 98 before "q" is a single key, but in E0 81 81 the first 81 cannot continue E0, so all
// three bytes count separately.
const DecodeCase kPlainBytes[] = {
    {"LoneEscByTimeout", {"\x1b", "a"}, {K::Byte(0x1B), K::Byte('a')}},
    {"EscAtTheEnd", {"\x1b"}, {K::Byte(0x1B)}},
    {"TwoEscs", {"\x1b\x1b", "x"}, {K::Byte(0x1B), K::Byte(0x1B), K::Byte('x')}},
    {"BackspaceBytes", {"\x08\x7f"}, {K::Byte(0x08), K::Byte(0x08)}},
    {"CtrlCAndEnter", {"\x03\r"}, {K::Byte(0x03), K::Byte(0x0D)}},
    {"ControlCharacters", {"\x01\x1a\x13\x11"}, {K::Byte(0x01), K::Byte(0x1A), K::Byte(0x13), K::Byte(0x11)}},
    {"NulIsCtrl2", {std::string(1, '\0')}, {K::Scan(scan::kCtrl2)}},
    {"Utf8Glyphs", {"\xc3\xa9\xe2\x98\xba\xe2\x8c\x82"}, {K::Glyph(0x82), K::Glyph(0x01), K::Glyph(0x7F)}},
    {"Utf8LookAlikes", {"\xce\xb2\xce\xbc\xe2\x96\xb6"}, {K::LookAlike(0xE1), K::LookAlike(0xE6), K::LookAlike(0x10)}},
    {"Utf8WithoutCp437Byte", {"\xe2\x82\xac!"}, {K::Unmappable(), K::Byte('!')}},
    {"Utf8FourBytes", {"\xf0\x9f\x98\x80x"}, {K::Unmappable(), K::Byte('x')}},
    {"StrayContinuationByte", {"\xa9x"}, {K::Unmappable(), K::Byte('x')}},
    {"TruncatedUtf8", {"\xe2\x98q"}, {K::Unmappable(), K::Byte('q')}},
    {"Utf8SplitByAPause", {"\xe2\x98", "\xba"}, {K::Unmappable(), K::Unmappable()}},
    // An overlong form is no character: E0 81 81 is not "A", nor E0 80 80
    // the key 00h stands for. Each byte that cannot continue is a key.
    {"OverlongUtf8IsNoCharacter",
     {"\xe0\x81\x81"
      "\xe0\x80\x80"
      "\xc0\x80"
      "x"},
     {K::Unmappable(), K::Unmappable(), K::Unmappable(), K::Unmappable(), K::Unmappable(), K::Unmappable(),
      K::Unmappable(), K::Unmappable(), K::Byte('x')}},
    {"Utf8SurrogateIsNoCharacter",
     {"\xed\xa0\x80x"},
     {K::Unmappable(), K::Unmappable(), K::Unmappable(), K::Byte('x')}},
    {"Utf8PastTheLastCodePoint",
     {"\xf4\x90\x80\x80\xf5x"},
     {K::Unmappable(), K::Unmappable(), K::Unmappable(), K::Unmappable(), K::Unmappable(), K::Byte('x')}},
    {"EscCutsUtf8Short", {"\xe2\x98\x1b[A"}, {K::Unmappable(), K::Scan(scan::kUp)}},
};
INSTANTIATE_TEST_SUITE_P(PlainBytes, SequenceTest, testing::ValuesIn(kPlainBytes), CaseName);

// With the default 7Fh the option would not show, as that byte is Backspace anyway. Here 15h would
// come out as Byte(15h) if the erase character were not compared first.
TEST(KeyDecoderTest, TheTerminalsEraseCharacterIsBackspace) {
  KeyDecoderOptions options;
  options.erase = 0x15;  // an erase set to Ctrl-U, so it shows
  EXPECT_EQ(DecodeAll({"\x15"}, options), std::vector<TerminalKey>{K::Byte(0x08)});
}

// With UTF-8 on, the same three bytes would give two keys: the glyph 82h for C3 A9, then an
// unmappable one for the stray 82h.
TEST(KeyDecoderTest, HighBytesPassAsTheyAreOutsideUtf8) {
  KeyDecoderOptions options;
  options.utf8 = false;
  EXPECT_EQ(DecodeAll({"\xc3\xa9\x82"}, options),
            (std::vector<TerminalKey>{K::Byte(0xC3), K::Byte(0xA9), K::Byte(0x82)}));
}

// The final byte "C" closes the sequence, so the decoder must return without another read. Such a
// read would run into the pause before "x" and count as a timeout, which a user would feel as a
// lag on each arrow key.
TEST(KeyDecoderTest, AWholeSequenceNeverWaitsForATimeout) {
  FakeByteSource source({"\x1b[1;5C", "x"});
  KeyDecoder decoder(source, {});
  EXPECT_EQ(decoder.Next(), K::Scan(scan::kCtrlRight));
  EXPECT_EQ(source.timeouts(), 0);
}

TEST(KeyDecoderTest, QueuedTypeAheadComesFirstAndKeyWaitingSeesIt) {
  // The empty first chunk gives the first KeyWaiting call a pause to meet, so it finds nothing
  // before anything is queued.
  FakeByteSource source({"", "b"});
  KeyDecoder decoder(source, {});
  EXPECT_FALSE(decoder.KeyWaiting());
  decoder.Queue("\x1b[Da");
  // This call already decodes the whole arrow sequence and stores the key; the Next after it hands
  // that key over, then "a" comes from the queue and "b" from the source.
  EXPECT_TRUE(decoder.KeyWaiting());
  EXPECT_EQ(decoder.Next(), K::Scan(scan::kLeft));
  EXPECT_EQ(decoder.Next(), K::Byte('a'));
  EXPECT_EQ(decoder.Next(), K::Byte('b'));
  EXPECT_EQ(decoder.Next(), K::End());
}

// A terminal's answer that comes while a typed character waits to be placed
// must not hold the character back: it is no key waiting.
TEST(KeyDecoderTest, KeyWaitingPassesOverTerminalStrings) {
  // The first chunk holds only two terminal strings, so KeyWaiting reads through both, meets the
  // pause and answers false. In the second, the title string stands between two typed characters.
  FakeByteSource source({"\x1bP1$r2 q\x1b\\\x1b]11;rgb:0/0/0\x07", "x\x1b]0;t\x07y"});
  KeyDecoder decoder(source, {});
  EXPECT_FALSE(decoder.KeyWaiting());
  EXPECT_EQ(decoder.Next(), K::Byte('x'));
  EXPECT_TRUE(decoder.KeyWaiting());
  // By now "y" is no longer a queued byte but a decoded key held for Next. Discarding has to drop
  // that too, or KeyWaiting would still answer true.
  decoder.DiscardQueued();
  EXPECT_FALSE(decoder.KeyWaiting());
  EXPECT_EQ(decoder.Next(), K::End());
}

// Answers the terminal gave too late are passed over, each once; after
// that the same forms are keys again (CSI 5;1R is F3 in xterm).
TEST(KeyDecoderTest, LateAnswersDueArePassedOverOnce) {
  FakeByteSource source({"\x1b[5;1R\x1b[?1036;2$y", "a\x1b[?1036;2$y\x1b[5;1R"});
  KeyDecoder decoder(source, {});
  // Each call makes one answer of that form due. An arriving answer is looked up in the whole
  // list, so the order of these calls does not have to match the order of arrival.
  decoder.ExpectLateAnswer(TerminalAnswer::kCursorPosition);
  decoder.ExpectLateAnswer(TerminalAnswer::kAltSendsEscape);
  // Reads both late answers in the first chunk, which uses up what was due. In the second chunk
  // the mode answer is then an unknown key, and "CSI 5;1R" has modifier 1, no modifier at all, so
  // it is plain F3.
  EXPECT_FALSE(decoder.KeyWaiting());
  EXPECT_EQ(decoder.Next(), K::Byte('a'));
  EXPECT_EQ(decoder.Next(), kUnknownKey);
  EXPECT_EQ(decoder.Next(), K::Scan(static_cast<uint8_t>(scan::kF1 + 2)));
}

TEST(KeyDecoderTest, KeyWaitingKeepsTheByteItSaw) {
  FakeByteSource source({"q"});
  KeyDecoder decoder(source, {});
  // Looking takes the byte out of the source, so the decoder must keep the key; otherwise Next
  // would find the end here instead of "q".
  EXPECT_TRUE(decoder.KeyWaiting());
  EXPECT_EQ(decoder.Next(), K::Byte('q'));
}

// A TerminalKey and the editor's Key for it; the two types have different kinds, so the same
// number can mean different things on each side.
struct EditorKeyCase {
  TerminalKey key;
  Key expected;
};

// The same byte can give different keys by how it was typed: Byte(03h) is Ctrl-C and breaks, while
// Glyph(03h) is a typed heart and only beeps. Kinds count in the comparison as well, as 1Ah is
// expected as a character although kCtrlPgDn has that very value. Scan codes without an editing
// code of their own, such as Page Up and Ctrl-2, fall to kOtherKey.
TEST(EditorKeyForTest, MapsTerminalKeysToEditorKeys) {
  const EditorKeyCase cases[] = {
      {K::Byte('a'), Key::Character('a')},
      {K::Byte(0x82), Key::Character(0x82)},
      {K::Byte(0x1B), Key::Code(code::kErase)},
      {K::Byte(0x03), Key::Code(code::kBreak)},
      {K::Byte(0x08), Key::Code(code::kBackspace)},
      {K::Byte(0x1A), Key::Character(0x1A)},
      // Glyphs of control bytes: a character where the byte is one, else a beep.
      {K::Glyph(0x01), Key::Character(0x01)},
      {K::Glyph(0x04), Key::Character(0x04)},
      {K::Glyph(0x03), Key::Code(code::kOtherKey)},
      {K::Glyph(0x0D), Key::Code(code::kOtherKey)},
      {K::Glyph(0x1B), Key::Code(code::kOtherKey)},
      {K::Glyph(0x7F), Key::Character(0x7F)},
      {K::Glyph(0x82), Key::Character(0x82)},
      {K::LookAlike(0xE1), Key::Character(0xE1)},
      {K::LookAlike(0x10), Key::Character(0x10)},
      {K::Unmappable(), Key::Code(code::kOtherKey)},
      {K::Scan(scan::kLeft), Key::Code(code::kLeft)},
      {K::Scan(scan::kCtrlHome), Key::Code(code::kCtrlHome)},
      {K::Scan(scan::kF12), Key::Code(code::kF12)},
      {K::Scan(scan::kCtrl2), Key::Code(code::kOtherKey)},
      {K::Scan(scan::kUnknown), Key::Code(code::kOtherKey)},
      {K::Scan(scan::kPgUp), Key::Code(code::kOtherKey)},
  };
  for (const EditorKeyCase& c : cases) {
    const Key key = EditorKeyFor(c.key);
    // The value is converted to int because a uint8_t would be streamed as a character, which for
    // control bytes is unreadable.
    EXPECT_EQ(key, c.expected) << "kind " << static_cast<int>(c.key.kind) << " value " << int{c.key.value};
  }
}

// Byte(03h) is false although it puts no character in the reply: it was pressed as a key, so
// nothing typed was altered. A look-alike is true even though it does enter a character, since the
// byte shows another glyph than the one typed.
TEST(ChangedInTheReplyTest, TypedCharactersTheReplyCannotHoldAsThemselves) {
  const std::pair<TerminalKey, bool> cases[] = {
      {K::Byte('a'), false},   {K::Byte(0x82), false},        {K::Byte(0x03), false},
      {K::Glyph(0x82), false}, {K::Glyph(0x01), false},       {K::Glyph(0x7F), false},
      {K::Glyph(0x03), true},  {K::Glyph(0x0D), true},        {K::LookAlike(0xE1), true},
      {K::Unmappable(), true}, {K::Scan(scan::kLeft), false}, {K::Scan(scan::kUnknown), false},
  };
  for (const auto& [key, changed] : cases) {
    EXPECT_EQ(ChangedInTheReply(key), changed) << "kind " << static_cast<int>(key.kind) << " value " << int{key.value};
  }
}

TEST(KeyBytesForTest, OneByteWithACharacterTwoWithout) {
  EXPECT_EQ(KeyBytesFor(K::Byte('y')), "y");
  EXPECT_EQ(KeyBytesFor(K::Glyph(0x82)), "\x82");
  // The length has to be given, because the string starts with 00h and would otherwise be empty.
  // That leading 00h is what tells Right (4Dh) from a typed "M", which has the same value.
  EXPECT_EQ(KeyBytesFor(K::Scan(scan::kRight)), std::string("\0\x4d", 2));
  // Never the 00h 00h of Ctrl-Break, never "Y".
  EXPECT_EQ(KeyBytesFor(K::Unmappable()).size(), 2u);
  // An unmappable character is reported like an unknown key, as 00h FFh.
  EXPECT_NE(KeyBytesFor(K::Unmappable()), std::string(2, '\0'));
}

}  // namespace
}  // namespace tovek
