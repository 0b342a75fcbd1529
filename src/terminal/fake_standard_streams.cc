/*
 * Plays a string back as standard input, byte by byte.
 */
#include "terminal/fake_standard_streams.h"

namespace tovek {

int FakeStandardStreams::ReadByte() {
  if (next_ >= input_.size()) return -1;
  // Unsigned, so byte FFh is not taken for the -1 of the end.
  return static_cast<unsigned char>(input_[next_++]);
}

}  // namespace tovek
