#include "search/replace_in_block.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovek {

namespace {

// Positions a window of the search tries at once; bit i of a LaneBits
// stands for the window's position i.
constexpr size_t kLanes = 16;
using LaneBits = uint32_t;

bool ByteMatches(char c, char folded, char mask) { return static_cast<char>(c | mask) == folded; }

LaneBits LowBits(size_t count) { return (LaneBits{1} << count) - 1; }

// One byte of the search text that the first look at a position compares:
// the first and the last, so most positions are given up after two bytes.
struct Probe {
  size_t offset;
  char folded;
  char mask;
};

Probe ProbeAt(const SearchPattern& search, size_t offset) {
  return Probe{offset, search.folded()[offset], search.masks()[offset]};
}

// Bit i: position i of the `count` from `at` on has both probes matching.
LaneBits PlainCandidates(const char* at, size_t count, const Probe& first, const Probe& second) {
  LaneBits bits = 0;
  for (size_t i = 0; i < count; ++i) {
    const bool hit = ByteMatches(at[first.offset + i], first.folded, first.mask) &&
                     ByteMatches(at[second.offset + i], second.folded, second.mask);
    bits |= static_cast<LaneBits>(hit) << i;
  }
  return bits;
}

// Bit i: byte i of the `count` from `at` on matches the search text's byte
// `part + i`.
LaneBits PlainEqualBytes(const char* at, size_t count, const SearchPattern& search, size_t part) {
  LaneBits bits = 0;
  for (size_t i = 0; i < count; ++i) {
    const bool hit = ByteMatches(at[i], search.folded()[part + i], search.masks()[part + i]);
    bits |= static_cast<LaneBits>(hit) << i;
  }
  return bits;
}

int64_t PlainSubstitute(char* bytes, size_t size, char folded, char mask, char replacement) {
  int64_t count = 0;
  for (size_t i = 0; i < size; ++i) {
    const bool hit = ByteMatches(bytes[i], folded, mask);
    bytes[i] = hit ? replacement : bytes[i];
    count += hit ? 1 : 0;
  }
  return count;
}

// The comparisons of a whole window, as plain loops.
class PortableLanes {
 public:
  PortableLanes(const SearchPattern& search, const Probe& first, const Probe& second)
      : search_(search), first_(first), second_(second) {}

  LaneBits Candidates(const char* at) const { return PlainCandidates(at, kLanes, first_, second_); }
  LaneBits EqualBytes(const char* at, size_t part) const { return PlainEqualBytes(at, kLanes, search_, part); }

  static int64_t Substitute(char* bytes, size_t size, char folded, char mask, char replacement) {
    return PlainSubstitute(bytes, size, folded, mask, replacement);
  }

 private:
  const SearchPattern& search_;
  Probe first_;
  Probe second_;
};

#if defined(__SSE2__)
__m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Lanes that hold 0xFF where (bytes | mask) == folded.
__m128i MatchingLanes(__m128i bytes, __m128i folded, __m128i mask) {
  return _mm_cmpeq_epi8(_mm_or_si128(bytes, mask), folded);
}

LaneBits Bits(__m128i lanes) { return static_cast<LaneBits>(_mm_movemask_epi8(lanes)); }

// The same comparisons, sixteen bytes an instruction. The probes and the
// search text's first sixteen bytes are kept in registers of the object's
// own: the search stores into the block through a char pointer, which may
// alias any byte, so whatever it read from memory it would read again.
class Sse2Lanes {
 public:
  Sse2Lanes(const SearchPattern& search, const Probe& first, const Probe& second)
      : search_(search),
        first_offset_(first.offset),
        second_offset_(second.offset),
        first_folded_(_mm_set1_epi8(first.folded)),
        first_mask_(_mm_set1_epi8(first.mask)),
        second_folded_(_mm_set1_epi8(second.folded)),
        second_mask_(_mm_set1_epi8(second.mask)),
        head_folded_(Load(search.folded())),
        head_mask_(Load(search.masks())) {}

  LaneBits Candidates(const char* at) const {
    const __m128i first = MatchingLanes(Load(at + first_offset_), first_folded_, first_mask_);
    const __m128i second = MatchingLanes(Load(at + second_offset_), second_folded_, second_mask_);
    return Bits(_mm_and_si128(first, second));
  }

  LaneBits EqualBytes(const char* at, size_t part) const {
    if (part == 0) return Bits(MatchingLanes(Load(at), head_folded_, head_mask_));
    return Bits(MatchingLanes(Load(at), Load(search_.folded() + part), Load(search_.masks() + part)));
  }

  // A compare and a blend over the whole block, with the matches counted in
  // byte lanes that are summed before any of them can wrap.
  static int64_t Substitute(char* bytes, size_t size, char folded, char mask, char replacement) {
    const __m128i folded_lanes = _mm_set1_epi8(folded);
    const __m128i mask_lanes = _mm_set1_epi8(mask);
    const __m128i replacement_lanes = _mm_set1_epi8(replacement);
    constexpr size_t kMostBeforeWrap = 255 * kLanes;
    int64_t count = 0;
    size_t at = 0;
    while (size - at >= kLanes) {
      const size_t stop = at + std::min(kMostBeforeWrap, (size - at) / kLanes * kLanes);
      __m128i counts = _mm_setzero_si128();
      for (; at < stop; at += kLanes) {
        const __m128i old = Load(bytes + at);
        const __m128i hit = MatchingLanes(old, folded_lanes, mask_lanes);
        const __m128i blended = _mm_or_si128(_mm_and_si128(hit, replacement_lanes), _mm_andnot_si128(hit, old));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at), blended);
        counts = _mm_sub_epi8(counts, hit);
      }
      const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
      count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
    return count + PlainSubstitute(bytes + at, size - at, folded, mask, replacement);
  }

 private:
  const SearchPattern& search_;
  size_t first_offset_;
  size_t second_offset_;
  __m128i first_folded_;
  __m128i first_mask_;
  __m128i second_folded_;
  __m128i second_mask_;
  __m128i head_folded_;
  __m128i head_mask_;
};

using VectorLanes = Sse2Lanes;
#else
using VectorLanes = PortableLanes;
#endif

// The replacement, written whole where the record has room for it. Up to
// sixteen bytes it is two stores that may overlap, of pieces held in locals:
// dense records take a write every few bytes, and a library call for each
// would cost more than the search.
class ReplacementWriter {
 public:
  explicit ReplacementWriter(std::string_view text) : text_(text), size_(text.size()) {
    if (size_ > kLanes) return;
    const size_t piece = size_ >= 8 ? 8 : size_ >= 4 ? 4 : size_ >= 2 ? 2 : 1;
    std::memcpy(&head_, text.data(), piece);
    std::memcpy(&tail_, text.data() + size_ - piece, piece);
  }

  size_t size() const { return size_; }

  void WriteWhole(char* to) const {
    if (size_ > kLanes) {
      std::memcpy(to, text_.data(), size_);
    } else if (size_ >= 8) {
      Store<8>(to, head_);
      Store<8>(to + size_ - 8, tail_);
    } else if (size_ >= 4) {
      Store<4>(to, head_);
      Store<4>(to + size_ - 4, tail_);
    } else if (size_ >= 2) {
      Store<2>(to, head_);
      Store<2>(to + size_ - 2, tail_);
    } else {
      Store<1>(to, head_);
    }
  }

  // A replacement longer than the room left is cut at the record's end.
  void WriteCut(char* to, size_t room) const { std::memcpy(to, text_.data(), room); }

 private:
  // The piece's first bytes in memory order, whatever the byte order.
  template <size_t kBytes>
  static void Store(char* to, uint64_t piece) {
    std::memcpy(to, &piece, kBytes);
  }

  std::string_view text_;
  size_t size_;
  uint64_t head_ = 0;
  uint64_t tail_ = 0;
};

template <class Lanes>
class BlockSearch {
 public:
  BlockSearch(std::span<char> block, const SearchPattern& search, std::string_view replacement)
      : block_(block.data()),
        size_(block.size()),
        search_(search),
        text_size_(search.size()),
        first_(ProbeAt(search, 0)),
        second_(ProbeAt(search, search.size() - 1)),
        lanes_(search, first_, second_),
        writer_(replacement) {}

  // The records of the block, one after the other, each searched from its
  // first byte to the last position where the search text still fits.
  int64_t ReplaceAll(size_t record_length) {
    int64_t count = 0;
    for (size_t record = 0; record < size_; record += record_length) {
      const size_t end = std::min(record_length, size_ - record) + record;
      if (end - record >= text_size_) count += ReplaceInRecordAt(record, end);
    }
    return count;
  }

 private:
  int64_t ReplaceInRecordAt(size_t at, const size_t end) {
    const size_t last_start = end - text_size_;
    int64_t count = 0;
    while (at <= last_start) {
      LaneBits candidates = CandidatesAt(at, last_start);
      size_t next = at + kLanes;
      while (candidates != 0) {
        const size_t start = at + static_cast<size_t>(std::countr_zero(candidates));
        candidates &= candidates - 1;
        if (!MatchesAt(start)) continue;
        // The next position is tried first, and so on while it matches:
        // in dense records the next match starts where the replacement ends.
        size_t resume = start;
        do {
          Replace(resume, end);
          ++count;
          resume += writer_.size();
        } while (resume <= last_start && MatchesAt(resume));
        // What the window found beyond the replacement was found before the
        // write, but the write reached only bytes before `resume`, so the
        // search could go on from there; it starts a new window at `resume`
        // instead, which costs no more.
        next = resume;
        break;
      }
      at = next;
    }
    return count;
  }

  // The positions from `at` on, up to `last_start`, where both probes match.
  LaneBits CandidatesAt(size_t at, size_t last_start) const {
    const size_t positions = std::min(kLanes, last_start - at + 1);
    // The window's loads reach the second probe's bytes for every position.
    if (at + second_.offset + kLanes <= size_) {
      const LaneBits bits = lanes_.Candidates(block_ + at);
      return positions == kLanes ? bits : bits & LowBits(positions);
    }
    return PlainCandidates(block_ + at, positions, first_, second_);
  }

  bool MatchesAt(size_t start) const {
    for (size_t part = 0; part < text_size_; part += kLanes) {
      const size_t width = std::min(kLanes, text_size_ - part);
      const char* const at = block_ + start + part;
      const LaneBits bits = start + part + kLanes <= size_ ? lanes_.EqualBytes(at, part)
                                                           : PlainEqualBytes(at, width, search_, part);
      const LaneBits all = LowBits(width);
      if ((bits & all) != all) return false;
    }
    return true;
  }

  void Replace(size_t start, size_t end) const {
    const size_t room = end - start;
    if (writer_.size() <= room) {
      writer_.WriteWhole(block_ + start);
    } else {
      writer_.WriteCut(block_ + start, room);
    }
  }

  char* const block_;
  const size_t size_;
  const SearchPattern& search_;
  const size_t text_size_;
  const Probe first_;
  const Probe second_;
  const Lanes lanes_;
  const ReplacementWriter writer_;
};

template <class Lanes>
int64_t ReplaceWith(std::span<char> block, size_t record_length, const SearchPattern& search,
                    std::string_view replacement) {
  // A one-byte text with a one-byte replacement: every match is one byte
  // wide, never near a record's end, and the search resumes at the next
  // byte, so one substitution over the whole block does it. This is the
  // case with the most matches a block can hold.
  if (search.size() == 1 && replacement.size() == 1) {
    return Lanes::Substitute(block.data(), block.size(), search.folded()[0], search.masks()[0], replacement[0]);
  }
  BlockSearch<Lanes> block_search(block, search, replacement);
  return block_search.ReplaceAll(record_length);
}

}  // namespace

int64_t ReplaceInBlock(std::span<char> block, size_t record_length, const SearchPattern& search,
                       std::string_view replacement, SearchLanes lanes) {
  // An empty search text matches nothing; nor does one no record can hold.
  if (search.empty() || search.size() > record_length || replacement.size() < search.size()) return 0;
  if (lanes == SearchLanes::kPortable) return ReplaceWith<PortableLanes>(block, record_length, search, replacement);
  return ReplaceWith<VectorLanes>(block, record_length, search, replacement);
}

}  // namespace tovek
