#include "files/named_device.h"

#include <array>

#include "failure/message_key.h"
#include "text/upper_case.h"

namespace tovek {

namespace {

struct NamedDevice {
  std::string_view name;
  int refusal;
};

// COM1 and COM2 are serial ports: there is no byte-addressed access to a
// schedule file through one, so they are refused like the other devices.
constexpr std::array<NamedDevice, 9> kNamedDevices{{
    {"KYBD", error::kBadFileMode},
    {"SCRN", error::kBadFileMode},
    {"CONS", error::kBadFileMode},
    {"COM1", error::kBadFileMode},
    {"COM2", error::kBadFileMode},
    {"LPT1", error::kBadFileMode},
    {"LPT2", error::kBadFileMode},
    {"LPT3", error::kBadFileMode},
    {"PIPE", error::kFeatureRemoved},
}};

constexpr size_t kDeviceNameLength = 4;

}  // namespace

std::optional<int> NamedDeviceRefusal(std::string_view name) {
  if (name.size() <= kDeviceNameLength || name[kDeviceNameLength] != ':') return std::nullopt;
  const std::string typed = UpperCase(name.substr(0, kDeviceNameLength));
  for (const NamedDevice& device : kNamedDevices) {
    if (typed == device.name) return device.refusal;
  }
  return std::nullopt;
}

}  // namespace tovek
