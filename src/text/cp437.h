// The program's bytes are code page 437: every byte is one glyph of the PC
// text screen, the control bytes and 7Fh included. These functions carry the
// glyphs to and from a terminal, which speaks UTF-8 or, failing that, plain
// bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovek {

// The Unicode code point a byte shows as (00h shows as a blank).
char32_t CodePointForByte(uint8_t byte);

// The byte whose glyph is `code_point`, accepting the usual look-alikes
// (β for E1h, μ for E6h). nullopt when no byte shows it.
std::optional<uint8_t> ByteForCodePoint(char32_t code_point);

// The UTF-8 encoding of a code point.
std::string EncodeUtf8(char32_t code_point);

// A name typed at a terminal that speaks UTF-8, as the file system spells
// it: each byte from 80h on as its glyph in UTF-8 (82h as "é"), every other
// byte as it is.
std::string NameFromGlyphs(std::string_view bytes);

// What the terminal is sent to show `bytes`: each byte as its glyph in UTF-8
// when `utf8` is set; otherwise 20h..7Eh and 80h..FFh as they are and every
// other byte as "?", so no control byte ever reaches the terminal.
std::string TerminalText(std::string_view bytes, bool utf8);

}  // namespace tovek
