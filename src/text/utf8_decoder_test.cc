#include "text/utf8_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tovek {
namespace {

std::string CodePointName(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

// "!n". Appended piece by piece: g++ 12 at -O3 takes "!" + a string for an
// overlapping copy and stops the release build with -Wrestrict.
std::string RefusedName(unsigned length) {
  std::string name = "!";
  name += std::to_string(length);
  return name;
}

void Append(std::string& trace, const std::string& item) {
  if (!trace.empty()) trace += ' ';
  trace += item;
}

// What the step decoder makes of `bytes` fed one at a time, as a stream's
// reader uses it: "U+0041" for a code point, "!n" for n bytes refused, a byte
// refused for not continuing a character fed again, and what is left held
// at the end refused.
std::string StepTrace(std::string_view bytes) {
  Utf8Decoder decoder;
  std::string trace;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const Utf8Step step = decoder.Feed(static_cast<uint8_t>(bytes[i]));
    if (step.kind == Utf8Step::Kind::kCodePoint) Append(trace, CodePointName(step.code_point));
    if (step.kind != Utf8Step::Kind::kRefused) continue;
    Append(trace, RefusedName(step.refused_length));
    if (step.feed_again) --i;
  }
  if (const uint8_t held = decoder.Abandon()) Append(trace, RefusedName(held));
  return trace;
}

struct Utf8Case {
  const char* bytes;
  const char* trace;
};

// Every form, valid or not, and how it reads. A refused sequence is the
// longest start that could still have become a character; the byte that
// showed it could not is read again, so "E0 81 81" is three refusals and
// never the letter A.
const Utf8Case kCases[] = {
    // The shortest forms at each length and at each boundary between lengths.
    {"\x41", "U+0041"},
    {"\x7f", "U+007F"},
    {"\xc2\x80", "U+0080"},
    {"\xc3\xa9", "U+00E9"},
    {"\xdf\xbf", "U+07FF"},
    {"\xe0\xa0\x80", "U+0800"},
    {"\xe2\x82\xac", "U+20AC"},
    {"\xed\x9f\xbf", "U+D7FF"},
    {"\xee\x80\x80", "U+E000"},
    {"\xef\xbf\xbf", "U+FFFF"},
    {"\xf0\x90\x80\x80", "U+10000"},
    {"\xf0\x9f\x98\x80", "U+1F600"},
    {"\xf4\x8f\xbf\xbf", "U+10FFFF"},
    {"a\xc3\xa9z", "U+0061 U+00E9 U+007A"},
    // Overlong forms: 00h, "A", 7FFh and FFFFh in more bytes than they take.
    {"\xc0\x80", "!1 !1"},
    {"\xc1\xbf", "!1 !1"},
    {"\xe0\x80\x80", "!1 !1 !1"},
    {"\xe0\x81\x81", "!1 !1 !1"},
    {"\xe0\x9f\xbf", "!1 !1 !1"},
    {"\xf0\x80\x80\x80", "!1 !1 !1 !1"},
    {"\xf0\x8f\xbf\xbf", "!1 !1 !1 !1"},
    // The surrogates, first and last.
    {"\xed\xa0\x80", "!1 !1 !1"},
    {"\xed\xbf\xbf", "!1 !1 !1"},
    // Past 10FFFFh, and the bytes that never begin a character.
    {"\xf4\x90\x80\x80", "!1 !1 !1 !1"},
    {"\xf5\x80\x80\x80", "!1 !1 !1 !1"},
    {"\xf5\xf8\xfe\xff", "!1 !1 !1 !1"},
    // Continuation bytes with nothing to continue.
    {"\x80", "!1"},
    {"\xbf\x41", "!1 U+0041"},
    // Cut short: by the end, by a plain byte, by an Esc, by another lead.
    {"\xc3", "!1"},
    {"\xe2\x82", "!2"},
    {"\xf0\x9f\x98", "!3"},
    {"\xe2\x82q", "!2 U+0071"},
    {"\xf0\x9f\x1b", "!2 U+001B"},
    {"\xc3\xc3\xa9", "!1 U+00E9"},
};

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(c));
    Append(hex, byte);
  }
  return hex;
}

TEST(Utf8DecoderTest, EachFormReadsAsTheTableSays) {
  for (const Utf8Case& c : kCases) {
    EXPECT_EQ(StepTrace(c.bytes), c.trace) << Hex(c.bytes);
  }
}

// The whole text is taken only when the stream's reading refuses nothing,
// and then as the same code points.
TEST(Utf8DecoderTest, AWholeTextIsTakenOnlyWhenNothingIsRefused) {
  for (const Utf8Case& c : kCases) {
    const std::string expected = c.trace;
    const std::optional<std::u32string> decoded = DecodeUtf8(c.bytes);
    if (expected.find('!') != std::string::npos) {
      EXPECT_FALSE(decoded) << Hex(c.bytes);
      continue;
    }
    ASSERT_TRUE(decoded) << Hex(c.bytes);
    std::string trace;
    for (const char32_t code_point : *decoded) Append(trace, CodePointName(code_point));
    EXPECT_EQ(trace, expected) << Hex(c.bytes);
  }
}

TEST(Utf8DecoderTest, NulInsideATextIsACodePoint) {
  EXPECT_EQ(DecodeUtf8(std::string_view("a\0b", 3)), std::u32string(U"a\0b", 3));
  EXPECT_EQ(DecodeUtf8(""), std::u32string());
}

}  // namespace
}  // namespace tovek
