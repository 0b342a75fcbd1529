// The core edit: every occurrence of the search text in one record, ignoring
// the case of the ASCII letters, is overwritten in place with the replacement.
// The record may be a string of its own or a record inside a larger block.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tovek {

// `replacement` is already padded with blanks to at least the search text's
// length. A longer replacement overwrites the bytes after the match and is
// cut at the record's end. The search resumes just after each written
// replacement. An empty search text matches nothing. Returns the number of
// replacements made; the record's length never changes.
int64_t ReplaceInRecord(std::span<char> record, std::string_view search, std::string_view replacement);

}  // namespace tovek
