// Every text of the dialogue, as the operator sees it.
#pragma once

#include <array>
#include <string_view>

namespace tovek::text {

inline constexpr std::string_view kBanner = "ZEB Schedule File Search and Replace Utility";
inline constexpr std::string_view kBackupWarning = "Make SURE you have made a backup copy of your file!";
inline constexpr std::string_view kFileNamePrompt = "Enter name of schedule file (include .SCH): ";
// The two blanks before the colon make this 14 characters, as long as kReplacementPrompt, so both
// answers start in the same column.
inline constexpr std::string_view kSearchPrompt = "Search for  : ";
inline constexpr std::string_view kReplacementPrompt = "Replace with: ";
inline constexpr std::string_view kConfirmation = "Are you sure? ";
// Ends the run with exit code 0, unlike the "File not found" report, which ends it with 255.
inline constexpr std::string_view kFileNotFound = "** File not found!";
inline constexpr std::string_view kLengthInvalid = "** Source File record length invalid.";
inline constexpr std::string_view kDone = "Done.";
// Printed after the count, as in " 7 strings were replaced."; the blank between them is not part
// of this text.
inline constexpr std::string_view kReplacedWords = "strings were replaced.";

// The size is deduced from this list, so a text added above is left out until it is named here
// too.
inline constexpr std::array kAll = {kBanner,       kBackupWarning, kFileNamePrompt, kSearchPrompt, kReplacementPrompt,
                                    kConfirmation, kFileNotFound,  kLengthInvalid,  kDone,         kReplacedWords};

}  // namespace tovek::text
