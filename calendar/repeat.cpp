// The rules by which a task repeats, over their days: the days of a span,
// whether a day is one, the next and the last.  See repeat.h for the rules
// and seriesdays.h for how each rule finds its days.
#include "calendar/repeat.h"

#include <algorithm>
#include <chrono>

#include "calendar/rulecommon.h"
#include "calendar/seriesdays.h"

namespace repeat {

namespace {

using namespace rulecommon;
using namespace seriesdays;
using std::chrono::days;
using std::chrono::sys_days;

// Days since 1970-01-01; every day of the years 1–9999 fits in an int.
int day_number(sys_days day) { return static_cast<int>(day.time_since_epoch().count()); }

}  // namespace

Span::Span(Date first, Date last, const holidays::HolidayCalendar& holidays) : holidays_(&holidays)
{
    if (!first.ok() || !last.ok())
        return;
    // The range is clamped to the years 1–9999. first_ is set even when the clamped range turns
    // out empty.
    const sys_days from = std::max(sys_days{first}, first_day);
    const sys_days to = std::min(sys_days{last}, last_day);
    first_ = day_number(from);
    // For an empty range, size_ stays 0 and both tables stay empty.
    if (to < from)
        return;
    size_ = static_cast<int>((to - from).count()) + 1;
    workdays_.resize(static_cast<std::size_t>(size_));
    // Each day's working-day status is asked of the calendar once here, then read by index in
    // occurrences.
    for (int i = 0; i < size_; ++i)
        workdays_[static_cast<std::size_t>(i)] = is_workday(holidays, from + days{i});

    const sys_days lunar_from = std::max(from, first_lunar_day);
    const sys_days lunar_to = std::min(to, last_lunar_day);
    lunar_first_ = day_number(lunar_from);
    // This reserves nothing when the span misses the lunar years. lunar_first_ is still set, and
    // it then lies after lunar_to.
    lunar_.reserve(lunar_to < lunar_from ? 0 : static_cast<std::size_t>((lunar_to - lunar_from).count()) + 1);
    for (sys_days day = lunar_from; day <= lunar_to; day += days{1}) {
        const Date d{day};
        const LunarPlace place = lunar_place(day);
        lunar_.push_back({static_cast<std::uint8_t>(place.day), static_cast<std::uint8_t>(place.month_days),
                          static_cast<std::int16_t>(DateCn::lunar_year_of(d)), DateCn::lunar_keys_of_day(d)});
    }
}

// Returns the day number as a Date again.
Date Span::first() const { return Date{sys_days{days{first_}}}; }

// On an empty span this is the day before first().
Date Span::last() const { return Date{sys_days{days{first_ + size_ - 1}}}; }

std::vector<Date> occurrences(const Rule& rule, Date start, const Span& span)
{
    std::vector<Date> found;
    // An unusable rule or an empty span yields no days.
    if (!usable(rule, start) || span.size_ == 0)
        return found;
    const Series s{rule, sys_days{start}, *span.holidays_};
    const sys_days span_first{days{span.first_}};
    // Only the days in both the span and the series window from the start to end_bound are
    // examined.
    const sys_days from = std::max(span_first, s.start);
    const sys_days to = std::min(sys_days{span.last()}, s.end_bound());
    if (to < from)
        return found;

    // The working days and the lunar rules read what the span worked out
    // for each day; the others step from one day of the rule to the next.
    const auto lunar_day = [&](sys_days day) -> const Span::LunarDay& {
        return span.lunar_[static_cast<std::size_t>(day_number(day) - span.lunar_first_)];
    };
    // When lunar_ is empty, the upper end is the day before lunar_first_, which is below
    // lunar_from, so both lunar loops run zero times.
    const sys_days lunar_from = std::max(from, sys_days{days{span.lunar_first_}});
    const sys_days lunar_to =
        std::min(to, sys_days{days{span.lunar_first_ + static_cast<int>(span.lunar_.size()) - 1}});
    switch (rule.frequency) {
    case Frequency::workdays:
        // workdays_ is indexed by the offset from the span's first day.
        found.reserve(static_cast<std::size_t>((to - from).count() + 1));
        for (sys_days day = from; day <= to; day += days{1})
            if (span.workdays_[static_cast<std::size_t>((day - span_first).count())])
                found.emplace_back(day);
        break;
    case Frequency::lunar_monthly: {
        const std::uint32_t mask = s.lunar_mask();
        // lunar_hits adjusts the rule's mask to the month's length, and bit l.day of the result
        // tells whether the day is one of the series.
        for (sys_days day = lunar_from; day <= lunar_to; day += days{1})
            if (const Span::LunarDay& l = lunar_day(day); (lunar_hits(mask, l.month_days) >> l.day & 1u) != 0)
                found.emplace_back(day);
        break;
    }
    case Frequency::lunar_yearly: {
        // annual.h's falls_on, with the keys of each day worked out once.
        const int key = DateCn::lunar_key(start);
        const int first_year = DateCn::lunar_year_of(start);
        for (sys_days day = lunar_from; day <= lunar_to; day += days{1})
            if (const Span::LunarDay& l = lunar_day(day);
                day == s.start || (l.keys.contains(key) && l.year > first_year))
                found.emplace_back(day);
        break;
    }
    case Frequency::daily: add_daily_days(s, from, to, found); break;
    case Frequency::weekly: add_weekly_days(s, from, to, found); break;
    default:
        // The monthly, yearly and remaining rules step with first_after, one day past each day
        // found, until the window ends.
        for (auto day = s.first_after(from); day && *day <= to; day = s.first_after(*day + days{1}))
            found.emplace_back(*day);
    }

    if (rule.end == End::after_count && !found.empty()) {
        // With a count, the series days before the first one found are subtracted from it. For
        // example, with a count of 10 and 7 days earlier, at most 3 days are kept.
        const long long before = s.days_before(sys_days{found.front()}, rule.count);
        found.resize(
            static_cast<std::size_t>(std::min<long long>(rule.count - before, static_cast<long long>(found.size()))));
    }
    return found;
}

bool falls_on(const Rule& rule, Date start, Date day, const holidays::HolidayCalendar& holidays)
{
    if (!usable(rule, start) || !day.ok())
        return false;
    const Series s{rule, sys_days{start}, holidays};
    const sys_days d{day};
    // A day belongs to the series when it lies within [start, end_bound], the rule falls on it,
    // and it is still within the count.
    return d >= s.start && d <= s.end_bound() && s.rule_falls_on(d) && s.within_count(d);
}

std::optional<Date> next_occurrence(const Rule& rule, Date start, Date from, const holidays::HolidayCalendar& holidays)
{
    if (!usable(rule, start) || !from.ok())
        return std::nullopt;
    const Series s{rule, sys_days{start}, holidays};
    const sys_days bound = s.end_bound();
    if (sys_days{from} > bound)
        return std::nullopt;
    // The search starts at the later of `from` and the start. The day found is then checked
    // against the bound and the count.
    const auto day = s.first_after(std::max(sys_days{from}, s.start));
    if (!day || *day > bound || !s.within_count(*day))
        return std::nullopt;
    return Date{*day};
}

std::optional<Date> last_occurrence(const Rule& rule, Date start, const holidays::HolidayCalendar& holidays)
{
    if (!usable(rule, start))
        return std::nullopt;
    const Series s{rule, sys_days{start}, holidays};
    std::optional<sys_days> day;
    // With a count, day_after(count − 1) gives the last counted day. With an until date, a lunar
    // rule or no repeat, it is the last day on or before end_bound. A Gregorian or working-day
    // rule that never ends gives nothing.
    if (rule.end == End::after_count)
        day = s.day_after(rule.count - 1);
    else if (rule.end == End::until_date || is_lunar(rule.frequency) || !rule.repeats())
        day = s.last_before(s.end_bound());
    return day ? std::optional<Date>(Date{*day}) : std::nullopt;
}

}  // namespace repeat
