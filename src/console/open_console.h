// Chooses the console for this run from what standard input and output are.
#pragma once

#include <memory>

#include "console/console.h"
#include "terminal/standard_streams.h"

namespace tovek {

std::unique_ptr<Console> OpenConsole(StandardStreams& streams);

}  // namespace tovek
