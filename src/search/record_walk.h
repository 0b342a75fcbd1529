// The walk over the records of the open schedule file: each from the second
// to the last is read, edited and written back in place, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/record_file.h"
#include "search/match_rule.h"
#include "search/ruled_replace.h"

namespace tovek {

// The records move in blocks of whole records of at most this many bytes,
// one read and one write call for each. Calls per record cost more than the
// disk's own work. Where the page cache holds a file in large pieces, as
// ext4 does, each call still costs about a microsecond of its own, and
// reading the largest file took a quarter less time in blocks of this size
// than in blocks of half of it. Larger blocks gain little more, fall out of
// the processor's nearest caches (the walk holds two), and keep a stop
// waiting longer. The manual's WARNING gives this size (tests/manual_test.cc
// holds it to it).
inline constexpr size_t kWalkBlockBytes = 128 * 1024;

// What the walk does with each record once it is edited.
struct WalkWrites {
  // Off: the records are only searched and counted, and nothing is written.
  bool write_back = true;
  // Runs once, just before the first record is written back.
  std::function<void()> before_first_write;
  // Off: a block in which nothing changed is not written back, so a file
  // with no match gets no write at all (and no backup).
  bool unchanged_blocks_too = true;
  // Runs just before each block is written back (after
  // `before_first_write`), so that what was said of the block's
  // replacements can be out before its bytes change.
  std::function<void()> before_each_write = nullptr;
  // Set: each block to be written is handed here, with the block as it was
  // read, instead of being written (the rollback journal writes it later).
  std::function<void(int64_t position, const std::string& block, const std::string& original)> put_block = nullptr;
  // With `write_back` off: the walk ends with the first block that holds a
  // match, and the count so far; a search that only asks whether the text
  // occurs need not read the rest.
  bool until_first_match = false;
};

// Which matches count, and who is told of each replacement. The fast block
// search takes the dialogue's rule and exact case; whole words, and a walk
// that tells of each replacement, take the plain search of ruled_replace.h.
struct WalkMatching {
  MatchRule rule;
  // Told of each replacement, record by record as the walk goes.
  ReplacementReport report;
};

// Returns the number of replacements, or nullopt (having read and written
// nothing) when the file's length fits no record length. A stop signal that
// came before the first write (during `before_first_write` too) ends the walk
// with the file untouched. Nothing is ever written past the file's end: a
// file that has become shorter than the block about to be written ends the
// walk with 57 "Device I/O error", as a read of the missing part would.
std::optional<int64_t> WalkRecords(RecordFiles& files, int number, std::string_view search,
                                   std::string_view replacement, const WalkWrites& writes = {},
                                   const WalkMatching& matching = {});

}  // namespace tovek
