/*
 * Turns a journal's header and rounds into bytes and back. For writing, a JournalRound gathers
 * entries in one buffer: Fits is asked before Add, Seal ends the round, and Restart readies it for
 * the next. For reading, DecodeJournalHeader yields the checksum that seeds those of the rounds,
 * DecodeRoundHead tells how many bytes a round takes, RoundChecks tests them, and only then does
 * ForEachOldBytes walk the entries.
 */
#include "journal/journal_format.h"

#include <bit>
#include <cerrno>
#include <cstring>

namespace tovek {

namespace {

constexpr std::string_view kHeaderMagic = "TOVEKJ01";
constexpr std::string_view kRoundMagic = "RND2";
constexpr std::string_view kWholeRecordRoundMagic = "RND1";
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

void PutLittle(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void SetLittle(std::string& out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t GetLittle(std::string_view in, size_t at, int bytes) {
  uint64_t value = 0;
  // Through uint8_t, since a plain char of 0x80 or more may be negative and would set all the
  // higher bits of the value.
  for (int i = 0; i < bytes; ++i) value |= uint64_t{static_cast<uint8_t>(in[at + static_cast<size_t>(i)])} << (8 * i);
  return value;
}

// Each step can be undone, so different inputs keep different results while high bits are spread
// into low ones.
uint64_t Finalised(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

// Eight bytes a step, so that the checksum costs little beside the write of
// the same bytes; it need only tell torn bytes from whole ones, not resist
// an adversary.
uint64_t JournalChecksum(uint64_t seed, std::string_view bytes) {
  // The length is mixed in first: the tail is padded with zeros, so "a" and "a" with a zero byte
  // after it would otherwise give the same checksum.
  uint64_t h = Finalised(seed ^ (bytes.size() * kMultiplier));
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    h = std::rotl(h ^ (word * kMultiplier), 29) * 0xC2B2AE3D27D4EB4FULL;
  }
  uint64_t tail = 0;
  // The last 0 to 7 bytes: of 11 bytes, one word takes 8 and the tail 3.
  for (size_t i = 0; at + i < bytes.size(); ++i) tail |= uint64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  h = std::rotl(h ^ (tail * kMultiplier), 29) * 0xC2B2AE3D27D4EB4FULL;
  return Finalised(h);
}

std::string EncodeJournalHeader(const JournalIdentity& identity) {
  std::string out(kHeaderMagic);
  PutLittle(out, identity.record_length, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, identity.device, 8);
  PutLittle(out, identity.inode, 8);
  PutLittle(out, static_cast<uint64_t>(identity.size), 8);
  // The checksum is worked out before PutLittle appends to out, so it covers just the 40 bytes so
  // far.
  PutLittle(out, JournalChecksum(0, out), 8);
  return out;
}

std::optional<DecodedHeader> DecodeJournalHeader(std::string_view bytes) {
  if (bytes.size() < kJournalHeaderBytes || bytes.substr(0, kHeaderMagic.size()) != kHeaderMagic) {
    return std::nullopt;
  }
  const uint64_t checksum = GetLittle(bytes, 40, 8);
  if (JournalChecksum(0, bytes.substr(0, 40)) != checksum) return std::nullopt;
  DecodedHeader header;
  header.identity.record_length = static_cast<uint32_t>(GetLittle(bytes, 8, 4));
  header.identity.device = GetLittle(bytes, 16, 8);
  header.identity.inode = GetLittle(bytes, 24, 8);
  header.identity.size = static_cast<int64_t>(GetLittle(bytes, 32, 8));
  header.checksum = checksum;
  // ForEachOldBytes divides the file's size by the record length, so zero must not get past here.
  if (header.identity.record_length == 0) return std::nullopt;
  return header;
}

JournalRound::JournalRound(uint64_t header_checksum, uint64_t number) : header_checksum_(header_checksum) {
  bytes_.reserve(kJournalRoundBytes);
  Restart(number);
}

void JournalRound::Restart(uint64_t number) {
  bytes_.clear();
  bytes_.append(kRoundMagic);
  PutLittle(bytes_, 0, 4);
  PutLittle(bytes_, number, 8);
  PutLittle(bytes_, 0, 8);
  records_ = 0;
}

bool JournalRound::Fits(size_t old_bytes) const {
  // Add does not check this itself. A fresh round has room for 262144 - 24 - 16 - 8 = 262096 old
  // bytes in one entry.
  return bytes_.size() + kEntryHeadBytes + old_bytes + kChecksumBytes <= kJournalRoundBytes;
}

void JournalRound::Add(int64_t record_number, uint32_t offset, std::string_view old_bytes) {
  // The entry's head made whole first: a round takes an entry for every
  // record an edit changes, often thousands.
  char head[kEntryHeadBytes];
  const auto set = [&head](size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) head[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  set(0, static_cast<uint64_t>(record_number), 8);
  set(8, offset, 4);
  set(12, old_bytes.size(), 4);
  bytes_.append(head, sizeof head);
  bytes_.append(old_bytes);
  ++records_;
}

const std::string& JournalRound::Seal() {
  SetLittle(bytes_, 4, records_, 4);
  // Count and size go in before the checksum, which covers them. The size counts the 8 bytes still
  // to be appended: one entry of 3 old bytes gives 24 + 16 + 3 + 8 = 51.
  SetLittle(bytes_, 16, bytes_.size() + kChecksumBytes, 8);
  PutLittle(bytes_, JournalChecksum(header_checksum_, bytes_), 8);
  return bytes_;
}

std::optional<RoundHead> DecodeRoundHead(std::string_view head, uint32_t record_length) {
  if (head.size() < kWholeRecordRoundHeadBytes) return std::nullopt;
  RoundHead decoded;
  decoded.records = static_cast<uint32_t>(GetLittle(head, 4, 4));
  decoded.number = GetLittle(head, 8, 8);
  uint64_t total = 0;
  uint64_t least = 0;
  if (head.substr(0, kWholeRecordRoundMagic.size()) == kWholeRecordRoundMagic) {
    decoded.whole_records = true;
    // The size follows from the count alone: 2 records of 210 bytes take 16 + 2 * 218 + 8 = 460.
    total = kWholeRecordRoundHeadBytes + uint64_t{decoded.records} * (8 + record_length) + kChecksumBytes;
    least = total;
  } else if (head.size() >= kRoundHeadBytes && head.substr(0, kRoundMagic.size()) == kRoundMagic) {
    total = GetLittle(head, 16, 8);
    // Each entry holds at least one byte.
    least = kRoundHeadBytes + uint64_t{decoded.records} * (kEntryHeadBytes + 1) + kChecksumBytes;
  } else {
    return std::nullopt;
  }
  // The head is read before the round's checksum can be tested, so its size is held within bounds
  // before anyone reads that much.
  if (decoded.records == 0 || total < least || total > kLargestRoundBytes) return std::nullopt;
  decoded.total_bytes = static_cast<size_t>(total);
  return decoded;
}

bool RoundChecks(std::string_view round, uint64_t header_checksum) {
  // Keeps the subtractions below from wrapping round on a short input.
  if (round.size() < kWholeRecordRoundHeadBytes + kChecksumBytes) return false;
  const std::string_view body = round.substr(0, round.size() - kChecksumBytes);
  return JournalChecksum(header_checksum, body) == GetLittle(round, round.size() - kChecksumBytes, 8);
}

int ForEachOldBytes(std::string_view round, const RoundHead& head, const JournalIdentity& identity,
                    const std::function<int(const OldBytes&)>& put) {
  const size_t length = identity.record_length;
  // Rounded down, so a partial record at the file's end is not counted.
  const int64_t record_count = identity.size / static_cast<int64_t>(length);
  const size_t end = round.size() - kChecksumBytes;
  size_t at = head.whole_records ? kWholeRecordRoundHeadBytes : kRoundHeadBytes;
  for (uint32_t entry = 0; entry < head.records; ++entry) {
    OldBytes old;
    size_t size = length;
    // Tested before the entry's head is read, as a count too high would lead into the checksum or
    // past the round.
    if (at + (head.whole_records ? 8 : kEntryHeadBytes) > end) return -EIO;
    old.record = static_cast<int64_t>(GetLittle(round, at, 8));
    if (head.whole_records) {
      at += 8;
    } else {
      old.offset = GetLittle(round, at + 8, 4);
      size = GetLittle(round, at + 12, 4);
      at += kEntryHeadBytes;
    }
    // The file's own bounds are kept, so that a damaged journal cannot
    // make the file grow.
    if (old.record < 1 || old.record > record_count || old.offset + size > length || at + size > end) return -EIO;
    // A view into the round, not a copy: it lasts only as long as the round's bytes do.
    old.bytes = round.substr(at, size);
    at += size;
    // Entries handed over before a failure stay handed over; nothing here takes them back.
    if (const int e = put(old); e < 0) return e;
  }
  // Bytes left between the last entry and the checksum mean that count and size disagree.
  return at == end ? 0 : -EIO;
}

}  // namespace tovek
