#include "search/record_walk.h"

#include <algorithm>
#include <string>

#include "failure/message_key.h"
#include "failure/run_time_error.h"
#include "posix/stop_signal.h"
#include "search/record_layout.h"
#include "search/replace_in_block.h"
#include "search/search_pattern.h"

namespace tovek {

namespace {

// Another program that ignores the lock may have cut the file short since
// the block was read: writing it back would make the file grow again, with
// a hole of zeros before it.
void RefuseUnlessStillThere(RecordFiles& files, int number, int64_t position, size_t size) {
  if (files.FileLength(number) < position - 1 + static_cast<int64_t>(size)) {
    RaiseRunTimeError(error::kDeviceIoError);
  }
}

}  // namespace

std::optional<int64_t> WalkRecords(RecordFiles& files, int number, std::string_view search,
                                   std::string_view replacement, const WalkWrites& writes,
                                   const WalkMatching& matching) {
  const std::optional<RecordLayout> layout = ChooseRecordLayout(files.FileLength(number));
  if (!layout) return std::nullopt;
  const int64_t record_length = layout->record_length;
  const auto length = static_cast<size_t>(record_length);
  const int64_t per_block = static_cast<int64_t>(kWalkBlockBytes) / record_length;
  const SearchPattern pattern =
      matching.rule.match_case ? SearchPattern::MatchingCase(search) : SearchPattern::IgnoringLetterCase(search);
  std::string block;
  // The block as read, for the write to put back the one record a full disk
  // cuts.
  std::string original;
  int64_t count = 0;
  bool written_yet = false;
  // Record 1 is never read nor written; the last block ends at the last record.
  for (int64_t first = 2; first <= layout->record_count; first += per_block) {
    const int64_t records = std::min(per_block, layout->record_count - first + 1);
    const size_t size = static_cast<size_t>(records) * length;
    block.resize(size);
    const int64_t position = 1 + (first - 1) * record_length;
    // A block to be written back is read into the copy kept as it was, and
    // the edit writes its result into the other.
    if (writes.write_back) {
      original.resize(size);
      files.ReadAt(number, position, original);
    } else {
      files.ReadAt(number, position, block);
    }
    const std::string_view as_read = writes.write_back ? std::string_view(original) : std::string_view();
    // Whole words and reports take the plain search; the rest, the fast
    // one, which keeps to each record's bounds itself.
    int64_t found = 0;
    if (matching.rule.whole_word || matching.report) {
      if (writes.write_back) block.assign(original);
      found = ReplaceInBlockByRule(block, length, first, search, replacement, matching.rule, matching.report);
    } else {
      found = ReplaceInBlockCopy(as_read, block, length, pattern, replacement);
    }
    count += found;
    // Written back even when nothing matched, so every run that gets this
    // far does the same writes: a file that cannot be written is reported
    // whether or not the text occurs in it, and the file's modification time
    // always shows that the edit was made. (The command line asks for the
    // changed blocks only: a block without a match is as it was read, and
    // only one with matches needs comparing, since a replacement may write
    // the very bytes it found.)
    if (writes.write_back && (writes.unchanged_blocks_too || (found != 0 && block != original))) {
      if (!written_yet) {
        if (writes.before_first_write) writes.before_first_write();
        ThrowIfStopRequested();
        written_yet = true;
      }
      if (writes.before_each_write) writes.before_each_write();
      RefuseUnlessStillThere(files, number, position, block.size());
      if (writes.put_block) {
        writes.put_block(position, block, original);
      } else {
        files.WriteAt(number, position, block, original, length);
      }
    }
    if (!writes.write_back && writes.until_first_match && count != 0) return count;
    // A stop asked for by a signal takes effect between whole blocks, and so
    // between whole records.
    ThrowIfStopRequested(writes.write_back ? first + records - 1 : 0, layout->record_count);
  }
  return count;
}

}  // namespace tovek
