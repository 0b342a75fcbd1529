/*
 * Builds record bytes from a density and a caller's random engine, and counts matches by a plain
 * scan that shares only the case folding with the builder. The density picks the search word, and
 * the word decides which bytes the filler may use. The engine is the only state carried between
 * records, so changing the number or order of draws changes every later record.
 */
#include "schedule_records.h"

#include <algorithm>

namespace tovek {

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

// Draws from the engine only for letters, one draw each, since an upper-case letter that stays as
// it is fails the second range test.
char MixCase(char c, std::mt19937& engine) {
  if (c >= 'A' && c <= 'Z' && (engine() & 1) != 0) return static_cast<char>(c + ('a' - 'A'));
  if (c >= 'a' && c <= 'z' && (engine() & 1) != 0) return static_cast<char>(c - ('a' - 'A'));
  return c;
}

// Filler that holds neither case of the word's first letter, so no
// occurrence can start inside it.
std::string FillerAlphabet(std::string_view word) {
  // The repeated blank makes blanks likelier than any other byte.
  static constexpr std::string_view kBytes =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789      :-/.,\x82\xC4\xE4";
  const char first = FoldCase(word.front());
  std::string alphabet;
  for (const char c : kBytes) {
    if (FoldCase(c) != first) alphabet.push_back(c);
  }
  // Added separately because a NUL inside the literal would end the view there.
  alphabet.push_back('\0');
  return alphabet;
}

std::string Filler(size_t length, std::string_view word, std::mt19937& engine) {
  const std::string alphabet = FillerAlphabet(word);
  std::string filler(length, ' ');
  for (char& c : filler) c = alphabet[engine() % alphabet.size()];
  return filler;
}

std::string Mixed(std::string_view word, std::mt19937& engine) {
  std::string mixed(word);
  for (char& c : mixed) c = MixCase(c, engine);
  return mixed;
}

}  // namespace

std::optional<Density> ParseDensity(std::string_view name) {
  if (name == "none") return Density::kNone;
  if (name == "one") return Density::kOne;
  if (name == "dense") return Density::kDense;
  if (name == "sparse") return Density::kSparse;
  if (name == "runs") return Density::kRuns;
  return std::nullopt;
}

std::string_view DensityName(Density density) {
  switch (density) {
    case Density::kNone: return "none";
    case Density::kOne: return "one";
    case Density::kDense: return "dense";
    case Density::kSparse: return "sparse";
    case Density::kRuns: return "runs";
  }
  return "none";
}

std::string_view SearchWordFor(Density density) {
  switch (density) {
    case Density::kDense: return "q";
    case Density::kRuns: return "aa";
    default: return "monday";
  }
}

std::string MakeRecord(size_t length, Density density, int64_t index, std::mt19937& engine) {
  const std::string_view word = SearchWordFor(density);
  if (density == Density::kDense || density == Density::kRuns) {
    std::string record(length, word.front());
    for (char& c : record) c = MixCase(c, engine);
    return record;
  }
  std::string record = Filler(length, word, engine);
  const bool placed_here = density == Density::kOne || (density == Density::kSparse && index % 1000 == 0);
  // The size test also keeps the unsigned subtraction below from wrapping. For a 6-letter word in
  // 210 bytes the column is 0 to 204, and 204 ends on the last byte.
  if (placed_here && word.size() <= length) {
    const size_t column = engine() % (length - word.size() + 1);
    const std::string placed = Mixed(word, engine);
    std::copy(placed.begin(), placed.end(), record.begin() + static_cast<std::ptrdiff_t>(column));
  }
  return record;
}

int64_t CountOccurrences(std::string_view record, std::string_view word) {
  // An empty word would match without advancing, and the loop would never end.
  if (word.empty()) return 0;
  int64_t count = 0;
  size_t at = 0;
  while (at + word.size() <= record.size()) {
    const bool match = std::equal(word.begin(), word.end(), record.begin() + static_cast<std::ptrdiff_t>(at),
                                  [](char w, char r) { return FoldCase(w) == FoldCase(r); });
    if (!match) {
      ++at;
      continue;
    }
    ++count;
    // Matches never overlap: "aa" in "aaaaa" matches at 0 and 2, giving 2.
    at += word.size();
  }
  return count;
}

}  // namespace tovek
