#include <cstdlib>

#include "console/open_console.h"
#include "console/standard_descriptors.h"
#include "console/standard_streams.h"
#include "files/real_disk.h"
#include "files/record_file.h"
#include "posix/stop_signal.h"
#include "run/run_ending.h"
#include "search/main_procedure.h"

int main() {
  using namespace tovek;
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
}
