// Where the journal of a file lies: beside it, in the same folder, under a
// hidden name that says what it is, so that a crash leaves it where the
// next run on the file looks, and a rename of the folder takes it along.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

// How every journal's name ends.
inline constexpr std::string_view kJournalSuffix = ".tovek-journal";

// "dir/.NAME.tovek-journal" for "dir/NAME"; for a NAME too long for that,
// its first bytes and a hash of it in NAME's place, within 255 bytes.
std::string JournalPathFor(const std::string& file_path);

// The folder that holds the file's entry (and the journal's): "." for a
// bare name.
std::string FolderOf(const std::string& file_path);

}  // namespace tovek
