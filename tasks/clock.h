// The time of day the tasks are written and their alarms rung by: the
// system's clock, or one a test or tool puts in its place.
#pragma once

#include <QDateTime>
#include <functional>

#include "calendar/alarmplan.h"

namespace tasks {

using Clock = std::function<QDateTime()>;

// `clock` tells the time from now on; an empty one, the system's clock.
void set_clock(Clock clock);
QDateTime now();
// The same as the alarms keep time.
alarmplan::WallMinute wall_now();
alarmplan::Stamp now_stamp();

// A moment of the alarms as a local date and time, and back.
QDateTime local_time_of(alarmplan::WallMinute minute);
alarmplan::WallMinute wall_minute_of(const QDateTime& time);

}  // namespace tasks
