#include "command_line/arguments.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

using Kind = ParsedArguments::Kind;

struct EditCase {
  const char* name;
  std::vector<std::string_view> arguments;
  bool utf8;
  EditRequest expected;
};

std::string PrintName(const testing::TestParamInfo<EditCase>& info) { return info.param.name; }

class EditArguments : public testing::TestWithParam<EditCase> {};

TEST_P(EditArguments, GiveTheRequest) {
  const EditCase& c = GetParam();
  const ParsedArguments parsed = ParseArguments(c.arguments, c.utf8);
  ASSERT_EQ(parsed.kind, Kind::kEdit) << parsed.mistake;
  EXPECT_EQ(parsed.edit.dry_run, c.expected.dry_run);
  EXPECT_EQ(parsed.edit.quiet, c.expected.quiet);
  EXPECT_EQ(parsed.edit.backup_suffix, c.expected.backup_suffix);
  EXPECT_EQ(parsed.edit.search, c.expected.search);
  EXPECT_EQ(parsed.edit.replacement, c.expected.replacement);
  EXPECT_EQ(parsed.edit.files, c.expected.files);
}

// The texts outlive the views the cases keep of them.
const std::string k255(255, 'a');
const std::string k256(256, 'a');
const std::string k300(300, 'b');
// 255 glyphs of two UTF-8 bytes each are 255 bytes of the file.
const std::string k255Glyphs = [] {
  std::string text;
  for (int i = 0; i < 255; ++i) text += "é";
  return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, EditArguments,
    testing::Values(
        EditCase{"Plain", {"abc", "xyz", "A.SCH"}, true, {false, false, "", "abc", "xyz", {"A.SCH"}}},
        EditCase{"ManyFiles", {"a", "b", "1", "2", "3"}, true, {false, false, "", "a", "b", {"1", "2", "3"}}},
        EditCase{"EmptyReplacement", {"a", "", "F"}, true, {false, false, "", "a", "", {"F"}}},
        EditCase{"EmptyFileNameIsAFile", {"a", "b", ""}, true, {false, false, "", "a", "b", {""}}},
        EditCase{"LongOptions", {"--dry-run", "--quiet", "--backup", "a", "b", "F"}, true,
                 {true, true, ".bak", "a", "b", {"F"}}},
        EditCase{"ShortOptions", {"-n", "-q", "-b", "a", "b", "F"}, true, {true, true, ".bak", "a", "b", {"F"}}},
        EditCase{"ShortOptionsTogether", {"-bqn", "a", "b", "F"}, true, {true, true, ".bak", "a", "b", {"F"}}},
        EditCase{"BackupSuffix", {"--backup=~", "a", "b", "F"}, true, {false, false, "~", "a", "b", {"F"}}},
        EditCase{"LastBackupCounts", {"--backup=.1", "-b", "a", "b", "F"}, true, {false, false, ".bak", "a", "b", {"F"}}},
        EditCase{"OptionsAnywhereBeforeDoubleDash", {"a", "-n", "b", "F", "-q"}, true,
                 {true, true, "", "a", "b", {"F"}}},
        EditCase{"AfterDoubleDashAllIsOperand", {"--", "-n", "--help", "-", "--"}, true,
                 {false, false, "", "-n", "--help", {"-", "--"}}},
        EditCase{"LoneDashIsOperand", {"-", "+", "-"}, true, {false, false, "", "-", "+", {"-"}}},
        EditCase{"Utf8GlyphsBecomeTheirBytes", {"café", "☺♥", "F"}, true,
                 {false, false, "", "caf\x82", "\x01\x03", {"F"}}},
        EditCase{"LookAlikeGlyph", {"β", "μ", "F"}, true, {false, false, "", "\xe1", "\xe6", {"F"}}},
        EditCase{"ControlBytesStayAsTheyAre", {"a\tb", "\x7f", "F"}, true, {false, false, "", "a\tb", "\x7f", {"F"}}},
        EditCase{"RawBytes", {"--bytes", "café", "\xff", "F"}, true,
                 {false, false, "", "caf\xc3\xa9", "\xff", {"F"}}},
        EditCase{"OtherLocaleTakesBytes", {"caf\x82", "\xc3\xa9", "F"}, false,
                 {false, false, "", "caf\x82", "\xc3\xa9", {"F"}}},
        EditCase{"At255Bytes", {k255, k255, "F"}, true, {false, false, "", k255, k255, {"F"}}},
        EditCase{"At255Glyphs", {k255Glyphs, "x", "F"}, true,
                 {false, false, "", std::string(255, '\x82'), "x", {"F"}}}),
    PrintName);

struct MistakeCase {
  const char* name;
  std::vector<std::string_view> arguments;
  bool utf8;
  std::string mistake;
};

std::string PrintMistake(const testing::TestParamInfo<MistakeCase>& info) { return info.param.name; }

class MistakenArguments : public testing::TestWithParam<MistakeCase> {};

TEST_P(MistakenArguments, AreUsageErrors) {
  const MistakeCase& c = GetParam();
  const ParsedArguments parsed = ParseArguments(c.arguments, c.utf8);
  EXPECT_EQ(parsed.kind, Kind::kUsageError);
  EXPECT_EQ(parsed.mistake, c.mistake);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MistakenArguments,
    testing::Values(
        MistakeCase{"Nothing", {"--"}, true, "missing SEARCH, REPLACEMENT and FILE"},
        MistakeCase{"OnlySearch", {"a"}, true, "missing REPLACEMENT and FILE"},
        MistakeCase{"NoFile", {"-n", "a", "b"}, true, "missing FILE"},
        MistakeCase{"EmptySearch", {"", "b", "F"}, true, "the search text is empty"},
        MistakeCase{"UnknownLong", {"--dry", "a", "b", "F"}, true, "unknown option --dry"},
        MistakeCase{"UnknownShort", {"-z", "a", "b", "F"}, true, "unknown option -z"},
        MistakeCase{"UnknownInAGroup", {"-nqx", "a", "b", "F"}, true, "unknown option -x"},
        MistakeCase{"BackupTakesNoSeparateSuffix", {"-b.orig", "a", "b", "F"}, true, "unknown option -."},
        MistakeCase{"ControlByteOfAnOptionIsNotWritten", {"--a\x1b[2J", "a", "b", "F"}, true,
                    "unknown option --a?[2J"},
        MistakeCase{"EmptyBackupSuffix", {"--backup=", "a", "b", "F"}, true,
                    "--backup= needs a suffix, such as --backup=.bak"},
        MistakeCase{"SearchTooLong", {k256, "b", "F"}, true,
                    "the search text is 256 bytes long; at most 255 are taken"},
        MistakeCase{"ReplacementTooLong", {"a", k300, "F"}, false,
                    "the replacement is 300 bytes long; at most 255 are taken"},
        MistakeCase{"NoGlyph", {"5 €", "b", "F"}, true,
                    "the search text holds \"€\" (U+20AC), which no byte of code page 437 shows; --bytes takes it as "
                    "raw bytes"},
        MistakeCase{"NoGlyphInvisible", {"a", "a\u200bb", "F"}, true,
                    "the replacement holds U+200B, which no byte of code page 437 shows; --bytes takes it as raw bytes"},
        MistakeCase{"NotUtf8", {"caf\x82", "b", "F"}, true,
                    "the search text holds byte 82h, which is not UTF-8; --bytes takes it as raw bytes"},
        MistakeCase{"CutUtf8", {"a", "caf\xc3", "F"}, true,
                    "the replacement holds byte C3h, which is not UTF-8; --bytes takes it as raw bytes"},
        MistakeCase{"OverlongUtf8", {"\xc0\xaf", "b", "F"}, true,
                    "the search text holds byte C0h, which is not UTF-8; --bytes takes it as raw bytes"},
        MistakeCase{"SurrogateUtf8", {"\xed\xa0\x80", "b", "F"}, true,
                    "the search text holds byte EDh, which is not UTF-8; --bytes takes it as raw bytes"}),
    PrintMistake);

TEST(Arguments, HelpAndVersionWinWhereTheyStand) {
  struct Case {
    std::vector<std::string_view> arguments;
    Kind kind;
  };
  const std::vector<Case> table = {
      {{"--help"}, Kind::kHelp},
      {{"-h"}, Kind::kHelp},
      {{"-nh", "--bogus"}, Kind::kHelp},
      {{"a", "b", "F", "--help"}, Kind::kHelp},
      {{"--version", "--help"}, Kind::kVersion},
      {{"--bogus", "--help"}, Kind::kUsageError},
      {{"-x", "--version"}, Kind::kUsageError},
      {{"--", "--help", "b", "F"}, Kind::kEdit},
  };
  for (const Case& c : table) {
    EXPECT_EQ(ParseArguments(c.arguments, true).kind, c.kind) << c.arguments.front();
  }
}

}  // namespace
}  // namespace tovek
