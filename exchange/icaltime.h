// Days and times between the program and iCalendar: a day as a DATE, a
// task's time of day in the local zone under its tz name (or floating where
// the zone is not known), a time the file gives in UTC or in a zone of its
// own as the local wall-clock time.
#pragma once

#include <optional>
#include <string>

#include "calendar/DateCn.h"
#include "exchange/ical.h"

namespace exchange {

icaltimetype to_ical(const DateCn::Date& d);
// The day of a time as a DayKey "yyyymmdd", and as "yyyy-mm-dd".
std::string daykey_of(const icaltimetype& t);
std::string iso_of(const icaltimetype& t);

// The local wall-clock time of a time given in UTC or in a zone the file
// names; a floating time, a day, and a time in a zone that cannot be found,
// as written.
icaltimetype local_time(icaltimetype t);
// The first property of `kind` as a local time; nothing when it is missing
// or no valid time.
std::optional<icaltimetype> time_of(icalcomponent* c, icalproperty_kind kind);

// The tz name of the local zone when libical knows the zone ("Asia/Shanghai");
// empty otherwise.
std::string local_zone_id();
// The VTIMEZONE of the local zone under that name; nothing where the zone
// is not known.
std::optional<ical::Component> local_time_zone();

// `day` at the time of day `time` ("hh:mm") in the local zone, for a
// property made by `make`, with the TZID of local_time_zone(); the day
// alone (VALUE=DATE) when `time` is empty.
ical::PropertyPtr at_time(icalproperty* (*make)(icaltimetype), const DateCn::Date& day, const std::string& time);
// The same time as a plain value, for a property that takes it otherwise
// (an RDATE); `zoned` tells whether the TZID of local_time_zone() belongs
// to it.
icaltimetype local_value(const DateCn::Date& day, const std::string& time, bool& zoned);

}  // namespace exchange
