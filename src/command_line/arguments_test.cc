/*
 * Runs ParseArguments over tables of argument lists and compares the result with a request or a
 * mistake line written out by hand. Two parameterised suites carry the bulk: one expects
 * Kind::kEdit and compares fields of the request, the other expects Kind::kUsageError and compares
 * the whole message. Three plain tests loop over tables of their own. The tables hold string
 * views, so the texts behind them must last until the tests run: literals do, and the long texts
 * are constants at namespace scope.
 */
#include "command_line/arguments.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

using Kind = ParsedArguments::Kind;
using Control = BackupControl;

// One argument list that must parse, with the request it gives. Cases are filled by position, and
// `defaults` comes last so that most can leave it out.
struct EditCase {
  const char* name;
  std::vector<std::string_view> arguments;
  EditRequest expected;
  BackupDefaults defaults = {};
};

// GoogleTest makes this part of the test's name, so it must be unique within its table and hold
// only letters, digits and underscores.
std::string PrintName(const testing::TestParamInfo<EditCase>& info) { return info.param.name; }

class EditArguments : public testing::TestWithParam<EditCase> {};

// Fields are compared one at a time, so a failure names the one that differs. Those declared after
// `files`, such as `rule` and `verbose`, are not looked at, so a case that sets them here proves
// nothing.
TEST_P(EditArguments, GiveTheRequest) {
  const EditCase& c = GetParam();
  const ParsedArguments parsed = ParseArguments(c.arguments, c.defaults);
  ASSERT_EQ(parsed.kind, Kind::kEdit) << parsed.mistake;
  EXPECT_EQ(parsed.edit.dry_run, c.expected.dry_run);
  EXPECT_EQ(parsed.edit.quiet, c.expected.quiet);
  EXPECT_EQ(parsed.edit.backup, c.expected.backup);
  EXPECT_EQ(parsed.edit.backup_suffix, c.expected.backup_suffix);
  EXPECT_EQ(parsed.edit.overwrite_following, c.expected.overwrite_following);
  EXPECT_EQ(parsed.edit.search, c.expected.search);
  EXPECT_EQ(parsed.edit.replacement, c.expected.replacement);
  EXPECT_EQ(parsed.edit.files, c.expected.files);
}

// The texts outlive the views the cases keep of them.
const std::string k255(255, 'a');
const std::string k256(256, 'a');
// Longer than the one-byte search text beside it, so its case also passes --overwrite-following;
// without that the list would break two rules, and the message would depend on which is checked
// first.
const std::string k300(300, 'b');
// 255 glyphs of two UTF-8 bytes each are 255 bytes of the file.
const std::string k255Glyphs = [] {
  // Each glyph is the two bytes C3 A9, so the argument is 510 bytes long and still has to pass:
  // every pair becomes the single byte 0x82, and 255 of those just fit.
  std::string text;
  for (int i = 0; i < 255; ++i) text += "é";
  return text;
}();

// dry_run, quiet, backup, suffix, overwrite_following, search, replacement, files
EditRequest Plain(std::string search, std::string replacement, std::vector<std::string> files) {
  // Filled by position, in the order EditRequest declares its members: one added or moved before
  // `files` shifts these values, and two swapped bools would still compile. Members after `files`
  // keep their defaults.
  return {false, false, Control::kNone, "", false, std::move(search), std::move(replacement), std::move(files)};
}
// For cases where only the backup matters. The texts and the file are fixed, so the argument list
// of such a case has to end in "a", "b", "F".
EditRequest Backed(Control control, std::string suffix) {
  return {false, false, control, std::move(suffix), false, "a", "b", {"F"}};
}

// Control names may be cut short: "nu" fits only numbered. With --backup=off the control is kNone
// yet the suffix is still ".bak", while a run without backup options has an empty one. A bare -b
// takes its control and suffix from the environment; an unusable suffix "x/y" gives way to ".bak",
// and a bogus control does no harm when no backup is asked for. Texts are converted only when they
// are well-formed UTF-8: "caf" with a lone C3 keeps its four bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, EditArguments,
    testing::Values(
        EditCase{"Plain", {"abc", "xyz", "A.SCH"}, Plain("abc", "xyz", {"A.SCH"})},
        EditCase{"ManyFiles", {"a", "b", "1", "2", "3"}, Plain("a", "b", {"1", "2", "3"})},
        EditCase{"EmptyReplacement", {"a", "", "F"}, Plain("a", "", {"F"})},
        EditCase{"EmptyFileNameIsAFile", {"a", "b", ""}, Plain("a", "b", {""})},
        EditCase{"LongOptions",
                 {"--dry-run", "--quiet", "--backup", "a", "b", "F"},
                 {true, true, Control::kExisting, ".bak", false, "a", "b", {"F"}}},
        EditCase{"ShortOptions",
                 {"-n", "-q", "-b", "a", "b", "F"},
                 {true, true, Control::kExisting, ".bak", false, "a", "b", {"F"}}},
        EditCase{"ShortOptionsTogether",
                 {"-bqn", "a", "b", "F"},
                 {true, true, Control::kExisting, ".bak", false, "a", "b", {"F"}}},
        EditCase{"LongOptionsCutShort",
                 {"--dry", "--q", "--ov", "a", "bc", "F"},
                 {true, true, Control::kNone, "", true, "a", "bc", {"F"}}},
        EditCase{"ControlGiven", {"--backup=numbered", "a", "b", "F"}, Backed(Control::kNumbered, ".bak")},
        EditCase{"ControlCutShort", {"--backup=nu", "a", "b", "F"}, Backed(Control::kNumbered, ".bak")},
        EditCase{"ControlOtherName", {"--backup=t", "a", "b", "F"}, Backed(Control::kNumbered, ".bak")},
        EditCase{"ControlSimple", {"--backup=never", "a", "b", "F"}, Backed(Control::kSimple, ".bak")},
        EditCase{"ControlExisting", {"--backup=nil", "a", "b", "F"}, Backed(Control::kExisting, ".bak")},
        EditCase{"ControlNoneMakesNone", {"-b", "--backup=off", "a", "b", "F"}, Backed(Control::kNone, ".bak")},
        EditCase{"ControlFromTheEnvironment",
                 {"-b", "a", "b", "F"},
                 Backed(Control::kSimple, ".bak"),
                 {"simple", std::nullopt}},
        EditCase{"OptionBeatsTheEnvironment",
                 {"--backup=t", "a", "b", "F"},
                 Backed(Control::kNumbered, ".bak"),
                 {"simple", std::nullopt}},
        EditCase{"EnvironmentUnusedWithoutBackup", {"a", "b", "F"}, Plain("a", "b", {"F"}), {"bogus", "x"}},
        EditCase{"SuffixAsksForABackup", {"-S", ".orig", "a", "b", "F"}, Backed(Control::kExisting, ".orig")},
        EditCase{"SuffixJoined", {"-S~", "a", "b", "F"}, Backed(Control::kExisting, "~")},
        EditCase{"SuffixLong", {"--suffix=.old", "a", "b", "F"}, Backed(Control::kExisting, ".old")},
        EditCase{"SuffixLongSeparate", {"--suf", ".old", "a", "b", "F"}, Backed(Control::kExisting, ".old")},
        EditCase{"SuffixFromTheEnvironment",
                 {"-b", "a", "b", "F"},
                 Backed(Control::kExisting, ".prev"),
                 {std::nullopt, ".prev"}},
        EditCase{"UnusableSuffixOfTheEnvironmentIsLeft",
                 {"-b", "a", "b", "F"},
                 Backed(Control::kExisting, ".bak"),
                 {std::nullopt, "x/y"}},
        EditCase{"BackupSeparatedByDoubleDash",
                 {"-b", "--", ".orig", "b", "F"},
                 {false, false, Control::kExisting, ".bak", false, ".orig", "b", {"F"}}},
        EditCase{"OptionsAnywhereBeforeDoubleDash",
                 {"a", "-n", "b", "F", "-q"},
                 {true, true, Control::kNone, "", false, "a", "b", {"F"}}},
        EditCase{"AfterDoubleDashAllIsOperand", {"--", "-n", "-h", "-", "--"}, Plain("-n", "-h", {"-", "--"})},
        EditCase{"LoneDashIsOperand", {"-", "+", "-"}, Plain("-", "+", {"-"})},
        EditCase{"LongerReplacementAllowed",
                 {"--overwrite-following", "Li", "Lindqvist", "F"},
                 {false, false, Control::kNone, "", true, "Li", "Lindqvist", {"F"}}},
        EditCase{"Utf8GlyphsBecomeTheirBytes", {"café", "☺♥", "F"}, Plain("caf\x82", "\x01\x03", {"F"})},
        EditCase{"LengthsAreCountedInGlyphs", {"e", "é", "F"}, Plain("e", "\x82", {"F"})},
        EditCase{"LookAlikeGlyph", {"β", "μ", "F"}, Plain("\xe1", "\xe6", {"F"})},
        EditCase{"ControlBytesStayAsTheyAre", {"a\tb", "\x7f", "F"}, Plain("a\tb", "\x7f", {"F"})},
        EditCase{"RawBytes", {"--bytes", "café", "\xff", "F"}, Plain("caf\xc3\xa9", "\xff", {"F"})},
        EditCase{"NotUtf8IsTakenAsBytes", {"caf\x82", "\xe9", "F"}, Plain("caf\x82", "\xe9", {"F"})},
        EditCase{"CutUtf8IsTakenAsBytes", {"caf\xc3", "b", "F"}, Plain("caf\xc3", "b", {"F"})},
        EditCase{"OverlongUtf8IsTakenAsBytes", {"\xc0\xaf", "b", "F"}, Plain("\xc0\xaf", "b", {"F"})},
        EditCase{"At255Bytes", {k255, k255, "F"}, Plain(k255, k255, {"F"})},
        EditCase{"At255Glyphs", {k255Glyphs, "x", "F"}, Plain(std::string(255, '\x82'), "x", {"F"})}),
    PrintName);

// One argument list that must be refused, with the exact line expected. `mistake` owns its text
// because some cases join it from parts at run time.
struct MistakeCase {
  const char* name;
  std::vector<std::string_view> arguments;
  std::string mistake;
  BackupDefaults defaults = {};
};

std::string PrintMistake(const testing::TestParamInfo<MistakeCase>& info) { return info.param.name; }

class MistakenArguments : public testing::TestWithParam<MistakeCase> {};

TEST_P(MistakenArguments, AreUsageErrors) {
  const MistakeCase& c = GetParam();
  const ParsedArguments parsed = ParseArguments(c.arguments, c.defaults);
  EXPECT_EQ(parsed.kind, Kind::kUsageError);
  EXPECT_EQ(parsed.mistake, c.mistake);
}

// The tail shared by the messages for a bad control, from --backup or from $VERSION_CONTROL. It
// also shows why "n" is ambiguous: none, numbered, nil and never all begin with it.
const std::string kControls = "valid are none/off, numbered/t, existing/nil, simple/never";

// Messages are compared to the letter, so rewording one in the parser means changing it here. "Li"
// has 2 characters and "Lindqvist" 9, which gives the 9 - 2 = 7 overwritten ones. Short options
// are read letter by letter: "-nqx" gets past n and q and names x, and "-b.orig" stops at the dot.
// After a bare --backup, ".orig" or "numbered" is refused because it would become the search text,
// while a plain "a" there is accepted. An escape byte is shown as "?".
INSTANTIATE_TEST_SUITE_P(
    Table, MistakenArguments,
    testing::Values(
        MistakeCase{"Nothing", {"--"}, "missing SEARCH, REPLACEMENT and FILE"},
        MistakeCase{"OnlySearch", {"a"}, "missing REPLACEMENT and FILE"},
        MistakeCase{"NoFile", {"-n", "a", "b"}, "missing FILE"},
        MistakeCase{"EmptySearch", {"", "b", "F"}, "the search text is empty"},
        MistakeCase{"UnknownLong", {"--dryrun", "a", "b", "F"}, "unknown option --dryrun"},
        MistakeCase{"UnknownLongWithValue", {"--shade=no", "a", "b", "F"}, "unknown option --shade"},
        MistakeCase{"AmbiguousLong", {"--b", "a", "b", "F"}, "option --b is ambiguous: --backup, --bytes"},
        MistakeCase{"ValueForAFlag", {"--quiet=yes", "a", "b", "F"}, "option --quiet takes no argument"},
        MistakeCase{"SuffixWithoutValue", {"a", "b", "F", "--suffix"}, "option --suffix needs an argument"},
        MistakeCase{"ShortSuffixWithoutValue", {"a", "b", "F", "-S"}, "option -S needs an argument"},
        MistakeCase{"UnknownShort", {"-y", "a", "b", "F"}, "unknown option -y"},
        MistakeCase{"UnknownInAGroup", {"-nqx", "a", "b", "F"}, "unknown option -x"},
        MistakeCase{"BackupTakesNoJoinedArgument", {"-b.orig", "a", "b", "F"}, "unknown option -."},
        MistakeCase{"BackupSuffixAsAnOperand",
                    {"--backup", ".orig", "a", "F"},
                    "'--backup .orig': a backup CONTROL is given as --backup=CONTROL and a suffix as -S SUFFIX; to "
                    "search for '.orig', put -- before it"},
        MistakeCase{"ShortBackupSuffixAsAnOperand",
                    {"-nb", "~", "a", "F"},
                    "'-nb ~': a backup CONTROL is given as --backup=CONTROL and a suffix as -S SUFFIX; to search for "
                    "'~', put -- before it"},
        MistakeCase{"BackupControlAsAnOperand",
                    {"--backup", "numbered", "a", "F"},
                    "'--backup numbered': a backup CONTROL is given as --backup=CONTROL and a suffix as -S SUFFIX; to "
                    "search for 'numbered', put -- before it"},
        MistakeCase{"ControlOfAnOptionIsNotWritten", {"--a\x1b[2J", "a", "b", "F"}, "unknown option --a?[2J"},
        MistakeCase{"InvalidControl",
                    {"--backup=sometimes", "a", "b", "F"},
                    "invalid argument 'sometimes' for --backup; " + kControls},
        MistakeCase{
            "AmbiguousControl", {"--backup=n", "a", "b", "F"}, "ambiguous argument 'n' for --backup; " + kControls},
        MistakeCase{"EmptyControl", {"--backup=", "a", "b", "F"}, "invalid argument '' for --backup; " + kControls},
        MistakeCase{"InvalidControlOfTheEnvironment",
                    {"-b", "a", "b", "F"},
                    "invalid argument 'always' for $VERSION_CONTROL; " + kControls,
                    {"always", std::nullopt}},
        MistakeCase{
            "EmptySuffix", {"--suffix=", "a", "b", "F"}, "the backup suffix '' is empty; give one such as -S .orig"},
        MistakeCase{"SuffixWithADirectory",
                    {"-S", "/x", "a", "b", "F"},
                    "the backup suffix '/x' is not a name; give one such as -S .orig"},
        MistakeCase{"LongerReplacement",
                    {"Li", "Lindqvist", "F"},
                    "the replacement is 9 characters long and the search text 2: it would overwrite the 7 after each "
                    "match; --overwrite-following allows that"},
        MistakeCase{"SearchTooLong", {k256, "b", "F"}, "the search text is 256 bytes long; at most 255 are taken"},
        MistakeCase{"ReplacementTooLong",
                    {"--overwrite-following", "a", k300, "F"},
                    "the replacement is 300 bytes long; at most 255 are taken"},
        MistakeCase{"NoGlyph",
                    {"5 €", "b", "F"},
                    "the search text holds \"€\" (U+20AC), which no byte of code page 437 shows; --bytes takes it as "
                    "raw bytes"},
        MistakeCase{"NoGlyphInvisible",
                    {"abc", "a\u200bb", "F"},
                    "the replacement holds U+200B, which no byte of code page 437 shows; --bytes takes it as raw "
                    "bytes"}),
    PrintMistake);

// Arguments are taken from left to right, and the first help, version or unknown option settles
// the outcome. "-nh --bogus" is help because the unknown option is not reached, whereas "--bogus
// --help" is a usage error. After "--" the word --help is just the search text, so that list is an
// edit.
TEST(Arguments, HelpAndVersionWinWhereTheyStand) {
  struct Case {
    std::vector<std::string_view> arguments;
    Kind kind;
  };
  // No row may have an empty argument list, since the failure message below prints its first
  // argument.
  const std::vector<Case> table = {
      {{"--help"}, Kind::kHelp},
      {{"-h"}, Kind::kHelp},
      {{"--he"}, Kind::kHelp},
      {{"--vers"}, Kind::kVersion},
      {{"-nh", "--bogus"}, Kind::kHelp},
      {{"a", "b", "F", "--help"}, Kind::kHelp},
      {{"--version", "--help"}, Kind::kVersion},
      {{"--bogus", "--help"}, Kind::kUsageError},
      {{"-x", "--version"}, Kind::kUsageError},
      {{"--", "--help", "b", "F"}, Kind::kEdit},
  };
  for (const Case& c : table) {
    EXPECT_EQ(ParseArguments(c.arguments).kind, c.kind) << c.arguments.front();
  }
}

// What is shown and which matches count.
struct ShownCase {
  std::vector<std::string_view> arguments;
  bool verbose;
  bool porcelain;
  bool null_ends;
  ColourWhen colour;
  // Written as {whole_word, match_case}: --word expects {true, false} and --match-case {false,
  // true}.
  MatchRule rule;
};

// Covers fields that the table of edits does not compare. The group -vwz sets three of them at
// once. The last colour option wins, so "--color=always --color" ends as kAuto, a bare --color
// standing for auto.
TEST(Arguments, WhatIsShownAndWhichMatchesCount) {
  const ShownCase table[] = {
      {{"a", "b", "F"}, false, false, false, ColourWhen::kAuto, {}},
      {{"-vwz", "a", "b", "F"}, true, false, true, ColourWhen::kAuto, {true, false}},
      {{"--verbose", "--word", "--null", "--porcelain", "a", "b", "F"},
       true,
       true,
       true,
       ColourWhen::kAuto,
       {true, false}},
      {{"--match-case", "--color=always", "a", "b", "F"}, false, false, false, ColourWhen::kAlways, {false, true}},
      {{"--colour=never", "a", "b", "F"}, false, false, false, ColourWhen::kNever, {}},
      {{"--color=always", "--color", "a", "b", "F"}, false, false, false, ColourWhen::kAuto, {}},
      // "--col" names --color and --colour, which are one option.
      {{"--col=always", "--match", "--porc", "a", "b", "F"}, false, true, false, ColourWhen::kAlways, {false, true}},
  };
  for (const ShownCase& c : table) {
    const ParsedArguments parsed = ParseArguments(c.arguments);
    ASSERT_EQ(parsed.kind, Kind::kEdit) << c.arguments.front() << ": " << parsed.mistake;
    EXPECT_EQ(parsed.edit.verbose, c.verbose) << c.arguments.front();
    EXPECT_EQ(parsed.edit.porcelain, c.porcelain) << c.arguments.front();
    EXPECT_EQ(parsed.edit.null_ends, c.null_ends) << c.arguments.front();
    EXPECT_EQ(parsed.edit.colour, c.colour) << c.arguments.front();
    EXPECT_EQ(parsed.edit.rule.whole_word, c.rule.whole_word) << c.arguments.front();
    EXPECT_EQ(parsed.edit.rule.match_case, c.rule.match_case) << c.arguments.front();
  }
}

// With --files0-from the only operands are the search text and the replacement. The option takes
// its value after "=" or as the next argument, even between operands: in "a --files0-from L b" the
// L belongs to the option, so "b" is the replacement.
TEST(Arguments, FilesFromAListAndNotBesideIt) {
  for (const std::vector<std::string_view>& arguments :
       std::vector<std::vector<std::string_view>>{{"--files0-from=L", "a", "b"}, {"a", "--files0-from", "L", "b"}}) {
    const ParsedArguments parsed = ParseArguments(arguments);
    ASSERT_EQ(parsed.kind, Kind::kEdit) << parsed.mistake;
    // An unset optional compares unequal to "L", so this needs no has_value check first.
    EXPECT_EQ(parsed.edit.files0_from, "L");
    EXPECT_EQ(parsed.edit.search, "a");
    EXPECT_EQ(parsed.edit.replacement, "b");
    EXPECT_TRUE(parsed.edit.files.empty());
  }
  // FILE is not reported as missing beside a list, which supplies the files: with one operand only
  // REPLACEMENT is lacking. An empty name after "=" and no value at all have different messages.
  // The last two rows use no list; "--ver" fits both --verbose and --version, while one more
  // letter, "--vers", settles it.
  const std::pair<std::vector<std::string_view>, std::string> mistakes[] = {
      {{"--files0-from=L", "a", "b", "F"}, "extra operand 'F': FILE operands cannot be combined with --files0-from"},
      {{"--files0-from=L", "a"}, "missing REPLACEMENT"},
      {{"--files0-from=L"}, "missing SEARCH and REPLACEMENT"},
      {{"--files0-from=", "a", "b"}, "--files0-from needs a file name, or - for standard input"},
      {{"--files0-from"}, "option --files0-from needs an argument"},
      {{"--color=sometimes", "a", "b", "F"}, "invalid argument 'sometimes' for --color; valid are always, never, auto"},
      {{"--ver", "a", "b", "F"}, "option --ver is ambiguous: --verbose, --version"},
  };
  for (const auto& [arguments, mistake] : mistakes) {
    const ParsedArguments parsed = ParseArguments(arguments);
    EXPECT_EQ(parsed.kind, Kind::kUsageError) << mistake;
    EXPECT_EQ(parsed.mistake, mistake);
  }
}

}  // namespace
}  // namespace tovek
