// The repeating tasks of one month as the month view asks for them: a
// thousand series of every kind, some with an end, through one Span of the
// month with the shipped holiday arrangements.
#include <benchmark/benchmark.h>

#include <vector>

#include "calendar/repeat.h"
#include "storage/holidayfiles.h"

namespace {

using repeat::End;
using repeat::Frequency;
using repeat::MonthlyBy;
using repeat::Rule;

struct Series {
    Rule rule;
    DateCn::Date start;
};

// Series of the seven kinds in turn, started on days spread over 2020-2026;
// one in five ends after a count, another one in five at a date.
std::vector<Series> mixed_series(int n)
{
    constexpr Frequency kinds[] = {Frequency::daily,       Frequency::workdays, Frequency::weekly,
                                   Frequency::monthly,     Frequency::yearly,   Frequency::lunar_monthly,
                                   Frequency::lunar_yearly};
    std::vector<Series> all;
    for (int i = 0; i < n; ++i) {
        Rule r;
        r.frequency = kinds[i % 7];
        switch (r.frequency) {
        case Frequency::daily: r.interval = 1 + i % 3; break;
        case Frequency::weekly:
            r.interval = 1 + i % 2;
            r.weekdays = static_cast<std::uint8_t>(0b0010101 << (i % 3));
            break;
        case Frequency::monthly:
            r.monthly_by = static_cast<MonthlyBy>(i % 3);
            if (r.monthly_by == MonthlyBy::nth_weekday) {
                r.nth = i % 5 == 0 ? -1 : i % 5;
                r.weekday = 1 + i % 7;
            }
            break;
        case Frequency::lunar_monthly:
            r.lunar_days = i % 2 == 0 ? std::vector<int>{1, 15} : std::vector<int>{30};
            break;
        default: break;
        }
        if (i % 5 == 0) {
            r.end = End::after_count;
            r.count = 50;
        } else if (i % 5 == 1) {
            r.end = End::until_date;
            r.until = DateCn::make_date(2027, 12, 31);
        }
        const auto start = std::chrono::sys_days{DateCn::make_date(2020, 1, 1)} + std::chrono::days{(i * 37) % 2500};
        all.push_back({r, DateCn::Date{start}});
    }
    return all;
}

// The months of 2026 in turn, each as its whole weeks (the month view's 42
// days).
void BM_repeat_month_1000_series(benchmark::State& state)
{
    const holidays::HolidayCalendar holidays(shipped_arrangements());
    const std::vector<Series> series = mixed_series(1000);
    int month = 0;
    std::size_t days = 0;
    for (auto _ : state) {
        const std::chrono::sys_days first{DateCn::make_date(2026, month + 1, 1)};
        const repeat::Span span(DateCn::Date{first - std::chrono::days{6}}, DateCn::Date{first + std::chrono::days{35}},
                                holidays);
        for (const Series& s : series) {
            const std::vector<DateCn::Date> found = repeat::occurrences(s.rule, s.start, span);
            days += found.size();
            benchmark::DoNotOptimize(found.data());
        }
        month = (month + 1) % 12;
    }
    state.counters["days_per_month"] = static_cast<double>(days) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(series.size()));
}
BENCHMARK(BM_repeat_month_1000_series)->Unit(benchmark::kMicrosecond);

}  // namespace
