#include "search/ruled_replace.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text/upper_case.h"
#include "text/word_rule.h"

namespace tovek {

namespace {

bool MatchesAt(std::string_view record, size_t at, std::string_view search, bool match_case) {
  if (match_case) return std::memcmp(record.data() + at, search.data(), search.size()) == 0;
  for (size_t i = 0; i < search.size(); ++i) {
    if (UpperCaseByte(record[at + i]) != UpperCaseByte(search[i])) return false;
  }
  return true;
}

// The positions that can begin a match, in order: those of the search
// text's first byte and, when it is a letter folded, of its other case.
// memchr does the skipping; each byte's next place is looked for again only
// once the search has passed it, so a record is scanned about once.
class Candidates {
 public:
  Candidates(std::string_view record, size_t last, char first, bool match_case) : record_(record), last_(last) {
    const char upper = UpperCaseByte(first);
    const bool letter = upper >= 'A' && upper <= 'Z';
    bytes_[0] = match_case || !letter ? first : upper;
    bytes_[1] = match_case || !letter ? first : static_cast<char>(upper + ('a' - 'A'));
  }

  // The first candidate at or after `at`, or past `last` when none is left.
  size_t From(size_t at) {
    for (size_t i = 0; i < 2; ++i) {
      if (next_[i] < at || !looked_[i]) {
        next_[i] = Find(bytes_[i], at);
        looked_[i] = true;
      }
    }
    return std::min(next_[0], next_[1]);
  }

 private:
  size_t Find(char byte, size_t at) const {
    if (at > last_) return last_ + 1;
    const void* hit = std::memchr(record_.data() + at, byte, last_ - at + 1);
    return hit == nullptr ? last_ + 1 : static_cast<size_t>(static_cast<const char*>(hit) - record_.data());
  }

  std::string_view record_;
  size_t last_;
  char bytes_[2];
  size_t next_[2] = {0, 0};
  bool looked_[2] = {false, false};
};

}  // namespace

int64_t ReplaceInRecordByRule(std::span<char> record, std::string_view search, std::string_view replacement,
                              const MatchRule& rule, const MatchWritten& on_match) {
  if (search.empty() || search.size() > record.size()) return 0;
  const std::string_view text(record.data(), record.size());
  const size_t last = record.size() - search.size();
  Candidates candidates(text, last, search.front(), rule.match_case);
  int64_t count = 0;
  size_t at = 0;
  // Word edges are judged on the record as read, as grep -o and perl judge
  // them: what was written before is not searched again, and the one byte
  // of it that can be a later match's neighbour, its last, is kept as read.
  size_t written_end = 0;
  char last_as_read = 0;
  const auto stands_as_word = [&](size_t match) {
    if (match > 0) {
      const char left = match == written_end ? last_as_read : text[match - 1];
      if (IsWordByte(static_cast<uint8_t>(left))) return false;
    }
    const size_t end = match + search.size();
    return end >= text.size() || !IsWordByte(static_cast<uint8_t>(text[end]));
  };
  while (at <= last) {
    at = candidates.From(at);
    if (at > last) break;
    if (!MatchesAt(text, at, search, rule.match_case) || (rule.whole_word && !stands_as_word(at))) {
      ++at;
      continue;
    }
    const size_t written = std::min(replacement.size(), record.size() - at);
    if (written > 0) {
      written_end = at + written;
      last_as_read = record[written_end - 1];
    }
    std::memcpy(record.data() + at, replacement.data(), written);
    ++count;
    if (on_match) on_match(at, written);
    at += replacement.size();
  }
  return count;
}

ReportingReplace::ReportingReplace(std::string_view search, std::string_view replacement, const MatchRule& rule,
                                   const ReplacementReport& report)
    : search_(search), replacement_(replacement), rule_(rule), report_(report) {}

int64_t ReportingReplace::Record(std::span<char> record, int64_t record_number) {
  if (!report_) return ReplaceInRecordByRule(record, search_, replacement_, rule_);
  as_read_.assign(record.data(), record.size());
  matches_.clear();
  const int64_t count = ReplaceInRecordByRule(record, search_, replacement_, rule_, [this](size_t at, size_t written) {
    matches_.push_back({at, written});
  });
  const std::string_view after(record.data(), record.size());
  for (const Written& match : matches_) {
    report_(ReplacementSite{record_number, static_cast<int64_t>(match.at) + 1, search_.size(), match.written, as_read_,
                            after});
  }
  return count;
}

int64_t ReplaceInBlockByRule(std::span<char> block, size_t record_length, int64_t first_record, std::string_view search,
                             std::string_view replacement, const MatchRule& rule, const ReplacementReport& report) {
  ReportingReplace edit(search, replacement, rule, report);
  int64_t count = 0;
  int64_t record_number = first_record;
  for (size_t at = 0; at + record_length <= block.size(); at += record_length, ++record_number) {
    count += edit.Record(block.subspan(at, record_length), record_number);
  }
  return count;
}

}  // namespace tovek
