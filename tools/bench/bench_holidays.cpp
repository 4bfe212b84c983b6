// The holiday arrangements as the start-up reads them: every shipped year
// parsed and made into the table the month view asks, with no folder of
// newer files beside the data file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "calendar/holidays.h"
#include "storage/holidayfiles.h"

namespace {

void BM_holidays_load(benchmark::State& state)
{
    const std::string no_folder = (std::filesystem::temp_directory_path() / "velkin-bench-no-such-folder/").string();
    for (auto _ : state) {
        const LoadedArrangements loaded = load_arrangements(no_folder);
        const holidays::HolidayCalendar calendar(loaded.years);
        benchmark::DoNotOptimize(calendar.years().size());
    }
    const LoadedArrangements loaded = load_arrangements(no_folder);
    if (!loaded.problems.empty() || loaded.years.size() < 20)
        state.SkipWithError("the shipped arrangements do not load");
}
BENCHMARK(BM_holidays_load)->Unit(benchmark::kMicrosecond);

}  // namespace
