#include "command_line/argument_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "text/cp437.h"
#include "text/utf8_decoder.h"

namespace tovek {

namespace {

// Whether a character may be written back to the operator as it is: no
// control character and no invisible formatting one.
bool ShowsAsItself(char32_t code_point) {
  if (code_point < 0xA0) return false;
  if (code_point >= 0x2000 && code_point <= 0x206F) return false;
  return code_point != 0xFEFF && !(code_point >= 0xFFF0 && code_point <= 0xFFFF);
}

std::string Named(char32_t code_point) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code_point));
  if (!ShowsAsItself(code_point)) return number;
  // Appended piece by piece: g++ 12 at -O3 takes the chain of + for an
  // overlapping copy and stops the release build with -Wrestrict.
  std::string named = "\"";
  named += EncodeUtf8(code_point);
  named += "\" (";
  named += number;
  named += ")";
  return named;
}

}  // namespace

ArgumentText TextFromArgument(std::string_view argument) {
  const std::optional<std::u32string> code_points = DecodeUtf8(argument);
  // Not UTF-8 (a Latin-1 terminal's bytes, say): the bytes themselves.
  if (!code_points) return {std::string(argument), {}};
  ArgumentText result;
  for (const char32_t code_point : *code_points) {
    // Below 80h the byte is the character in both sets, controls included.
    if (code_point < 0x80) {
      result.bytes.push_back(static_cast<char>(code_point));
      continue;
    }
    const std::optional<uint8_t> byte = ByteForCodePoint(code_point);
    if (!byte) return {{}, Named(code_point) + ", which no byte of code page 437 shows"};
    result.bytes.push_back(static_cast<char>(*byte));
  }
  return result;
}

}  // namespace tovek
