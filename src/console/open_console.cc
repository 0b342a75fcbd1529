#include "console/open_console.h"

#include "console/redirected_console.h"

namespace tovek {

std::unique_ptr<Console> OpenConsole(StandardStreams& streams) {
  return std::make_unique<RedirectedConsole>(streams);
}

}  // namespace tovek
