// The terminal settings the keyboard needs while the program reads keys:
// no echo, no line discipline, no signals or flow control from keys, no
// translation of carriage returns or line ends, one byte at a time.
#pragma once

#include <termios.h>

namespace tovek {

// `line_feed_is_enter`: a line feed arrives as a carriage return, for the
// plain terminals (an editor's shell buffer) that send one for Enter.
termios RawSettings(const termios& found, bool line_feed_is_enter = false);

// Field by field, so a test can tell the terminal was given back as found.
bool SameSettings(const termios& a, const termios& b);

}  // namespace tovek
