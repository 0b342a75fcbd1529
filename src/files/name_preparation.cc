#include "files/name_preparation.h"

namespace tovek {

namespace {

// A NUL ends the name, as it would end a C string handed to the system.
std::string UpToNul(std::string_view typed) { return std::string(typed.substr(0, typed.find('\0'))); }

}  // namespace

std::string MakeFullPath(std::string_view typed, DiskInterface& /*disk*/) { return UpToNul(typed); }

std::string ResolveForProbe(std::string_view typed, DiskInterface& /*disk*/) { return UpToNul(typed); }

}  // namespace tovek
