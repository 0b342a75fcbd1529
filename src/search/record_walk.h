// The walk over the records of the open schedule file: each from the second
// to the last is read, edited and written back in place, in file order.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "files/record_file.h"

namespace tovek {

// Returns the number of replacements, or nullopt (having read and written
// nothing) when the file's length fits no record length.
std::optional<int64_t> WalkRecords(RecordFiles& files, int number, std::string_view search,
                                   std::string_view replacement);

}  // namespace tovek
