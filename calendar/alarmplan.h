// When a task's alarm rings: the moments of the local wall clock that the
// alarms are kept by, the lead the task editor offers, snoozing, and which
// alarms are due or were missed at a given moment.
//
// An alarm is kept by the wall clock, not by a count of seconds: "14:50 on
// 13 December" stays 14:50 when the clock is set or the time zone changes,
// and the data file stores it as the number yyyymmddhhmm, which sorts as
// the moments do.  An alarm whose moment is more than a few minutes past
// when it is handled rang while the program was not running, the machine
// slept or the clock was set forward: it was missed.
//
// Pure functions, no state, no clock of their own: the caller says what
// time it is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calendar/DateCn.h"
#include "calendar/holidays.h"
#include "calendar/repeat.h"

namespace alarmplan {

using DateCn::Date;

// A minute of the local wall clock: minutes since 1970-01-01 00:00.
using WallMinute = std::int64_t;
// The same as the number yyyymmddhhmm.
using Stamp = std::int64_t;

WallMinute wall_minute(Date day, int minute_of_day);
Stamp stamp_of(WallMinute minute);
// The moment of a stamp; nothing for a number that is no moment.
std::optional<WallMinute> minute_of(Stamp stamp);
Date day_of(WallMinute minute);
int minute_of_day(WallMinute minute);

// "hh:mm" of a minute of the day, and back; nothing for a text that is no
// time of day.
std::string time_text(int minute_of_day);
std::optional<int> parse_time(const std::string& text);

// How long before its time a task rings: minutes, or no_alarm.
constexpr int no_alarm = -1;
// The choices of the task editor, in its order after "不提醒": "准时",
// "提前5分钟" ... "提前1天".
constexpr std::array<int, 7> leads{0, 5, 10, 15, 30, 60, 1440};
// The words of a lead: "不提醒", "准时", "提前10分钟", "提前1小时", "提前1天".
std::string lead_words(int lead);
// The choice of `leads` nearest to `minutes` at or before the time: at
// least as early as asked (an alarm 20 minutes ahead rings 30 minutes
// ahead rather than 15); the earliest choice for anything earlier.  For a
// lead read from another program's file.
int nearest_lead(std::int64_t minutes);

// The moment a task's alarm rings: its day and time less the lead;
// nothing for an all-day task or one without an alarm.
std::optional<WallMinute> alarm_moment(Date day, std::optional<int> minute_of_day, int lead);

// The choices of "稍后提醒".
enum class Snooze { minutes5, minutes10, minutes30, hour, tomorrow };
constexpr std::array<Snooze, 5> snoozes{Snooze::minutes5, Snooze::minutes10, Snooze::minutes30, Snooze::hour,
                                        Snooze::tomorrow};
// "5 分钟", "10 分钟", "30 分钟", "1 小时", "明天此时".
std::string snooze_words(Snooze snooze);
// When a snoozed alarm rings again: that much after `now`; "明天此时" the
// same time of the next day.
WallMinute snoozed(WallMinute now, Snooze snooze);

// An alarm this much past when it is handled was missed.
constexpr int missed_after_minutes = 2;

struct Due {
    Stamp stamp = 0;
    bool missed = false;
    bool operator==(const Due&) const = default;
};
// The pending alarms (their stamps) that are due at `now`, in order, each
// marked missed or not; stamps that are no moment are due at once, as
// missed, so that none stays pending for ever.
std::vector<Due> due_at(WallMinute now, const std::vector<Stamp>& pending);

// When to look again: the earliest pending moment after `now`; nothing
// when none is pending.  A stamp that is no moment counts as due now.
std::optional<WallMinute> next_wake(WallMinute now, const std::vector<Stamp>& pending);

// When a series of tasks rings next: the alarm of its first occurrence
// whose alarm comes after `after`, passing over the days in `taken` (the
// occurrences that are rows of their own and ring by themselves); nothing
// when it has no time or alarm, or no such occurrence comes.
std::optional<WallMinute> next_series_alarm(const repeat::Rule& rule, Date start, std::optional<int> minute_of_day,
                                            int lead, WallMinute after, const std::set<Date>& taken,
                                            const holidays::HolidayCalendar& holidays);

}  // namespace alarmplan
