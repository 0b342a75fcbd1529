/*
 * Decodes UTF-8 as a small state machine: with nothing held, Feed passes the byte to Start;
 * otherwise it checks the byte against the current range and shifts in six bits. Completing or
 * breaking off a multi-byte character goes through Abandon, which resets the state for the next
 * one. DecodeUtf8 runs a whole text through it and stops at the first refusal.
 */
#include "text/utf8_decoder.h"

namespace tovek {

namespace {

constexpr Utf8Step More() { return {}; }
constexpr Utf8Step CodePoint(char32_t code_point) { return {Utf8Step::Kind::kCodePoint, code_point, 0, false}; }
constexpr Utf8Step Refused(uint8_t length, bool feed_again) {
  return {Utf8Step::Kind::kRefused, 0, length, feed_again};
}

}  // namespace

Utf8Step Utf8Decoder::Start(uint8_t lead) {
  if (lead < 0x80) return CodePoint(lead);
  // C0h and C1h could only begin overlong forms; F5h on, code points past
  // 10FFFFh; 80h..BFh only continue a character.
  if (lead < 0xC2 || lead > 0xF4) return Refused(1, false);
  length_ = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  held_ = 1;
  // Keeps the lead's payload bits: E2h has length 3, so the mask is 0Fh and 02h remains.
  code_point_ = lead & (0x7F >> length_);
  lowest_ = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  highest_ = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  return More();
}

Utf8Step Utf8Decoder::Feed(uint8_t byte) {
  if (held_ == 0) return Start(byte);
  // E2h then 41h refuses one byte and asks for 41h again, which then decodes as "A".
  if (byte < lowest_ || byte > highest_) return Refused(Abandon(), true);
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  // Only the second byte can have a narrowed range.
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (++held_ < length_) return More();
  // Copied first, since Abandon clears it.
  const char32_t code_point = code_point_;
  Abandon();
  return CodePoint(code_point);
}

uint8_t Utf8Decoder::Abandon() {
  const uint8_t held = held_;
  *this = Utf8Decoder();
  return held;
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  Utf8Decoder decoder;
  std::u32string code_points;
  for (const char c : text) {
    const Utf8Step step = decoder.Feed(static_cast<uint8_t>(c));
    if (step.kind == Utf8Step::Kind::kRefused) return std::nullopt;
    if (step.kind == Utf8Step::Kind::kCodePoint) code_points.push_back(step.code_point);
  }
  // Bytes still held mean the text ended inside a character.
  if (decoder.Abandon() != 0) return std::nullopt;
  return code_points;
}

}  // namespace tovek
