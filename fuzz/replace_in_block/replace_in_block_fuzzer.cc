// The block search, through each of its lanes, against the plain steps of the
// edit applied to each record of the block on its own: the same bytes and
// the same count, for any block, record length, search text of 1 to 255
// bytes and replacement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "search/replace_in_block.h"
#include "search/search_pattern.h"
#include "search/step_by_step_replace.h"

// Input: search length (1 to 255), the replacement's length beyond it,
// record length (1 to 512, two bytes), the search text, the replacement,
// then the block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t search_length = 1 + data[0] % 255;
  const size_t extra_length = data[1];
  const size_t record_length = 1 + (static_cast<size_t>(data[2]) << 8 | data[3]) % 512;
  const std::string rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  if (rest.size() < 2 * search_length + extra_length) return 0;
  const std::string search = rest.substr(0, search_length);
  const std::string replacement = rest.substr(search_length, search_length + extra_length);
  const std::string block = rest.substr(2 * search_length + extra_length, 4096);

  std::string expected = block;
  const int64_t expected_count = tovek::StepByStepReplaceInBlock(expected, record_length, search, replacement);
  const tovek::SearchPattern pattern = tovek::SearchPattern::IgnoringLetterCase(search);
  // The wide lanes, where the processor lacks them, run as the vector lanes.
  for (const auto lanes : {tovek::SearchLanes::kPortable, tovek::SearchLanes::kVector, tovek::SearchLanes::kWide}) {
    std::string edited = block;
    const int64_t count = tovek::ReplaceInBlock(edited, record_length, pattern, replacement, lanes);
    if (edited != expected || count != expected_count) std::abort();
    // The walk's way: from the block as read into a buffer of other bytes.
    std::string copied(block.size(), '\xa5');
    const int64_t copied_count = tovek::ReplaceInBlockCopy(block, copied, record_length, pattern, replacement, lanes);
    if (copied != expected || copied_count != expected_count) std::abort();
  }
  return 0;
}
