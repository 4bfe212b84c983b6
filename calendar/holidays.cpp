/*
 * Builds a table with one entry per day, so that mark() is a single array lookup. The constructor
 * keeps one arrangement per year and sizes the table from 1 January of the year before the first
 * year to 31 December of the year after the last. It writes each listed day into the table, then
 * spreads 休 onto the weekend days chained to a day off. Holiday names are stored once in names_
 * and referred to by number, with number 0 as the empty name. mark() answers only for a date that
 * lies inside the table and whose own year has an arrangement.
 */
#include "calendar/holidays.h"

#include <chrono>
#include <map>
#include <unordered_map>

namespace holidays {

namespace {

using std::chrono::sys_days;

// Days since 1970-01-01, the sys_days epoch, which are negative before it. The same numbering is
// used for first_day_ and for weekend().
long day_number(DateCn::Date date) { return static_cast<long>(sys_days{date}.time_since_epoch().count()); }

bool weekend(long day)
{
    const std::chrono::weekday w{sys_days{std::chrono::days{day}}};
    return w == std::chrono::Saturday || w == std::chrono::Sunday;
}

// How a notice lists a day, kept apart from the marks: a listed working day that falls on a
// weekday gets Mark::none, yet it must still break a weekend chain.
enum class Listed : std::uint8_t { no, off, working };

}  // namespace

std::string_view mark_character(Mark mark)
{
    switch (mark) {
    case Mark::day_off: return "休";
    case Mark::working_day: return "班";
    case Mark::none: break;
    }
    return {};
}

std::string day_text(const DayMark& day)
{
    switch (day.mark) {
    case Mark::day_off: return std::string(day.name) + " 放假";
    case Mark::working_day: return std::string(day.name) + " 调休上班";
    case Mark::none: break;
    }
    return {};
}

// Joins runs of consecutive years, so {2007, 2008, 2009, 2012} gives "2007–2009、2012". It expects
// ascending years, as years() gives them.
std::string years_text(const std::vector<int>& years)
{
    std::string text;
    for (std::size_t i = 0; i < years.size();) {
        std::size_t end = i;
        while (end + 1 < years.size() && years[end + 1] == years[end] + 1)
            ++end;
        if (!text.empty())
            text += "、";
        text += std::to_string(years[i]);
        if (end > i)
            text += "–" + std::to_string(years[end]);
        i = end + 1;
    }
    return text;
}

HolidayCalendar::HolidayCalendar(const std::vector<Arrangement>& arrangements)
{
    // The map keeps the last arrangement given for a repeated year and walks the years in
    // ascending order, so years_ comes out sorted.
    std::map<int, const Arrangement*> by_year;
    for (const Arrangement& a : arrangements)
        by_year[a.year] = &a;
    if (by_year.empty())
        return;
    for (const auto& [year, a] : by_year)
        years_.push_back(year);
    // One flag per year from the first to the last, left false for the gap years. With years 2019
    // and 2021, covered_ is {true, false, true}.
    covered_.assign(static_cast<std::size_t>(years_.back() - years_.front() + 1), false);
    for (int year : years_)
        covered_[static_cast<std::size_t>(year - years_.front())] = true;

    // A notice reaches into the December before; a holiday's weekend may
    // reach into the January after.
    first_day_ = day_number(DateCn::make_date(years_.front() - 1, 1, 1));
    // For years 2020–2022 the table runs from 2019-01-01 to 2023-12-31.
    const long last_day = day_number(DateCn::make_date(years_.back() + 1, 12, 31));
    days_.resize(static_cast<std::size_t>(last_day - first_day_ + 1));

    std::vector<Listed> listed(days_.size(), Listed::no);
    std::unordered_map<std::string, std::uint16_t> name_numbers;
    names_.emplace_back();
    for (const auto& [year, a] : by_year) {
        for (const ListedDay& day : a->days) {
            // Dates outside the table, and invalid dates, are dropped.
            const long i = index_of(day.date);
            if (i < 0)
                continue;
            // Each new name takes the next number, starting at 1 because entry 0 is the empty
            // name.
            auto [it, added] = name_numbers.try_emplace(day.name, static_cast<std::uint16_t>(names_.size()));
            if (added)
                names_.push_back(day.name);
            // Years are walked in ascending order, so a day listed again by a later year's notice
            // is overwritten with that notice's entry. A listed working day is marked 班 only on a
            // weekend; on a weekday it keeps Mark::none but still carries its name.
            listed[i] = day.off ? Listed::off : Listed::working;
            const bool marked = day.off || weekend(first_day_ + i);
            days_[i] = {marked ? (day.off ? Mark::day_off : Mark::working_day) : Mark::none, it->second};
        }
    }

    // The weekend days that join a day off: nearest first, so a weekend
    // between two holidays takes each day's name from the closer one.
    const long count = static_cast<long>(days_.size());
    // Pass 1 fills the weekend days next to a day off, pass 2 the days two away, and only through
    // a weekend day between. For a Friday holiday, Saturday is filled at distance 1 and Sunday at
    // distance 2.
    for (int distance = 1; distance <= 2; ++distance) {
        for (long i = 0; i < count; ++i) {
            if (listed[i] != Listed::off)
                continue;
            for (const int step : {-1, 1}) {
                bool joined = true;
                for (int k = 1; k <= distance && joined; ++k) {
                    const long j = i + step * k;
                    // The chain stops at the table's edge, at a weekday, or at a listed working
                    // day.
                    joined = j >= 0 && j < count && weekend(first_day_ + j) && listed[j] != Listed::working;
                }
                const long target = i + step * distance;
                // Only unmarked days are filled, so listed days keep their own marks and a day
                // named in pass 1 keeps that name. With holiday A on a Friday and holiday B on a
                // Monday, Saturday takes A and Sunday takes B.
                if (joined && days_[target].mark == Mark::none)
                    days_[target] = {Mark::day_off, days_[i].name};
            }
        }
    }
}

long HolidayCalendar::index_of(DateCn::Date date) const
{
    // A calendar built with no arrangements has an empty table, so every date gets -1.
    if (days_.empty() || !date.ok())
        return -1;
    const long i = day_number(date) - first_day_;
    return i >= 0 && i < static_cast<long>(days_.size()) ? i : -1;
}

bool HolidayCalendar::covers(int year) const
{
    if (years_.empty() || year < years_.front() || year > years_.back())
        return false;
    return covered_[static_cast<std::size_t>(year - years_.front())];
}

DayMark HolidayCalendar::mark(DateCn::Date date) const
{
    const long i = index_of(date);
    // The table reaches one year past each end, but days in an uncovered year get no mark. A
    // weekend chained into January after the last covered year therefore shows nothing.
    if (i < 0 || !covers(DateCn::year_of(date)))
        return {};
    const Entry& e = days_[static_cast<std::size_t>(i)];
    if (e.mark == Mark::none)
        return {};
    return {e.mark, names_[e.name]};
}

}  // namespace holidays
