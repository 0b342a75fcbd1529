// The options of the command line, one row each: its letter and long name,
// what it takes, and its lines in --help. The parser looks options up in
// these rows, --help is written from them, and the manual's test holds the
// page's list of options to them, so an option is added in one place.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tovek {

enum class Option {
  kDryRun,
  kQuiet,
  kBytes,
  kBackup,
  kSuffix,
  kOverwriteFollowing,
  kHelp,
  kVersion,
  kVerbose,
  kWord,
  kMatchCase,
  kPorcelain,
  kNull,
  kColour,
  kFiles0From,
  kNoJournal,
  kRecover,
  kJobs,
};

enum class Takes { kNothing, kValue, kOptionalValue };

struct OptionRow {
  Option option;
  // 0 when it has none.
  char letter;
  // Empty when it has none.
  std::string_view name;
  // A second long name for the same thing, not told in --help.
  std::string_view alias;
  Takes takes;
  // What it takes, as --help and the manual name it.
  std::string_view argument;
  // Its lines in --help, a line feed between them.
  std::string_view help;
};

// In the order of --help. -b and --backup are two rows of one option, since
// only the long one takes a CONTROL.
inline constexpr std::array kOptionRows = {
    OptionRow{Option::kDryRun, 'n', "dry-run", {}, Takes::kNothing, {}, "count what would be replaced; write nothing"},
    OptionRow{Option::kBackup, 'b', {}, {}, Takes::kNothing, {}, "like --backup, but takes no argument"},
    OptionRow{Option::kBackup,
              0,
              "backup",
              {},
              Takes::kOptionalValue,
              "CONTROL",
              "before the first write, copy FILE to a backup, with\n"
              "its owner, group, mode, ACL and times"},
    OptionRow{Option::kSuffix,
              'S',
              "suffix",
              {},
              Takes::kValue,
              "SUFFIX",
              "the suffix of a simple backup (asks for a backup)"},
    OptionRow{Option::kOverwriteFollowing,
              0,
              "overwrite-following",
              {},
              Takes::kNothing,
              {},
              "let a REPLACEMENT longer than SEARCH overwrite\n"
              "what follows each match"},
    OptionRow{
        Option::kWord, 'w', "word", {}, Takes::kNothing, {}, "replace SEARCH only where it stands as a whole word"},
    OptionRow{Option::kMatchCase,
              0,
              "match-case",
              {},
              Takes::kNothing,
              {},
              "compare bytes exactly, with no folding of letter case"},
    OptionRow{Option::kBytes, 0, "bytes", {}, Takes::kNothing, {}, "take SEARCH and REPLACEMENT as raw bytes"},
    OptionRow{Option::kVerbose,
              'v',
              "verbose",
              {},
              Takes::kNothing,
              {},
              "a line for each replacement: FILE:RECORD:COLUMN: and\n"
              "the record around it, before -> after"},
    OptionRow{Option::kColour, 0, "color", "colour", Takes::kOptionalValue, "WHEN",
              "highlight the match in the -v lines; WHEN is always,\n"
              "never or auto (the default: at a terminal only)"},
    OptionRow{Option::kQuiet,
              'q',
              "quiet",
              {},
              Takes::kNothing,
              {},
              "no line per file and no totals; failures are still\n"
              "reported"},
    OptionRow{Option::kPorcelain,
              0,
              "porcelain",
              {},
              Takes::kNothing,
              {},
              "lines for programs, in a format that stays:\n"
              "COUNT<TAB>STATUS<TAB>FILE (see the manual)"},
    OptionRow{
        Option::kNull, 'z', "null", {}, Takes::kNothing, {}, "end each line of standard output with NUL, not newline"},
    OptionRow{Option::kFiles0From,
              0,
              "files0-from",
              {},
              Takes::kValue,
              "F",
              "take the FILEs from F, separated by NUL (- for\n"
              "standard input), not from the command line"},
    OptionRow{Option::kNoJournal,
              0,
              "no-journal",
              {},
              Takes::kNothing,
              {},
              "edit without the rollback journal: a crash or a\n"
              "stop may leave a FILE half edited"},
    OptionRow{Option::kRecover,
              0,
              "recover",
              {},
              Takes::kNothing,
              {},
              "only put back each FILE an interrupted edit left\n"
              "part-done, from the journal beside it"},
    OptionRow{Option::kJobs,
              'j',
              "jobs",
              {},
              Takes::kValue,
              "N",
              "search and edit up to N files at once (default: the\n"
              "processors the program may run on, at most 16); the\n"
              "lines and the exit status are as with one worker"},
    OptionRow{Option::kHelp, 'h', "help", {}, Takes::kNothing, {}, "display this help and exit"},
    OptionRow{Option::kVersion, 0, "version", {}, Takes::kNothing, {}, "output version information and exit"},
};

// The row's names as --help and the manual write them: "-n, --dry-run",
// "-b", "--backup[=CONTROL]", "-S, --suffix=SUFFIX".
std::string OptionSpelling(const OptionRow& row);

// The option lines of --help, one entry a row: its spelling, and its help
// from the column where the help begins, on a line of its own when the
// spelling leaves no room.
std::string OptionHelp();

}  // namespace tovek
