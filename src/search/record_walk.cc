#include "search/record_walk.h"

#include <algorithm>
#include <string>

#include "failure/run_time_error.h"
#include "posix/stop_signal.h"
#include "search/record_layout.h"
#include "search/replace_in_block.h"
#include "search/search_pattern.h"

namespace tovek {

std::optional<int64_t> WalkRecords(RecordFiles& files, int number, std::string_view search,
                                   std::string_view replacement, const WalkWrites& writes) {
  const std::optional<RecordLayout> layout = ChooseRecordLayout(files.FileLength(number));
  if (!layout) return std::nullopt;
  const int64_t record_length = layout->record_length;
  const auto length = static_cast<size_t>(record_length);
  const int64_t per_block = static_cast<int64_t>(kWalkBlockBytes) / record_length;
  const SearchPattern pattern = SearchPattern::IgnoringLetterCase(search);
  std::string block;
  // The block as read, for the write to put back the one record a full disk
  // cuts.
  std::string original;
  int64_t count = 0;
  // Record 1 is never read nor written; the last block ends at the last record.
  for (int64_t first = 2; first <= layout->record_count; first += per_block) {
    const int64_t records = std::min(per_block, layout->record_count - first + 1);
    block.resize(static_cast<size_t>(records) * length);
    const int64_t position = 1 + (first - 1) * record_length;
    files.ReadAt(number, position, block);
    if (writes.write_back) original.assign(block);
    // One pass over the block's records: the search keeps to each record's
    // bounds itself.
    count += ReplaceInBlock(block, length, pattern, replacement);
    // Written back even when nothing matched, so every run that gets this
    // far does the same writes: a file that cannot be written is reported
    // whether or not the text occurs in it, and the file's modification time
    // always shows that the edit was made.
    if (writes.write_back) {
      if (first == 2 && writes.before_first_write) writes.before_first_write();
      files.WriteAt(number, position, block, original, length);
    }
    // A stop asked for by a signal takes effect between whole blocks, and so
    // between whole records.
    ThrowIfStopRequested(writes.write_back ? first + records - 1 : 0, layout->record_count);
  }
  return count;
}

}  // namespace tovek
