// Dates that come back every year.  See annual.h for the rules.
//
// One rule matches a stored date to a day: the key of the stored date is
// among the keys of the day.  The occurrences are the days it matches, one
// per year, found by a short walk where that day must lie.
#include "calendar/annual.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace DateCn {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr int last_lunar_year = 2050;

Date add_days(Date date, int n) noexcept { return Date{sys_days{date} + days{n}}; }

bool before(Date a, Date b) noexcept { return sys_days{a} < sys_days{b}; }

int lunar_day(LunarCode code) noexcept { return std::abs(code) % 100; }

// The lunar occurrence in lunar year `year` of the stored key.  The lunar
// new year lies between 21 January and 20 February, and each month before
// the wanted one (a leap month among them, perhaps) has 29 or 30 days: the
// day lies in a window of under three months, which holds the wanted month
// once.
std::optional<Date> lunar_occurrence(int key, int year) noexcept
{
    if (year < 1901 || year > last_lunar_year)
        return std::nullopt;
    const int month = key / 100;
    const int day = key % 100;
    const sys_days first = sys_days{make_date(year, 1, 19)} + days{29 * (month - 1) + std::min(day, 29) - 1};
    const sys_days last = sys_days{make_date(year, 2, 22)} + days{30 * month + day};
    for (sys_days d = first; d <= last; d += days{1}) {
        const Date candidate{d};
        if (lunar_keys_of_day(candidate).contains(key) && lunar_year_of(candidate) == year)
            return candidate;
    }
    return std::nullopt;  // past the end of the tables
}

int stored_year(Recurrence kind, Date stored) noexcept
{
    return kind == Recurrence::YearlyLunar ? lunar_year_of(stored) : year_of(stored);
}

}  // namespace

int lunar_year_of(Date date) noexcept
{
    const LunarCode code = lunar_code(date);
    if (code == 0)
        return 0;
    const int month = std::abs(code / 100);
    return month_of(date) <= 2 && month >= 11 ? year_of(date) - 1 : year_of(date);
}

bool has_lunar_date(Date date) noexcept { return lunar_code(date) != 0; }

int gregorian_key(Date stored) noexcept { return month_of(stored) * 100 + day_of(stored); }

int lunar_key(Date stored) noexcept { return std::abs(lunar_code(stored)); }

DayKeys gregorian_keys_of_day(Date day) noexcept
{
    DayKeys keys;
    keys.keys[0] = gregorian_key(day);
    if (month_of(day) == 2 && day_of(day) == 28 && !is_leap_year(year_of(day)))
        keys.keys[1] = 229;
    return keys;
}

DayKeys lunar_keys_of_day(Date day) noexcept
{
    DayKeys keys;
    const LunarCode code = lunar_code(day);
    if (code <= 0)
        return keys;  // no lunar date, or a leap month
    keys.keys[0] = code;
    if (lunar_day(code) == 29 && lunar_day(lunar_code(add_days(day, 1))) == 1)
        keys.keys[1] = code + 1;
    return keys;
}

bool falls_on(Recurrence kind, Date stored, Date day) noexcept
{
    if (!stored.ok() || !day.ok() || before(day, stored))
        return false;
    if (day == stored)
        return true;
    switch (kind) {
    case Recurrence::Once: return false;
    case Recurrence::YearlyGregorian: return gregorian_keys_of_day(day).contains(gregorian_key(stored));
    case Recurrence::YearlyLunar:
        return lunar_keys_of_day(day).contains(lunar_key(stored)) && lunar_year_of(day) > lunar_year_of(stored);
    }
    return false;
}

std::optional<Occurrence> occurrence_in(Recurrence kind, Date stored, int year) noexcept
{
    if (!stored.ok())
        return std::nullopt;
    const int first_year = stored_year(kind, stored);
    if (first_year == 0 || year < first_year)
        return std::nullopt;
    if (year == first_year)
        return Occurrence{stored, 0};
    switch (kind) {
    case Recurrence::Once: return std::nullopt;
    case Recurrence::YearlyGregorian: {
        const int month = month_of(stored);
        const int day = std::min(day_of(stored), days_in_month(year, month));
        return Occurrence{make_date(year, month, day), year - first_year};
    }
    case Recurrence::YearlyLunar:
        if (const std::optional<Date> date = lunar_occurrence(lunar_key(stored), year))
            return Occurrence{*date, year - first_year};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Occurrence> next_occurrence(Recurrence kind, Date stored, Date today) noexcept
{
    if (!stored.ok() || !today.ok())
        return std::nullopt;
    if (!before(stored, today))
        return occurrence_in(kind, stored, stored_year(kind, stored));
    const int year = kind == Recurrence::YearlyLunar ? lunar_year_of(today) : year_of(today);
    if (year == 0)
        return std::nullopt;  // after the lunar tables
    for (int y : {year, year + 1})
        if (const std::optional<Occurrence> o = occurrence_in(kind, stored, y); o && !before(o->date, today))
            return o;
    return std::nullopt;
}

std::vector<Occurrence> occurrences_between(Recurrence kind, Date stored, Date first, Date last)
{
    std::vector<Occurrence> found;
    if (!stored.ok() || !first.ok() || !last.ok())
        return found;
    // A lunar year begins in its Gregorian year and may end in the next.
    const int from = std::max(stored_year(kind, stored), year_of(first) - (kind == Recurrence::YearlyLunar ? 1 : 0));
    const int to = kind == Recurrence::YearlyLunar ? std::min(year_of(last), last_lunar_year) : year_of(last);
    for (int year = from; year <= to; ++year)
        if (const std::optional<Occurrence> o = occurrence_in(kind, stored, year);
            o && !before(o->date, first) && !before(last, o->date))
            found.push_back(*o);
    return found;
}

std::string lunar_date_text(Date date)
{
    if (!has_lunar_date(date))
        return {};
    // The stem-branch year of the engine is the lunar year; the branch
    // without its animal is its first character (three bytes of UTF-8).
    std::string text = year_stem(date) + year_branch_animal(date).substr(0, 3) + "年";
    const std::string month = lunar_month_name(date);
    text += month;
    if (lunar_code(date) < 0)
        text += "月";  // "闰二" names the leap month; the date reads 闰二月
    return text + lunar_day_name(date);
}

}  // namespace DateCn
