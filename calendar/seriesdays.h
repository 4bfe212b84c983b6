// A repeat rule with its start, and the days it gives: the first on or
// after a day, the last on or before a day, whether a day is one, and how
// many come before one of them, the end left aside; and the end applied on
// top.  Shared by repeat.cpp, which lists and finds a series' days, and
// nothing else.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "calendar/repeat.h"

namespace repeat::seriesdays {

using std::chrono::sys_days;

inline constexpr sys_days first_lunar_day{DateCn::make_date(1901, 1, 1)};
inline constexpr sys_days last_lunar_day{DateCn::make_date(2050, 12, 31)};

inline bool is_lunar(Frequency f) { return f == Frequency::lunar_monthly || f == Frequency::lunar_yearly; }

// A series gives days only for a valid rule, a start in range and, for a
// lunar yearly rule, a start with a lunar date.
bool usable(const Rule& rule, Date start);

bool is_workday(const holidays::HolidayCalendar& holidays, sys_days day);

// The lunar days a month of `month_days` days holds of `mask`: a 30th
// falls on the 29th of a short month.
std::uint32_t lunar_hits(std::uint32_t mask, int month_days);

struct LunarPlace {
    int day = 0;  // 0 outside the table
    int month_days = 0;
};
LunarPlace lunar_place(sys_days day);

// A usable rule with its start.
struct Series {
    const Rule& rule;
    sys_days start;
    const holidays::HolidayCalendar& holidays;

    long long interval() const { return rule.interval; }
    // A yearly rule is a monthly rule on the start's day, twelve months a step.
    long long month_step() const { return rule.frequency == Frequency::yearly ? 12LL * rule.interval : rule.interval; }
    MonthlyBy monthly_by() const
    {
        return rule.frequency == Frequency::yearly ? MonthlyBy::day_of_month : rule.monthly_by;
    }
    std::uint32_t week_mask() const;
    sys_days first_monday() const;
    // Lunar monthly: the chosen days as bits 1-30.
    std::uint32_t lunar_mask() const
    {
        std::uint32_t mask = 0;
        for (const int d : rule.lunar_days)
            mask |= 1u << d;
        return mask;
    }

    // The last day the series may reach: its UNTIL date or the end of its range.
    sys_days end_bound() const;
    // The rule's first day on or after `from` (itself on or after the
    // start), within the range of the rule.
    std::optional<sys_days> first_after(sys_days from) const;
    // The rule's last day on or before `to`, on or after the start.
    std::optional<sys_days> last_before(sys_days to) const;
    // Whether the rule falls on `day`, on or after the start and in its range.
    bool rule_falls_on(sys_days day) const;
    // How many of the rule's days come before `day`, one of them: at most `cap`.
    long long days_before(sys_days day, long long cap) const;
    // The series' day after `n` others (the (n+1)th), or its last when it
    // has fewer; the end left aside.
    std::optional<sys_days> day_after(long long n) const;
    // Whether `day`, one of the rule's days, is within the series' count.
    bool within_count(sys_days day) const;
};

// The days of a daily or weekly rule from `from` to `to`, stepped through
// directly, added to `found`.
void add_daily_days(const Series& s, sys_days from, sys_days to, std::vector<Date>& found);
void add_weekly_days(const Series& s, sys_days from, sys_days to, std::vector<Date>& found);

}  // namespace repeat::seriesdays
