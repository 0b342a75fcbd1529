#include "search/replace_in_record.h"

#include "search/replace_in_block.h"
#include "search/search_pattern.h"

namespace tovek {

// A block of one record.
int64_t ReplaceInRecord(std::span<char> record, std::string_view search, std::string_view replacement) {
  return ReplaceInBlock(record, record.size(), SearchPattern::IgnoringLetterCase(search), replacement);
}

}  // namespace tovek
