#include "search/record_walk.h"

#include <string>

#include "failure/run_time_error.h"
#include "posix/stop_signal.h"
#include "search/record_layout.h"
#include "search/replace_in_record.h"

namespace tovek {

std::optional<int64_t> WalkRecords(RecordFiles& files, int number, std::string_view search,
                                   std::string_view replacement, const WalkWrites& writes) {
  const std::optional<RecordLayout> layout = ChooseRecordLayout(files.FileLength(number));
  if (!layout) return std::nullopt;
  std::string record(static_cast<size_t>(layout->record_length), ' ');
  // The record as read, for the write to put back if the disk fills mid-record.
  std::string original;
  int64_t count = 0;
  bool written = false;
  // Record 1 is never read nor written.
  for (int64_t index = 2; index <= layout->record_count; ++index) {
    const int64_t position = 1 + (index - 1) * layout->record_length;
    files.ReadAt(number, position, record);
    original.assign(record);
    count += ReplaceInRecord(record, search, replacement);
    // Written back even when nothing matched, so every run that gets this
    // far does the same writes: a file that cannot be written is reported
    // whether or not the text occurs in it, and the file's modification time
    // always shows that the edit was made.
    if (writes.write_back) {
      if (!written && writes.before_first_write) writes.before_first_write();
      written = true;
      try {
        files.WriteAt(number, position, record, original);
      } catch (RunTimeError& e) {
        if (e.left_half_written) e.half_edited_record = index;
        throw;
      }
    }
    // A stop asked for by a signal takes effect between whole records.
    ThrowIfStopRequested();
  }
  return count;
}

}  // namespace tovek
