/*
 * Copies the text and overwrites each control byte with "?", so the length never changes.
 */
#include "command_line/shown_text.h"

namespace tovek {

std::string ShownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace tovek
