// The preparation of any typed name, on a small disk with a few entries in
// mixed case: the open gets a path or one of the name's own numbered
// refusals, never anything else; an accepted path holds no refused byte and
// no wildcard in its file name; and the probe is given the same path the
// open would use. The path a missing file would be made under differs from
// it only by blanks dropped at the ends of its components.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "files/fake_disk.h"
#include "files/name_preparation.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool IsRefusedByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 || std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

bool IsNameRefusal(int number) {
  switch (number) {
    case tovek::error::kBadFileMode:
    case tovek::error::kBadFileName:
    case tovek::error::kDeviceUnavailable:
    case tovek::error::kFeatureRemoved: return true;
    default: return false;
  }
}

tovek::FakeDisk SmallDisk() {
  tovek::FakeDisk disk;
  disk.AddDirectory("/w");
  disk.AddDirectory("/w/Sched");
  disk.AddDirectory("/w/Sched/Old Ones");
  disk.AddFile("/w/WEEK.SCH", "");
  disk.AddFile("/w/Sched/Monday.sch", "");
  disk.AddFile("/w/Sched/monday.SCH", "");
  disk.AddFile("/w/Sched/Old Ones/A.SCH  ", "");
  disk.SetCurrentDirectory("/w/Sched");
  return disk;
}

std::vector<std::string> ComponentsOf(const std::string& path) {
  std::vector<std::string> components(1);
  for (const char c : path) {
    if (c == '/') {
      components.emplace_back();
    } else {
      components.back() += c;
    }
  }
  return components;
}

void CheckSameButForTrailingBlanks(const std::string& path, const std::string& path_to_create) {
  const std::vector<std::string> opened = ComponentsOf(path);
  const std::vector<std::string> created = ComponentsOf(path_to_create);
  Check(opened.size() == created.size());
  for (size_t i = 0; i < opened.size(); ++i) {
    const std::string& a = opened[i];
    const std::string& b = created[i];
    Check(a.compare(0, b.size(), b) == 0);
    Check(a.find_first_not_of(' ', b.size()) == std::string::npos);
    Check(!b.empty() || a.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  tovek::FakeDisk disk = SmallDisk();
  // Never raises.
  const std::string for_probe = tovek::ResolveForProbe(typed, disk);
  std::string path;
  std::string path_to_create;
  try {
    tovek::FullPath full_path = tovek::MakeFullPath(typed, disk);
    path = std::move(full_path.path);
    path_to_create = std::move(full_path.path_to_create);
  } catch (const tovek::RunTimeError& e) {
    Check(IsNameRefusal(e.number()));
    return 0;
  }
  Check(path == for_probe);
  CheckSameButForTrailingBlanks(path, path_to_create);
  if (path.empty()) return 0;
  Check(path.front() == '/');
  for (const char c : path) Check(!IsRefusedByte(c));
  const std::string file_name = path.substr(path.rfind('/') + 1);
  Check(file_name.find_first_of("*?") == std::string::npos);
  return 0;
}
