// Why a call on a file failed, in plain words for the line after the
// numbered message: "read-only file system", "no room left on the device".
#pragma once

#include <string>

namespace tovek {

// `error` is an errno; `directory` is where a new file was to be made, so
// that a full device can tell a lack of room from a lack of inodes (empty
// when no file was being made).
std::string PlainReason(int error, const std::string& directory = {});

}  // namespace tovek
