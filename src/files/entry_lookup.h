// Finds a directory entry the way an operator used to a file system that
// ignores letter case names it: 'schedule.sch ' for SCHEDULE.SCH.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/disk_interface.h"

namespace tovek {

// True when the two names are equal once trailing blanks are dropped from
// both and the ASCII letters are compared without their case. Leading blanks
// and every other byte count as they are.
bool SameNameLoosely(std::string_view typed, std::string_view entry);

// The entry of `directory` (an absolute path) that `component` names: the
// component itself when an entry of exactly that name exists; otherwise the
// one entry that matches it loosely. nullopt with no such entry, or more
// than one: the caller keeps the component as typed, so the system's own
// calls decide.
std::optional<std::string> FindEntry(const std::string& directory, const std::string& component, DiskInterface& disk);

// `name` without the blanks at its end; a name of blanks only stays as it
// is, since nothing would be left to name.
std::string_view WithoutTrailingBlanks(std::string_view name);

// `directory` and `name` joined by one "/".
std::string JoinPath(const std::string& directory, std::string_view name);

}  // namespace tovek
