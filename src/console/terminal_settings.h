// The terminal settings the keyboard needs while the program reads keys:
// no echo, no line discipline, no signals or flow control from keys, no
// translation of carriage returns or line ends, one byte at a time.
#pragma once

#include <termios.h>

namespace tovek {

termios RawSettings(const termios& found);

// Field by field, so a test can tell the terminal was given back as found.
bool SameSettings(const termios& a, const termios& b);

}  // namespace tovek
