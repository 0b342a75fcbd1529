// What a scripted run shows of its changes, and which matches it takes:
// -v, -w, --match-case, --porcelain with -z, --files0-from and the colours,
// run as the built program with the exact standard output, standard error,
// exit code and the bytes of every file afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "run_support.h"

namespace tovek::testing_support {
namespace {

using namespace std::string_literals;
// The record length given to ScheduleFile here. It decides the columns expected below: 207 dots
// before "Ann" put the match at column 208, with its last byte at 210, the record's end.
constexpr size_t kShort = 210;
// Runs given this print … and → in the -v lines; runs without it are expected to print ... and ->
// instead.
const std::string kUtf8 = "LC_ALL=C.UTF-8";

// A record that ends in "Ann", with nothing after it.
const std::string kAtTheEnd = std::string(kShort - 3, '.') + "Ann";
// Matches at the first column, at the last, and in the last record.
const std::string kEdges = ScheduleFile({"HEAD Ann", "Ann, Eva", kAtTheEnd, "Bo Ann"}, kShort);
// The first record keeps its "Ann" in both files: it is not searched, so the count is 3 and not 4.
const std::string kEdgesEdited =
    ScheduleFile({"HEAD Ann", "Eva, Eva", std::string(kShort - 3, '.') + "Eva", "Bo Eva"}, kShort);
// The record of a control byte and a tab around the match.
const std::string kControls = ScheduleFile({"HEAD",
                                            "x\x01"
                                            "Ann\tB"},
                                           kShort);
// Holds nine places where the letters occur and three whole words: the first, the one in
// parentheses and the one that ends record 3. The others touch a letter, a digit or 82h, which
// counts as a letter. The literal is broken after \x82 because a hex escape takes in the hex
// digits that follow, and "A" is one.
const std::string kWords = ScheduleFile({"HEAD",
                                         "Ann Anna 2Ann Ann2 \x82"
                                         "Ann Ann\x82 Hannah (Ann)",
                                         std::string(kShort - 4, ' ') + " Ann"},
                                        kShort);
const std::string kWordsEdited = ScheduleFile({"HEAD",
                                               "Eva Anna 2Ann Ann2 \x82"
                                               "Ann Ann\x82 Hannah (Eva)",
                                               std::string(kShort - 4, ' ') + " Eva"},
                                              kShort);
// It holds no "ann", which also makes it the file without a match in the runs below.
const std::string kCases = ScheduleFile({"HEAD", "MILLER Miller miller"}, kShort);
// 1000 is 4 × 210 + 160 and 2 × 430 + 140, so neither record length divides it and the file is
// refused.
const std::string kOdd(1000, '.');

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  Files before;
  std::string output;
  std::string error_output;
  int exit_code;
  Files after;
  // A case that feeds standard input but sets no variable writes {} here to reach the next field.
  std::vector<std::string> environment = {};
  std::string input = {};
};

// Gives each case a directory of its own, so that an edit made by one cannot reach the next. The
// checks are EXPECTs: after a mismatch the remaining checks and cases still run.
void RunTable(const std::vector<Case>& table) {
  for (const Case& c : table) {
    ScratchDir dir;
    for (const auto& [name, bytes] : c.before) {
      // FilesIn shows a directory by this same text, which lets one Files value stand for the
      // state both before and after a run.
      if (bytes == "<not a file>") {
        std::filesystem::create_directory(dir.Join(name));
      } else {
        dir.Write(name, bytes);
      }
    }
    const RunResult run = RunTovekWithArguments(RunOptions{c.input, dir.path(), c.environment, false}, c.arguments);
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.error_output, c.error_output) << c.name;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    // The whole map is compared, so a file that appears besides the expected ones fails the case
    // just as wrong bytes do.
    EXPECT_EQ(FilesIn(dir), c.after) << c.name;
  }
}

TEST(ChangeReport, VerboseShowsEachReplacementInItsRecord) {
  const Files edges = {{"P.SCH", kEdges}};
  // Twenty bytes of the record are shown on each side of a match, fewer at an edge, and … marks
  // where more was left out. In record 3 the match starts at column 208 and has nothing after it,
  // so only the left side has the mark.
  const std::string edge_lines =
      "P.SCH:2:1: Ann, Eva               … → Eva, Eva               …\n"
      "P.SCH:3:208: …....................Ann → …....................Eva\n"
      "P.SCH:4:4: Bo Ann                    … → Bo Eva                    …\n";
  // In the case of the cut replacement, "...Ann" starts at column 205 and covers the six bytes up
  // to 210, so the seventh byte of "Evelyn!" has no place and is dropped. The two control-byte
  // cases search the same file: 01h and 09h appear as ☺ and ○ in UTF-8 and as ? without it.
  RunTable({
      {"RecordEdgesAndTheLastRecord",
       {"-n", "-v", "ann", "Eva", "P.SCH"},
       edges,
       edge_lines + "P.SCH: 3 strings would be replaced.\n",
       "",
       0,
       edges,
       {kUtf8}},
      {"ARealEditShowsTheSame",
       {"-v", "ann", "Eva", "P.SCH"},
       edges,
       edge_lines + "P.SCH: 3 strings were replaced.\n",
       "",
       0,
       {{"P.SCH", kEdgesEdited}},
       {kUtf8}},
      {"ReplacementCutAtTheRecordsEnd",
       {"-v", "--overwrite-following", "...Ann", "Evelyn!", "P.SCH"},
       {{"P.SCH", ScheduleFile({"HEAD", kAtTheEnd}, kShort)}},
       "P.SCH:2:205: ….......................Ann → …....................Evelyn\n"
       "P.SCH: 1 string was replaced.\n",
       "",
       0,
       {{"P.SCH", ScheduleFile({"HEAD", std::string(kShort - 6, '.') + "Evelyn"}, kShort)}},
       {kUtf8}},
      {"ControlBytesAsTheirGlyphs",
       {"-n", "-v", "Ann", "Eva", "C.SCH"},
       {{"C.SCH", kControls}},
       "C.SCH:2:3: x☺Ann○B                  … → x☺Eva○B                  …\n"
       "C.SCH: 1 string would be replaced.\n",
       "",
       0,
       {{"C.SCH", kControls}},
       {kUtf8}},
      {"ControlBytesNeverRawInAPlainLocale",
       {"-n", "-v", "Ann", "Eva", "C.SCH"},
       {{"C.SCH", kControls}},
       "C.SCH:2:3: x?Ann?B                  ... -> x?Eva?B                  ...\n"
       "C.SCH: 1 string would be replaced.\n",
       "",
       0,
       {{"C.SCH", kControls}}},
      {"ANameWithANewlineIsQuoted",
       {"-n", "-v", "Bo", "Al", "A\nB.SCH"},
       {{"A\nB.SCH", kEdges}},
       "'A'$'\\n''B.SCH':4:1: Bo Ann                … → Al Ann                …\n"
       "'A'$'\\n''B.SCH': 1 string would be replaced.\n",
       "",
       0,
       {{"A\nB.SCH", kEdges}},
       {kUtf8}},
  });
}

TEST(ChangeReport, WholeWordsAndExactCase) {
  // Letter case is ignored unless --match-case is given, with -w too. In "ANN ann ANNA Ann (ANN)"
  // the exact search leaves ANN, the start of ANNA and (ANN), and -w drops the one in ANNA: 2. A
  // run that finds no match still ends with 0.
  RunTable({
      {"WordAtEachEdgeBesideADigitAnAccentInsideAWord",
       {"-w", "ann", "Eva", "W.SCH"},
       {{"W.SCH", kWords}},
       "W.SCH: 3 strings were replaced.\n",
       "",
       0,
       {{"W.SCH", kWordsEdited}}},
      {"WordAtTheRecordsFirstColumn",
       {"--word", "ann", "Eva", "P.SCH"},
       {{"P.SCH", kEdges}},
       "P.SCH: 3 strings were replaced.\n",
       "",
       0,
       {{"P.SCH", kEdgesEdited}}},
      {"AWordInsideAnotherIsNoMatch",
       {"-w", "Ann", "Eva", "H.SCH"},
       {{"H.SCH", ScheduleFile({"HEAD", "Hannah Joanne Anna"}, kShort)}},
       "H.SCH: 0 strings were replaced.\n",
       "",
       0,
       {{"H.SCH", ScheduleFile({"HEAD", "Hannah Joanne Anna"}, kShort)}}},
      // Edges are judged on the record as read: the "y" written before the
      // second match is not its neighbour.
      {"WordEdgesOnTheRecordAsRead",
       {"-w", "--", "-x-", "-xy", "W.SCH"},
       {{"W.SCH", ScheduleFile({"HEAD", "-x--x-"}, kShort)}},
       "W.SCH: 2 strings were replaced.\n",
       "",
       0,
       {{"W.SCH", ScheduleFile({"HEAD", "-xy-xy"}, kShort)}}},
      {"MatchCaseComparesBytes",
       {"--match-case", "MILLER", "ROOM12", "M.SCH"},
       {{"M.SCH", kCases}},
       "M.SCH: 1 string was replaced.\n",
       "",
       0,
       {{"M.SCH", ScheduleFile({"HEAD", "ROOM12 Miller miller"}, kShort)}}},
      {"WithoutItAnyCase",
       {"MILLER", "ROOM12", "M.SCH"},
       {{"M.SCH", kCases}},
       "M.SCH: 3 strings were replaced.\n",
       "",
       0,
       {{"M.SCH", ScheduleFile({"HEAD", "ROOM12 ROOM12 ROOM12"}, kShort)}}},
      {"BothTogether",
       {"-w", "--match-case", "ANN", "Eva", "B.SCH"},
       {{"B.SCH", ScheduleFile({"HEAD", "ANN ann ANNA Ann (ANN)"}, kShort)}},
       "B.SCH: 2 strings were replaced.\n",
       "",
       0,
       {{"B.SCH", ScheduleFile({"HEAD", "Eva ann ANNA Ann (Eva)"}, kShort)}}},
  });
}

// Every status word, in one run: the lines for programs and the exit code
// of the worst.
const Files kEveryKind = {{"E.SCH", kEdges}, {"U.SCH", kCases}, {"ODD.SCH", kOdd}, {"D", "<not a file>"}};
const Files kEveryKindAfter = With(kEveryKind, {{"E.SCH", kEdgesEdited}});
// The order counts: ./E.SCH must follow E.SCH to be met as a file already named. NONE.SCH is
// absent from kEveryKind, so it is not found.
const std::vector<std::string> kEveryKindNamed = {"E.SCH", "U.SCH", "NONE.SCH", "ODD.SCH", "D", "./E.SCH"};
const std::string kEveryKindErrors =
    "tovek: NONE.SCH: File not found\n"
    "tovek: ODD.SCH: record length invalid: size 1000 is not a multiple of 210 or 430\n"
    "tovek: D: Path/File access error (error 75): is a directory\n"
    "tovek: ./E.SCH: the same file as E.SCH, named before; left alone\n";

std::vector<std::string> Arguments(std::vector<std::string> options, const std::vector<std::string>& files) {
  options.insert(options.end(), files.begin(), files.end());
  return options;
}

TEST(ChangeReport, PorcelainLinesForPrograms) {
  // A file line is count, status and name; a -v line is record, column, the bytes found and the
  // bytes written, in hex: 416E6E is "Ann" as the file has it, not the "ann" asked for. Expected
  // texts with \0 need the s suffix, as a plain literal would end at the first NUL, and are split
  // where the digit 0 follows, because \00 would be read as one octal escape. The total counts all
  // six operands: 1 edited, 5 not.
  RunTable({
      {"EveryStatusWord", Arguments({"--porcelain", "ann", "Eva"}, kEveryKindNamed), kEveryKind,
       "3\tedited\tE.SCH\n0\tuntouched\tU.SCH\n0\tnot-found\tNONE.SCH\n0\tinvalid-length\tODD.SCH\n"
       "0\tfailed\tD\n0\tskipped\t./E.SCH\n",
       kEveryKindErrors, 1, kEveryKindAfter},
      {"EndedWithNul", Arguments({"--porcelain", "-z", "ann", "Eva"}, kEveryKindNamed), kEveryKind,
       "3\tedited\tE.SCH\0"
       "0\tuntouched\tU.SCH\0"
       "0\tnot-found\tNONE.SCH\0"
       "0\tinvalid-length\tODD.SCH\0"
       "0\tfailed\tD\0"
       "0\tskipped\t./E.SCH\0"s,
       kEveryKindErrors, 1, kEveryKindAfter},
      {"EachReplacementBeforeItsFile",
       {"--porcelain", "-v", "-n", "ann", "Eva", "E.SCH"},
       {{"E.SCH", kEdges}},
       "2\t1\t416E6E\t457661\n3\t208\t416E6E\t457661\n4\t4\t416E6E\t457661\n3\tedited\tE.SCH\n",
       "",
       0,
       {{"E.SCH", kEdges}}},
      // Porcelain keeps its file lines under -q, or the lines above would
      // belong to no file.
      {"QuietKeepsTheFileLines",
       {"--porcelain", "-q", "-v", "-n", "ann", "Eva", "E.SCH", "NONE.SCH"},
       {{"E.SCH", kEdges}},
       "2\t1\t416E6E\t457661\n3\t208\t416E6E\t457661\n4\t4\t416E6E\t457661\n3\tedited\tE.SCH\n"
       "0\tnot-found\tNONE.SCH\n",
       "tovek: NONE.SCH: File not found\n",
       1,
       {{"E.SCH", kEdges}}},
      {"ANameAsItIsUnderZ",
       {"--porcelain", "-z", "-n", "Bo", "Al", "A\nB\tC.SCH"},
       {{"A\nB\tC.SCH", kEdges}},
       "1\tedited\tA\nB\tC.SCH\0"s,
       "",
       0,
       {{"A\nB\tC.SCH", kEdges}}},
      {"ANameQuotedWithoutZ",
       {"--porcelain", "-n", "Bo", "Al", "A\nB\tC.SCH"},
       {{"A\nB\tC.SCH", kEdges}},
       "1\tedited\t\"A\\nB\\tC.SCH\"\n",
       "",
       0,
       {{"A\nB\tC.SCH", kEdges}}},
      {"TotalsForPeople", Arguments({"ann", "Eva"}, kEveryKindNamed), kEveryKind,
       "E.SCH: 3 strings were replaced.\nU.SCH: 0 strings were replaced.\n"
       "Total: 1 file edited, 3 strings replaced, 5 files left untouched.\n",
       kEveryKindErrors, 1, kEveryKindAfter},
      {"TotalsOfADryRun",
       {"-n", "ann", "Eva", "E.SCH", "U.SCH"},
       kEveryKind,
       "E.SCH: 3 strings would be replaced.\nU.SCH: 0 strings would be replaced.\n"
       "Total: 1 file would be edited, 3 strings would be replaced, 1 file would be left untouched.\n",
       "",
       0,
       kEveryKind},
      {"NoTotalsForOneFile",
       {"ann", "Eva", "E.SCH"},
       kEveryKind,
       "E.SCH: 3 strings were replaced.\n",
       "",
       0,
       kEveryKindAfter},
      {"NulEndsTheLinesForPeopleToo",
       {"-z", "-n", "-v", "Bo", "Al", "E.SCH", "U.SCH"},
       kEveryKind,
       "E.SCH:4:1: Bo Ann                ... -> Al Ann                ...\0"
       "E.SCH: 1 string would be replaced.\0U.SCH: 0 strings would be replaced.\0"
       "Total: 1 file would be edited, 1 string would be replaced, 1 file would be left untouched.\0"s,
       "",
       0,
       kEveryKind},
  });
}

// FILE of a porcelain file line read back by the manual's rules alone: a
// name that begins with a double quote is quoted, and ends at the next
// unescaped one; in it \a \b \t \n \v \f \r \\ \" and \ooo (three octal
// digits) stand for their bytes; any other name is as it is.
std::optional<std::string> ParsePorcelainName(std::string_view field) {
  if (!field.starts_with('"')) return std::string(field);
  const std::map<char, char> escapes = {{'a', '\a'}, {'b', '\b'}, {'t', '\t'},  {'n', '\n'}, {'v', '\v'},
                                        {'f', '\f'}, {'r', '\r'}, {'\\', '\\'}, {'"', '"'}};
  std::string name;
  for (size_t at = 1; at < field.size(); ++at) {
    const char c = field[at];
    // The closing quote must be the field's last byte; text after it makes the field malformed.
    if (c == '"') return at + 1 == field.size() ? std::optional(name) : std::nullopt;
    if (c != '\\') {
      name.push_back(c);
      continue;
    }
    if (++at == field.size()) return std::nullopt;
    // An escaped quote is taken here, so it is not mistaken for the closing one: the four bytes
    // "\"" give back a name of one double quote.
    if (const auto found = escapes.find(field[at]); found != escapes.end()) {
      name.push_back(found->second);
      continue;
    }
    // The index is on the first of three digits, so at + 3 may equal the size but not pass it.
    if (at + 3 > field.size()) return std::nullopt;
    int byte = 0;
    for (size_t digit = at; digit < at + 3; ++digit) {
      if (field[digit] < '0' || field[digit] > '7') return std::nullopt;
      // \303 gives 3, then 24, then 195, which is C3h.
      byte = byte * 8 + (field[digit] - '0');
    }
    name.push_back(static_cast<char>(byte));
    // Stops on the last digit; the loop's own step goes past it.
    at += 2;
  }
  return std::nullopt;
}

// Every byte from 01h to FFh in a name, and names that begin with a double
// quote, come back from the porcelain lines as they were given.
TEST(ChangeReport, PorcelainNamesReadBackByTheManualsRules) {
  // These have to come back quoted though they hold no control byte: left as they are, their first
  // byte would be read as an opening quote.
  std::vector<std::string> names = {"\"", "\"q\"", "\"\\"};
  // Starts at 1, as an argument cannot hold a NUL.
  for (int byte = 1; byte < 0x100; ++byte) names.push_back(std::string("a") + static_cast<char>(byte) + "z");
  std::vector<std::string> arguments = {"--porcelain", "-n", "abc", "xyz", "--"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  // Left empty: not one of the names exists, which is enough, since a missing file has its
  // porcelain line too. That is also why the run ends with 1.
  ScratchDir dir;
  const RunResult run = RunTovekWithArguments(RunOptions{"", dir.path(), {}, false}, arguments);
  EXPECT_EQ(run.exit_code, 1);
  std::vector<std::string> back;
  std::string_view rest = run.output;
  while (!rest.empty()) {
    // A newline in a name has to arrive as an escape; a raw one would split its name here and fail
    // the checks below.
    const size_t end = rest.find('\n');
    ASSERT_NE(end, std::string_view::npos) << "a line without its end";
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const size_t first_tab = line.find('\t');
    // Without a first tab, npos + 1 wraps to 0, this search finds nothing either, and the one
    // check below covers both.
    const size_t second_tab = line.find('\t', first_tab + 1);
    ASSERT_NE(second_tab, std::string_view::npos) << line;
    const std::optional<std::string> name = ParsePorcelainName(line.substr(second_tab + 1));
    ASSERT_TRUE(name.has_value()) << line;
    back.push_back(*name);
  }
  EXPECT_EQ(back, names);
}

TEST(ChangeReport, FileNamesFromANulSeparatedList) {
  const Files both = {{"E.SCH", kEdges}, {"U.SCH", kCases}, {"LIST", "E.SCH\0U.SCH\0"s}};
  const Files both_after = With(both, {{"E.SCH", kEdgesEdited}});
  const std::string lines =
      "E.SCH: 3 strings were replaced.\nU.SCH: 0 strings were replaced.\n"
      "Total: 1 file edited, 3 strings replaced, 1 file left untouched.\n";
  const std::string hint = "Try 'tovek --help' for more information.\n";
  // The NUL after the last name may be missing, as the standard input case shows. A bad entry
  // costs only itself: the empty name is reported by its position, 2, and "-" is refused, while
  // U.SCH after it is still handled. An operand beside the list, or a list that cannot be read,
  // ends the run with 2 and no edit.
  RunTable({
      {"FromAFile", {"--files0-from=LIST", "ann", "Eva"}, both, lines, "", 0, both_after},
      {"FromAFileAsTheNextArgument", {"--files0-from", "LIST", "ann", "Eva"}, both, lines, "", 0, both_after},
      {"FromStandardInput", {"--files0-from=-", "ann", "Eva"}, both, lines, "", 0, both_after, {}, "E.SCH\0U.SCH"s},
      {"AnEmptyNameIsAnError",
       {"--files0-from=-", "--porcelain", "ann", "Eva"},
       both,
       "3\tedited\tE.SCH\n0\tskipped\t\n0\tuntouched\tU.SCH\n",
       "tovek: -:2: invalid zero-length file name\n",
       1,
       both_after,
       {},
       "E.SCH\0\0U.SCH\0"s},
      {"NoDashFromStandardInput",
       {"--files0-from=-", "ann", "Eva"},
       both,
       "U.SCH: 0 strings were replaced.\nTotal: 0 files edited, 0 strings replaced, 2 files left untouched.\n",
       "tovek: when reading file names from standard input, no file name of '-' allowed\n",
       1,
       both,
       {},
       "-\0U.SCH\0"s},
      {"NoOperandsBeside",
       {"--files0-from=LIST", "ann", "Eva", "E.SCH"},
       both,
       "",
       "tovek: extra operand 'E.SCH': FILE operands cannot be combined with --files0-from\n" + hint,
       2,
       both},
      {"AListThatCannotBeRead",
       {"--files0-from=NONE", "ann", "Eva"},
       both,
       "",
       "tovek: NONE: cannot read the list of files: No such file or directory\n",
       2,
       both},
  });
}

TEST(ChangeReport, ColoursOnlyWhenAskedOrAtATerminal) {
  const Files file = {{"P.SCH", ScheduleFile({"HEAD", "x Ann y"}, kShort)}};
  const std::string plain = "P.SCH:2:3: x Ann y                  … → x Eva y                  …\n";
  // The match is bold red (01;31) and its replacement bold green (01;32). With the escape
  // sequences taken out, this is the same line as the plain one.
  const std::string coloured =
      "P.SCH:2:3: x \x1b[01;31m\x1b[KAnn\x1b[m\x1b[K y                  … → x \x1b[01;32m\x1b[KEva\x1b[m\x1b[K y"
      "                  …\n";
  const std::string count = "P.SCH: 1 string would be replaced.\n";
  // Standard output is not a terminal here, so --color without a word comes out plain, like no
  // option at all. "always" wins over NO_COLOR but not over --porcelain, whose lines are for
  // programs. An unknown word is refused with 2 before any file line is written.
  RunTable({
      {"AlwaysPiped", {"-nv", "--color=always", "ann", "Eva", "P.SCH"}, file, coloured + count, "", 0, file, {kUtf8}},
      {"AlwaysBeatsNoColor",
       {"-nv", "--colour=always", "ann", "Eva", "P.SCH"},
       file,
       coloured + count,
       "",
       0,
       file,
       {kUtf8, "NO_COLOR=1"}},
      {"AutoPipedIsPlain", {"-nv", "--color", "ann", "Eva", "P.SCH"}, file, plain + count, "", 0, file, {kUtf8}},
      {"PipedIsPlain", {"-nv", "ann", "Eva", "P.SCH"}, file, plain + count, "", 0, file, {kUtf8}},
      {"NeverIsPlain", {"-nv", "--color=never", "ann", "Eva", "P.SCH"}, file, plain + count, "", 0, file, {kUtf8}},
      {"PorcelainIsNeverColoured",
       {"-nv", "--porcelain", "--color=always", "ann", "Eva", "P.SCH"},
       file,
       "2\t3\t416E6E\t457661\n1\tedited\tP.SCH\n",
       "",
       0,
       file},
      {"AWordItDoesNotKnow",
       {"-nv", "--color=sometimes", "ann", "Eva", "P.SCH"},
       file,
       "",
       "tovek: invalid argument 'sometimes' for --color; valid are always, never, auto\n"
       "Try 'tovek --help' for more information.\n",
       2,
       file},
  });
}

}  // namespace
}  // namespace tovek::testing_support
