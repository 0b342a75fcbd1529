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
// bytes, which any processor runs; the processor's vector instructions
// where this build has them (SSE2, the base of every x86-64; elsewhere the
// plain loop); or the wide lanes, 32 positions an instruction (AVX2, which
// only some x86-64 processors have). All give the same bytes and counts; the
// tests run each the processor runs.
enum class SearchLanes { kPortable, kVector, kWide };

// Whether this processor runs the wide lanes: an x86-64 with AVX2 that the
// system has enabled, found out once. Where it does not, an edit asked for
// the wide lanes runs the vector lanes instead.
bool WideLanesAvailable();

// The fastest lanes this processor runs: the edits' default.
SearchLanes BestSearchLanes();

// `block` is whole records of `record_length` bytes (a last one that is
// shorter ends with the block). In each record every occurrence of the
// search text is overwritten with `replacement`, which is at least as long
// as the search text: an occurrence never runs on into the next record, a
// replacement is cut at its record's end, and the search resumes just after
// each written replacement. Returns the number of replacements made.
int64_t ReplaceInBlock(std::span<char> block, size_t record_length, const SearchPattern& search,
                       std::string_view replacement, SearchLanes lanes = BestSearchLanes());

// The same edit, of the block `as_read`, written into `edited` (of the same
// size; `as_read` is left as it was): where the edit reads every byte anyway
// it writes them there, so no separate copy is made. An empty `as_read`
// edits `edited` in place.
int64_t ReplaceInBlockCopy(std::string_view as_read, std::span<char> edited, size_t record_length,
                           const SearchPattern& search, std::string_view replacement,
                           SearchLanes lanes = BestSearchLanes());

}  // namespace tovek
