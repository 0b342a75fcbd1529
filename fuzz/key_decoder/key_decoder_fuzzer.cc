// The key decoder on any byte stream, with pauses anywhere: it ends, every
// key takes at least one byte, and each key the editor and the confirmation
// get from it is well formed. Then two streams built from the input whose
// decoding is known: a whole escape sequence followed by a plain letter must
// give one key and then the letter (no byte of the sequence leaks into the
// reply), and a UTF-8 character followed by a letter must give its CP437
// byte (marked as a look-alike where it is not that byte's own glyph), or
// one unmappable key, and then the letter. A terminal's string or
// mouse report followed by a letter must give the letter alone, and a key
// in the modified-key forms one key, then the letter.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "keys/key_decoder.h"
#include "terminal/fake_byte_source.h"
#include "text/cp437.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

constexpr char kSentinel = 'Z';

std::vector<tovek::TerminalKey> Decode(std::vector<std::string> chunks, bool utf8) {
  size_t bytes = 0;
  for (const std::string& chunk : chunks) bytes += chunk.size();
  tovek::FakeByteSource source(std::move(chunks));
  tovek::KeyDecoder decoder(source, tovek::KeyDecoderOptions{utf8, 0x7F, 75});
  std::vector<tovek::TerminalKey> keys;
  for (;;) {
    const tovek::TerminalKey key = decoder.Next();
    if (key.kind == tovek::TerminalKey::Kind::kEnd) return keys;
    keys.push_back(key);
    Check(keys.size() <= bytes);
  }
}

void CheckWellFormed(const tovek::TerminalKey& key) {
  const std::string bytes = tovek::KeyBytesFor(key);
  Check(bytes.size() == 1 || (bytes.size() == 2 && bytes[0] == '\0'));
  const tovek::Key editor = tovek::EditorKeyFor(key);
  if (key.kind == tovek::TerminalKey::Kind::kScan || key.kind == tovek::TerminalKey::Kind::kUnmappable) {
    Check(!editor.is_character());
  }
}

// Any stream; a byte FEh marks a pause between chunks.
void AnyStream(const uint8_t* data, size_t size, bool utf8) {
  std::vector<std::string> chunks(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFE) {
      chunks.emplace_back();
      continue;
    }
    chunks.back() += static_cast<char>(data[i]);
  }
  for (const tovek::TerminalKey& key : Decode(std::move(chunks), utf8)) CheckWellFormed(key);
}

// ESC [ or ESC O, parameter bytes, then intermediate bytes, then a final
// byte, all typed at once, then the sentinel.
void WholeSequence(const uint8_t* data, size_t size) {
  if (size < 2) return;
  std::string parameters;
  std::string intermediates;
  for (size_t i = 2; i < size; ++i) {
    if (data[i] & 0x80) {
      intermediates += static_cast<char>(0x20 + data[i] % 0x10);
    } else {
      parameters += static_cast<char>(0x30 + data[i] % 0x10);
    }
  }
  // rxvt ends its Shift forms with "$" after the parameters, in place of a
  // final byte: it is taken as the end there.
  if (!parameters.empty()) std::replace(intermediates.begin(), intermediates.end(), '$', '%');
  const char introducer = (data[0] & 1) ? 'O' : '[';
  // The keypad's blank is SS3 and a blank, a key of its own.
  if (introducer == 'O' && parameters.empty() && !intermediates.empty() && intermediates[0] == ' ')
    intermediates[0] = '!';
  char final_byte = static_cast<char>(0x40 + data[1] % 0x3F);
  // CSI M alone begins a mouse report, which takes the three bytes after it.
  if (introducer == '[' && final_byte == 'M' && parameters.empty() && intermediates.empty()) final_byte = 'N';
  // ESC [ [ is the Linux console's function-key prefix, a letter follows it.
  if (introducer == '[' && final_byte == '[' && parameters.empty() && intermediates.empty()) final_byte = 'A';
  std::string sequence = std::string("\x1b") + introducer + parameters + intermediates + final_byte;
  // Or the Linux console's function keys: ESC [ [ and any letter.
  if (data[0] & 2) sequence = std::string("\x1b[[") + static_cast<char>(0x40 + data[1] % 0x3F);
  const std::vector<tovek::TerminalKey> keys = Decode({sequence + kSentinel}, true);
  // One key (a keypad's SS3 forms stand for characters, Enter among them),
  // then the sentinel.
  Check(keys.size() == 2);
  Check(keys[1] == tovek::TerminalKey::Byte(kSentinel));
}

void OneCharacter(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const char32_t code_point =
      (static_cast<char32_t>(data[0]) << 16 | static_cast<char32_t>(data[1]) << 8 | data[2]) % 0x110000;
  if (code_point < 0x80 || (code_point >= 0xD800 && code_point < 0xE000)) return;
  const std::vector<tovek::TerminalKey> keys = Decode({tovek::EncodeUtf8(code_point) + kSentinel}, true);
  Check(keys.size() == 2);
  const std::optional<uint8_t> byte = tovek::ByteForCodePoint(code_point);
  if (!byte) {
    Check(keys[0] == tovek::TerminalKey::Unmappable());
  } else if (tovek::CodePointForByte(*byte) == code_point) {
    Check(keys[0] == tovek::TerminalKey::Glyph(*byte));
  } else {
    Check(keys[0] == tovek::TerminalKey::LookAlike(*byte));
  }
  Check(keys[1] == tovek::TerminalKey::Byte(kSentinel));
}

// An OSC, DCS, APC, PM or SOS string, or an X10 mouse report, with any body
// that holds no terminator, then the sentinel: only the sentinel is a key.
void TerminalString(const uint8_t* data, size_t size) {
  if (size < 1) return;
  constexpr char kIntroducers[] = {']', 'P', '_', '^', 'X'};
  std::string body;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] != 0x1B && data[i] != 0x07) body += static_cast<char>(data[i]);
  }
  std::string sequence;
  if (data[0] % 6 == 5) {
    body.resize(3, ' ');
    sequence = "\x1b[M" + body;
  } else {
    const char introducer = kIntroducers[data[0] % 6];
    const bool bel = introducer == ']' && (data[0] & 0x80) != 0;
    sequence = std::string("\x1b") + introducer + body + (bel ? "\x07" : "\x1b\\");
  }
  const std::vector<tovek::TerminalKey> keys = Decode({sequence + kSentinel}, (data[0] & 0x40) != 0);
  Check(keys.size() == 1);
  Check(keys[0] == tovek::TerminalKey::Byte(kSentinel));
}

// CSI 27;modifier;code~ or CSI code;modifier u with any code and modifier,
// then the sentinel: one key, then the sentinel. Ctrl with a letter is its
// control byte whatever the form.
void ModifiedKey(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const int code = (data[1] << 16 | data[2] << 8 | data[3]) % 0x110000;
  const int modifier = 1 + data[0] % 16;
  const std::string number = std::to_string(code);
  const std::string sequence = (data[0] & 0x80) ? "\x1b[27;" + std::to_string(modifier) + ";" + number + "~"
                                                : "\x1b[" + number + ";" + std::to_string(modifier) + "u";
  const std::vector<tovek::TerminalKey> keys = Decode({sequence + kSentinel}, (data[0] & 0x40) != 0);
  Check(keys.size() == 2);
  CheckWellFormed(keys[0]);
  Check(keys[1] == tovek::TerminalKey::Byte(kSentinel));
  const int bits = modifier - 1;
  const bool only_ctrl_and_shift = (bits & ~5) == 0;
  if ((bits & 4) != 0 && only_ctrl_and_shift && ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'))) {
    Check(keys[0] == tovek::TerminalKey::Byte(static_cast<uint8_t>(code & 0x1F)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 6) {
    case 0: AnyStream(data + 1, size - 1, true); break;
    case 1: AnyStream(data + 1, size - 1, false); break;
    case 2: WholeSequence(data + 1, size - 1); break;
    case 3: OneCharacter(data + 1, size - 1); break;
    case 4: TerminalString(data + 1, size - 1); break;
    case 5: ModifiedKey(data + 1, size - 1); break;
  }
  return 0;
}
