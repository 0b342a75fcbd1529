// A name or argument written back to the operator as given, except that no
// control byte reaches the terminal: each shows as "?".
#pragma once

#include <string>
#include <string_view>

namespace tovek {

std::string ShownText(std::string_view text);

}  // namespace tovek
