// The glyphs of code page 437 to and from a terminal, on any bytes and any
// code point: in UTF-8 every byte becomes exactly one character that maps
// back to it (00h shows as a blank); in a plain locale no control byte is
// ever sent; and every code point a byte stands for maps to a byte whose own
// glyph maps back to that byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "text/cp437.h"
#include "text/utf8_decoder.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Decodes UTF-8, aborting on anything that is not its shortest form.
std::u32string DecodeUtf8(const std::string& text) {
  const std::optional<std::u32string> code_points = tovek::DecodeUtf8(text);
  Check(code_points.has_value());
  return *code_points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::u32string shown = DecodeUtf8(tovek::TerminalText(bytes, true));
  Check(shown.size() == bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    Check(shown[i] == tovek::CodePointForByte(byte));
    Check(tovek::ByteForCodePoint(shown[i]) == (byte == 0 ? uint8_t{0x20} : byte));
  }

  const std::string plain = tovek::TerminalText(bytes, false);
  Check(plain.size() == bytes.size());
  for (const char c : plain) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);

  if (size >= 3) {
    const char32_t code_point =
        (static_cast<char32_t>(data[0]) << 16 | static_cast<char32_t>(data[1]) << 8 | data[2]) % 0x110000;
    if (const std::optional<uint8_t> byte = tovek::ByteForCodePoint(code_point)) {
      Check(tovek::ByteForCodePoint(tovek::CodePointForByte(*byte)) == (*byte == 0 ? uint8_t{0x20} : *byte));
      Check(DecodeUtf8(tovek::EncodeUtf8(code_point)) == std::u32string(1, code_point));
    }
  }
  return 0;
}
