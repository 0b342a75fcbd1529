// What a byte of input and a key without a character stand for as keys of
// the reply editor, whichever source they come from.
#pragma once

#include <cstdint>

#include "keys/key.h"

namespace tovek {

// The key a byte of input stands for: a character of the reply, or an
// editing code (Esc is 15h, a 00h byte is 10h).
Key KeyForByte(uint8_t byte);

// The editing code of a key without a character, by its PC scan code.
uint8_t EditingCodeForScanCode(uint8_t scan_code);

}  // namespace tovek
