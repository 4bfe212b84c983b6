// The calendar exchange on the sample file of 100,000 tasks and 3,000
// notes: the export to an .ics file, and the import of that export into a
// new data file, as velkin_ics runs them.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "exchange/calendarfile.h"
#include "sample_datafile.h"
#include "storage/datafile.h"

namespace {

void BM_ics_export(benchmark::State& state)
{
    SampleDataFile& file = sample_data_file();
    const std::string out = file.folder() + "export.ics";
    for (auto _ : state) {
        const exchange::ExportReport report = exchange::export_calendar(file.db(), out);
        state.counters["tasks"] = report.tasks;
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
}
BENCHMARK(BM_ics_export)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ics_import_into_new_file(benchmark::State& state)
{
    SampleDataFile& file = sample_data_file();
    const std::string ics = file.folder() + "import.ics";
    exchange::export_calendar(file.db(), ics);
    const std::string target = file.folder() + "imported.db";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(target);
        create_data_file(target);
        state.ResumeTiming();
        auto db = open_data_file_at(target);
        const exchange::ImportReport report = exchange::import_calendar(*db, ics);
        state.counters["tasks"] = report.tasks;
    }
}
BENCHMARK(BM_ics_import_into_new_file)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
