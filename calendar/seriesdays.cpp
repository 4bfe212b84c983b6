// The days of a repeat rule with its start.  Each rule answers four
// questions about its days, the end left aside: the first on or after a
// day, the last on or before a day, whether a day is one, and how many
// come before one of them.  The Gregorian rules answer by arithmetic on
// days, weeks and months (a yearly rule is a monthly one of twelve months
// a step); the working days and the lunar rules by a short walk over days
// or lunar months.  The end is applied on top: an UNTIL date or the end of
// the range bounds the days, and a COUNT compares the number of days
// before a day with the count.
#include "calendar/seriesdays.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "calendar/rulecommon.h"

namespace repeat::seriesdays {

namespace {

using namespace rulecommon;
using DateCn::make_date;
using std::chrono::days;

long long floor_div(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
long long ceil_div(long long a, long long b) { return -floor_div(-a, b); }

// The lowest set bit at or above `from`, the highest at or below `upto`;
// -1 when there is none.
int lowest_bit_from(std::uint32_t mask, int from)
{
    if (from >= 32)
        return -1;
    const std::uint32_t m = from <= 0 ? mask : mask >> from << from;
    return m == 0 ? -1 : std::countr_zero(m);
}
int highest_bit_upto(std::uint32_t mask, int upto)
{
    if (upto < 0)
        return -1;
    const std::uint32_t m = upto >= 31 ? mask : mask & ((2u << upto) - 1);
    return m == 0 ? -1 : 31 - std::countl_zero(m);
}

// ---- The months ----

// Months counted from January of the year 0.
long long month_number(sys_days day)
{
    const Date d{day};
    return static_cast<long long>(DateCn::year_of(d)) * 12 + DateCn::month_of(d) - 1;
}

// The day a monthly rule picks `by` falls on in the month `number`, if it
// has one.
std::optional<sys_days> day_in_month(const Rule& rule, MonthlyBy by, sys_days start, long long number)
{
    using namespace std::chrono;
    const year y{static_cast<int>(floor_div(number, 12))};
    const month m{static_cast<unsigned>(number - floor_div(number, 12) * 12 + 1)};
    switch (by) {
    case MonthlyBy::day_of_month: {
        const year_month_day d{y, m, year_month_day{start}.day()};
        return d.ok() ? std::optional<sys_days>(d) : std::nullopt;
    }
    case MonthlyBy::nth_weekday: {
        const weekday w{static_cast<unsigned>(rule.weekday % 7)};
        if (rule.nth == -1)
            return sys_days{year_month_weekday_last{y, m, weekday_last{w}}};
        return sys_days{year_month_weekday{y, m, weekday_indexed{w, static_cast<unsigned>(rule.nth)}}};
    }
    case MonthlyBy::last_day: return sys_days{year_month_day_last{y, month_day_last{m}}};
    }
    return std::nullopt;
}

// ---- The rules' days, the end left aside ----

// Each takes a day on or after the start (first_after) or any day
// (last_before), and gives a day of the rule on or after the start.

std::optional<sys_days> daily_first_after(const Series& s, sys_days from)
{
    const long long k = ceil_div((from - s.start).count(), s.interval());
    return s.start + days{k * s.interval()};
}

std::optional<sys_days> daily_last_before(const Series& s, sys_days to)
{
    if (to < s.start)
        return std::nullopt;
    return s.start + days{floor_div((to - s.start).count(), s.interval()) * s.interval()};
}

// Weeks are counted from the Monday of the start's week; every interval-th
// is the series'.
std::optional<sys_days> weekly_first_after(const Series& s, sys_days from)
{
    const sys_days monday = s.first_monday();
    const long long offset = (from - monday).count();
    long long week = offset / 7;
    int day = static_cast<int>(offset % 7);
    if (week % s.interval() != 0) {
        week += s.interval() - week % s.interval();
        day = 0;
    }
    int bit = lowest_bit_from(s.week_mask(), day);
    if (bit < 0) {
        week += s.interval();
        bit = lowest_bit_from(s.week_mask(), 0);
    }
    return monday + days{7 * week + bit};
}

std::optional<sys_days> weekly_last_before(const Series& s, sys_days to)
{
    const sys_days monday = s.first_monday();
    const long long offset = (to - monday).count();
    if (offset < 0)
        return std::nullopt;
    long long week = offset / 7;
    int day = static_cast<int>(offset % 7);
    if (week % s.interval() != 0) {
        week -= week % s.interval();
        day = 6;
    }
    int bit = highest_bit_upto(s.week_mask(), day);
    if (bit < 0) {
        week -= s.interval();
        bit = highest_bit_upto(s.week_mask(), 6);
    }
    const sys_days found = monday + days{7 * week + bit};
    return week >= 0 && found >= s.start ? std::optional<sys_days>(found) : std::nullopt;
}

// The chosen days of the counted weeks from the first Monday up to, not
// including, `offset` days after it.
long long weekly_days_before(const Series& s, long long offset)
{
    const long long week = offset / 7;
    const int day = static_cast<int>(offset % 7);
    const std::uint32_t mask = s.week_mask();
    long long n = ceil_div(week, s.interval()) * std::popcount(mask);
    if (week % s.interval() == 0)
        n += std::popcount(mask & ((1u << day) - 1));
    return n;
}

std::optional<sys_days> monthly_first_after(const Series& s, sys_days from)
{
    const long long first = month_number(s.start);
    const long long last = month_number(last_day);
    for (long long k = ceil_div(month_number(from) - first, s.month_step()); first + k * s.month_step() <= last; ++k)
        if (const auto day = day_in_month(s.rule, s.monthly_by(), s.start, first + k * s.month_step());
            day && *day >= from)
            return day;
    return std::nullopt;
}

std::optional<sys_days> monthly_last_before(const Series& s, sys_days to)
{
    if (to < s.start)
        return std::nullopt;
    const long long first = month_number(s.start);
    for (long long k = floor_div(month_number(to) - first, s.month_step()); k >= 0; --k)
        if (const auto day = day_in_month(s.rule, s.monthly_by(), s.start, first + k * s.month_step());
            day && *day <= to)
            return *day >= s.start ? day : std::nullopt;
    return std::nullopt;
}

// How many of the rule's days come before `day`, one of them, where every
// counted month holds a day of the rule (all but the 29th-31st, and 29
// February of a yearly rule): the counted months before its own, less the
// first when its day lies before the start.
std::optional<long long> monthly_days_before(const Series& s, sys_days day)
{
    const Date start{s.start};
    const bool may_miss = s.monthly_by() == MonthlyBy::day_of_month && DateCn::day_of(start) > 28 &&
                          (s.rule.frequency == Frequency::monthly || DateCn::month_of(start) == 2);
    if (may_miss)
        return std::nullopt;
    const long long first = month_number(s.start);
    const long long periods = (month_number(day) - first) / s.month_step();
    return periods - (day_in_month(s.rule, s.monthly_by(), s.start, first) < s.start ? 1 : 0);
}

bool monthly_falls_on(const Series& s, sys_days day)
{
    const long long k = month_number(day) - month_number(s.start);
    return k % s.month_step() == 0 && day_in_month(s.rule, s.monthly_by(), s.start, month_number(day)) == day;
}

std::optional<sys_days> workdays_first_after(const Series& s, sys_days from)
{
    for (sys_days day = from; day <= last_day; day += days{1})
        if (is_workday(s.holidays, day))
            return day;
    return std::nullopt;
}

std::optional<sys_days> workdays_last_before(const Series& s, sys_days to)
{
    for (sys_days day = std::min(to, last_day); day >= s.start; day -= days{1})
        if (is_workday(s.holidays, day))
            return day;
    return std::nullopt;
}

// Month by month: the chosen days of the month of `day` from its lunar day
// on, else the first of the next month.
std::optional<sys_days> lunar_monthly_first_after(const Series& s, sys_days from)
{
    const std::uint32_t mask = s.lunar_mask();
    for (sys_days day = std::max(from, first_lunar_day); day <= last_lunar_day;) {
        const LunarPlace place = lunar_place(day);
        if (const int bit = lowest_bit_from(lunar_hits(mask, place.month_days), place.day); bit > 0) {
            const sys_days found = day + days{bit - place.day};
            return found <= last_lunar_day ? std::optional<sys_days>(found) : std::nullopt;
        }
        day += days{place.month_days - place.day + 1};
    }
    return std::nullopt;
}

std::optional<sys_days> lunar_monthly_last_before(const Series& s, sys_days to)
{
    const std::uint32_t mask = s.lunar_mask();
    const sys_days lowest = std::max(s.start, first_lunar_day);
    for (sys_days day = std::min(to, last_lunar_day); day >= lowest;) {
        const LunarPlace place = lunar_place(day);
        if (place.day == 0)
            return std::nullopt;
        if (const int bit = highest_bit_upto(lunar_hits(mask, place.month_days), place.day); bit > 0) {
            const sys_days found = day - days{place.day - bit};
            return found >= lowest ? std::optional<sys_days>(found) : std::nullopt;
        }
        day -= days{place.day};  // the last day of the month before
    }
    return std::nullopt;
}

// Month by month from the start: the chosen days of each month before `day`.
long long lunar_monthly_days_before(const Series& s, sys_days day, long long cap)
{
    const std::uint32_t mask = s.lunar_mask();
    sys_days month_day = std::max(s.start, first_lunar_day);
    LunarPlace place = lunar_place(month_day);
    long long n = 0;
    while (month_day < day && n < cap && place.month_days != 0) {
        const sys_days month_end = month_day + days{place.month_days - place.day};
        const int last =
            month_end < day ? place.month_days : place.day + static_cast<int>((day - month_day).count()) - 1;
        const std::uint32_t days_before = ((2u << last) - 1) & ~((1u << place.day) - 1);
        n += std::popcount(lunar_hits(mask, place.month_days) & days_before);
        month_day = month_end + days{1};
        place = {1, DateCn::lunar_month_days(Date{month_day})};
    }
    return n;
}

bool lunar_monthly_falls_on(const Series& s, sys_days day)
{
    const LunarPlace place = lunar_place(day);
    return place.day > 0 && (lunar_hits(s.lunar_mask(), place.month_days) >> place.day & 1u) != 0;
}

// The lunar yearly rule is annual.h's, for an anniversary kept on the start.
std::optional<sys_days> lunar_yearly_first_after(const Series& s, sys_days from)
{
    const auto next = DateCn::next_occurrence(DateCn::Recurrence::YearlyLunar, Date{s.start}, Date{from});
    return next ? std::optional<sys_days>(next->date) : std::nullopt;
}

std::optional<sys_days> lunar_yearly_in(const Series& s, int lunar_year)
{
    const auto found = DateCn::occurrence_in(DateCn::Recurrence::YearlyLunar, Date{s.start}, lunar_year);
    return found ? std::optional<sys_days>(found->date) : std::nullopt;
}

std::optional<sys_days> lunar_yearly_last_before(const Series& s, sys_days to)
{
    const sys_days last = std::min(to, last_lunar_day);
    if (last < first_lunar_day)
        return std::nullopt;
    const int year = DateCn::lunar_year_of(Date{last});
    if (const auto found = lunar_yearly_in(s, year); found && *found <= last)
        return found;
    return lunar_yearly_in(s, year - 1);
}

int lunar_year_of(sys_days day) { return DateCn::lunar_year_of(Date{day}); }

}  // namespace

bool usable(const Rule& rule, Date start)
{
    if (!is_valid(rule) || !in_range(start))
        return false;
    return rule.frequency != Frequency::lunar_yearly || DateCn::has_lunar_date(start);
}

bool is_workday(const holidays::HolidayCalendar& holidays, sys_days day)
{
    const holidays::Mark mark = holidays.mark(Date{day}).mark;
    return weekday_index(day) < 5 ? mark != holidays::Mark::day_off : mark == holidays::Mark::working_day;
}

std::uint32_t lunar_hits(std::uint32_t mask, int month_days)
{
    constexpr std::uint32_t day30 = 1u << 30;
    if (month_days == 30 || (mask & day30) == 0)
        return mask;
    return (mask & ~day30) | 1u << 29;
}

LunarPlace lunar_place(sys_days day)
{
    const DateCn::LunarDay lunar = DateCn::lunar_day(Date{day});
    return {std::abs(lunar.code) % 100, lunar.month_days};
}

std::uint32_t Series::week_mask() const { return weekly_mask(rule, start); }

sys_days Series::first_monday() const { return start - days{weekday_index(start)}; }

sys_days Series::end_bound() const
{
    const Series& s = *this;
    const sys_days range_end = is_lunar(s.rule.frequency) ? last_lunar_day : last_day;
    return s.rule.end == End::until_date ? std::min(sys_days{s.rule.until}, range_end) : range_end;
}

std::optional<sys_days> Series::first_after(sys_days from) const
{
    const Series& s = *this;
    std::optional<sys_days> found;
    switch (s.rule.frequency) {
    case Frequency::none: found = from == s.start ? std::optional<sys_days>(from) : std::nullopt; break;
    case Frequency::daily: found = daily_first_after(s, from); break;
    case Frequency::workdays: found = workdays_first_after(s, from); break;
    case Frequency::weekly: found = weekly_first_after(s, from); break;
    case Frequency::monthly:
    case Frequency::yearly: found = monthly_first_after(s, from); break;
    case Frequency::lunar_monthly: found = lunar_monthly_first_after(s, from); break;
    case Frequency::lunar_yearly: found = lunar_yearly_first_after(s, from); break;
    }
    return found && *found <= last_day ? found : std::nullopt;
}

std::optional<sys_days> Series::last_before(sys_days to) const
{
    const Series& s = *this;
    switch (s.rule.frequency) {
    case Frequency::none: return s.start <= to ? std::optional<sys_days>(s.start) : std::nullopt;
    case Frequency::daily: return daily_last_before(s, to);
    case Frequency::workdays: return workdays_last_before(s, to);
    case Frequency::weekly: return weekly_last_before(s, to);
    case Frequency::monthly:
    case Frequency::yearly: return monthly_last_before(s, to);
    case Frequency::lunar_monthly: return lunar_monthly_last_before(s, to);
    case Frequency::lunar_yearly: return lunar_yearly_last_before(s, to);
    }
    return std::nullopt;
}

bool Series::rule_falls_on(sys_days day) const
{
    const Series& s = *this;
    switch (s.rule.frequency) {
    case Frequency::none: return day == s.start;
    case Frequency::daily: return (day - s.start).count() % s.interval() == 0;
    case Frequency::workdays: return is_workday(s.holidays, day);
    case Frequency::weekly: {
        const long long offset = (day - s.first_monday()).count();
        return (offset / 7) % s.interval() == 0 && (s.week_mask() >> (offset % 7) & 1u) != 0;
    }
    case Frequency::monthly:
    case Frequency::yearly: return monthly_falls_on(s, day);
    case Frequency::lunar_monthly: return lunar_monthly_falls_on(s, day);
    case Frequency::lunar_yearly: return DateCn::falls_on(DateCn::Recurrence::YearlyLunar, Date{s.start}, Date{day});
    }
    return false;
}

long long Series::days_before(sys_days day, long long cap) const
{
    const Series& s = *this;
    long long n = 0;
    switch (s.rule.frequency) {
    case Frequency::none: return 0;
    case Frequency::daily: n = (day - s.start).count() / s.interval(); break;
    case Frequency::weekly:
        n = weekly_days_before(s, (day - s.first_monday()).count()) -
            weekly_days_before(s, (s.start - s.first_monday()).count());
        break;
    case Frequency::lunar_yearly: n = lunar_year_of(day) - lunar_year_of(s.start); break;
    case Frequency::lunar_monthly: n = lunar_monthly_days_before(s, day, cap); break;
    case Frequency::workdays:
        // A walk from the start, no longer than the count it is asked about.
        for (sys_days d = s.start; d < day && n < cap; d += days{1})
            n += is_workday(s.holidays, d);
        break;
    case Frequency::monthly:
    case Frequency::yearly:
        if (const auto counted = monthly_days_before(s, day)) {
            n = *counted;
            break;
        }
        for (auto d = s.first_after(s.start); d && *d < day && n < cap; d = s.first_after(*d + days{1}))
            ++n;
        break;
    }
    return std::min(n, cap);
}

std::optional<sys_days> Series::day_after(long long n) const
{
    const Series& s = *this;
    const sys_days range_end = is_lunar(s.rule.frequency) ? last_lunar_day : last_day;
    switch (s.rule.frequency) {
    case Frequency::daily:
        if ((range_end - s.start).count() / s.interval() >= n)
            return s.start + days{n * s.interval()};
        return s.last_before(range_end);
    case Frequency::lunar_yearly:
        if (const auto found = lunar_yearly_in(s, lunar_year_of(s.start) + static_cast<int>(std::min(n, 200LL))))
            return found;
        return s.last_before(range_end);
    default: {
        auto day = s.first_after(s.start);
        for (long long i = 0; day && i < n; ++i) {
            const auto next = s.first_after(*day + days{1});
            if (!next)
                break;
            day = next;
        }
        return day;
    }
    }
}

bool Series::within_count(sys_days day) const
{
    const Series& s = *this;
    return s.rule.end != End::after_count || s.days_before(day, s.rule.count) < s.rule.count;
}

void add_daily_days(const Series& s, sys_days from, sys_days to, std::vector<Date>& found)
{
    const sys_days first = *daily_first_after(s, from);
    if (first <= to)
        found.reserve(static_cast<std::size_t>((to - first).count() / s.interval() + 1));
    for (sys_days day = first; day <= to; day += days{s.interval()})
        found.emplace_back(day);
}

void add_weekly_days(const Series& s, sys_days from, sys_days to, std::vector<Date>& found)
{
    const sys_days first = *weekly_first_after(s, from);
    const std::uint32_t mask = s.week_mask();
    if (first <= to)
        found.reserve(static_cast<std::size_t>(((to - first).count() / (7 * s.interval()) + 1) * std::popcount(mask)));
    for (sys_days monday = first - days{weekday_index(first)}; monday <= to; monday += days{7 * s.interval()})
        for (int i = 0; i < 7; ++i)
            if (const sys_days day = monday + days{i}; (mask >> i & 1u) != 0 && day >= from && day <= to)
                found.emplace_back(day);
}

}  // namespace repeat::seriesdays
