#include "files/name_preparation.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "files/entry_lookup.h"
#include "files/named_device.h"

namespace tovek {

namespace {

// PATH_MAX counts the NUL that ends the path.
constexpr size_t kLongestPath = PATH_MAX - 1;

// Where the preparation arrived and the first refusal met on the way (0 when
// the name is accepted). The way goes on past a refusal, so the probe learns
// the path the name would have had and the open refuses with the first fault.
struct PreparedName {
  std::string path;
  int refusal = 0;

  void Refuse(int number) {
    if (refusal == 0) refusal = number;
  }
};

// The directories and the file of the path, the root's first.
using Components = std::vector<std::string>;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsRefusedByte(char c) {
  constexpr std::string_view kRefused = "\"+,:;<=>[]|";
  return static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos;
}

bool HasRefusedByte(std::string_view component) {
  return std::any_of(component.begin(), component.end(), IsRefusedByte);
}

bool IsWildcard(std::string_view component) { return component.find_first_of("*?") != std::string_view::npos; }

bool HasDrivePrefix(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

bool IsAbsolute(std::string_view name) { return !name.empty() && IsSeparator(name.front()); }

// The non-empty pieces of `text` between the separators `is_separator` accepts.
template <typename IsSeparatorFn>
Components Split(std::string_view text, IsSeparatorFn is_separator) {
  Components pieces;
  std::string piece;
  for (const char c : text) {
    if (!is_separator(c)) {
      piece += c;
      continue;
    }
    if (!piece.empty()) pieces.push_back(piece);
    piece.clear();
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

std::string PathOf(const Components& components) {
  std::string path = "/";
  for (const std::string& component : components) path = JoinPath(path, component);
  return path;
}

// "." stays where it is and ".." climbs back lexically, as it did where
// these names come from, whatever symbolic links lie on the way.
void AddComponent(const std::string& component, Components& components, PreparedName& prepared, DiskInterface& disk) {
  if (HasRefusedByte(component)) prepared.Refuse(error::kBadFileName);
  if (component == ".") return;
  if (component == "..") {
    if (components.empty()) {
      prepared.Refuse(error::kBadFileName);
      return;
    }
    components.pop_back();
    return;
  }
  components.push_back(LookUpEntry(PathOf(components), component, disk));
}

PreparedName Prepare(std::string_view typed, DiskInterface& disk) {
  // A NUL ends the name, as it would end a C string handed to the system.
  const std::string_view name = typed.substr(0, typed.find('\0'));
  PreparedName prepared;
  // An empty name names no file, not the working directory.
  if (name.empty()) return prepared;
  if (const std::optional<int> device = NamedDeviceRefusal(name)) prepared.Refuse(*device);
  if (HasDrivePrefix(name)) prepared.Refuse(error::kDeviceUnavailable);

  Components components;
  if (!IsAbsolute(name)) {
    const std::optional<std::string> cwd = disk.CurrentDirectory();
    if (!cwd) {
      prepared.Refuse(error::kDeviceUnavailable);
      prepared.path = std::string(name);
      return prepared;
    }
    // The working directory comes from the system: only "/" separates there.
    components = Split(*cwd, [](char c) { return c == '/'; });
  }
  for (const std::string& component : Split(name, IsSeparator)) AddComponent(component, components, prepared, disk);

  prepared.path = PathOf(components);
  // A trailing separator says the name is a directory; the system's calls
  // then refuse a file under it, as they would have where it was typed.
  if (IsSeparator(name.back()) && !components.empty()) prepared.path += '/';
  if (!components.empty() && IsWildcard(components.back())) prepared.Refuse(error::kBadFileName);
  if (prepared.path.size() > kLongestPath) prepared.Refuse(error::kBadFileName);
  return prepared;
}

}  // namespace

std::string MakeFullPath(std::string_view typed, DiskInterface& disk) {
  PreparedName prepared = Prepare(typed, disk);
  if (prepared.refusal != 0) RaiseRunTimeError(prepared.refusal);
  return std::move(prepared.path);
}

std::string ResolveForProbe(std::string_view typed, DiskInterface& disk) { return Prepare(typed, disk).path; }

}  // namespace tovek
