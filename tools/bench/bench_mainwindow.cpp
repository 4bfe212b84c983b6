// The month view's redraw: header, 37 cells, their texts and the 62 mark
// queries against the sample data file, without painting.
#include <benchmark/benchmark.h>

#include <QDate>

#include "bench_window.h"
#include "sample_datafile.h"

namespace {

void redraw_month_of(benchmark::State& state, SampleDataFile& file, QDate month = QDate(2021, 3, 15))
{
    const auto window = bench_window(state, file, month);
    if (!window)
        return;
    for (auto _ : state)
        window->redraw_month(month);
}

void BM_redraw_month(benchmark::State& state) { redraw_month_of(state, sample_data_file()); }
BENCHMARK(BM_redraw_month)->Unit(benchmark::kMicrosecond);

void BM_redraw_month_dense(benchmark::State& state) { redraw_month_of(state, dense_data_file()); }
BENCHMARK(BM_redraw_month_dense)->Unit(benchmark::kMicrosecond);

// A month full of holiday marks: the National Day week with its two
// working Saturdays and Sundays.
void BM_redraw_month_dense_holidays(benchmark::State& state)
{
    redraw_month_of(state, dense_data_file(), QDate(2021, 10, 15));
}
BENCHMARK(BM_redraw_month_dense_holidays)->Unit(benchmark::kMicrosecond);

}  // namespace
