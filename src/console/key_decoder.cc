#include "console/key_decoder.h"

#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/reply_editor.h"

namespace tovek {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelByte = 0x7F;

constexpr TerminalKey Unknown() { return TerminalKey::Scan(scan::kUnknown); }

// The Shift, Alt and Ctrl bits of an xterm modifier parameter (value - 1).
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

Modifiers ModifiersFromParameter(int value) {
  const int bits = value > 1 ? value - 1 : 0;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// A cursor-pad key: its plain scan code and its Ctrl one, where the PC has a
// Ctrl form the editor knows.
struct PadKey {
  uint8_t plain;
  uint8_t ctrl;
};

std::optional<PadKey> PadKeyForLetter(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return PadKey{scan::kUp, scan::kUnknown};
    case 'B': return PadKey{scan::kDown, scan::kUnknown};
    case 'C': return PadKey{scan::kRight, scan::kCtrlRight};
    case 'D': return PadKey{scan::kLeft, scan::kCtrlLeft};
    case 'H': return PadKey{scan::kHome, scan::kCtrlHome};
    case 'F': return PadKey{scan::kEnd, scan::kCtrlEnd};
    default: return std::nullopt;
  }
}

std::optional<PadKey> PadKeyForNumber(int number) {
  switch (number) {
    case 1: case 7: return PadKey{scan::kHome, scan::kCtrlHome};
    case 2: return PadKey{scan::kIns, scan::kUnknown};
    case 3: return PadKey{scan::kDel, scan::kUnknown};
    case 4: case 8: return PadKey{scan::kEnd, scan::kCtrlEnd};
    case 5: return PadKey{scan::kPgUp, scan::kUnknown};
    case 6: return PadKey{scan::kPgDn, scan::kCtrlPgDn};
    default: return std::nullopt;
  }
}

// F1 to F12 in the "CSI n ~" numbering, which skips 16 and 22.
std::optional<uint8_t> FunctionKeyForNumber(int number) {
  if (number >= 11 && number <= 15) return static_cast<uint8_t>(scan::kF1 + (number - 11));
  if (number >= 17 && number <= 21) return static_cast<uint8_t>(scan::kF1 + 5 + (number - 17));
  if (number == 23) return scan::kF11;
  if (number == 24) return scan::kF12;
  return std::nullopt;
}

// Shift alone leaves a cursor-pad key as it is, as on the PC's own pad; Alt
// makes a combination the editor does not know.
TerminalKey PadKeyWith(PadKey key, Modifiers modifiers) {
  if (modifiers.alt) return Unknown();
  return TerminalKey::Scan(modifiers.ctrl ? key.ctrl : key.plain);
}

TerminalKey FunctionKeyWith(uint8_t key, Modifiers modifiers) {
  if (modifiers.shift || modifiers.alt || modifiers.ctrl) return Unknown();
  return TerminalKey::Scan(key);
}

// The numeric parameters of a sequence; an empty one reads as 0.
std::vector<int> ParseParameters(const std::string& text) {
  std::vector<int> values(1, 0);
  for (const char c : text) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      values.back() = values.back() * 10 + (c - '0');
      if (values.back() > 9999) values.back() = 9999;
    }
  }
  return values;
}

bool IsParameterByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

struct Sequence {
  std::string parameters;
  std::string intermediates;
  uint8_t final_byte = 0;
};

// "CSI A", "CSI 1;5C", and the "CSI 5C" of rxvt and older xterms, where the
// lone parameter is the modifier.
int LetterModifier(const std::vector<int>& p, bool has_parameters) {
  if (!has_parameters) return 1;
  if (p.size() >= 2) return p[1];
  return p[0];
}

TerminalKey KeyForCsi(const Sequence& s) {
  if (!s.intermediates.empty() && s.intermediates != "$") return Unknown();
  const std::vector<int> p = ParseParameters(s.parameters);
  const bool has_parameters = !s.parameters.empty();
  if (const auto pad = PadKeyForLetter(s.final_byte)) {
    return PadKeyWith(*pad, ModifiersFromParameter(LetterModifier(p, has_parameters)));
  }
  if (s.final_byte == 'P' || s.final_byte == 'Q' || s.final_byte == 'R' || s.final_byte == 'S') {
    // xterm's F1 to F4 with a modifier: CSI 1;2P.
    if (p.size() < 2) return Unknown();
    return FunctionKeyWith(static_cast<uint8_t>(scan::kF1 + (s.final_byte - 'P')), ModifiersFromParameter(p[1]));
  }
  int modifier = p.size() >= 2 ? p[1] : 1;
  if (!s.intermediates.empty()) {
    if (s.final_byte != '~' && s.final_byte != '^' && s.final_byte != '@') return Unknown();
  }
  switch (s.final_byte) {
    case '~': break;
    case '^': modifier = 5; break;  // rxvt: Ctrl
    case '@': modifier = 6; break;  // rxvt: Ctrl and Shift
    default: return Unknown();
  }
  if (s.intermediates == "$") modifier = 2;  // rxvt: Shift
  if (const auto pad = PadKeyForNumber(p[0])) return PadKeyWith(*pad, ModifiersFromParameter(modifier));
  if (const auto function = FunctionKeyForNumber(p[0])) {
    return FunctionKeyWith(*function, ModifiersFromParameter(modifier));
  }
  return Unknown();
}

TerminalKey KeyForSs3(const Sequence& s) {
  if (!s.intermediates.empty()) return Unknown();
  const std::vector<int> p = ParseParameters(s.parameters);
  const bool has_parameters = !s.parameters.empty();
  const int modifier = LetterModifier(p, has_parameters);
  if (const auto pad = PadKeyForLetter(s.final_byte)) return PadKeyWith(*pad, ModifiersFromParameter(modifier));
  switch (s.final_byte) {
    case 'P': case 'Q': case 'R': case 'S':
      return FunctionKeyWith(static_cast<uint8_t>(scan::kF1 + (s.final_byte - 'P')), ModifiersFromParameter(modifier));
    // rxvt's Ctrl with the arrows (Ctrl-Up and Ctrl-Down, "a" and "b", are
    // no keys of the editor).
    case 'c': return TerminalKey::Scan(scan::kCtrlRight);
    case 'd': return TerminalKey::Scan(scan::kCtrlLeft);
    // The keypad's Enter in application mode.
    case 'M': return TerminalKey::Byte(0x0D);
    default: return Unknown();
  }
}

// The Linux console's F1 to F5: CSI [ A to CSI [ E.
TerminalKey KeyForLinuxFunction(uint8_t letter) {
  if (letter >= 'A' && letter <= 'E') return TerminalKey::Scan(static_cast<uint8_t>(scan::kF1 + (letter - 'A')));
  return Unknown();
}

int Utf8ContinuationCount(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

ReadResult KeyDecoder::Read(int timeout_ms) {
  if (!queued_.empty()) {
    const uint8_t byte = queued_.front();
    queued_.pop_front();
    return ReadResult::Byte(byte);
  }
  return source_.ReadByte(timeout_ms);
}

bool KeyDecoder::KeyWaiting() {
  if (!queued_.empty()) return true;
  const ReadResult r = source_.ReadByte(0);
  if (r.kind != ReadResult::Kind::kByte) return false;
  queued_.push_back(r.byte);
  return true;
}

void KeyDecoder::Queue(std::string_view bytes) {
  for (const char c : bytes) queued_.push_back(static_cast<uint8_t>(c));
}

TerminalKey KeyDecoder::Next() {
  for (;;) {
    const ReadResult r = Read(kWaitForever);
    if (r.kind == ReadResult::Kind::kEnd) return TerminalKey::End();
    if (r.kind == ReadResult::Kind::kByte) return DecodeFrom(r.byte);
  }
}

TerminalKey KeyDecoder::DecodeFrom(uint8_t first) {
  if (first == kEsc) return DecodeEscape();
  if (first == kBackspace || first == kDelByte || first == options_.erase) return TerminalKey::Byte(kBackspace);
  if (first == 0x00) return TerminalKey::Scan(scan::kCtrl2);
  if (first >= 0x80 && options_.utf8) return DecodeUtf8(first);
  return TerminalKey::Byte(first);
}

TerminalKey KeyDecoder::DecodeEscape() {
  const ReadResult r = Read(options_.escape_timeout_ms);
  if (r.kind != ReadResult::Kind::kByte) return TerminalKey::Byte(kEsc);
  if (r.byte == '[' || r.byte == 'O') return DecodeControlSequence(r.byte);
  if (r.byte == kEsc) {
    // Two Escs typed quickly are two keys.
    PushBack(kEsc);
    return TerminalKey::Byte(kEsc);
  }
  // Alt with a key (a terminal that sends Alt as an Esc before the key):
  // a combination the editor does not know. The key is read whole first.
  DecodeFrom(r.byte);
  return Unknown();
}

TerminalKey KeyDecoder::DecodeControlSequence(uint8_t introducer) {
  Sequence s;
  bool first = true;
  for (;;) {
    const ReadResult r = Read(options_.escape_timeout_ms);
    if (r.kind != ReadResult::Kind::kByte) return Unknown();
    const uint8_t b = r.byte;
    if (introducer == '[' && first && b == '[') {
      const ReadResult letter = Read(options_.escape_timeout_ms);
      if (letter.kind != ReadResult::Kind::kByte) return Unknown();
      return KeyForLinuxFunction(letter.byte);
    }
    first = false;
    if (IsParameterByte(b) && s.intermediates.empty()) {
      s.parameters.push_back(static_cast<char>(b));
    } else if (IsIntermediateByte(b)) {
      s.intermediates.push_back(static_cast<char>(b));
      // rxvt ends its Shift forms with "$", which is no final byte.
      if (b == '$' && introducer == '[' && !s.parameters.empty()) {
        s.final_byte = '~';
        return KeyForCsi(s);
      }
    } else if (IsFinalByte(b)) {
      s.final_byte = b;
      return introducer == '[' ? KeyForCsi(s) : KeyForSs3(s);
    } else {
      // A byte that cannot belong to a sequence ends it; it is a key of its own.
      PushBack(b);
      return Unknown();
    }
  }
}

TerminalKey KeyDecoder::DecodeUtf8(uint8_t lead) {
  const int count = Utf8ContinuationCount(lead);
  if (count < 0) return TerminalKey::Unmappable();
  char32_t code_point = lead & (0x3F >> count);
  for (int i = 0; i < count; ++i) {
    const ReadResult r = Read(options_.escape_timeout_ms);
    if (r.kind != ReadResult::Kind::kByte) return TerminalKey::Unmappable();
    if ((r.byte & 0xC0) != 0x80) {
      PushBack(r.byte);
      return TerminalKey::Unmappable();
    }
    code_point = (code_point << 6) | (r.byte & 0x3F);
  }
  const std::optional<uint8_t> byte = ByteForCodePoint(code_point);
  if (!byte) return TerminalKey::Unmappable();
  return TerminalKey::Glyph(*byte);
}

Key EditorKeyFor(TerminalKey key) {
  switch (key.kind) {
    case TerminalKey::Kind::kByte:
      return KeyForByte(key.value);
    case TerminalKey::Kind::kGlyph: {
      const Key k = KeyForByte(key.value);
      return k.is_character() ? k : Key::Code(code::kOtherKey);
    }
    case TerminalKey::Kind::kScan:
      return Key::Code(EditingCodeForScanCode(key.value));
    case TerminalKey::Kind::kUnmappable:
    case TerminalKey::Kind::kEnd:
      break;
  }
  return Key::Code(code::kOtherKey);
}

std::string KeyBytesFor(TerminalKey key) {
  switch (key.kind) {
    case TerminalKey::Kind::kByte:
    case TerminalKey::Kind::kGlyph:
      return std::string(1, static_cast<char>(key.value));
    case TerminalKey::Kind::kScan:
      return std::string{'\0', static_cast<char>(key.value)};
    case TerminalKey::Kind::kUnmappable:
    case TerminalKey::Kind::kEnd:
      break;
  }
  return std::string{'\0', static_cast<char>(scan::kUnknown)};
}

}  // namespace tovek
