#include "search/replace_in_block.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
#if defined(__clang__)
// The C library's header returns C's _Bool, which C++ under clang does not
// know by that name.
using _Bool = bool;
#endif
#include <sys/platform/x86.h>
#else
#include <cpuid.h>
#endif
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovek {

namespace {

// Bytes one compare of the search text takes, and positions the scan tries
// at once (two of those compares, or one of the wide lanes); bit i of a
// LaneBits stands for the position i of either.
constexpr size_t kLanes = 16;
constexpr size_t kScanWindow = 2 * kLanes;
using LaneBits = uint32_t;

bool ByteMatches(char c, char folded, char mask) { return static_cast<char>(c | mask) == folded; }

LaneBits LowBits(size_t count) { return (LaneBits{1} << count) - 1; }

// One byte of the search text that the first look at a position compares:
// the first and the last, so most positions are given up after two bytes.
// The vector lanes take the first at offset 0, so that its load is the
// window's own bytes, which a scan into a copy stores as they are.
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

// Bit i: byte i of the `count` from `at` on matches byte i of a text
// prepared as the search text is.
LaneBits PlainEqualBytes(const char* at, size_t count, const char* folded, const char* masks) {
  LaneBits bits = 0;
  for (size_t i = 0; i < count; ++i) bits |= static_cast<LaneBits>(ByteMatches(at[i], folded[i], masks[i])) << i;
  return bits;
}

// Byte i of `to` is byte i of `from`, or the replacement where that
// matches; `from` and `to` are the same bytes or do not overlap.
int64_t PlainSubstitute(const char* from, char* to, size_t size, char folded, char mask, char replacement) {
  int64_t count = 0;
  for (size_t i = 0; i < size; ++i) {
    const char old = from[i];
    const bool hit = ByteMatches(old, folded, mask);
    to[i] = hit ? replacement : old;
    count += hit ? 1 : 0;
  }
  return count;
}

// The comparisons of a whole window, as plain loops.
class PortableLanes {
 public:
  PortableLanes(const SearchPattern& search, const Probe& first, const Probe& second)
      : search_(search), first_(first), second_(second) {}

  LaneBits ScanCandidates(const char* at) const { return PlainCandidates(at, kScanWindow, first_, second_); }
  LaneBits ScanCandidatesCopying(const char* at, char* to) const {
    std::memcpy(to, at, kScanWindow);
    return ScanCandidates(at);
  }
  LaneBits EqualBytes(const char* at, size_t part) const {
    return PlainEqualBytes(at, kLanes, search_.folded() + part, search_.masks() + part);
  }
  static LaneBits EqualTo(const char* at, const char* folded, const char* masks) {
    return PlainEqualBytes(at, kLanes, folded, masks);
  }
  // The first `count` bytes of `bytes` over those at `to`, whose bytes as
  // read are at `old`.
  static void WriteFirst(char* to, const char* /*old*/, const char* bytes, size_t count) {
    std::memcpy(to, bytes, count);
  }

  static int64_t Substitute(const char* from, char* to, size_t size, char folded, char mask, char replacement) {
    return PlainSubstitute(from, to, size, folded, mask, replacement);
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

// Sixteen bytes from kLanes - n on: n bytes FFh, then zeros.
constexpr std::array<char, 2 * kLanes> kFirstBytes = {'\xff', '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', '\xff',
                                                      '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', '\xff'};

// The same comparisons, sixteen bytes an instruction. The probes and the
// search text's first sixteen bytes are kept in registers of the object's
// own: the search stores into the block through a char pointer, which may
// alias any byte, so whatever it read from memory it would read again.
class Sse2Lanes {
 public:
  Sse2Lanes(const SearchPattern& search, const Probe& first, const Probe& second)
      : search_(search),
        second_offset_(second.offset),
        first_folded_(_mm_set1_epi8(first.folded)),
        first_mask_(_mm_set1_epi8(first.mask)),
        second_folded_(_mm_set1_epi8(second.folded)),
        second_mask_(_mm_set1_epi8(second.mask)),
        head_folded_(Load(search.folded())),
        head_mask_(Load(search.masks())) {}

  [[gnu::always_inline]] LaneBits ScanCandidates(const char* at) const {
    return Candidates(Load(at), at) | Candidates(Load(at + kLanes), at + kLanes) << kLanes;
  }

  // As ScanCandidates, with the window's bytes stored at `to` on the way:
  // the first probe loads them anyway.
  [[gnu::always_inline]] LaneBits ScanCandidatesCopying(const char* at, char* to) const {
    const __m128i low = Load(at);
    const __m128i high = Load(at + kLanes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + kLanes), high);
    return Candidates(low, at) | Candidates(high, at + kLanes) << kLanes;
  }

  [[gnu::always_inline]] LaneBits EqualBytes(const char* at, size_t part) const {
    if (part == 0) return Bits(MatchingLanes(Load(at), head_folded_, head_mask_));
    return Bits(MatchingLanes(Load(at), Load(search_.folded() + part), Load(search_.masks() + part)));
  }

  [[gnu::always_inline]] static LaneBits EqualTo(const char* at, const char* folded, const char* masks) {
    return Bits(MatchingLanes(Load(at), Load(folded), Load(masks)));
  }

  // A blend of the first `count` bytes, and a store of all sixteen: the
  // others are written as they were read, from `old`.
  [[gnu::always_inline]] static void WriteFirst(char* to, const char* old, const char* bytes, size_t count) {
    const __m128i taken = Load(kFirstBytes.data() + kLanes - count);
    const __m128i blended = _mm_or_si128(_mm_and_si128(taken, Load(bytes)), _mm_andnot_si128(taken, Load(old)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), blended);
  }

  // A compare and a blend over the whole block, with the matches counted in
  // byte lanes that are summed before any of them can wrap.
  static int64_t Substitute(const char* from, char* to, size_t size, char folded, char mask, char replacement) {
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
        const __m128i old = Load(from + at);
        const __m128i hit = MatchingLanes(old, folded_lanes, mask_lanes);
        const __m128i blended = _mm_or_si128(_mm_and_si128(hit, replacement_lanes), _mm_andnot_si128(hit, old));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), blended);
        counts = _mm_sub_epi8(counts, hit);
      }
      const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
      count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
    return count + PlainSubstitute(from + at, to + at, size - at, folded, mask, replacement);
  }

 private:
  // `at`'s own bytes, `bytes`, go to the first probe: the text's first byte.
  [[gnu::always_inline]] LaneBits Candidates(__m128i bytes, const char* at) const {
    const __m128i first = MatchingLanes(bytes, first_folded_, first_mask_);
    const __m128i second = MatchingLanes(Load(at + second_offset_), second_folded_, second_mask_);
    return Bits(_mm_and_si128(first, second));
  }

  const SearchPattern& search_;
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

#if defined(__x86_64__) && defined(__SSE2__)
// AVX2, which not every x86-64 has: its code is compiled for it function by
// function, never a whole file, so that nothing an AVX2-less processor may
// run (an inline function from a header the linker picks from this file)
// holds an instruction of it, and it is run only where the processor has it.
[[gnu::target("avx2")]] __m256i WideLoad(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

[[gnu::target("avx2")]] __m256i WideMatchingLanes(__m256i bytes, __m256i folded, __m256i mask) {
  return _mm256_cmpeq_epi8(_mm256_or_si256(bytes, mask), folded);
}

// The scan's window of 32 positions in one compare a probe; the compares of
// a candidate and the writes of replacements stay those of Sse2Lanes, whose
// sixteen bytes hold most search texts and replacements whole. Its AVX2
// functions are not forced inline: the compilers first compile the search
// routine for these lanes on its own, without AVX2, and refuse a forced
// inline there; they inline them once the routine sits in its AVX2 entry.
class Avx2Lanes {
 public:
  [[gnu::target("avx2")]] Avx2Lanes(const SearchPattern& search, const Probe& first, const Probe& second)
      : narrow_(search, first, second),
        second_offset_(second.offset),
        first_folded_(_mm256_set1_epi8(first.folded)),
        first_mask_(_mm256_set1_epi8(first.mask)),
        second_folded_(_mm256_set1_epi8(second.folded)),
        second_mask_(_mm256_set1_epi8(second.mask)) {}

  [[gnu::target("avx2")]] LaneBits ScanCandidates(const char* at) const { return Candidates(WideLoad(at), at); }

  [[gnu::target("avx2")]] LaneBits ScanCandidatesCopying(const char* at, char* to) const {
    const __m256i bytes = WideLoad(at);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), bytes);
    return Candidates(bytes, at);
  }

  [[gnu::always_inline]] LaneBits EqualBytes(const char* at, size_t part) const { return narrow_.EqualBytes(at, part); }
  [[gnu::always_inline]] static LaneBits EqualTo(const char* at, const char* folded, const char* masks) {
    return Sse2Lanes::EqualTo(at, folded, masks);
  }
  [[gnu::always_inline]] static void WriteFirst(char* to, const char* old, const char* bytes, size_t count) {
    Sse2Lanes::WriteFirst(to, old, bytes, count);
  }

  // As Sse2Lanes::Substitute, 32 bytes an instruction; the tail of fewer
  // goes to it.
  [[gnu::target("avx2")]] static int64_t Substitute(const char* from, char* to, size_t size, char folded, char mask,
                                                    char replacement) {
    constexpr size_t kWidth = sizeof(__m256i);
    const __m256i folded_lanes = _mm256_set1_epi8(folded);
    const __m256i mask_lanes = _mm256_set1_epi8(mask);
    const __m256i replacement_lanes = _mm256_set1_epi8(replacement);
    constexpr size_t kMostBeforeWrap = 255 * kWidth;
    int64_t count = 0;
    size_t at = 0;
    while (size - at >= kWidth) {
      const size_t stop = at + std::min(kMostBeforeWrap, (size - at) / kWidth * kWidth);
      __m256i counts = _mm256_setzero_si256();
      for (; at < stop; at += kWidth) {
        const __m256i old = WideLoad(from + at);
        const __m256i hit = WideMatchingLanes(old, folded_lanes, mask_lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at), _mm256_blendv_epi8(old, replacement_lanes, hit));
        counts = _mm256_sub_epi8(counts, hit);
      }
      const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
      const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
      count += _mm_cvtsi128_si64(_mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves)));
    }
    return count + Sse2Lanes::Substitute(from + at, to + at, size - at, folded, mask, replacement);
  }

 private:
  [[gnu::target("avx2")]] LaneBits Candidates(__m256i bytes, const char* at) const {
    const __m256i first = WideMatchingLanes(bytes, first_folded_, first_mask_);
    const __m256i second = WideMatchingLanes(WideLoad(at + second_offset_), second_folded_, second_mask_);
    return static_cast<LaneBits>(_mm256_movemask_epi8(_mm256_and_si256(first, second)));
  }

  Sse2Lanes narrow_;
  size_t second_offset_;
  __m256i first_folded_;
  __m256i first_mask_;
  __m256i second_folded_;
  __m256i second_mask_;
};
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

  // Where the record has less room left than the replacement, it is cut at
  // the record's end.
  [[gnu::always_inline]] void Write(char* to, size_t room) const {
    if (size_ > room) {
      std::memcpy(to, text_.data(), room);
    } else if (size_ > kLanes) {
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

// Matches back to back, as in a record that repeats the search text: after
// a match the next can only start where the replacement ends, then one
// replacement's width further, and so on. With a replacement of at most
// half a window, a window holds two or more of those steps, and one compare
// tries them all, against the text repeated at the replacement's width with
// bytes that match anything (mask and byte FFh) between the copies; one
// blend writes the replacements of all the steps that matched.
class BackToBack {
 public:
  BackToBack(const SearchPattern& search, std::string_view replacement)
      : width_(replacement.size()), steps_(width_ <= kLanes / 2 ? kLanes / width_ : 0) {
    if (steps_ == 0) return;
    for (size_t matched = 0; matched <= kLanes; ++matched) steps_matched_[matched] = std::min(matched / width_, steps_);
    for (size_t i = 0; i < kLanes; ++i) {
      const size_t offset = i % width_;
      const bool in_text = offset < search.size();
      folded_[i] = in_text ? search.folded()[offset] : '\xff';
      masks_[i] = in_text ? search.masks()[offset] : '\xff';
      bytes_[i] = replacement[offset];
    }
  }

  // 0 when no two steps fit in a window.
  size_t steps() const { return steps_; }
  // The bytes the steps of one window cover.
  size_t span() const { return steps_ * width_; }
  // How many steps from the first on match, given a window's EqualTo bits:
  // from a table, since a division by the width would cost more than the
  // whole compare.
  size_t MatchedSteps(LaneBits bits) const { return steps_matched_[std::countr_one(bits & LowBits(kLanes))]; }
  const char* folded() const { return folded_.data(); }
  const char* masks() const { return masks_.data(); }
  // The replacement repeated.
  const char* bytes() const { return bytes_.data(); }

 private:
  size_t width_;
  size_t steps_;
  std::array<char, kLanes> folded_{};
  std::array<char, kLanes> masks_{};
  std::array<char, kLanes> bytes_{};
  std::array<uint8_t, kLanes + 1> steps_matched_{};
};

// The whole search text at `start`: a text of up to sixteen bytes in one
// compare, a longer one a part at a time.
template <class Lanes>
bool LongMatchAt(const Lanes& lanes, const char* block, size_t size, size_t start, const SearchPattern& search) {
  for (size_t part = 0; part < search.size(); part += kLanes) {
    const size_t width = std::min(kLanes, search.size() - part);
    const char* const at = block + start + part;
    const LaneBits bits = start + part + kLanes <= size
                              ? lanes.EqualBytes(at, part)
                              : PlainEqualBytes(at, width, search.folded() + part, search.masks() + part);
    const LaneBits all = LowBits(width);
    if ((bits & all) != all) return false;
  }
  return true;
}

template <class Lanes>
[[gnu::always_inline]] inline bool MatchesAt(const Lanes& lanes, const char* block, size_t size, size_t start,
                                             const SearchPattern& search, LaneBits whole_text) {
  if (search.size() <= kLanes && start + kLanes <= size) {
    return (lanes.EqualBytes(block + start, 0) & whole_text) == whole_text;
  }
  return LongMatchAt(lanes, block, size, start, search);
}

// The end of the record that holds `start`, which lies at or after
// `record_end`: most often the very next record, which an addition finds;
// a division, which costs as much as the search of a few windows, is left
// for a scan that passed whole records without a candidate.
size_t RecordEndAfter(size_t start, size_t record_end, size_t record_length, size_t size) {
  size_t end = record_end + record_length;
  if (start >= end) end = (start / record_length + 1) * record_length;
  return std::min(end, size);
}

// Positions the scan takes a turn: two windows, whose candidates one bit
// mask of a group holds.
constexpr size_t kScanGroup = 2 * kScanWindow;
using GroupBits = uint64_t;
// Groups scanned before their candidates are tried: a chunk of 4 KiB, one
// bit a group in a register to tell which hold any, and its bytes still in
// the nearest cache when they are tried.
constexpr size_t kChunkGroups = 64;

// The bits of the positions from `skip` on: all for 0, none for 64 or more.
GroupBits BitsFrom(size_t skip) { return skip >= kScanGroup ? 0 : ~GroupBits{0} << skip; }

// The block searched from its start to its end, one scan that runs on
// across the ends of records: a candidate that would cross its record's end
// is dropped, a replacement is cut there, and the search resumes at the next
// record's start if not before. All of it in one function, with what the
// loops compare against in locals: the search stores into the block through
// a char pointer, which may alias anything in memory, so whatever the loops
// read from memory they would read again after every replacement.
//
// The scan runs a chunk at a time in two passes. The first finds the
// candidates of each group and marks the groups that hold any, with no
// branch but its loop's: where each match would end a loop that scans until
// a candidate, at a place no predictor can know, the search would pay a
// mispredicted branch a match, which in a file with a match a record costs
// more than the compares. The second tries the marked candidates in order,
// dropping those before the place the last replacement ended. Both read the
// bytes as they were before the chunk's replacements, which lie before that
// place and so never under a candidate still to try.
//
// The block is read at `from` and edited at `to`: the same bytes, or, with
// kCopy, another block of the same size that receives every byte, each
// window stored there from the scan's own loads, so the copy costs no pass
// of its own. The first pass stores a chunk before the second writes any
// replacement in it, and the next chunk starts where the last replacement
// ended if that is further on, so no store of the scan meets a replacement.
//
// Inlined into each lanes' own entry below, so that the wide lanes' scan is
// compiled with the instructions it needs and no other code is.
template <class Lanes, bool kCopy>
[[gnu::always_inline]] inline int64_t ReplaceMatches(const char* const from, char* const to, const size_t size,
                                                     const size_t record_length, const SearchPattern& search,
                                                     std::string_view replacement) {
  const size_t text_size = search.size();
  // The rest of the block from `at` on, as it was read.
  const auto copy_rest = [=](size_t at) {
    if constexpr (kCopy) std::memcpy(to + at, from + at, size - at);
  };
  if (size < text_size) {
    copy_rest(0);
    return 0;
  }
  const Probe first = ProbeAt(search, 0);
  const Probe second = ProbeAt(search, text_size - 1);
  const Lanes lanes(search, first, second);
  // The candidates of the window at `at`, the window copied on the way.
  const auto scan = [=, &lanes](size_t at) {
    if constexpr (kCopy) {
      return lanes.ScanCandidatesCopying(from + at, to + at);
    } else {
      return lanes.ScanCandidates(from + at);
    }
  };
  const ReplacementWriter writer(replacement);
  const BackToBack back_to_back(search, replacement);
  const size_t width = writer.size();
  const LaneBits whole_text = LowBits(std::min(kLanes, text_size));
  const LaneBits all_steps = LowBits(back_to_back.span());
  // The positions from which the text still fits in the block.
  const size_t starts = size - text_size + 1;
  // The candidates of a chunk's groups; bit g of `with_candidates` tells
  // whether group g holds any. Each group's bits are stored in a place of
  // their own, found before they are: a place that hung on the last group's
  // answer would make the processor wait for that before it loaded the
  // next group's bytes.
  std::array<GroupBits, kChunkGroups> group_bits;
  int64_t count = 0;
  size_t record_end = std::min(record_length, size);
  size_t at = 0;
  bool rest_copied = false;
  while (at < starts) {
    const bool reaches_end = starts - at <= kChunkGroups * kScanGroup;
    const size_t groups = std::min(kChunkGroups, (starts - at) / kScanGroup);
    uint64_t with_candidates = 0;
    size_t scanned = at;
    for (size_t group = 0; group < groups; ++group, scanned += kScanGroup) {
      const GroupBits bits = scan(scanned) | GroupBits{scan(scanned + kScanWindow)} << kScanWindow;
      group_bits[group] = bits;
      with_candidates |= uint64_t{bits != 0} << group;
    }
    if (reaches_end) {
      // Fewer positions than a group: a window while one fits, then a
      // position at a time, the rest of the block copied before any
      // replacement in it. A chunk of whole groups leaves none.
      const size_t left = starts - scanned;
      GroupBits bits = 0;
      if (left >= kScanWindow) {
        bits = scan(scanned);
        copy_rest(scanned + kScanWindow);
        bits |= GroupBits{PlainCandidates(from + scanned + kScanWindow, left - kScanWindow, first, second)}
                << kScanWindow;
      } else {
        copy_rest(scanned);
        bits = PlainCandidates(from + scanned, left, first, second);
      }
      if (left != 0) {
        group_bits[groups] = bits;
        with_candidates |= uint64_t{bits != 0} << groups;
      }
      rest_copied = true;
      scanned = starts;
    }
    // Where the search resumes: no candidate before it is tried.
    size_t next = at;
    while (with_candidates != 0) {
      const auto group = static_cast<size_t>(std::countr_zero(with_candidates));
      with_candidates &= with_candidates - 1;
      const size_t base = at + group * kScanGroup;
      GroupBits candidates = group_bits[group] & BitsFrom(next > base ? next - base : 0);
      while (candidates != 0) {
        const size_t start = base + static_cast<size_t>(std::countr_zero(candidates));
        candidates &= candidates - 1;
        if (start >= record_end) record_end = RecordEndAfter(start, record_end, record_length, size);
        if (start + text_size > record_end) continue;
        if (!MatchesAt(lanes, from, size, start, search, whole_text)) continue;
        const size_t last_start = record_end - text_size;
        writer.Write(to + start, record_end - start);
        ++count;
        size_t resume = start + width;
        // The write reached only bytes before `resume`, so its two probe
        // bytes, as read, tell whether the text can start there: where they
        // say it cannot, no step is tried.
        const bool next_may_match = resume <= last_start && ByteMatches(from[resume], first.folded, first.mask) &&
                                    ByteMatches(from[resume + text_size - 1], second.folded, second.mask);
        // The next position is tried first, and so on while it matches:
        // in dense records the next match starts where the replacement ends.
        // A window of steps at a time while one fits the record...
        while (next_may_match && back_to_back.steps() != 0 && resume + back_to_back.span() <= record_end &&
               resume + kLanes <= size) {
          const LaneBits bits = lanes.EqualTo(from + resume, back_to_back.folded(), back_to_back.masks());
          // Where every step matches, the next window's place does not wait
          // for the compare: the processor runs on ahead, as it guesses the
          // branch right.
          const size_t steps = (bits & all_steps) == all_steps ? back_to_back.steps() : back_to_back.MatchedSteps(bits);
          if (steps == 0) break;
          lanes.WriteFirst(to + resume, from + resume, back_to_back.bytes(), steps * width);
          count += static_cast<int64_t>(steps);
          resume += steps * width;
          if (steps != back_to_back.steps()) break;
        }
        // ...then one step at a time.
        while (next_may_match && resume <= last_start && MatchesAt(lanes, from, size, resume, search, whole_text)) {
          writer.Write(to + resume, record_end - resume);
          ++count;
          resume += width;
        }
        // A replacement cut at its record's end leaves the next record to
        // be searched from its start.
        next = std::min(resume, record_end);
        candidates &= BitsFrom(next - base);
      }
    }
    at = std::max(scanned, next);
  }
  // A match that ends where no text can start leaves the rest uncopied.
  if (!rest_copied) copy_rest(at);
  return count;
}

// `edited` holds the block as read, or receives it edited from `as_read`
// when that is not empty (both of a size): the one-byte substitution and
// the scan then read one and write the other, and the walk's copy of the
// block as read, kept to put back a record a full disk cuts, costs no pass
// of its own.
template <class Lanes>
[[gnu::always_inline]] inline int64_t ReplaceWith(std::string_view as_read, std::span<char> edited,
                                                  size_t record_length, const SearchPattern& search,
                                                  std::string_view replacement) {
  const char* const from = as_read.empty() ? edited.data() : as_read.data();
  const bool nothing_matches = search.empty() || search.size() > record_length || replacement.size() < search.size();
  // A one-byte text with a one-byte replacement: every match is one byte
  // wide, never near a record's end, and the search resumes at the next
  // byte, so one substitution over the whole block does it. This is the
  // case with the most matches a block can hold.
  if (!nothing_matches && search.size() == 1 && replacement.size() == 1) {
    return Lanes::Substitute(from, edited.data(), edited.size(), search.folded()[0], search.masks()[0], replacement[0]);
  }
  const bool copying = from != edited.data();
  // An empty search text matches nothing; nor does one no record can hold.
  if (nothing_matches) {
    if (copying) std::memcpy(edited.data(), from, edited.size());
    return 0;
  }
  if (copying) {
    return ReplaceMatches<Lanes, true>(from, edited.data(), edited.size(), record_length, search, replacement);
  }
  return ReplaceMatches<Lanes, false>(from, edited.data(), edited.size(), record_length, search, replacement);
}

// One entry for each lanes, of a name of its own, so a profile tells which
// of them ran.
int64_t ReplacePortably(std::string_view as_read, std::span<char> edited, size_t record_length,
                        const SearchPattern& search, std::string_view replacement) {
  return ReplaceWith<PortableLanes>(as_read, edited, record_length, search, replacement);
}

int64_t ReplaceByVector(std::string_view as_read, std::span<char> edited, size_t record_length,
                        const SearchPattern& search, std::string_view replacement) {
  return ReplaceWith<VectorLanes>(as_read, edited, record_length, search, replacement);
}

#if defined(__x86_64__) && defined(__SSE2__)
[[gnu::target("avx2")]] int64_t ReplaceByWideLanes(std::string_view as_read, std::span<char> edited,
                                                   size_t record_length, const SearchPattern& search,
                                                   std::string_view replacement) {
  return ReplaceWith<Avx2Lanes>(as_read, edited, record_length, search, replacement);
}
#endif

}  // namespace

#if defined(__x86_64__) && defined(__SSE2__)
namespace {

#if __has_include(<sys/platform/x86.h>)
// The C library asks the processor at the start of every program, for its
// own choice of routines, and keeps the answer: taken from there, it costs
// no question of our own. In a virtual machine each question traps, and
// the three the processor would be asked cost about 25 microseconds, as
// much as the search of a megabyte. "Active" means the system also saves
// the vector registers' upper halves on a switch.
bool ProcessorRunsAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
#else
// Asked of the processor at the first search, not at the start as the
// compiler's own check would: that links in a start-up routine that asks in
// every run, which in a virtual machine, where each question traps, adds
// about 0.1 ms to each start, --version's too. AVX2 runs where the processor
// has it and the system saves the vector registers' upper halves on a
// switch (XCR0 bits 1 and 2, which it announces with OSXSAVE).
[[gnu::target("xsave")]] bool ProcessorRunsAvx2() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & (bit_OSXSAVE | bit_AVX)) != (bit_OSXSAVE | bit_AVX)) return false;
  constexpr unsigned long long kVectorStates = 0x6;
  if ((_xgetbv(0) & kVectorStates) != kVectorStates) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & bit_AVX2) != 0;
}
#endif

}  // namespace
#endif

bool WideLanesAvailable() {
#if defined(__x86_64__) && defined(__SSE2__)
  // Asked once: the answer cannot change while the program runs.
  static const bool available = ProcessorRunsAvx2();
  return available;
#else
  return false;
#endif
}

SearchLanes BestSearchLanes() { return WideLanesAvailable() ? SearchLanes::kWide : SearchLanes::kVector; }

int64_t ReplaceInBlock(std::span<char> block, size_t record_length, const SearchPattern& search,
                       std::string_view replacement, SearchLanes lanes) {
  return ReplaceInBlockCopy({}, block, record_length, search, replacement, lanes);
}

int64_t ReplaceInBlockCopy(std::string_view as_read, std::span<char> edited, size_t record_length,
                           const SearchPattern& search, std::string_view replacement, SearchLanes lanes) {
  if (lanes == SearchLanes::kPortable) return ReplacePortably(as_read, edited, record_length, search, replacement);
#if defined(__x86_64__) && defined(__SSE2__)
  if (lanes == SearchLanes::kWide && WideLanesAvailable()) {
    return ReplaceByWideLanes(as_read, edited, record_length, search, replacement);
  }
#endif
  return ReplaceByVector(as_read, edited, record_length, search, replacement);
}

}  // namespace tovek
