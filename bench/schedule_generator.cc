// Writes a schedule file of generated records for the benchmarks:
//   schedule_generator FILE RECORD_LENGTH RECORD_COUNT none|one|dense|sparse|runs
// and prints the number of replacements a run over it must report (records
// 2 to the last), so the benchmark can check that the editor did the work.

#include <charconv>
#include <optional>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "schedule_records.h"

namespace {

constexpr int kMaxRecords = 32767;

std::optional<long> ParseNumber(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int Usage() {
  std::fprintf(stderr, "usage: schedule_generator FILE 210|430 RECORD_COUNT(1..%d) none|one|dense|sparse|runs\n",
               kMaxRecords);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  const std::string path = argv[1];
  const std::optional<long> length = ParseNumber(argv[2]);
  const std::optional<long> count = ParseNumber(argv[3]);
  const std::optional<tovek::Density> density = tovek::ParseDensity(argv[4]);
  if (!length || (*length != 210 && *length != 430)) return Usage();
  if (!count || *count < 1 || *count > kMaxRecords) return Usage();
  if (!density) return Usage();
  // The editor reads a length that is a multiple of both sizes as 430-byte
  // records, so such a file could not be a 210-byte file.
  if (*length == 210 && (*length * *count) % 430 == 0) {
    std::fprintf(stderr, "schedule_generator: %ld records of 210 bytes would be read as 430-byte records\n", *count);
    return 2;
  }

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::perror(path.c_str());
    return 1;
  }
  std::mt19937 engine(20261223);
  const std::string_view word = tovek::SearchWordFor(*density);
  int64_t expected = 0;
  for (long index = 1; index <= *count; ++index) {
    const std::string record = tovek::MakeRecord(static_cast<size_t>(*length), *density, index, engine);
    if (index >= 2) expected += tovek::CountOccurrences(record, word);
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  out.close();
  if (!out) {
    std::perror(path.c_str());
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(expected));
  return 0;
}
