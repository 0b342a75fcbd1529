#include <cstdlib>
#include <new>

#include "console/open_console.h"
#include "console/standard_descriptors.h"
#include "console/standard_streams.h"
#include "failure/memory_reserve.h"
#include "files/real_disk.h"
#include "files/record_file.h"
#include "posix/stop_signal.h"
#include "run/run_ending.h"
#include "search/main_procedure.h"

int main() {
  using namespace tovek;
  if (!KeepMemoryReserve()) return ReportOutOfMemoryAtStart();
  try {
    KeepStandardDescriptorsOpen();
    InstallStopSignals();
    RealStandardStreams streams;
    const std::unique_ptr<Console> console = OpenConsole(streams);
    RealDisk disk;
    RecordFiles files(disk);
    return RunToEnd(*console, files, site::kEndProgram, [&] {
      PrintNo87Message(*console, std::getenv("NO87"));
      RunMainProcedure(*console, files, disk);
    });
  } catch (const std::bad_alloc&) {
    // No memory for the console or the run's records: nothing was shown yet.
    return ReportOutOfMemoryAtStart();
  }
}
