// A file name on a line of its own kind, where a line end or a tab in it
// would break the line: such a name is written between double quotes with
// C's escapes, as git writes the names it quotes.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

// The name as it is, unless it holds a control byte (below 20h, or 7Fh) or
// a backslash, or begins with a double quote: then "..." with \t, \n, \\,
// \" and the like, and \ooo in octal for the other control bytes. Bytes
// from 80h on stay as they are, so UTF-8 names read as they are.
std::string QuotedName(std::string_view name);

}  // namespace tovek
