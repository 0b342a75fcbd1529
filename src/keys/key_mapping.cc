#include "keys/key_mapping.h"

namespace tovek {

namespace {

// Control bytes that are characters of the reply, shown as their glyphs.
bool IsCharacterControlByte(uint8_t byte) {
  switch (byte) {
    case 0x01:
    case 0x04:
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A: return true;
    default: return false;
  }
}

}  // namespace

Key KeyForByte(uint8_t byte) {
  if (byte >= 0x20) return Key::Character(byte);
  // Esc and 00h need codes of their own, since the last line would pass them on as 1Bh and 00h.
  // Byte 15h does pass through, so with kErase at 15h it gives the same key as Esc.
  if (byte == 0x1B) return Key::Code(code::kErase);
  if (byte == 0x00) return Key::Code(code::kNulByte);
  if (IsCharacterControlByte(byte)) return Key::Character(byte);
  return Key::Code(byte);
}

uint8_t EditingCodeForScanCode(uint8_t scan_code) {
  if (scan_code >= scan::kF1 && scan_code <= scan::kF10) {
    // Relies on F1 to F10 being consecutive in both numberings: F10 lies 9 after F1, so it gives
    // kF1 + 9.
    return static_cast<uint8_t>(code::kF1 + (scan_code - scan::kF1));
  }
  switch (scan_code) {
    case scan::kF11: return code::kF11;
    case scan::kF12: return code::kF12;
    case scan::kCtrlLeft: return code::kWordLeft;
    case scan::kCtrlEnd: return code::kDeleteToEnd;
    case scan::kCtrlRight: return code::kWordRight;
    case scan::kHome: return code::kHome;
    case scan::kCtrlHome: return code::kCtrlHome;
    case scan::kEnd: return code::kEnd;
    case scan::kIns: return code::kInsert;
    case scan::kCtrlPgDn: return code::kCtrlPgDn;
    case scan::kRight: return code::kRight;
    case scan::kLeft: return code::kLeft;
    case scan::kUp: return code::kUp;
    case scan::kDown: return code::kDown;
    case scan::kDel: return code::kDelete;
    default: return code::kOtherKey;
  }
}

}  // namespace tovek
