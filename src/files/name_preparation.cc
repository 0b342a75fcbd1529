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
  // The same path for making the file when it is missing: a component that
  // names no entry loses the blanks at its end (no one means a Linux file
  // name to end in a blank; DOS dropped them).
  std::string path_to_create;
  int refusal = 0;

  void Refuse(int number) {
    if (refusal == 0) refusal = number;
  }
};

// The directories and the file of the path, the root's first.
using Components = std::vector<std::string>;

// The components of the path to open and of the path to create, side by side.
struct PathSoFar {
  Components opened;
  Components created;
};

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
void AddComponent(const std::string& component, PathSoFar& so_far, PreparedName& prepared, DiskInterface& disk) {
  if (HasRefusedByte(component)) prepared.Refuse(error::kBadFileName);
  if (component == ".") return;
  if (component == "..") {
    if (so_far.opened.empty()) {
      prepared.Refuse(error::kBadFileName);
      return;
    }
    so_far.opened.pop_back();
    so_far.created.pop_back();
    return;
  }
  const std::optional<std::string> entry = FindEntry(PathOf(so_far.opened), component, disk);
  so_far.opened.push_back(entry.value_or(component));
  so_far.created.push_back(entry ? *entry : std::string(WithoutTrailingBlanks(component)));
}

PreparedName Prepare(std::string_view typed, DiskInterface& disk) {
  // A NUL ends the name, as it would end a C string handed to the system.
  const std::string_view name = typed.substr(0, typed.find('\0'));
  PreparedName prepared;
  // An empty name names no file, not the working directory.
  if (name.empty()) return prepared;
  if (const std::optional<int> device = NamedDeviceRefusal(name)) prepared.Refuse(*device);
  if (HasDrivePrefix(name)) prepared.Refuse(error::kDeviceUnavailable);

  PathSoFar so_far;
  if (!IsAbsolute(name)) {
    const std::optional<std::string> cwd = disk.CurrentDirectory();
    if (!cwd) {
      prepared.Refuse(error::kDeviceUnavailable);
      prepared.path = std::string(name);
      prepared.path_to_create = prepared.path;
      return prepared;
    }
    // The working directory comes from the system: only "/" separates there.
    so_far.opened = Split(*cwd, [](char c) { return c == '/'; });
    so_far.created = so_far.opened;
  }
  for (const std::string& component : Split(name, IsSeparator)) AddComponent(component, so_far, prepared, disk);

  const Components& components = so_far.opened;
  prepared.path = PathOf(components);
  prepared.path_to_create = PathOf(so_far.created);
  // A trailing separator says the name is a directory; the system's calls
  // then refuse a file under it, as they would have where it was typed.
  if (IsSeparator(name.back()) && !components.empty()) {
    prepared.path += '/';
    prepared.path_to_create += '/';
  }
  if (!components.empty() && IsWildcard(components.back())) prepared.Refuse(error::kBadFileName);
  if (prepared.path.size() > kLongestPath) prepared.Refuse(error::kBadFileName);
  return prepared;
}

}  // namespace

FullPath MakeFullPath(std::string_view typed, DiskInterface& disk) {
  PreparedName prepared = Prepare(typed, disk);
  if (prepared.refusal != 0) RaiseRunTimeError(prepared.refusal);
  return FullPath{std::move(prepared.path), std::move(prepared.path_to_create)};
}

std::string ResolveForProbe(std::string_view typed, DiskInterface& disk) { return Prepare(typed, disk).path; }

}  // namespace tovek
