// Turns the name the operator typed into the path that is opened.
//
// Operators bring names from a file system that ignores letter case and
// takes "\" between directories, so both separators are accepted and a
// component that does not exist as typed is found among its directory's
// entries ignoring ASCII letter case and trailing blanks. Names are never
// upper-cased or cut to a short form: that would open another file than the
// one the operator named.
#pragma once

#include <string>
#include <string_view>

#include "files/disk_interface.h"

namespace tovek {

struct FullPath {
  // The file the name means.
  std::string path;
  // Where the file is made when it is missing: the same path with the
  // trailing blanks of each component that names no entry dropped.
  std::string path_to_create;
};

// For the open: the named-device test and the full path; raises the
// name's RunTimeError when it is refused.
FullPath MakeFullPath(std::string_view typed, DiskInterface& disk);

// For the existence probe: the same file as MakeFullPath would name, without
// its refusals (those come from the open). Never raises.
std::string ResolveForProbe(std::string_view typed, DiskInterface& disk);

}  // namespace tovek
