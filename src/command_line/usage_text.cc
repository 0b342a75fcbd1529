/*
 * Builds the help and version texts as whole strings and leaves the printing to the caller. The
 * help is a fixed head, the option lines from OptionHelp() and a fixed tail, joined at each call,
 * so only the prose around the options is kept here. The fixed parts are compile-time constants
 * and need no setting up before a call.
 */
#include "command_line/usage_text.h"

#include "command_line/option_table.h"

namespace tovek {

namespace {

// Ends with an empty line of its own, so the option lines follow directly after a gap. Adjacent
// literals are joined with nothing between them: each piece needs its own \n, or two lines of the
// help run together.
constexpr std::string_view kUsageHead =
    "Usage: tovek [OPTION]... [--] SEARCH REPLACEMENT FILE...\n"
    "   or: tovek --recover FILE...  (put back what an interrupted edit left)\n"
    "   or: tovek                   (the dialogue, for an operator at the keyboard)\n"
    "\n"
    "Overwrites every SEARCH, in any letter case, with REPLACEMENT, in records 2\n"
    "to the last of each schedule FILE (records of 210 or 430 bytes), in place:\n"
    "no file changes size. A shorter REPLACEMENT is padded with blanks to the\n"
    "length of SEARCH; a longer one is refused, unless --overwrite-following lets\n"
    "it overwrite the characters after each match. A FILE without a match is\n"
    "only read; in one with matches, only the blocks that change are written.\n"
    "\n";

// The leading \n makes the gap after the option lines, provided those end their last line. The
// journal name, the default suffix and the exit codes are spelled out by hand, tied to no
// constant, so a change of behaviour has to be repeated here. By the last rule, a run whose files
// end with 0, 1 and 3 exits with 3.
constexpr std::string_view kUsageTail =
    "\n"
    "Long options may be cut short where no other begins the same way.\n"
    "\n"
    "The backup suffix is '.bak', unless set with --suffix or SIMPLE_BACKUP_SUFFIX.\n"
    "The version control method may be selected via the --backup option or through\n"
    "the VERSION_CONTROL environment variable (else 'existing'). Here are the values:\n"
    "\n"
    "  none, off       never make backups (even if --backup is given)\n"
    "  numbered, t     make numbered backups, FILE.~N~\n"
    "  existing, nil   numbered if numbered backups exist, simple otherwise\n"
    "  simple, never   always make simple backups, FILE with the suffix\n"
    "\n"
    "A whole word has no word character just before it or just after it in its\n"
    "record. Word characters are the ASCII letters and digits, and the letters of\n"
    "code page 437: the accented ones, 80h to A5h, and the sharp s, E1h.\n"
    "\n"
    "Records and columns count from 1; record 1 is the header, never edited. With\n"
    "more than one FILE, a last line gives the totals. NO_COLOR set to anything\n"
    "but the empty string turns the colours of --color=auto off.\n"
    "\n"
    "SEARCH and REPLACEMENT hold at most 255 characters of code page 437. One that\n"
    "is valid UTF-8 is taken glyph by glyph in every locale; any other is taken\n"
    "byte for byte, as --bytes takes both.\n"
    "\n"
    "Each FILE is edited at most once, and never one that is a backup this run\n"
    "made. A FILE that is not a regular file is refused.\n"
    "\n"
    "Each edit is all or nothing: the old records go first to a journal beside\n"
    "FILE (.FILE.tovek-journal), and a stop, a failure, a kill or a power cut\n"
    "leaves FILE as it was, put back at once or by the next run on it.\n"
    "\n"
    "Exit status: 0 every FILE edited (or searched without a match); 1 a FILE left\n"
    "unchanged: not found, of an invalid length, refused, failed before its first\n"
    "write, or rolled back; 2 a usage mistake; 3 a numbered failure after a FILE's\n"
    "first write that could not be rolled back (the next run finishes it); 4\n"
    "standard output could not be written; 128+N stopped by signal N. The highest\n"
    "counts.\n";

}  // namespace

// The head is turned into a std::string first because a string_view has no + with a string in
// C++20. The caller gets a new string of its own at each call.
std::string UsageText() { return std::string(kUsageHead) + OptionHelp() + std::string(kUsageTail); }

std::string VersionText() {
  // The first piece must be a std::string, since two bare literals can't be added with +. The
  // literals after the version are joined into one before the addition; their leading \n ends the
  // version line, so the version itself should carry none.
  return std::string("tovek ") + TOVEK_VERSION +
         "\n"
         "Copyright (C) 2026 the tovek developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace tovek
