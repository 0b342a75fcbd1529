// The line on standard error that tells of a journal played back before a
// run's own edit, in both modes (the dialogue holds it until the terminal
// is given back).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovek {

std::string RecoveredLine(std::string_view file, int64_t records);

}  // namespace tovek
