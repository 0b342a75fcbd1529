// The content of generated schedule records, shared by the file generator and
// the microbenchmarks so both measure the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace tovek {

// How often the search word occurs in a record.
enum class Density {
  kNone,    // never
  kOne,     // exactly once, at a varying column
  kDense,   // every byte: the record is the one-letter word, over and over
  kSparse,  // once in every 1,000th record, never in the others
  kRuns     // the record is 'a's, searched for "aa": a match every two bytes
};

std::optional<Density> ParseDensity(std::string_view name);
std::string_view DensityName(Density density);

// The word each density is searched for. The dense word is one letter, so
// every byte of a dense record is a match and the search never skips ahead.
std::string_view SearchWordFor(Density density);

// Record `index` (1-based) of `length` bytes: schedule-like filler (letters
// of both cases, digits, blanks, punctuation, a few bytes above 7Fh and NULs)
// that can never hold the word, with the word placed as `density` says, its
// letters in mixed case. The same engine state gives the same record.
std::string MakeRecord(size_t length, Density density, int64_t index, std::mt19937& engine);

// Occurrences of `word` in `record`, ignoring the case of ASCII letters and
// counted the way the editor counts them: the search resumes after each
// match. Written without the editor's code so it can check the editor.
int64_t CountOccurrences(std::string_view record, std::string_view word);

}  // namespace tovek
