#include "failure/message_table.h"

#include <array>
#include <utility>

namespace tovek {

namespace {

using Entry = std::pair<MessageKey, std::string_view>;

constexpr Entry N(int number, std::string_view text) { return {NumberedErrorKey(number), text}; }

// Every numbered failure's text is here, though the program raises fewer than
// half of them: the numbers and texts are one fixed list, the same in every
// report, so a number raised from anywhere shows its own text and the list
// need not change whenever an errno comes to be mapped to another number.
constexpr std::array kErrorMessageTable = {
    N(2, "Syntax error"),
    N(3, "RETURN without GOSUB"),
    N(4, "Out of DATA"),
    N(5, "Illegal function call"),
    N(6, "Overflow"),
    N(7, "Out of memory"),
    N(9, "Subscript out of range"),
    N(10, "Duplicate definition"),
    N(11, "Division by zero"),
    N(13, "Type mismatch"),
    N(14, "Out of string space"),
    N(16, "String formula too complex"),
    N(19, "No RESUME"),
    N(20, "RESUME without error"),
    N(24, "Device timeout"),
    N(25, "Device fault"),
    N(27, "Out of paper"),
    N(40, "Variable required"),
    N(50, "FIELD overflow"),
    N(51, "Internal error"),
    N(52, "Bad file name or number"),
    N(53, "File not found"),
    N(54, "Bad file mode"),
    N(55, "File already open"),
    N(56, "FIELD statement active"),
    N(57, "Device I/O error"),
    N(58, "File already exists"),
    N(59, "Bad record length"),
    N(61, "Disk full"),
    N(62, "Input past end of file"),
    N(63, "Bad record number"),
    N(64, "Bad file name"),
    N(67, "Too many files"),
    N(68, "Device unavailable"),
    N(69, "Communication-buffer overflow"),
    N(70, "Permission denied"),
    N(71, "Disk not ready"),
    N(72, "Disk-media error"),
    N(73, "Feature unavailable"),
    N(74, "Rename across disks"),
    N(75, "Path/File access error"),
    N(76, "Path not found"),
    N(80, "Feature removed"),
    Entry{message::kUnprintable, "Unprintable error"},
    Entry{message::kHitAnyKey, "Hit any key to return to system"},
    Entry{message::kIn, " in "},
    Entry{message::kModule, "module "},
    Entry{message::kAtAddress, " at address "},
    Entry{message::kBreak, "*Break*"},
    Entry{message::kStringSpaceCorrupt, "String space corrupt"},
    Entry{message::kOutOfMemoryAtStart, "Out of memory"},
};

}  // namespace

std::optional<std::string_view> LookUpMessage(MessageKey key) {
  for (const Entry& entry : kErrorMessageTable) {
    if (entry.first == key) return entry.second;
  }
  return std::nullopt;
}

std::string_view FailureText(MessageKey key) {
  return LookUpMessage(key).value_or(*LookUpMessage(message::kUnprintable));
}

}  // namespace tovek
