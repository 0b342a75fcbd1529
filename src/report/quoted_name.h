// A file name as a line shows it. For a person at a terminal: the name as
// it is, or, when it holds a byte that must not reach a terminal, quoted in
// the shell's way (as GNU ls and wc quote such names). For porcelain: C's
// escapes between double quotes, as git writes the names it quotes.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

// The name as it is, unless it holds a control byte (below 20h, or 7Fh) or
// a backslash, or begins with a double quote: then "..." with \t, \n, \\,
// \" and the like, and \ooo in octal for the other control bytes. Bytes
// from 80h on stay as they are, so UTF-8 names read as they are.
std::string QuotedName(std::string_view name);

// For people: the name as it is unless it holds a control byte (00h..1Fh,
// 7Fh), a C1 control (U+0080..U+009F) or a byte that is no part of a whole
// UTF-8 character; in a locale other than UTF-8 (`utf8` false), any byte
// from 80h on. Then the runs of the other bytes are written between single
// quotes (a quote in them as '\''), and each run of those bytes as $'...'
// with \a \b \t \n \v \f \r and \ooo in octal: 'c01'$'\001', pasted into
// a shell, names the file.
std::string ShownName(std::string_view name, bool utf8);

}  // namespace tovek
