// One key as the reply editor sees it: either a character of the reply or an
// editing code. The two are kept apart because a function key's editing code
// (F1 is 20h) has the same value as a character (the blank).
#pragma once

#include <cstdint>

namespace tovek {

struct Key {
  enum class Kind : uint8_t { kCharacter, kEditingCode };
  Kind kind = Kind::kCharacter;
  uint8_t value = 0;

  static constexpr Key Character(uint8_t byte) { return {Kind::kCharacter, byte}; }
  static constexpr Key Code(uint8_t code) { return {Kind::kEditingCode, code}; }
  bool is_character() const { return kind == Kind::kCharacter; }
  bool is_code(uint8_t code) const { return kind == Kind::kEditingCode && value == code; }
  friend bool operator==(const Key&, const Key&) = default;
};

// The editing codes.
namespace code {
inline constexpr uint8_t kWordLeft = 0x02;
inline constexpr uint8_t kBreak = 0x03;
inline constexpr uint8_t kDeleteToEnd = 0x05;
inline constexpr uint8_t kWordRight = 0x06;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kCtrlEnter = 0x0A;
inline constexpr uint8_t kHome = 0x0B;
inline constexpr uint8_t kCtrlHome = 0x0C;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kEnd = 0x0E;
inline constexpr uint8_t kNulByte = 0x10;
inline constexpr uint8_t kInsert = 0x12;
inline constexpr uint8_t kKeyLabels = 0x14;
inline constexpr uint8_t kErase = 0x15;
inline constexpr uint8_t kCtrlPgDn = 0x1A;
inline constexpr uint8_t kRight = 0x1C;
inline constexpr uint8_t kLeft = 0x1D;
inline constexpr uint8_t kUp = 0x1E;
inline constexpr uint8_t kDown = 0x1F;
inline constexpr uint8_t kF1 = 0x20;  // F1 to F12 are 20h to 2Bh
inline constexpr uint8_t kF11 = 0x2A;
inline constexpr uint8_t kF12 = 0x2B;
inline constexpr uint8_t kDelete = 0x7F;
inline constexpr uint8_t kOtherKey = 0x80;
}  // namespace code

// PC scan codes of the keys a terminal can send.
namespace scan {
inline constexpr uint8_t kF1 = 0x3B;  // F1 to F10 are 3Bh to 44h
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlEnd = 0x75;
inline constexpr uint8_t kCtrlPgDn = 0x76;
inline constexpr uint8_t kCtrlHome = 0x77;
// Ctrl-2, which a terminal sends as a 00h byte.
inline constexpr uint8_t kCtrl2 = 0x03;
// Any sequence the key decoder does not know: a key without a character whose
// editing code is the "other key" one.
inline constexpr uint8_t kUnknown = 0xFF;
}  // namespace scan

}  // namespace tovek
