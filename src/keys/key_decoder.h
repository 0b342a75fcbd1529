// Turns the bytes a terminal sends into keys as a PC keyboard would deliver
// them: a character, or a key without a character known by its scan code.
// Escape sequences of xterm, the Linux console, rxvt, tmux and screen are
// read whole, so none of their bytes ever leaks into a reply; so are the
// strings and mouse reports a terminal sends that are no keys at all, and
// those are passed over without a trace.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keys/control_string.h"
#include "keys/key.h"
#include "terminal/byte_source.h"
#include "terminal/terminal_answers.h"

namespace tovek {

struct TerminalKey {
  enum class Kind : uint8_t {
    kByte,        // a character byte as typed (Backspace arrives as 08h)
    kGlyph,       // a typed UTF-8 character, as the byte that shows it
    kLookAlike,   // a typed UTF-8 character that is not a byte's glyph but
                  // is taken for the byte whose glyph it resembles (β for ß)
    kUnmappable,  // a typed character that no byte shows
    kScan,        // a key without a character, by its PC scan code
    kEnd,         // the terminal has gone away
  };
  Kind kind = Kind::kEnd;
  uint8_t value = 0;

  static constexpr TerminalKey Byte(uint8_t byte) { return {Kind::kByte, byte}; }
  static constexpr TerminalKey Glyph(uint8_t byte) { return {Kind::kGlyph, byte}; }
  static constexpr TerminalKey LookAlike(uint8_t byte) { return {Kind::kLookAlike, byte}; }
  static constexpr TerminalKey Unmappable() { return {Kind::kUnmappable, 0}; }
  static constexpr TerminalKey Scan(uint8_t scan) { return {Kind::kScan, scan}; }
  static constexpr TerminalKey End() { return {Kind::kEnd, 0}; }
  friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

struct KeyDecoderOptions {
  // The locale's character set is UTF-8: bytes from 80h on are UTF-8.
  bool utf8 = true;
  // The terminal's erase character (VERASE), one more Backspace.
  uint8_t erase = 0x7F;
  // How long a lone Esc waits for the rest of a sequence, and how long any
  // byte of a sequence may lag behind the one before it.
  int escape_timeout_ms = 75;
};

class KeyDecoder {
 public:
  KeyDecoder(ByteSource& source, KeyDecoderOptions options) : source_(source), options_(options) {}

  // The next key, waiting for it.
  TerminalKey Next();
  // A key has been typed and waits: the next key would not wait for typing.
  // A terminal's string that is no key does not count: it is read and
  // passed over here.
  bool KeyWaiting();
  // Bytes read before they were wanted (keys typed ahead of the cursor
  // report): they come back out first, in order.
  void Queue(std::string_view bytes);
  // Drops what is queued here; the caller empties the terminal's own queue.
  void DiscardQueued() {
    queued_.clear();
    waiting_.reset();
  }
  // An answer the terminal was asked for and did not give in time: when it
  // comes after all, it is passed over like the strings that are no keys,
  // once. (The terminal's strings are passed over whether asked or not.)
  void ExpectLateAnswer(TerminalAnswer answer) { late_answers_.push_back(answer); }

 private:
  ReadResult Read(int timeout_ms);
  void PushBack(uint8_t byte) { queued_.push_front(byte); }
  // nullopt for what the terminal sent that is no key.
  std::optional<TerminalKey> DecodeFrom(uint8_t first);
  std::optional<TerminalKey> DecodeEscape();
  std::optional<TerminalKey> DecodeControlSequence(uint8_t introducer);
  std::optional<TerminalKey> SkipControlString(ControlStringKind kind);
  std::optional<TerminalKey> SkipMouseReport();
  // True when the sequence is a late answer still due, which is then
  // no longer due.
  bool TakeLateAnswer(std::string_view sequence);
  TerminalKey DecodeUtf8(uint8_t lead);

  ByteSource& source_;
  KeyDecoderOptions options_;
  std::deque<uint8_t> queued_;
  // A key KeyWaiting decoded, for the next Next.
  std::optional<TerminalKey> waiting_;
  std::vector<TerminalAnswer> late_answers_;
};

// The key a character code stands for, with an xterm modifier parameter, as
// xterm's modifyOtherKeys (CSI 27 ; modifier ; code ~) and the "CSI code ;
// modifier u" form send them: what the key gives on a PC keyboard, so
// Ctrl-T is 14h and Shift+F is "F".
TerminalKey KeyForCharacterCode(int code, int modifier, bool utf8);

// The key the reply editor acts on. A typed glyph of a control byte counts
// only where that byte is a character of the reply; elsewhere, like a
// character no byte shows, it is a key that only beeps.
Key EditorKeyFor(TerminalKey key);

// A typed character that the reply cannot get as itself: one that no byte
// shows, a look-alike, or the glyph of a byte that is an editing key (♥ for
// 03h). The reply then differs from what was typed, though only by a beep.
bool ChangedInTheReply(TerminalKey key);

// The confirmation's view of a key: one byte for a key with a character, two
// (00h and the scan code) for a key without one.
std::string KeyBytesFor(TerminalKey key);

}  // namespace tovek
