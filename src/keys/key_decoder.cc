#include "keys/key_decoder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "keys/key_mapping.h"
#include "text/cp437.h"
#include "text/utf8_decoder.h"

namespace tovek {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelByte = 0x7F;

constexpr TerminalKey Unknown() { return TerminalKey::Scan(scan::kUnknown); }

// The Shift, Alt and Ctrl bits of an xterm modifier parameter (value - 1),
// and whether Super, Hyper or Meta is held too (the "CSI u" form has bits
// for them; its Caps Lock and Num Lock bits change no key).
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool other = false;
};

Modifiers ModifiersFromParameter(int value) {
  const int bits = value > 1 ? value - 1 : 0;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 0x38) != 0};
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
    case 1:
    case 7: return PadKey{scan::kHome, scan::kCtrlHome};
    case 2: return PadKey{scan::kIns, scan::kUnknown};
    case 3: return PadKey{scan::kDel, scan::kUnknown};
    case 4:
    case 8: return PadKey{scan::kEnd, scan::kCtrlEnd};
    case 5: return PadKey{scan::kPgUp, scan::kUnknown};
    case 6: return PadKey{scan::kPgDn, scan::kCtrlPgDn};
    default: return std::nullopt;
  }
}

// The keypad in application mode (SS3 and a letter): the keys that have a
// twin on the cursor pad act as that twin.
std::optional<PadKey> PadKeyForKeypadLetter(uint8_t final_byte) {
  switch (final_byte) {
    case 'p': return PadKey{scan::kIns, scan::kUnknown};
    case 'q': return PadKey{scan::kEnd, scan::kCtrlEnd};
    case 'r': return PadKey{scan::kDown, scan::kUnknown};
    case 's': return PadKey{scan::kPgDn, scan::kCtrlPgDn};
    case 't': return PadKey{scan::kLeft, scan::kCtrlLeft};
    case 'v': return PadKey{scan::kRight, scan::kCtrlRight};
    case 'w': return PadKey{scan::kHome, scan::kCtrlHome};
    case 'x': return PadKey{scan::kUp, scan::kUnknown};
    case 'y': return PadKey{scan::kPgUp, scan::kUnknown};
    case 'n': return PadKey{scan::kDel, scan::kUnknown};
    default: return std::nullopt;
  }
}

// The keypad keys without a cursor-pad twin give their characters: the
// middle 5 (which also comes as "Begin", SS3 E), the operators, the
// separator, "=", the keypad's Tab and its blank.
std::optional<uint8_t> KeypadCharacterForLetter(uint8_t final_byte) {
  switch (final_byte) {
    case 'u':
    case 'E': return '5';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'o': return '/';
    case 'X': return '=';
    case 'I': return 0x09;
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

// The numeric parameters of a sequence; an empty one reads as 0. Of a
// parameter with sub-parameters ("97:65", the "CSI u" form's alternate keys)
// only the first counts. Large enough for any character code.
std::vector<int> ParseParameters(const std::string& text) {
  constexpr int kLargest = 9'999'999;
  std::vector<int> values(1, 0);
  bool in_sub_parameter = false;
  for (const char c : text) {
    if (c == ';') {
      values.push_back(0);
      in_sub_parameter = false;
    } else if (c == ':') {
      in_sub_parameter = true;
    } else if (c >= '0' && c <= '9' && !in_sub_parameter) {
      values.back() = std::min(values.back() * 10 + (c - '0'), kLargest);
    }
  }
  return values;
}

// "CSI ? ...", "CSI < ...": answers and reports, never keys.
bool HasPrivateMarker(const std::string& parameters) {
  return !parameters.empty() && parameters.front() >= 0x3C && parameters.front() <= 0x3F;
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

// modifyOtherKeys sends a key as "CSI 27 ; modifier ; code ~".
constexpr int kModifiedKeyNumber = 27;

TerminalKey KeyForCsi(const Sequence& s, bool utf8) {
  if (!s.intermediates.empty() && s.intermediates != "$") return Unknown();
  if (HasPrivateMarker(s.parameters)) return Unknown();
  const std::vector<int> p = ParseParameters(s.parameters);
  const bool has_parameters = !s.parameters.empty();
  if (s.intermediates.empty()) {
    if (s.final_byte == 'u' && has_parameters) return KeyForCharacterCode(p[0], p.size() >= 2 ? p[1] : 1, utf8);
    if (s.final_byte == '~' && p[0] == kModifiedKeyNumber && p.size() >= 3) {
      return KeyForCharacterCode(p[2], p[1], utf8);
    }
    // The keypad's middle 5 ("Begin") with the cursor keys in normal mode.
    if (s.final_byte == 'E' && !has_parameters) return TerminalKey::Byte('5');
  }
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
  const Modifiers modifiers = ModifiersFromParameter(modifier);
  if (const auto pad = PadKeyForLetter(s.final_byte)) return PadKeyWith(*pad, modifiers);
  if (const auto pad = PadKeyForKeypadLetter(s.final_byte)) return PadKeyWith(*pad, modifiers);
  if (const auto character = KeypadCharacterForLetter(s.final_byte)) {
    if (modifiers.alt || modifiers.ctrl) return Unknown();
    return TerminalKey::Byte(*character);
  }
  switch (s.final_byte) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return FunctionKeyWith(static_cast<uint8_t>(scan::kF1 + (s.final_byte - 'P')), modifiers);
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

// A typed character by its code point: its byte, a look-alike's byte, or
// none. Outside UTF-8 the terminal's bytes are taken as they come.
TerminalKey KeyForCodePoint(char32_t code_point, bool utf8) {
  if (code_point < 0x80) return TerminalKey::Byte(static_cast<uint8_t>(code_point));
  if (!utf8)
    return code_point <= 0xFF ? TerminalKey::Byte(static_cast<uint8_t>(code_point)) : TerminalKey::Unmappable();
  const std::optional<uint8_t> byte = ByteForCodePoint(code_point);
  if (!byte) return TerminalKey::Unmappable();
  return CodePointForByte(*byte) == code_point ? TerminalKey::Glyph(*byte) : TerminalKey::LookAlike(*byte);
}

// What Ctrl with a character gives on a PC: the control byte of the
// letters and of @ [ \ ] ^ _, 00h for Ctrl-2 and Ctrl-Space (the key 00h
// stands for), 1Eh for Ctrl-6 and 1Fh for Ctrl-minus; nothing else.
TerminalKey CtrlKeyFor(int code) {
  if (code >= 'a' && code <= 'z') code -= 0x20;
  if (code == '@' || code == '2' || code == ' ') return TerminalKey::Scan(scan::kCtrl2);
  if (code >= 'A' && code <= '_') return TerminalKey::Byte(static_cast<uint8_t>(code - 0x40));
  if (code == '6') return TerminalKey::Byte(0x1E);
  if (code == '-') return TerminalKey::Byte(0x1F);
  return Unknown();
}

}  // namespace

TerminalKey KeyForCharacterCode(int code, int modifier, bool utf8) {
  const Modifiers m = ModifiersFromParameter(modifier);
  if (m.alt || m.other) return Unknown();
  switch (code) {
    case 0x0D: return TerminalKey::Byte(m.ctrl ? 0x0A : 0x0D);                  // Ctrl-Enter is Ctrl-J
    case 0x09: return m.ctrl || m.shift ? Unknown() : TerminalKey::Byte(0x09);  // Shift-Tab, Ctrl-Tab
    case 0x1B: return TerminalKey::Byte(kEsc);
    case 0x08:
    case 0x7F: return TerminalKey::Byte(m.ctrl ? kDelByte : kBackspace);  // Ctrl-Backspace is 7Fh
    default: break;
  }
  if (code < 0x20 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return Unknown();
  // The private-use codes stand for keys that have no character (a keypad
  // key, a media key).
  if (code >= 0xE000 && code <= 0xF8FF) return Unknown();
  if (m.ctrl) return CtrlKeyFor(code);
  if (m.shift && code >= 'a' && code <= 'z') code -= 0x20;
  return KeyForCodePoint(static_cast<char32_t>(code), utf8);
}

ReadResult KeyDecoder::Read(int timeout_ms) {
  if (!queued_.empty()) {
    const uint8_t byte = queued_.front();
    queued_.pop_front();
    return ReadResult::Byte(byte);
  }
  return source_.ReadByte(timeout_ms);
}

bool KeyDecoder::KeyWaiting() {
  while (!waiting_) {
    ReadResult r = Read(0);
    if (r.kind != ReadResult::Kind::kByte) return false;
    waiting_ = DecodeFrom(r.byte);
  }
  return true;
}

void KeyDecoder::Queue(std::string_view bytes) {
  for (const char c : bytes) queued_.push_back(static_cast<uint8_t>(c));
}

TerminalKey KeyDecoder::Next() {
  if (waiting_) {
    const TerminalKey key = *waiting_;
    waiting_.reset();
    return key;
  }
  for (;;) {
    const ReadResult r = Read(kWaitForever);
    if (r.kind == ReadResult::Kind::kEnd) return TerminalKey::End();
    if (r.kind != ReadResult::Kind::kByte) continue;
    if (const std::optional<TerminalKey> key = DecodeFrom(r.byte)) return *key;
  }
}

std::optional<TerminalKey> KeyDecoder::DecodeFrom(uint8_t first) {
  if (first == kEsc) return DecodeEscape();
  if (first == kBackspace || first == kDelByte || first == options_.erase) return TerminalKey::Byte(kBackspace);
  if (first == 0x00) return TerminalKey::Scan(scan::kCtrl2);
  if (first >= 0x80 && options_.utf8) return DecodeUtf8(first);
  return TerminalKey::Byte(first);
}

std::optional<TerminalKey> KeyDecoder::DecodeEscape() {
  const ReadResult r = Read(options_.escape_timeout_ms);
  if (r.kind != ReadResult::Kind::kByte) return TerminalKey::Byte(kEsc);
  if (r.byte == '[' || r.byte == 'O') return DecodeControlSequence(r.byte);
  if (const std::optional<ControlStringKind> kind = ControlStringAfterEscape(r.byte)) return SkipControlString(*kind);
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

// A string the terminal sent is passed over once its terminator has come.
// One cut short (by a pause, or by an Esc that starts something else) was
// more likely typed: Alt with ], P, _, ^ or X, perhaps with keys after it.
// It counts as one key the editor does not know, so it beeps like any other
// Alt combination, and none of its bytes reaches the reply.
std::optional<TerminalKey> KeyDecoder::SkipControlString(ControlStringKind kind) {
  ControlStringReader reader(kind);
  for (;;) {
    const ReadResult r = Read(options_.escape_timeout_ms);
    if (r.kind != ReadResult::Kind::kByte) return Unknown();
    switch (reader.Feed(r.byte)) {
      case ControlStringReader::Step::kMore: break;
      case ControlStringReader::Step::kEnded: return std::nullopt;
      case ControlStringReader::Step::kInterrupted:
        PushBack(r.byte);
        PushBack(kEsc);
        return Unknown();
    }
  }
}

// An X10 mouse report, CSI M and three bytes (button, column, row, each
// offset by 32 and so possibly from 80h on): no key. One that stops short
// is an unknown key.
std::optional<TerminalKey> KeyDecoder::SkipMouseReport() {
  for (int i = 0; i < 3; ++i) {
    if (Read(options_.escape_timeout_ms).kind != ReadResult::Kind::kByte) return Unknown();
  }
  return std::nullopt;
}

std::optional<TerminalKey> KeyDecoder::DecodeControlSequence(uint8_t introducer) {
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
    // The keypad's blank in application mode.
    if (introducer == 'O' && first && b == ' ') return TerminalKey::Byte(' ');
    if (introducer == '[' && first && b == 'M') return SkipMouseReport();
    first = false;
    if (IsParameterByte(b) && s.intermediates.empty()) {
      s.parameters.push_back(static_cast<char>(b));
    } else if (IsIntermediateByte(b)) {
      s.intermediates.push_back(static_cast<char>(b));
      // rxvt ends its Shift forms with "$", which is no final byte; an
      // answer's "$" is followed by one.
      if (b == '$' && introducer == '[' && !s.parameters.empty() && !HasPrivateMarker(s.parameters)) {
        s.final_byte = '~';
        return KeyForCsi(s, options_.utf8);
      }
    } else if (IsFinalByte(b)) {
      s.final_byte = b;
      if (introducer != '[') return KeyForSs3(s);
      if (TakeLateAnswer("\x1b[" + s.parameters + s.intermediates + static_cast<char>(b))) return std::nullopt;
      return KeyForCsi(s, options_.utf8);
    } else {
      // A byte that cannot belong to a sequence ends it; it is a key of its own.
      PushBack(b);
      return Unknown();
    }
  }
}

bool KeyDecoder::TakeLateAnswer(std::string_view sequence) {
  const std::optional<TerminalAnswer> answer = AnswerIn(sequence);
  if (!answer) return false;
  const auto due = std::find(late_answers_.begin(), late_answers_.end(), *answer);
  if (due == late_answers_.end()) return false;
  late_answers_.erase(due);
  return true;
}

// What is no UTF-8 (a stray byte, a character cut short by a pause, an
// overlong form) is one key that only beeps; a byte that cannot continue
// the character is read again as the start of the next key.
TerminalKey KeyDecoder::DecodeUtf8(uint8_t lead) {
  Utf8Decoder utf8;
  uint8_t byte = lead;
  Utf8Step step = utf8.Feed(byte);
  while (step.kind == Utf8Step::Kind::kMore) {
    const ReadResult r = Read(options_.escape_timeout_ms);
    if (r.kind != ReadResult::Kind::kByte) return TerminalKey::Unmappable();
    byte = r.byte;
    step = utf8.Feed(byte);
  }
  if (step.kind == Utf8Step::Kind::kCodePoint) return KeyForCodePoint(step.code_point, /*utf8=*/true);
  if (step.feed_again) PushBack(byte);
  return TerminalKey::Unmappable();
}

Key EditorKeyFor(TerminalKey key) {
  switch (key.kind) {
    case TerminalKey::Kind::kByte: return KeyForByte(key.value);
    case TerminalKey::Kind::kGlyph:
    case TerminalKey::Kind::kLookAlike: {
      const Key k = KeyForByte(key.value);
      return k.is_character() ? k : Key::Code(code::kOtherKey);
    }
    case TerminalKey::Kind::kScan: return Key::Code(EditingCodeForScanCode(key.value));
    case TerminalKey::Kind::kUnmappable:
    case TerminalKey::Kind::kEnd: break;
  }
  return Key::Code(code::kOtherKey);
}

bool ChangedInTheReply(TerminalKey key) {
  switch (key.kind) {
    case TerminalKey::Kind::kUnmappable:
    case TerminalKey::Kind::kLookAlike: return true;
    case TerminalKey::Kind::kGlyph: return !EditorKeyFor(key).is_character();
    case TerminalKey::Kind::kByte:
    case TerminalKey::Kind::kScan:
    case TerminalKey::Kind::kEnd: break;
  }
  return false;
}

std::string KeyBytesFor(TerminalKey key) {
  switch (key.kind) {
    case TerminalKey::Kind::kByte:
    case TerminalKey::Kind::kGlyph:
    case TerminalKey::Kind::kLookAlike: return std::string(1, static_cast<char>(key.value));
    case TerminalKey::Kind::kScan: return std::string{'\0', static_cast<char>(key.value)};
    case TerminalKey::Kind::kUnmappable:
    case TerminalKey::Kind::kEnd: break;
  }
  return std::string{'\0', static_cast<char>(scan::kUnknown)};
}

}  // namespace tovek
