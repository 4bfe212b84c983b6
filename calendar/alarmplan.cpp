/*
 * Converts between wall-clock minutes, yyyymmddhhmm stamps, dates and "hh:mm" texts, and uses them
 * to work out alarm moments, snoozes, due and missed alarms, and the next wake-up. WallMinute is
 * the common unit: minute_of parses stamps into it, stamp_of packs it back, and day_of and
 * minute_of_day split it by floor division, so minutes before 1970 still land on the right day.
 * due_at and next_wake read the same pending stamp list, and both treat a stamp that is no moment
 * as due now. next_series_alarm walks a repeat rule's occurrences through repeat::next_occurrence.
 */
#include "calendar/alarmplan.h"

#include <algorithm>
#include <chrono>

namespace alarmplan {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr int minutes_per_day = 24 * 60;

// Rounds toward minus infinity where plain / truncates: floor_div(-1, 1440) is -1, not 0, so
// minute -1 belongs to the day before the epoch.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string two_digits(int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

WallMinute wall_minute(Date day, int minute_of_day)
{
    // Days since the epoch times 1440, plus the minute: day 1 at 00:30 gives 1470.
    return static_cast<WallMinute>(sys_days{day}.time_since_epoch().count()) * minutes_per_day + minute_of_day;
}

Date day_of(WallMinute minute) { return Date{sys_days{days{floor_div(minute, minutes_per_day)}}}; }

int minute_of_day(WallMinute minute)
{
    // Always 0-1439 because the division floors: minute -1 gives 1439, i.e. 23:59.
    return static_cast<int>(minute - floor_div(minute, minutes_per_day) * minutes_per_day);
}

Stamp stamp_of(WallMinute minute)
{
    const Date d = day_of(minute);
    const int m = minute_of_day(minute);
    // Packs year*10^8 + month*10^6 + day*10^4 + hour*100 + minute, so the numeric order of stamps
    // is the order in time.
    return ((static_cast<Stamp>(DateCn::year_of(d)) * 100 + DateCn::month_of(d)) * 100 + DateCn::day_of(d)) * 10000 +
           (m / 60) * 100 + m % 60;
}

std::optional<WallMinute> minute_of(Stamp stamp)
{
    if (stamp < 190001010000 || stamp > 999912312359)
        return std::nullopt;
    const int minute = static_cast<int>(stamp % 100), hour = static_cast<int>(stamp / 100 % 100);
    const int day = static_cast<int>(stamp / 10000 % 100), month = static_cast<int>(stamp / 1000000 % 100);
    const int year = static_cast<int>(stamp / 100000000);
    // Each field is checked on its own, so 202302301200 (30 February) or an hour of 24 gives
    // nothing.
    if (minute > 59 || hour > 23 || month < 1 || month > 12 || day < 1 || day > DateCn::days_in_month(year, month))
        return std::nullopt;
    return wall_minute(DateCn::make_date(year, month, day), hour * 60 + minute);
}

std::string time_text(int minute_of_day)
{
    return two_digits(minute_of_day / 60) + ":" + two_digits(minute_of_day % 60);
}

std::optional<int> parse_time(const std::string& text)
{
    // Exactly two digits, a colon and two digits: "9:05" and "09:5" are refused.
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    for (std::size_t i : {0u, 1u, 3u, 4u})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

std::string lead_words(int lead)
{
    if (lead == no_alarm)
        return "不提醒";
    if (lead == 0)
        return "准时";
    // Days are tested before hours, so 1440 reads as 1天 rather than 24小时. A lead of 120 gives 2小时
    // and one of 90 gives 90分钟.
    if (lead % minutes_per_day == 0)
        return "提前" + std::to_string(lead / minutes_per_day) + "天";
    if (lead % 60 == 0)
        return "提前" + std::to_string(lead / 60) + "小时";
    return "提前" + std::to_string(lead) + "分钟";
}

int nearest_lead(std::int64_t minutes)
{
    // `leads` is ascending, so the first one at or above `minutes` is returned: 20 gives 30,
    // anything at or below 0 gives 0, and anything above 1440 falls through to 1440.
    for (int lead : leads)
        if (lead >= minutes)
            return lead;
    return leads.back();
}

std::optional<WallMinute> alarm_moment(Date day, std::optional<int> minute_of_day, int lead)
{
    if (!minute_of_day || lead == no_alarm || !day.ok())
        return std::nullopt;
    return wall_minute(day, *minute_of_day) - lead;
}

std::string snooze_words(Snooze snooze)
{
    switch (snooze) {
    case Snooze::minutes5: return "5 分钟";
    case Snooze::minutes10: return "10 分钟";
    case Snooze::minutes30: return "30 分钟";
    case Snooze::hour: return "1 小时";
    case Snooze::tomorrow: return "明天此时";
    }
    return {};
}

WallMinute snoozed(WallMinute now, Snooze snooze)
{
    switch (snooze) {
    case Snooze::minutes5: return now + 5;
    case Snooze::minutes10: return now + 10;
    case Snooze::minutes30: return now + 30;
    case Snooze::hour: return now + 60;
    // Exactly 1440 wall-clock minutes later, which is the same time of the next day.
    case Snooze::tomorrow: return now + minutes_per_day;
    }
    return now;
}

std::vector<Due> due_at(WallMinute now, const std::vector<Stamp>& pending)
{
    std::vector<Due> due;
    for (Stamp stamp : pending) {
        const std::optional<WallMinute> moment = minute_of(stamp);
        // A stamp that is no moment is reported as missed, so that the caller can drop it from the
        // pending list.
        if (!moment)
            due.push_back({stamp, true});
        else if (*moment <= now)
            due.push_back({stamp, now - *moment > missed_after_minutes});
    }
    // Sorting by stamp is sorting by time, because of how stamps are packed.
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.stamp < b.stamp; });
    return due;
}

std::optional<WallMinute> next_wake(WallMinute now, const std::vector<Stamp>& pending)
{
    std::optional<WallMinute> next;
    for (Stamp stamp : pending) {
        const WallMinute moment = minute_of(stamp).value_or(now);
        if (!next || moment < *next)
            next = moment;
    }
    // The earliest pending moment may already be past; it is raised to now so that the wake
    // happens at once.
    if (next && *next < now)
        next = now;
    return next;
}

std::optional<WallMinute> next_series_alarm(const repeat::Rule& rule, Date start, std::optional<int> minute_of_day,
                                            int lead, WallMinute after, const std::set<Date>& taken,
                                            const holidays::HolidayCalendar& holidays)
{
    if (!minute_of_day || lead == no_alarm)
        return std::nullopt;
    // The first day whose alarm may come after `after`; a bound on the
    // search for a series whose days are all taken.
    constexpr int most_days_passed = 4000;
    // The search starts on the day of `after`: with a lead of zero or more, an occurrence on an
    // earlier day rings before that day begins.
    std::optional<Date> day = repeat::next_occurrence(rule, start, day_of(after), holidays);
    for (int passed = 0; day && passed < most_days_passed; ++passed) {
        const WallMinute moment = wall_minute(*day, *minute_of_day) - lead;
        // Skips alarms at or before `after`, and days in `taken`, which ring from their own rows.
        if (moment > after && taken.count(*day) == 0)
            return moment;
        // The next search starts the day after, so the same occurrence is not found again. The
        // loop ends after 4000 candidates or when the rule has no more days.
        day = repeat::next_occurrence(rule, start, Date{std::chrono::sys_days{*day} + std::chrono::days{1}}, holidays);
    }
    return std::nullopt;
}

}  // namespace alarmplan
