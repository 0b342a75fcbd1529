#include "files/entry_lookup.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "text/upper_case.h"

namespace tovek {

namespace {

std::string_view BeforeTrailingBlanks(std::string_view name) {
  const size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

bool ExistsAsTyped(const std::string& path, DiskInterface& disk) {
  FileStatus status;
  return disk.PathStatus(path, &status) >= 0;
}

}  // namespace

// A name made of blanks alone comes back whole, so trimming never turns a name into an empty one.
std::string_view WithoutTrailingBlanks(std::string_view name) {
  const std::string_view trimmed = BeforeTrailingBlanks(name);
  return trimmed.empty() ? name : trimmed;
}

bool SameNameLoosely(std::string_view typed, std::string_view entry) {
  const std::string_view a = BeforeTrailingBlanks(typed);
  const std::string_view b = BeforeTrailingBlanks(entry);
  // Given both ends, std::equal also compares lengths, so "AB" does not match "ABC".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return UpperCaseByte(x) == UpperCaseByte(y); });
}

std::string JoinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::optional<std::string> FindEntry(const std::string& directory, const std::string& component, DiskInterface& disk) {
  if (ExistsAsTyped(JoinPath(directory, component), disk)) return component;
  const std::optional<std::vector<std::string>> entries = disk.ListDirectory(directory);
  if (!entries) return std::nullopt;
  const std::string* match = nullptr;
  for (const std::string& entry : *entries) {
    if (!SameNameLoosely(component, entry)) continue;
    if (match != nullptr) return std::nullopt;
    match = &entry;
  }
  if (match == nullptr) return std::nullopt;
  return *match;
}

}  // namespace tovek
