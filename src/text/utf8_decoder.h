// UTF-8 read one byte at a time, so that the same rules hold for keys that
// arrive with pauses between their bytes and for a whole text. Only the
// shortest form of each code point is taken: overlong forms (C0 80 for 00h,
// E0 81 81 for "A"), the surrogates D800h..DFFFh and anything past 10FFFFh
// are refused, since they are how a check on the bytes is slipped past.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovek {

struct Utf8Step {
  enum class Kind : uint8_t {
    kMore,       // the byte starts or continues a character: feed the next
    kCodePoint,  // the byte ends a character, `code_point`
    kRefused,    // the bytes are no UTF-8
  };
  Kind kind = Kind::kMore;
  char32_t code_point = 0;
  // Refused: how many bytes the refused sequence took (they are dropped),
  // and whether the byte just fed is not one of them: it is the first byte
  // that cannot continue the sequence, so it begins what comes next and is
  // fed again. A refused sequence is never more than the bytes that could
  // still have been a character, so no byte that begins a valid one is lost.
  uint8_t refused_length = 0;
  bool feed_again = false;
};

class Utf8Decoder {
 public:
  Utf8Step Feed(uint8_t byte);
  // The bytes stopped inside a character (a pause, the end of a text): the
  // bytes held are refused. How many they were; 0 when none was held.
  uint8_t Abandon();

 private:
  Utf8Step Start(uint8_t lead);

  char32_t code_point_ = 0;
  uint8_t held_ = 0;    // bytes of the character fed so far
  uint8_t length_ = 0;  // bytes the character has in all
  // Where the next byte must lie. After E0, F0, ED and F4 the range is
  // narrower than 80h..BFh: that is what keeps out the overlong forms, the
  // surrogates and the code points past 10FFFFh.
  uint8_t lowest_ = 0x80;
  uint8_t highest_ = 0xBF;
};

// The code points of a whole text, or nullopt when any part of it is no
// UTF-8 (the text ending inside a character included).
std::optional<std::u32string> DecodeUtf8(std::string_view text);

}  // namespace tovek
