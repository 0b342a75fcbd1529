// The preparation of any typed name, on a small disk with a few entries in
// mixed case: the open gets a path or one of the name's own numbered
// refusals, never anything else; an accepted path holds no refused byte and
// no wildcard in its file name; and the probe is given the same path the
// open would use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  tovek::FakeDisk disk = SmallDisk();
  // Never raises.
  const std::string for_probe = tovek::ResolveForProbe(typed, disk);
  std::string path;
  try {
    path = tovek::MakeFullPath(typed, disk);
  } catch (const tovek::RunTimeError& e) {
    Check(IsNameRefusal(e.number()));
    return 0;
  }
  Check(path == for_probe);
  if (path.empty()) return 0;
  Check(path.front() == '/');
  for (const char c : path) Check(!IsRefusedByte(c));
  const std::string file_name = path.substr(path.rfind('/') + 1);
  Check(file_name.find_first_of("*?") == std::string::npos);
  return 0;
}
