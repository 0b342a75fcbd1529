// The bytes that a text given on the command line stands for. The program's
// bytes are code page 437. A text that is valid UTF-8 is taken glyph by
// glyph, the way typed keys are, whatever the locale says (cron and systemd
// start jobs with none); any other text is taken byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

struct ArgumentText {
  std::string bytes;
  // Empty when the text converted; otherwise what stopped it, naming the
  // character, e.g. "\"€\" (U+20AC), which no byte of code page 437 shows".
  std::string problem;
};

ArgumentText TextFromArgument(std::string_view argument);

}  // namespace tovek
