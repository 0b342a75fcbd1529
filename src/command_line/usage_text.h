// The texts of --help and --version.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

// Being inline, this is one object for the whole program however many files include the header,
// and the view stays valid throughout, as it points at a literal. The layout is kept by hand:
// descriptions start after 25 characters, and continuation lines begin with 25 blanks. An option
// without a short form is indented by 6, to stand under the long names. So "--backup[=CONTROL]",
// 18 characters, ends at 24 and leaves one blank, while "--overwrite-following", 21 characters,
// would end at 27 and has its description on the next line. The text ends its own last line.
inline constexpr std::string_view kUsageText =
    "Usage: tovek [OPTION]... [--] SEARCH REPLACEMENT FILE...\n"
    "   or: tovek                   (the dialogue, for an operator at the keyboard)\n"
    "\n"
    "Overwrites every SEARCH, in any letter case, with REPLACEMENT, in records 2\n"
    "to the last of each schedule FILE (records of 210 or 430 bytes), in place:\n"
    "no file changes size. A shorter REPLACEMENT is padded with blanks to the\n"
    "length of SEARCH; a longer one is refused, unless --overwrite-following lets\n"
    "it overwrite the characters after each match. A FILE without a match is\n"
    "only read; in one with matches, only the blocks that change are written.\n"
    "\n"
    "  -n, --dry-run          count what would be replaced; write nothing\n"
    "  -b                     like --backup, but takes no argument\n"
    "      --backup[=CONTROL] before the first write, copy FILE to a backup, with\n"
    "                         its owner, group, mode, ACL and times\n"
    "  -S, --suffix=SUFFIX    the suffix of a simple backup (asks for a backup)\n"
    "      --overwrite-following\n"
    "                         let a REPLACEMENT longer than SEARCH overwrite\n"
    "                         what follows each match\n"
    "  -w, --word             replace SEARCH only where it stands as a whole word\n"
    "      --match-case       compare bytes exactly, with no folding of letter case\n"
    "      --bytes            take SEARCH and REPLACEMENT as raw bytes\n"
    "  -v, --verbose          a line for each replacement: FILE:RECORD:COLUMN: and\n"
    "                         the record around it, before -> after\n"
    "      --color[=WHEN]     highlight the match in the -v lines; WHEN is always,\n"
    "                         never or auto (the default: at a terminal only)\n"
    "  -q, --quiet            no line per file and no totals; failures are still\n"
    "                         reported\n"
    "      --porcelain        lines for programs, in a format that stays:\n"
    "                         COUNT<TAB>STATUS<TAB>FILE (see the manual)\n"
    "  -z, --null             end each line of standard output with NUL, not newline\n"
    "      --files0-from=F    take the FILEs from F, separated by NUL (- for\n"
    "                         standard input), not from the command line\n"
    "  -j, --jobs=N           search and edit up to N files at once (default: the\n"
    "                         processors the program may run on, at most 8); the\n"
    "                         lines and the exit status are as with one worker\n"
    "  -h, --help             display this help and exit\n"
    "      --version          output version information and exit\n"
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
    "Exit status: 0 every FILE edited (or searched without a match); 1 a FILE left\n"
    "unchanged: not found, of an invalid length, refused, or failed before its\n"
    "first write; 2 a usage mistake; 3 a numbered failure after a FILE's first\n"
    "write (the FILE is left in whole records); 4 standard output could not be\n"
    "written; 128+N stopped by signal N. The highest counts.\n";

// Unlike kUsageText this holds no line end, so whoever prints it has to end the line. The option
// is spelled out in a literal: should --help be renamed, this has to change with it, as nothing
// derives it from the options. As a view of a literal it needs no copy to be kept.
inline constexpr std::string_view kUsageHint = "Try 'tovek --help' for more information.";

// The name, the version the project is built as, and the licence, as GNU
// programs give them.
std::string VersionText();

}  // namespace tovek
