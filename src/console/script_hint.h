// A script that drives the dialogue through redirected input most often ends
// its replies with line feeds, which the dialogue does not take for Enter.
// When its input shows that, one line on standard error says how replies
// end and where the simpler way for scripts is. Standard output stays as it
// would be without it.
#pragma once

#include <string_view>

namespace tovek {

inline constexpr std::string_view kScriptHint =
    "tovek: replies end with a carriage return (\\r) alone, and the key for \"Are you sure? \" "
    "follows the last one directly; for scripts, try tovek SEARCH REPLACEMENT FILE... (tovek --help)";

// Whether the key at the confirmation was a line end meant to end a reply.
inline bool IsLineEndKey(std::string_view key) { return key == "\r" || key == "\n"; }

}  // namespace tovek
