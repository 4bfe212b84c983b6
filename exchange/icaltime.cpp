/*
 * Converts between the program's days and libical times. A day becomes a DATE value, and a time
 * given in UTC or in a named zone becomes local wall-clock time through the platform. A task's
 * "hh:mm" becomes a floating or TZID-tagged local value. local_zone_id is the single test of
 * whether the platform's zone name is one libical has built in, and local_time_zone, local_value
 * and at_time all consult it, so a property is tagged only where that zone's VTIMEZONE can also be
 * produced.
 */
#include "exchange/icaltime.h"

#include "calendar/alarmplan.h"
#include "platform/platform.h"

namespace exchange {

namespace {

// Pads with one leading zero below ten: 7 gives "07", 12 stays "12".
std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

icaltimetype to_ical(const DateCn::Date& d)
{
    return ical::date(DateCn::year_of(d), DateCn::month_of(d), DateCn::day_of(d));
}

std::string daykey_of(const icaltimetype& t)
{
    return std::to_string(t.year) + two_digits(t.month) + two_digits(t.day);
}

std::string iso_of(const icaltimetype& t)
{
    return std::to_string(t.year) + "-" + two_digits(t.month) + "-" + two_digits(t.day);
}

icaltimetype local_time(icaltimetype t)
{
    // A date, or a floating time (not UTC, no zone), has no instant to convert, so it is returned
    // as written.
    if (t.is_date || (!icaltime_is_utc(t) && !t.zone))
        return t;
    const platform::LocalTime local =
        platform::local_time_of(icaltime_as_timet_with_zone(t, t.zone ? t.zone : icaltimezone_get_utc_timezone()));
    icaltimetype out = t;
    // Clearing the zone makes the result floating, so its fields are read as local wall-clock from
    // here on.
    out.zone = nullptr;
    out.year = local.year;
    out.month = local.month;
    out.day = local.day;
    out.hour = local.hour;
    out.minute = local.minute;
    out.second = local.second;
    return out;
}

std::optional<icaltimetype> time_of(icalcomponent* c, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p)
        return std::nullopt;
    const icaltimetype t = icalproperty_get_datetime_with_component(p, c);
    // A property that parsed to a null or invalid time counts the same as a missing one.
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    return local_time(t);
}

std::string local_zone_id()
{
    const std::string id = platform::time_zone_id();
    // An id libical has no builtin zone for gives empty, and callers then write floating times.
    return !id.empty() && icaltimezone_get_builtin_timezone(id.c_str()) ? id : std::string();
}

std::optional<ical::Component> local_time_zone()
{
    const std::string id = local_zone_id();
    icaltimezone* zone = id.empty() ? nullptr : icaltimezone_get_builtin_timezone(id.c_str());
    icalcomponent* definition = zone ? icaltimezone_get_component(zone) : nullptr;
    if (!definition)
        return std::nullopt;
    // libical names its zones with a prefix of its own; other programs know
    // them by the plain name.
    ical::Component c(ical::ComponentPtr(icalcomponent_new_clone(definition)));
    if (icalproperty* tzid = icalcomponent_get_first_property(c.get(), ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(tzid, id.c_str());
    return c;
}

icaltimetype local_value(const DateCn::Date& day, const std::string& time, bool& zoned)
{
    icaltimetype at = to_ical(day);
    zoned = false;
    const std::optional<int> minute = alarmplan::parse_time(time);
    if (!minute)
        return at;
    at.is_date = 0;
    // parse_time yields minutes since midnight: 570 gives hour 9, minute 30.
    at.hour = *minute / 60;
    at.minute = *minute % 60;
    at.second = 0;
    // Zoned only where a TZID can be named; otherwise the time stays floating.
    zoned = !local_zone_id().empty();
    return at;
}

ical::PropertyPtr at_time(icalproperty* (*make)(icaltimetype), const DateCn::Date& day, const std::string& time)
{
    bool zoned = false;
    ical::PropertyPtr p = ical::owned(make(local_value(day, time, zoned)));
    if (zoned)
        icalproperty_add_parameter(p.get(), icalparameter_new_tzid(local_zone_id().c_str()));
    return p;
}

}  // namespace exchange
