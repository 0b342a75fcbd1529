// The bytes of a rollback journal. A header names the file it protects and
// its record length; rounds follow, holding for each record that the edit
// changes its number and its old bytes: those from the first byte the edit
// changes in it to the last. The header and every round end in a checksum,
// so a journal cut short or torn by a power cut is told from a whole one: a
// round that does not check was never written in place.
//
// Only the changed bytes are kept, not the whole record: an edit of a few
// letters in every record of a file journals a few percent of the file, not
// all of it again. Writing a new file of the file's size cost more than the
// edit itself: on a tmpfs, over a third of a journaled edit of every record
// whole went to the kernel's allocation and release of the journal's pages.
//
//   header (48 bytes)  "TOVEKJ01", record length (u32), 0 (u32), device,
//                      inode, size (u64 each), checksum of the 40 before
//   round              "RND2", entry count (u32), round number (u64), the
//                      round's size in bytes, checksum included (u64); then
//                      for each changed record its number (u64), the
//                      offset of its old bytes in it and their length (u32
//                      each), and those bytes; then the checksum of the
//                      round, seeded with the header's
//   round (earlier)    "RND1", record count (u32), round number (u64), then
//                      for each record its number (u64) and all its old
//                      bytes, then the checksum: as earlier versions wrote
//                      them, still put back
//
// Every number is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovek {

// Which file a journal belongs to, and how its records lie.
struct JournalIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  uint32_t record_length = 0;
  bool operator==(const JournalIdentity&) const = default;
};

inline constexpr size_t kJournalHeaderBytes = 48;
inline constexpr size_t kRoundHeadBytes = 24;
// The head of a round of whole records, as earlier versions wrote them.
inline constexpr size_t kWholeRecordRoundHeadBytes = 16;
// Before each changed record's old bytes: its number, their offset, their
// length.
inline constexpr size_t kEntryHeadBytes = 16;
inline constexpr size_t kChecksumBytes = 8;

// The most bytes one round the edit writes takes, its head and checksum
// included. The edit holds one round in memory, so this bounds its memory
// whatever the size of the file: with the walk's own two blocks the program
// stays under 4 MiB resident. The rounds are synced once, together, so
// their size costs no syncs.
inline constexpr size_t kJournalRoundBytes = size_t{256} << 10;
// The most a round read back may take: earlier versions wrote rounds of up
// to 512 KiB, which are put back as they were. The put-back reads one round
// at a time, so this bounds its memory.
inline constexpr size_t kLargestRoundBytes = size_t{512} << 10;

// A checksum of `bytes`, different for a different `seed`.
uint64_t JournalChecksum(uint64_t seed, std::string_view bytes);

std::string EncodeJournalHeader(const JournalIdentity& identity);

struct DecodedHeader {
  JournalIdentity identity;
  uint64_t checksum = 0;
};
// nullopt: too short, or it does not check (torn), or not a journal.
std::optional<DecodedHeader> DecodeJournalHeader(std::string_view bytes);

// A round under construction: the old bytes of changed records are added,
// then it is sealed. Restarted, it is empty again and keeps its memory.
class JournalRound {
 public:
  JournalRound(uint64_t header_checksum, uint64_t number);
  void Restart(uint64_t number);
  // Whether one more record's `old_bytes` old bytes still fit under
  // kJournalRoundBytes.
  bool Fits(size_t old_bytes) const;
  // The old bytes of record `record_number` from `offset` on.
  void Add(int64_t record_number, uint32_t offset, std::string_view old_bytes);
  size_t records() const { return records_; }
  // The round's bytes with its count, size and checksum filled in.
  const std::string& Seal();

 private:
  uint64_t header_checksum_;
  size_t records_ = 0;
  std::string bytes_;
};

// How many records a round head says its round holds, and the round's whole
// size; nullopt when the head is no round's (the journal's torn end).
struct RoundHead {
  uint32_t records = 0;
  uint64_t number = 0;
  size_t total_bytes = 0;
  // A round of whole records, as earlier versions wrote them.
  bool whole_records = false;
};
// `head` is the round's first kRoundHeadBytes bytes, or what there is of
// them where the journal ends.
std::optional<RoundHead> DecodeRoundHead(std::string_view head, uint32_t record_length);

// The round as read (head, records and checksum) checks against the header.
bool RoundChecks(std::string_view round, uint64_t header_checksum);

// Some old bytes of one record, as a round holds them.
struct OldBytes {
  int64_t record = 0;
  size_t offset = 0;
  std::string_view bytes;
};
// Hands each record's old bytes of the whole round `round` to `put`, in
// order: 0, the first failure `put` returns (a -errno), or -EIO where an
// entry does not lie within its record, the file's records or the round
// (a journal damaged since it was checked).
int ForEachOldBytes(std::string_view round, const RoundHead& head, const JournalIdentity& identity,
                    const std::function<int(const OldBytes&)>& put);

}  // namespace tovek
