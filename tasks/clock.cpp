/*
 * Holds one replaceable clock in a function-local static and converts between QDateTime and
 * alarmplan's wall minutes.
 */
#include "tasks/clock.h"

namespace tasks {

namespace {

Clock& clock_in_place()
{
    static Clock clock;
    return clock;
}

}  // namespace

void set_clock(Clock clock) { clock_in_place() = std::move(clock); }

// An empty Clock tests false, so set_clock with an empty one brings back the system's local time.
QDateTime now() { return clock_in_place() ? clock_in_place()() : QDateTime::currentDateTime(); }

alarmplan::WallMinute wall_minute_of(const QDateTime& time)
{
    const QDate d = time.date();
    // Seconds are dropped: 13:45:59 becomes minute 13 * 60 + 45 = 825 of its day.
    return alarmplan::wall_minute(DateCn::make_date(d.year(), d.month(), d.day()),
                                  time.time().hour() * 60 + time.time().minute());
}

alarmplan::WallMinute wall_now() { return wall_minute_of(now()); }

alarmplan::Stamp now_stamp() { return alarmplan::stamp_of(wall_now()); }

QDateTime local_time_of(alarmplan::WallMinute minute)
{
    const DateCn::Date d = alarmplan::day_of(minute);
    const int m = alarmplan::minute_of_day(minute);
    // Back again: 825 / 60 = 13 and 825 % 60 = 45, so 13:45.
    return QDateTime(QDate(DateCn::year_of(d), DateCn::month_of(d), DateCn::day_of(d)), QTime(m / 60, m % 60));
}

}  // namespace tasks
