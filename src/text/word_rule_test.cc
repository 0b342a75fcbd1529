/*
 * Holds the whole-word rule to its two halves: which bytes belong to a word, and whether the
 * neighbours of a match end it. One test asks IsWordByte about all 256 byte values. The other
 * gives StandsAsWord records whose matches touch an edge, a separator or a word byte.
 */
#include "text/word_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace tovek {
namespace {

TEST(WordRule, WordBytesAreLettersDigitsAndTheCodePageLetters) {
  std::string words;
  // The counter is an int: a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) {
    if (IsWordByte(static_cast<uint8_t>(byte))) words.push_back(static_cast<char>(byte));
  }
  std::string expected = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int byte = 0x80; byte <= 0xA5; ++byte) expected.push_back(static_cast<char>(byte));
  expected.push_back('\xE1');
  // Both strings run in ascending byte order, so a byte wrongly added or missing shows as a
  // difference.
  EXPECT_EQ(words, expected);
}

struct WordCase {
  const char* name;
  std::string record;
  // Counted from 0: "Ann" in "Eva; Ann" is at 5 and ends at 8, the record's size.
  size_t at;
  size_t length;
  bool word;
};

TEST(WordRule, AMatchStandsAsAWordBetweenBoundaries) {
  const WordCase cases[] = {
      {"WholeRecord", "Ann", 0, 3, true},
      {"AtTheStart", "Ann, Eva", 0, 3, true},
      {"AtTheEnd", "Eva; Ann", 5, 3, true},
      {"BetweenPunctuation", "(Ann)", 1, 3, true},
      {"BetweenBlanks", " Ann ", 1, 3, true},
      {"BesideAControlByte",
       "\x01"
       "Ann\x7f",
       1, 3, true},
      {"BesideABoxByte",
       "\xB3"
       "Ann\xDB",
       1, 3, true},
      {"BesideAnUnderscore", "_Ann_", 1, 3, true},
      {"LetterAfter", "Anna", 0, 3, false},
      {"LetterBefore", "Joanne", 2, 3, false},
      {"InsideALongerWord", "Hannah", 1, 3, false},
      {"DigitAfter", "Ann2", 0, 3, false},
      {"DigitBefore", "7Ann", 1, 3, false},
      {"AccentedLetterAfter", "Ann\x82", 0, 3, false},
      {"AccentedLetterBefore",
       "\x82"
       "Ann",
       1, 3, false},
      {"LastCodePageLetter",
       "\xA5"
       "Ann",
       1, 3, false},
      {"PastTheCodePageLetters",
       "\xA6"
       "Ann",
       1, 3, true},
      {"SharpS", "Ann\xE1", 0, 3, false},
      {"ByteAfterSharpS", "Ann\xE2", 0, 3, true},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(StandsAsWord(c.record, c.at, c.length), c.word) << c.name;
  }
}

}  // namespace
}  // namespace tovek
