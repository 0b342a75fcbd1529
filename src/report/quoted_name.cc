#include "report/quoted_name.h"

#include <algorithm>
#include <cstdint>

namespace tovek {

namespace {

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

bool NeedsQuotes(std::string_view name) {
  if (name.starts_with('"')) return true;
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return c == '\\' || IsControl(static_cast<uint8_t>(c)); });
}

// The escape for one byte, or empty when it stands as itself.
std::string Escape(uint8_t byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: break;
  }
  if (!IsControl(byte)) return {};
  return {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
          static_cast<char>('0' + (byte & 7))};
}

}  // namespace

std::string QuotedName(std::string_view name) {
  if (!NeedsQuotes(name)) return std::string(name);
  std::string quoted = "\"";
  for (const char c : name) {
    const std::string escape = Escape(static_cast<uint8_t>(c));
    if (escape.empty()) {
      quoted.push_back(c);
    } else {
      quoted += escape;
    }
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace tovek
