/*
 * Tells from the byte after an ESC whether a control string begins, then follows its body byte by
 * byte, remembering only whether the last byte was an ESC.
 */
#include "keys/control_string.h"

namespace tovek {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;

}  // namespace

std::optional<ControlStringKind> ControlStringAfterEscape(uint8_t byte) {
  switch (byte) {
    case ']': return ControlStringKind::kOsc;
    case 'P': return ControlStringKind::kDcs;
    case '_': return ControlStringKind::kApc;
    case '^': return ControlStringKind::kPm;
    case 'X': return ControlStringKind::kSos;
    default: return std::nullopt;
  }
}

ControlStringReader::Step ControlStringReader::Feed(uint8_t byte) {
  if (after_escape_) {
    // Cleared whatever comes next: after ESC ESC the string is broken off, and the second ESC is
    // not kept as a possible terminator.
    after_escape_ = false;
    return byte == '\\' ? Step::kEnded : Step::kInterrupted;
  }
  if (byte == kEsc) {
    after_escape_ = true;
    return Step::kMore;
  }
  if (byte == kBel && kind_ == ControlStringKind::kOsc) return Step::kEnded;
  return Step::kMore;
}

}  // namespace tovek
