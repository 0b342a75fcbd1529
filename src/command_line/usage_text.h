// The texts of --help and --version.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

// What the program does, its options (from their rows), and the rest.
std::string UsageText();

inline constexpr std::string_view kUsageHint = "Try 'tovek --help' for more information.";

// The name, the version the project is built as, and the licence, as GNU
// programs give them.
std::string VersionText();

}  // namespace tovek
