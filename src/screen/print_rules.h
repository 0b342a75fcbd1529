// How printed items are laid out: the item-fit rule and the count's format.
#pragma once

#include <cstdint>
#include <string>

namespace tovek {

// An item that does not fit in the rest of the line starts a new one, unless
// the line is still empty. Past the width every item, even an empty one,
// starts a new line.
bool ItemNeedsLineEnd(int64_t column, size_t item_length, int width);

// A sign position ("-" or a blank), the digits, one blank: " 3 ", "-32768 ".
std::string FormatCount(int64_t count);

}  // namespace tovek
