// Why a call on a file failed, in plain words for the line after the
// numbered message: "read-only file system", "no room left on the device".
#pragma once

#include <string>

#include "files/disk_interface.h"

namespace tovek {

// `error` is an errno.
std::string PlainReason(int error);

// The same, when a new file was to be made in `directory`: a full device
// tells a lack of room from a lack of inodes, as `disk` says which.
std::string NewFileReason(int error, DiskInterface& disk, const std::string& directory);

}  // namespace tovek
