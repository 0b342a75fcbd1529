/*
 * Sends one string of all 256 byte values through the fold and checks each position, where the
 * index is the original byte.
 */
#include "text/upper_case.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(UpperCase, FoldsOnlyAsciiLowerCase) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string upper = UpperCase(all);
  for (int b = 0; b < 256; ++b) {
    const int expected = (b >= 'a' && b <= 'z') ? b - 32 : b;
    // Unsigned first: where char is signed, byte 80h would compare as -128.
    EXPECT_EQ(static_cast<unsigned char>(upper[static_cast<size_t>(b)]), expected) << "byte " << b;
  }
}

}  // namespace
}  // namespace tovek
