#include "text/cp437.h"

#include <array>

namespace tovek {

namespace {

// The glyph of every byte, as Unicode.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020,  // 00 (blank)
    0x263A,  // 01 ☺
    0x263B,  // 02 ☻
    0x2665,  // 03 ♥
    0x2666,  // 04 ♦
    0x2663,  // 05 ♣
    0x2660,  // 06 ♠
    0x2022,  // 07 •
    0x25D8,  // 08 ◘
    0x25CB,  // 09 ○
    0x25D9,  // 0A ◙
    0x2642,  // 0B ♂
    0x2640,  // 0C ♀
    0x266A,  // 0D ♪
    0x266B,  // 0E ♫
    0x263C,  // 0F ☼
    0x25BA,  // 10 ►
    0x25C4,  // 11 ◄
    0x2195,  // 12 ↕
    0x203C,  // 13 ‼
    0x00B6,  // 14 ¶
    0x00A7,  // 15 §
    0x25AC,  // 16 ▬
    0x21A8,  // 17 ↨
    0x2191,  // 18 ↑
    0x2193,  // 19 ↓
    0x2192,  // 1A →
    0x2190,  // 1B ←
    0x221F,  // 1C ∟
    0x2194,  // 1D ↔
    0x25B2,  // 1E ▲
    0x25BC,  // 1F ▼
    0x0020,  // 20 (blank)
    0x0021,  // 21 !
    0x0022,  // 22 "
    0x0023,  // 23 #
    0x0024,  // 24 $
    0x0025,  // 25 %
    0x0026,  // 26 &
    0x0027,  // 27 '
    0x0028,  // 28 (
    0x0029,  // 29 )
    0x002A,  // 2A *
    0x002B,  // 2B +
    0x002C,  // 2C ,
    0x002D,  // 2D -
    0x002E,  // 2E .
    0x002F,  // 2F /
    0x0030,  // 30 0
    0x0031,  // 31 1
    0x0032,  // 32 2
    0x0033,  // 33 3
    0x0034,  // 34 4
    0x0035,  // 35 5
    0x0036,  // 36 6
    0x0037,  // 37 7
    0x0038,  // 38 8
    0x0039,  // 39 9
    0x003A,  // 3A :
    0x003B,  // 3B ;
    0x003C,  // 3C <
    0x003D,  // 3D =
    0x003E,  // 3E >
    0x003F,  // 3F ?
    0x0040,  // 40 @
    0x0041,  // 41 A
    0x0042,  // 42 B
    0x0043,  // 43 C
    0x0044,  // 44 D
    0x0045,  // 45 E
    0x0046,  // 46 F
    0x0047,  // 47 G
    0x0048,  // 48 H
    0x0049,  // 49 I
    0x004A,  // 4A J
    0x004B,  // 4B K
    0x004C,  // 4C L
    0x004D,  // 4D M
    0x004E,  // 4E N
    0x004F,  // 4F O
    0x0050,  // 50 P
    0x0051,  // 51 Q
    0x0052,  // 52 R
    0x0053,  // 53 S
    0x0054,  // 54 T
    0x0055,  // 55 U
    0x0056,  // 56 V
    0x0057,  // 57 W
    0x0058,  // 58 X
    0x0059,  // 59 Y
    0x005A,  // 5A Z
    0x005B,  // 5B [
    0x005C,  // 5C backslash
    0x005D,  // 5D ]
    0x005E,  // 5E ^
    0x005F,  // 5F _
    0x0060,  // 60 `
    0x0061,  // 61 a
    0x0062,  // 62 b
    0x0063,  // 63 c
    0x0064,  // 64 d
    0x0065,  // 65 e
    0x0066,  // 66 f
    0x0067,  // 67 g
    0x0068,  // 68 h
    0x0069,  // 69 i
    0x006A,  // 6A j
    0x006B,  // 6B k
    0x006C,  // 6C l
    0x006D,  // 6D m
    0x006E,  // 6E n
    0x006F,  // 6F o
    0x0070,  // 70 p
    0x0071,  // 71 q
    0x0072,  // 72 r
    0x0073,  // 73 s
    0x0074,  // 74 t
    0x0075,  // 75 u
    0x0076,  // 76 v
    0x0077,  // 77 w
    0x0078,  // 78 x
    0x0079,  // 79 y
    0x007A,  // 7A z
    0x007B,  // 7B {
    0x007C,  // 7C |
    0x007D,  // 7D }
    0x007E,  // 7E ~
    0x2302,  // 7F ⌂
    0x00C7,  // 80 Ç
    0x00FC,  // 81 ü
    0x00E9,  // 82 é
    0x00E2,  // 83 â
    0x00E4,  // 84 ä
    0x00E0,  // 85 à
    0x00E5,  // 86 å
    0x00E7,  // 87 ç
    0x00EA,  // 88 ê
    0x00EB,  // 89 ë
    0x00E8,  // 8A è
    0x00EF,  // 8B ï
    0x00EE,  // 8C î
    0x00EC,  // 8D ì
    0x00C4,  // 8E Ä
    0x00C5,  // 8F Å
    0x00C9,  // 90 É
    0x00E6,  // 91 æ
    0x00C6,  // 92 Æ
    0x00F4,  // 93 ô
    0x00F6,  // 94 ö
    0x00F2,  // 95 ò
    0x00FB,  // 96 û
    0x00F9,  // 97 ù
    0x00FF,  // 98 ÿ
    0x00D6,  // 99 Ö
    0x00DC,  // 9A Ü
    0x00A2,  // 9B ¢
    0x00A3,  // 9C £
    0x00A5,  // 9D ¥
    0x20A7,  // 9E ₧
    0x0192,  // 9F ƒ
    0x00E1,  // A0 á
    0x00ED,  // A1 í
    0x00F3,  // A2 ó
    0x00FA,  // A3 ú
    0x00F1,  // A4 ñ
    0x00D1,  // A5 Ñ
    0x00AA,  // A6 ª
    0x00BA,  // A7 º
    0x00BF,  // A8 ¿
    0x2310,  // A9 ⌐
    0x00AC,  // AA ¬
    0x00BD,  // AB ½
    0x00BC,  // AC ¼
    0x00A1,  // AD ¡
    0x00AB,  // AE «
    0x00BB,  // AF »
    0x2591,  // B0 ░
    0x2592,  // B1 ▒
    0x2593,  // B2 ▓
    0x2502,  // B3 │
    0x2524,  // B4 ┤
    0x2561,  // B5 ╡
    0x2562,  // B6 ╢
    0x2556,  // B7 ╖
    0x2555,  // B8 ╕
    0x2563,  // B9 ╣
    0x2551,  // BA ║
    0x2557,  // BB ╗
    0x255D,  // BC ╝
    0x255C,  // BD ╜
    0x255B,  // BE ╛
    0x2510,  // BF ┐
    0x2514,  // C0 └
    0x2534,  // C1 ┴
    0x252C,  // C2 ┬
    0x251C,  // C3 ├
    0x2500,  // C4 ─
    0x253C,  // C5 ┼
    0x255E,  // C6 ╞
    0x255F,  // C7 ╟
    0x255A,  // C8 ╚
    0x2554,  // C9 ╔
    0x2569,  // CA ╩
    0x2566,  // CB ╦
    0x2560,  // CC ╠
    0x2550,  // CD ═
    0x256C,  // CE ╬
    0x2567,  // CF ╧
    0x2568,  // D0 ╨
    0x2564,  // D1 ╤
    0x2565,  // D2 ╥
    0x2559,  // D3 ╙
    0x2558,  // D4 ╘
    0x2552,  // D5 ╒
    0x2553,  // D6 ╓
    0x256B,  // D7 ╫
    0x256A,  // D8 ╪
    0x2518,  // D9 ┘
    0x250C,  // DA ┌
    0x2588,  // DB █
    0x2584,  // DC ▄
    0x258C,  // DD ▌
    0x2590,  // DE ▐
    0x2580,  // DF ▀
    0x03B1,  // E0 α
    0x00DF,  // E1 ß
    0x0393,  // E2 Γ
    0x03C0,  // E3 π
    0x03A3,  // E4 Σ
    0x03C3,  // E5 σ
    0x00B5,  // E6 µ
    0x03C4,  // E7 τ
    0x03A6,  // E8 Φ
    0x0398,  // E9 Θ
    0x03A9,  // EA Ω
    0x03B4,  // EB δ
    0x221E,  // EC ∞
    0x03C6,  // ED φ
    0x03B5,  // EE ε
    0x2229,  // EF ∩
    0x2261,  // F0 ≡
    0x00B1,  // F1 ±
    0x2265,  // F2 ≥
    0x2264,  // F3 ≤
    0x2320,  // F4 ⌠
    0x2321,  // F5 ⌡
    0x00F7,  // F6 ÷
    0x2248,  // F7 ≈
    0x00B0,  // F8 °
    0x2219,  // F9 ∙
    0x00B7,  // FA ·
    0x221A,  // FB √
    0x207F,  // FC ⁿ
    0x00B2,  // FD ²
    0x25A0,  // FE ■
    0x00A0,  // FF  
};

struct Alias {
  char32_t code_point;
  uint8_t byte;
};

// Characters an operator may type for a byte whose glyph they resemble.
constexpr std::array<Alias, 7> kAliases = {{
    {0x03B2, 0xE1},  // β
    {0x03BC, 0xE6},  // μ
    {0x2126, 0xEA},  // Ω
    {0x2211, 0xE4},  // ∑
    {0x2208, 0xEE},  // ∈
    {0x25B6, 0x10},  // ▶
    {0x25C0, 0x11},  // ◀
}};

}  // namespace

char32_t CodePointForByte(uint8_t byte) { return kGlyphs[byte]; }

std::optional<uint8_t> ByteForCodePoint(char32_t code_point) {
  // A typed blank is the blank 20h, never the 00h that also shows as one.
  for (size_t byte = 1; byte < kGlyphs.size(); ++byte) {
    if (kGlyphs[byte] == code_point) return static_cast<uint8_t>(byte);
  }
  for (const Alias& alias : kAliases) {
    if (alias.code_point == code_point) return alias.byte;
  }
  return std::nullopt;
}

std::string EncodeUtf8(char32_t code_point) {
  std::string out;
  const auto add = [&out](uint32_t value) { out.push_back(static_cast<char>(value)); };
  const uint32_t c = code_point;
  if (c < 0x80) {
    add(c);
  } else if (c < 0x800) {
    add(0xC0 | (c >> 6));
    add(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    add(0xE0 | (c >> 12));
    add(0x80 | ((c >> 6) & 0x3F));
    add(0x80 | (c & 0x3F));
  } else {
    add(0xF0 | (c >> 18));
    add(0x80 | ((c >> 12) & 0x3F));
    add(0x80 | ((c >> 6) & 0x3F));
    add(0x80 | (c & 0x3F));
  }
  return out;
}

std::string NameFromGlyphs(std::string_view bytes) {
  std::string name;
  name.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      name.push_back(c);
    } else {
      name += EncodeUtf8(CodePointForByte(byte));
    }
  }
  return name;
}

std::string TerminalText(std::string_view bytes, bool utf8) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (utf8) {
      out += EncodeUtf8(CodePointForByte(byte));
    } else if (byte < 0x20 || byte == 0x7F) {
      out.push_back('?');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace tovek
