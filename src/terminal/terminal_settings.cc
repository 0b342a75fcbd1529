#include "terminal/terminal_settings.h"

#include <cstring>

namespace tovek {

termios RawSettings(const termios& found, bool line_feed_is_enter) {
  termios raw = found;
  // No echo, no line editing, no signal keys, no translation either way,
  // eight clean bits.
  ::cfmakeraw(&raw);
  // Nor does the system write Ctrl-S and Ctrl-Q to the terminal as its
  // input queue fills and drains: they would come amid the screen's output,
  // bytes the program never sent.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
  // Each byte as it comes, for the key decoder's timeouts. The C library
  // sets these too, but its manual does not promise it.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (line_feed_is_enter) raw.c_iflag |= INLCR;
  return raw;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace tovek
