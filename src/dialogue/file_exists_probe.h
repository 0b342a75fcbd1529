// Tells whether the named file can be opened for reading. Prints nothing,
// leaves nothing open, and turns every failure that can mean the file is
// not to be had into "does not exist". One that says nothing of the file
// (no descriptor or memory left, a device error) is raised as its numbered
// error instead, so that it is not taken for a missing file.
#pragma once

#include <string_view>

#include "files/disk_interface.h"

namespace tovek {

// -1 when the file exists and can be read, 0 otherwise: a truth value as the
// dialogue keeps its flags, true with every bit set, so that the dialogue
// need only test it for non-zero and its bitwise negation is the other answer.
int FileExistsProbe(std::string_view name, DiskInterface& disk);

}  // namespace tovek
