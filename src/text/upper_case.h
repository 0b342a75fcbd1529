// Upper-casing as the whole program does it: exactly 'a'..'z' become
// 'A'..'Z'; every other byte, 80h..FFh included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

inline char UpperCaseByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string UpperCase(std::string_view text);

}  // namespace tovek
