// The search on the file of a million tasks and 100,000 notes: a text of
// three characters through the index, one character by the scan, a text
// every task holds, and building the index of the whole file.
#include <benchmark/benchmark.h>

#include "sample_datafile.h"
#include "storage/search.h"

namespace {

void search_for(benchmark::State& state, const std::string& text, bool held_somewhere = true)
{
    TSQLiteDatabase& db = dense_data_file().db();
    daysearch::Found found;
    for (auto _ : state) {
        found = daysearch::find(db, text);
        benchmark::DoNotOptimize(found.total);
    }
    if (found.hits.empty() == held_somewhere)
        state.SkipWithError(held_somewhere ? "nothing found: the sample data is wrong" : "found what no row holds");
    state.counters["found"] = static_cast<double>(found.total);
    state.counters["listed"] = static_cast<double>(found.hits.size());
}

// A few thousand tasks and a few hundred notes hold "987".
void BM_search_three_chars(benchmark::State& state) { search_for(state, "987"); }
BENCHMARK(BM_search_three_chars)->Unit(benchmark::kMillisecond);

// Every task holds "报": the list fills at once, the count reads every row.
void BM_search_one_char(benchmark::State& state) { search_for(state, "报"); }
BENCHMARK(BM_search_one_char)->Unit(benchmark::kMillisecond);

// One character no row holds: only counted, but every row is read.
void BM_search_one_char_nowhere(benchmark::State& state) { search_for(state, "猫", false); }
BENCHMARK(BM_search_one_char_nowhere)->Unit(benchmark::kMillisecond);

// Two digits that one task in twenty holds: the newest are listed by
// walking the days, a few thousand rows deep.
void BM_search_two_chars_sparse(benchmark::State& state) { search_for(state, "98"); }
BENCHMARK(BM_search_two_chars_sparse)->Unit(benchmark::kMillisecond);

// Every task holds "周报" too: the two characters go by the scan.
void BM_search_two_chars_everywhere(benchmark::State& state) { search_for(state, "周报"); }
BENCHMARK(BM_search_two_chars_everywhere)->Unit(benchmark::kMillisecond);

// Three characters that every task holds: counted by the index, listed by
// walking the days from the newest.
void BM_search_three_chars_everywhere(benchmark::State& state) { search_for(state, "周报并"); }
BENCHMARK(BM_search_three_chars_everywhere)->Unit(benchmark::kMillisecond);

// What a file written before the index costs once, at its first start.
void BM_search_index_build(benchmark::State& state)
{
    TSQLiteDatabase& db = dense_data_file().db();
    for (auto _ : state) {
        state.PauseTiming();
        daysearch::drop_search_index(db);
        state.ResumeTiming();
        daysearch::build_search_index(db);
    }
}
BENCHMARK(BM_search_index_build)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
