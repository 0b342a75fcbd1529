// The bytes of a rollback journal. A header names the file it protects and
// its record length; rounds of records follow, each the record's number and
// its bytes as they were before the edit. The header and every round end in
// a checksum, so a journal cut short or torn by a power cut is told from a
// whole one: a round that does not check was never written in place.
//
//   header (48 bytes)  "TOVEKJ01", record length (u32), 0 (u32), device,
//                      inode, size (u64 each), checksum of the 40 before
//   round              "RND1", record count (u32), round number (u64), then
//                      for each record its number (u64) and its old bytes,
//                      then the checksum of the round, seeded with the
//                      header's
//
// Every number is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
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
inline constexpr size_t kRoundHeadBytes = 16;
inline constexpr size_t kChecksumBytes = 8;

// The most bytes one round takes, its head and checksum included. The edit
// holds one round in memory and the put-back reads one round at a time, so
// this bounds the memory of both whatever the size of the file: with the
// walk's own two blocks the program stays well under 4 MiB resident. The
// rounds are synced once, together, so their size costs no syncs.
inline constexpr size_t kJournalRoundBytes = size_t{512} << 10;

// A checksum of `bytes`, different for a different `seed`.
uint64_t JournalChecksum(uint64_t seed, std::string_view bytes);

std::string EncodeJournalHeader(const JournalIdentity& identity);

struct DecodedHeader {
  JournalIdentity identity;
  uint64_t checksum = 0;
};
// nullopt: too short, or it does not check (torn), or not a journal.
std::optional<DecodedHeader> DecodeJournalHeader(std::string_view bytes);

// A round under construction: records are added, then it is sealed.
class JournalRound {
 public:
  JournalRound(uint64_t header_checksum, uint64_t number, uint32_t record_length);
  // Whether `records` more records still fit under kJournalRoundBytes.
  bool Fits(size_t records) const;
  void Add(int64_t record_number, std::string_view old_bytes);
  size_t records() const { return records_; }
  // What is in it so far: the head, then for each record its number and its
  // bytes.
  std::string_view bytes() const { return bytes_; }
  // The round's bytes with its count and checksum filled in.
  const std::string& Seal();

 private:
  uint64_t header_checksum_;
  uint32_t record_length_;
  size_t records_ = 0;
  std::string bytes_;
};

// How many records a round head says its round holds, and the round's whole
// size; nullopt when the head is no round's (the journal's torn end).
struct RoundHead {
  uint32_t records = 0;
  uint64_t number = 0;
  size_t total_bytes = 0;
};
std::optional<RoundHead> DecodeRoundHead(std::string_view head, uint32_t record_length);

// The round as read (head, records and checksum) checks against the header.
bool RoundChecks(std::string_view round, uint64_t header_checksum);

}  // namespace tovek
