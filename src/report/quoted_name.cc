#include "report/quoted_name.h"

#include <algorithm>
#include <cstdint>

namespace tovek {

namespace {

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

bool NeedsQuotes(std::string_view name) {
  if (name.starts_with('"')) return true;
  return std::any_of(name.begin(), name.end(), [](char c) { return c == '\\' || IsControl(static_cast<uint8_t>(c)); });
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

// The length of the whole UTF-8 character of a code point from U+00A0 on at
// the start of `rest`, or 0: a C1 control, a stray byte, a sequence cut
// short, too long or for a surrogate.
size_t PrintableUtf8Length(std::string_view rest) {
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(rest[at]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (rest.size() < length) return 0;
  for (size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at) & 0x3Fu);
  }
  const uint32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// How many bytes at the start of `rest` are shown as they are: 0 when its
// first byte must be escaped.
size_t PlainLength(std::string_view rest, bool utf8) {
  const auto first = static_cast<uint8_t>(rest.front());
  if (first < 0x80) return IsControl(first) ? 0 : 1;
  return utf8 ? PrintableUtf8Length(rest) : 0;
}

std::string ShellEscape(uint8_t byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  return {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
          static_cast<char>('0' + (byte & 7))};
}

}  // namespace

std::string ShownName(std::string_view name, bool utf8) {
  bool plain = true;
  for (std::string_view rest = name; plain && !rest.empty();) {
    const size_t length = PlainLength(rest, utf8);
    plain = length > 0;
    rest.remove_prefix(length);
  }
  if (plain) return std::string(name);
  std::string shown;
  // 0: between runs; otherwise the quote that is open.
  char open = 0;
  const auto switch_to = [&](char quote) {
    if (open == quote) return;
    if (open != 0) shown.push_back('\'');
    if (quote == '$') shown += "$'";
    if (quote == '\'') shown.push_back('\'');
    open = quote;
  };
  while (!name.empty()) {
    const size_t length = PlainLength(name, utf8);
    if (length == 0) {
      switch_to('$');
      shown += ShellEscape(static_cast<uint8_t>(name.front()));
      name.remove_prefix(1);
      continue;
    }
    switch_to('\'');
    if (name.front() == '\'') {
      shown += "'\\''";
    } else {
      shown.append(name.substr(0, length));
    }
    name.remove_prefix(length);
  }
  shown.push_back('\'');
  return shown;
}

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
