#include "command_line/usage_text.h"

namespace tovek {

std::string VersionText() { return std::string("tovek ") + TOVEK_VERSION + "\n"; }

}  // namespace tovek
