// The dialogue with the operator and the edit of the schedule file, once,
// from the banner to the count.
#pragma once

#include "console/console.h"
#include "files/disk_interface.h"
#include "files/record_file.h"

namespace tovek {

// Where the failing call stands in the procedure, shown in failure reports.
namespace site {
inline constexpr uint16_t kReadFileName = 0x0031;
inline constexpr uint16_t kProbe = 0x0047;
inline constexpr uint16_t kReadSearchText = 0x0066;
inline constexpr uint16_t kReadReplacementText = 0x007D;
inline constexpr uint16_t kConfirm = 0x00A2;
inline constexpr uint16_t kOpenRecordFile = 0x00C8;
inline constexpr uint16_t kWalkRecords = 0x00DE;
inline constexpr uint16_t kCloseAll = 0x00F1;
inline constexpr uint16_t kEndProgram = 0x011A;
}  // namespace site

// Returns for every ordinary end (the file closed by the caller's ending);
// raises RunTimeError, or BreakRequested when a reply is broken off.
void RunMainProcedure(Console& console, RecordFiles& files, DiskInterface& disk);

// The message of the environment entry NO87=, when it has one.
void PrintNo87Message(Console& console, const char* no87_value);

}  // namespace tovek
