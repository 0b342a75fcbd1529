// The edit of a whole block of records in one pass: what ReplaceInRecord does
// to one record, done to each record of the block without a call, a copy or
// a set-up per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "search/search_pattern.h"

namespace tovek {

// How many positions the search compares at once: a plain loop over the
// bytes, which any processor runs, or the processor's vector instructions
// where this build has them (SSE2, the base of every x86-64; elsewhere the
// plain loop). Both give the same bytes and counts; the tests run both.
enum class SearchLanes { kPortable, kVector };

// `block` is whole records of `record_length` bytes (a last one that is
// shorter ends with the block). In each record every occurrence of the
// search text is overwritten with `replacement`, which is at least as long
// as the search text: an occurrence never runs on into the next record, a
// replacement is cut at its record's end, and the search resumes just after
// each written replacement. Returns the number of replacements made.
int64_t ReplaceInBlock(std::span<char> block, size_t record_length, const SearchPattern& search,
                       std::string_view replacement, SearchLanes lanes = SearchLanes::kVector);

}  // namespace tovek
