// The in-record replace on one record, for each record length and density of
// the search word. The replacement is the word in other letters' case, so a
// record matches as often on every iteration as on the first and needs no
// fresh copy inside the timed loop. On the dense record a two-letter
// replacement of the one-letter search text is timed too: each match then
// covers the next letter as well, and the general search loop does the work.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "schedule_records.h"
#include "search/replace_in_record.h"

namespace {

void BM_ReplaceInRecord(benchmark::State& state, size_t length, tovek::Density density, size_t repeats) {
  std::mt19937 engine(7);
  std::string record = tovek::MakeRecord(length, density, engine);
  const std::string search(tovek::SearchWordFor(density));
  std::string replacement;
  for (size_t i = 0; i < repeats; ++i) replacement += tovek::UpperCase(search);
  // A longer replacement covers the occurrences it overwrites.
  const int64_t expected =
      repeats == 1 ? tovek::CountOccurrences(record, search) : static_cast<int64_t>((length + repeats - 1) / repeats);
  int64_t replaced = 0;
  for (auto _ : state) {
    replaced = tovek::ReplaceInRecord(record, search, replacement);
    benchmark::DoNotOptimize(record.data());
    benchmark::ClobberMemory();
  }
  if (replaced != expected) {
    state.SkipWithError("the replace did not make the expected number of replacements");
    return;
  }
  state.counters["matches"] = static_cast<double>(expected);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
}

BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/none, 210, tovek::Density::kNone, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/one, 210, tovek::Density::kOne, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/dense, 210, tovek::Density::kDense, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/dense-2byte, 210, tovek::Density::kDense, 2);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/none, 430, tovek::Density::kNone, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/one, 430, tovek::Density::kOne, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/dense, 430, tovek::Density::kDense, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/dense-2byte, 430, tovek::Density::kDense, 2);

}  // namespace

BENCHMARK_MAIN();
