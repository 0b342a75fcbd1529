// The FILE names of --files0-from=LIST: NUL-separated, from a file or from
// standard input ("-"), as find -print0 writes them. The rules are those of
// GNU wc and du: an empty name is an error; "-" is no name when the list
// itself is standard input; the last name needs no NUL after it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/disk_interface.h"

namespace tovek {

struct ListedFile {
  std::string name;
  // Empty when the entry names a file; otherwise why it is passed over, as
  // the line on standard error says it after "tovek: ".
  std::string problem;
};

// `list_name` is LIST as given, "-" for standard input.
// `utf8`: the locale's, for the names the lines show.
std::vector<ListedFile> SplitFileList(std::string_view list, std::string_view list_name, bool utf8);

struct FileListRead {
  std::string bytes;
  // 0, or the errno that stopped the reading.
  int error = 0;
};

// The whole of LIST, from the file or, for "-", from standard input. A stop
// signal while a pipe or a terminal is awaited throws StopBySignal.
FileListRead ReadFileList(DiskInterface& disk, const std::string& list_name);

}  // namespace tovek
