// The texts of --help and --version.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

inline constexpr std::string_view kUsageText =
    "Usage: tovek [OPTIONS] [--] SEARCH REPLACEMENT FILE...\n"
    "   or: tovek                   (the dialogue, for an operator at the keyboard)\n"
    "\n"
    "Overwrites every SEARCH, in any letter case, with REPLACEMENT padded with\n"
    "blanks to the length of SEARCH, in records 2 to the last of each schedule\n"
    "FILE (records of 210 or 430 bytes), in place: no file changes size.\n"
    "\n"
    "  -n, --dry-run          count what would be replaced; write nothing\n"
    "  -b, --backup[=SUFFIX]  before the first write, copy FILE to FILE+SUFFIX\n"
    "                         (default .bak), keeping its mode and times\n"
    "  -q, --quiet            no line per file; failures are still reported\n"
    "      --bytes            take SEARCH and REPLACEMENT as raw bytes, not as\n"
    "                         text of the locale's character set\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "SEARCH and REPLACEMENT hold at most 255 characters of code page 437.\n"
    "\n"
    "Exit status: 0 every FILE edited, 1 a FILE not found or of an invalid\n"
    "length (left unchanged), 2 a usage mistake, 3 a numbered failure (the FILE\n"
    "is left in whole records), 128+N stopped by signal N; the highest counts.\n";

inline constexpr std::string_view kUsageHint = "Try 'tovek --help' for more information.";

// "tovek 0.1.0\n", with the version the project is built as.
std::string VersionText();

}  // namespace tovek
