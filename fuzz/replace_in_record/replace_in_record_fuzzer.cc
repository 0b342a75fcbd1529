// The in-record replace against a plain reference that follows the edit's
// steps one by one: after every match the whole rest of the record is
// upper-cased again and searched from its start. Both must leave the same
// bytes and count the same replacements, for any record, search text and
// replacement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "search/replace_in_record.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCopy(const std::string& text) {
  std::string upper;
  for (char c : text) upper += Upper(c);
  return upper;
}

// 1-based position of the needle in the haystack, 0 when it is not there,
// when it is longer, or when the haystack is empty.
size_t FindFirst(const std::string& haystack, const std::string& needle) {
  if (haystack.empty() || needle.size() > haystack.size()) return 0;
  for (size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
    if (haystack.compare(at, needle.size(), needle) == 0) return at + 1;
  }
  return 0;
}

// Copies min(length, source's length, target's length - column + 1) bytes.
void Overwrite(std::string& target, size_t column, size_t length, const std::string& source) {
  size_t count = std::min(length, source.size());
  count = std::min(count, target.size() - column + 1);
  for (size_t i = 0; i < count; ++i) target[column - 1 + i] = source[i];
}

std::string Tail(const std::string& text, size_t column) {
  return column > text.size() ? std::string() : text.substr(column - 1);
}

int64_t ReferenceReplace(std::string& record, const std::string& search, const std::string& replacement) {
  // An empty search text matches nothing.
  if (search.empty()) return 0;
  const std::string needle = UpperCopy(search);
  const size_t length = replacement.size();
  std::string working = UpperCopy(record);
  size_t start = 1;
  int64_t count = 0;
  for (;;) {
    const size_t found = FindFirst(working, needle);
    if (found == 0) return count;
    const size_t match = start + found - 1;
    Overwrite(record, match, length, replacement);
    start = match + length;
    working = UpperCopy(Tail(record, start));
    ++count;
  }
}

}  // namespace

// Input: search length, typed replacement length, the search text, the
// typed replacement, then the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t search_length = data[0] % 64;
  const size_t typed_length = data[1] % 64;
  std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (rest.size() < search_length + typed_length) return 0;
  const std::string search = rest.substr(0, search_length);
  std::string replacement = rest.substr(search_length, typed_length);
  // As the dialogue hands it over: padded with blanks to the search text's length.
  if (replacement.size() < search.size()) replacement.resize(search.size(), ' ');
  const std::string record = rest.substr(search_length + typed_length, 1024);

  std::string edited = record;
  const int64_t count = tovek::ReplaceInRecord(edited, search, replacement);
  std::string expected = record;
  const int64_t expected_count = ReferenceReplace(expected, search, replacement);
  if (edited.size() != record.size() || edited != expected || count != expected_count) std::abort();
  return 0;
}
