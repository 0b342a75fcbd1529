#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tovek {
namespace {

struct GlyphCase {
  uint8_t byte;
  const char* utf8;
};

TEST(Cp437Test, EveryByteShowsAsItsGlyph) {
  const GlyphCase cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x03, "♥"}, {0x0D, "♪"}, {0x1B, "←"},      {0x1F, "▼"}, {0x20, " "},
      {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x82, "é"},      {0xB0, "░"}, {0xC9, "╔"},
      {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xFE, "■"}, {0xFF, "\u00a0"},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(EncodeUtf8(CodePointForByte(c.byte)), c.utf8) << "byte " << int{c.byte};
  }
}

TEST(Cp437Test, EveryGlyphLeadsBackToItsByte) {
  // Byte 00h shows as the blank, whose byte is 20h; all others round-trip.
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(ByteForCodePoint(CodePointForByte(static_cast<uint8_t>(byte))), byte) << byte;
  }
  EXPECT_EQ(ByteForCodePoint(U' '), 0x20);
}

struct NameCase {
  std::string reply;
  std::string name;
};

TEST(Cp437Test, NameFromGlyphsSpellsHighBytesInUtf8) {
  const NameCase cases[] = {
      {"M\x81ller.SCH", "Müller.SCH"},
      {"caf\x82\\\x8e", "café\\Ä"},
      {"\xb0\xdb\xff", "░█\u00a0"},
      // Below 80h bytes stay as they are, control bytes and 7Fh too: those
      // are for the name's own rules to judge.
      {"plain.sch", "plain.sch"},
      {std::string("\x01\x1b\x7f\0", 4), std::string("\x01\x1b\x7f\0", 4)},
      {"", ""},
  };
  for (const NameCase& c : cases) EXPECT_EQ(NameFromGlyphs(c.reply), c.name) << c.reply;
}

// Two replies that differ name two different files: no two high bytes give
// the same spelling, and none is left a lone byte that is no UTF-8.
TEST(Cp437Test, NameFromGlyphsKeepsHighBytesApart) {
  std::set<std::string> names;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const std::string name = NameFromGlyphs(std::string(1, static_cast<char>(byte)));
    EXPECT_GE(name.size(), 2u) << byte;
    EXPECT_GE(static_cast<uint8_t>(name[0]), 0xC2) << byte;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 128u);
}

TEST(Cp437Test, AliasesAndCharactersWithoutAByte) {
  EXPECT_EQ(ByteForCodePoint(U'β'), 0xE1);
  EXPECT_EQ(ByteForCodePoint(U'μ'), 0xE6);
  EXPECT_EQ(ByteForCodePoint(U'Ω'), 0xEA);
  EXPECT_EQ(ByteForCodePoint(U'∑'), 0xE4);
  EXPECT_EQ(ByteForCodePoint(U'∈'), 0xEE);
  EXPECT_EQ(ByteForCodePoint(U'▶'), 0x10);
  EXPECT_EQ(ByteForCodePoint(U'◀'), 0x11);
  EXPECT_EQ(ByteForCodePoint(U'€'), std::nullopt);
  EXPECT_EQ(ByteForCodePoint(U'\t'), std::nullopt);
  EXPECT_EQ(ByteForCodePoint(0x1F600), std::nullopt);
}

TEST(Cp437Test, Utf8EncodingLengths) {
  EXPECT_EQ(EncodeUtf8(U'A'), "A");
  EXPECT_EQ(EncodeUtf8(0xE9), "\xc3\xa9");
  EXPECT_EQ(EncodeUtf8(0x263A), "\xe2\x98\xba");
  EXPECT_EQ(EncodeUtf8(0x1F600), "\xf0\x9f\x98\x80");
}

struct TextCase {
  std::string bytes;
  bool utf8;
  std::string sent;
};

TEST(Cp437Test, TerminalTextNeverCarriesAControlByte) {
  const TextCase cases[] = {
      {"Caf\x82", true, "Café"},       {std::string("\x01\x07\x1b\x7f\0", 5), true, "☺•←⌂ "},
      {"Caf\x82", false, "Caf\x82"},   {std::string("a\x01\x07\x1b\x7f\0z", 7), false, "a?????z"},
      {"\xff\x80", false, "\xff\x80"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(TerminalText(c.bytes, c.utf8), c.sent);
}

}  // namespace
}  // namespace tovek
