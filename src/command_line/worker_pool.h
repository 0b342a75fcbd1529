// The files of a run edited by a fixed pool of workers, with lines, totals
// and exit code as a run over one file at a time gives them.
//
// Who decides what: the files are started in the order given, one at a time
// as a worker comes free, and none once a stop has come. Each worker
// searches and edits its file; where a decision rests on the files before
// it, the worker waits for them: whether the file was named before (its
// device and inode, against every earlier file's, once each has opened its
// file or ended), and, in a run that makes backups, whether its name now
// names a backup an earlier file made (a name that may, by its ending or as
// a symbolic link, is looked up only once every earlier file has made its
// backup or ended). The main thread prints each
// file's lines in the order given (OrderedOutput) and adds up the totals.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "command_line/arguments.h"
#include "command_line/file_list.h"
#include "failure/error_lines.h"
#include "files/disk_interface.h"
#include "report/run_report.h"
#include "report/script_output.h"

namespace tovek {

// The workers of a run that leaves -j out: the processors the program may
// run on, up to kMostDefaultJobs. On 15 processors every worker up to 15
// still gained (a dry run of 5,000 files: 29 ms with 8, 23 with 12, 22 with
// 15); no machine with more was measured.
inline constexpr unsigned kMostDefaultJobs = 16;
unsigned DefaultJobs();

// `report` prints the totals; `output` and `errors` are those it writes to.
// Returns the exit code; nullopt when not one worker could be started, and
// nothing was done.
std::optional<int> EditFilesTogether(const EditRequest& request, const std::vector<ListedFile>& listed, unsigned jobs,
                                     RunReport& report, ScriptOutput& output, ErrorLines& errors, DiskInterface& disk,
                                     const ReportForm& form, bool utf8);

}  // namespace tovek
