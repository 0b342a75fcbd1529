// The search on its own, for each record length and density of the search
// word: one record through ReplaceInRecord, and a block of the walk's size
// through ReplaceInBlock, by each of its lanes (the wide ones only where the
// processor runs them). The replacement is the word in
// other letters' case, so a record matches as often on every iteration as on
// the first and needs no fresh copy inside the timed loop. On the dense
// record a two-letter replacement of the one-letter search text is timed
// too: each match then covers the next letter as well, and the general
// search loop does the work.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "schedule_records.h"
#include "search/record_walk.h"
#include "search/replace_in_block.h"
#include "search/replace_in_record.h"
#include "search/search_pattern.h"
#include "text/upper_case.h"

namespace {

std::string Replacement(tovek::Density density, size_t repeats) {
  std::string replacement;
  for (size_t i = 0; i < repeats; ++i) replacement += tovek::UpperCase(tovek::SearchWordFor(density));
  return replacement;
}

// A longer replacement covers the occurrences it overwrites.
int64_t Expected(const std::string& record, tovek::Density density, size_t repeats) {
  const std::string_view word = tovek::SearchWordFor(density);
  if (repeats == 1) return tovek::CountOccurrences(record, word);
  const size_t width = repeats * word.size();
  return static_cast<int64_t>((record.size() + width - 1) / width);
}

void BM_ReplaceInRecord(benchmark::State& state, size_t length, tovek::Density density, size_t repeats) {
  std::mt19937 engine(7);
  std::string record = tovek::MakeRecord(length, density, 2, engine);
  const std::string search(tovek::SearchWordFor(density));
  const std::string replacement = Replacement(density, repeats);
  const int64_t expected = Expected(record, density, repeats);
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

// A block of the walk's size, as the walk hands it over: edited in place,
// as a dry run does, or into another block, as an edit does to keep the
// block as read.
void BM_ReplaceInBlock(benchmark::State& state, size_t length, tovek::Density density, size_t repeats,
                       tovek::SearchLanes lanes, bool into_copy) {
  std::mt19937 engine(7);
  std::string block;
  int64_t expected = 0;
  for (int64_t index = 2; block.size() + length <= tovek::kWalkBlockBytes; ++index) {
    const std::string record = tovek::MakeRecord(length, density, index, engine);
    expected += Expected(record, density, repeats);
    block += record;
  }
  const tovek::SearchPattern search = tovek::SearchPattern::IgnoringLetterCase(tovek::SearchWordFor(density));
  const std::string replacement = Replacement(density, repeats);
  std::string edited(block.size(), '\0');
  int64_t replaced = 0;
  for (auto _ : state) {
    replaced = into_copy ? tovek::ReplaceInBlockCopy(block, edited, length, search, replacement, lanes)
                         : tovek::ReplaceInBlock(block, length, search, replacement, lanes);
    benchmark::DoNotOptimize(block.data());
    benchmark::DoNotOptimize(edited.data());
    benchmark::ClobberMemory();
  }
  if (replaced != expected) {
    state.SkipWithError("the replace did not make the expected number of replacements");
    return;
  }
  state.counters["matches"] = static_cast<double>(expected) / static_cast<double>(block.size() / length);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(block.size() / length));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}

using tovek::Density;
using tovek::SearchLanes;

// The names are the rows of the bench table, as written.
// clang-format off
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/none, 210, Density::kNone, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/one, 210, Density::kOne, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/dense, 210, Density::kDense, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 210/dense-2byte, 210, Density::kDense, 2);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/none, 430, Density::kNone, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/one, 430, Density::kOne, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/dense, 430, Density::kDense, 1);
BENCHMARK_CAPTURE(BM_ReplaceInRecord, 430/dense-2byte, 430, Density::kDense, 2);
// clang-format on

// The block rows, registered at the start so that a processor without the
// wide lanes shows no row for them rather than the vector lanes' figures
// under their name.
void RegisterBlockRows() {
  struct Lanes {
    const char* name;
    SearchLanes lanes;
  };
  struct Load {
    const char* name;
    Density density;
    size_t repeats;
  };
  const Lanes kLanes[] = {
      {"wide", SearchLanes::kWide}, {"vector", SearchLanes::kVector}, {"portable", SearchLanes::kPortable}};
  const Load kLoads[] = {{"none", Density::kNone, 1},
                         {"one", Density::kOne, 1},
                         {"dense", Density::kDense, 1},
                         {"dense-2byte", Density::kDense, 2},
                         {"runs", Density::kRuns, 1}};
  for (const Lanes& lanes : kLanes) {
    if (lanes.lanes == SearchLanes::kWide && !tovek::WideLanesAvailable()) continue;
    for (const Load& load : kLoads) {
      for (const bool into_copy : {false, true}) {
        const std::string name =
            std::string("BM_ReplaceInBlock/430/") + load.name + "/" + lanes.name + (into_copy ? "/copy" : "");
        benchmark::RegisterBenchmark(name.c_str(), BM_ReplaceInBlock, 430, load.density, load.repeats, lanes.lanes,
                                     into_copy);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterBlockRows();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
