// Standard input, output and error are descriptors 0, 1 and 2. When the
// program is started with one of them closed, the next file it opens would
// take that number, and what it writes to the operator would land in the
// schedule file.
#pragma once

namespace tovek {

// Opens the null device on each of 0, 1 and 2 that is closed: reads from it
// end at once, writes to it are dropped.
void KeepStandardDescriptorsOpen();

}  // namespace tovek
