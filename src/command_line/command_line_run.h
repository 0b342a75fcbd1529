// A scripted run: the texts and files from the command line, no banner, no
// confirmation; one line per file and an exit code that tells what happened.
#pragma once

#include <string_view>
#include <vector>

#include "failure/error_lines.h"
#include "files/disk_interface.h"
#include "terminal/standard_streams.h"

namespace tovek {

// `arguments` leaves out the program's name. The lines for each file go to
// standard output, failures to `errors`. Returns the exit code.
int RunCommandLine(const std::vector<std::string_view>& arguments, bool utf8, StandardStreams& streams,
                   ErrorLines& errors, DiskInterface& disk);

}  // namespace tovek
