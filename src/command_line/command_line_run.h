// A scripted run: the texts and files from the command line, no banner, no
// confirmation; one line per file and an exit code that tells what happened.
#pragma once

#include <string_view>
#include <vector>

#include "console/standard_streams.h"
#include "failure/error_lines.h"
#include "files/disk_interface.h"

namespace tovek {

// What the run takes from its environment.
struct CommandLineEnvironment {
  // The locale's character set is UTF-8.
  bool utf8 = false;
  // $NO_COLOR and $TERM, empty when unset.
  std::string_view no_color = {};
  std::string_view term = {};
};

// `arguments` leaves out the program's name. The lines for each file go to
// standard output, failures to `errors`. Returns the exit code.
int RunCommandLine(const std::vector<std::string_view>& arguments, const CommandLineEnvironment& environment,
                   StandardStreams& streams, ErrorLines& errors, DiskInterface& disk);

}  // namespace tovek
