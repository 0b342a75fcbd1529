#include "command_line/argument_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "text/cp437.h"

namespace tovek {

namespace {

struct Decoded {
  char32_t code_point = 0;
  size_t length = 0;  // 0: not UTF-8
};

// One UTF-8 character at the start of `text`; overlong forms, surrogates and
// code points past U+10FFFF are not UTF-8.
Decoded DecodeOne(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  char32_t code_point = 0;
  if (lead < 0x80) return {lead, 1};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  const bool overlong = (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (overlong || surrogate || code_point > 0x10FFFF) return {};
  return {code_point, length};
}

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
  const std::string as_given(argument);
  ArgumentText result;
  while (!argument.empty()) {
    const Decoded one = DecodeOne(argument);
    // Not UTF-8 (a Latin-1 terminal's bytes, say): the bytes themselves.
    if (one.length == 0) return {as_given, {}};
    argument.remove_prefix(one.length);
    // Below 80h the byte is the character in both sets, controls included.
    if (one.code_point < 0x80) {
      result.bytes.push_back(static_cast<char>(one.code_point));
      continue;
    }
    const std::optional<uint8_t> byte = ByteForCodePoint(one.code_point);
    if (!byte) return {{}, Named(one.code_point) + ", which no byte of code page 437 shows"};
    result.bytes.push_back(static_cast<char>(*byte));
  }
  return result;
}

}  // namespace tovek
