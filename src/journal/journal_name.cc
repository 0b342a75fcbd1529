#include "journal/journal_name.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace tovek {

namespace {

// The longest name a Linux file system takes (NAME_MAX).
constexpr size_t kLongestName = 255;
// A name too long for the whole form keeps this much of itself and a
// hash of the whole ("-" and 16 hex digits), so that every file whose
// backup's name fits gets a journal too.
constexpr size_t kHashPart = 17;
constexpr size_t kKeptOfALongName = kLongestName - 1 - kHashPart - kJournalSuffix.size();

// FNV-1a, 64 bits: two long names alike in their first bytes still get
// journals of their own (and the header's identity tells any that meet).
std::string HashOf(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[kHashPart + 1];
  std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

}  // namespace

std::string JournalPathFor(const std::string& file_path) {
  const size_t slash = file_path.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(file_path).substr(base);
  std::string path = file_path.substr(0, base);
  path += '.';
  if (1 + name.size() + kJournalSuffix.size() <= kLongestName) {
    path += name;
  } else {
    path += name.substr(0, kKeptOfALongName);
    path += HashOf(name);
  }
  path += kJournalSuffix;
  return path;
}

std::string FolderOf(const std::string& file_path) {
  const size_t slash = file_path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file_path.substr(0, slash);
}

}  // namespace tovek
