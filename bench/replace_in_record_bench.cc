// The in-record replace on one record, for each record length and density of
// the search word. The replacement is the word in other letters' case, so a
// record matches as often on every iteration as on the first and needs no
// fresh copy inside the timed loop.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "schedule_records.h"
#include "search/replace_in_record.h"

namespace {

void BM_ReplaceInRecord(benchmark::State& state, size_t length, tovek::Density density) {
  std::mt19937 engine(7);
  std::string record = tovek::MakeRecord(length, density, engine);
  const std::string search(tovek::SearchWordFor(density));
  const std::string replacement = tovek::UpperCase(search);
  const int64_t expected = tovek::CountOccurrences(record, search);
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

BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/none, 210, tovek::Density::kNone);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/one, 210, tovek::Density::kOne);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/dense, 210, tovek::Density::kDense);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/none, 430, tovek::Density::kNone);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/one, 430, tovek::Density::kOne);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/dense, 430, tovek::Density::kDense);

}  // namespace

BENCHMARK_MAIN();
