// The program's named character devices: four letters and a colon, such as
// "LPT1:". None of them can hold a schedule file, so a name that begins with
// one is refused before it is ever treated as a path.
#pragma once

#include <optional>
#include <string_view>

namespace tovek {

// The run-time error number for a name that begins with a named device and
// its colon, letters in any case; nullopt for every other name ("LPT1" without
// the colon is an ordinary name).
std::optional<int> NamedDeviceRefusal(std::string_view name);

}  // namespace tovek
