#include "exchange/seriesmapping.h"

#include <algorithm>
#include <chrono>

#include "calendar/repeat.h"
#include "exchange/icaltime.h"
#include "exchange/mapping.h"
#include "platform/platform.h"
#include "storage/holidayfiles.h"

namespace exchange {

namespace {

constexpr int last_lunar_year = 2050;
// How far an RRULE the program cannot keep is followed, and at most how many days.
constexpr int expanded_years = 2;
constexpr std::size_t most_expanded_days = 1000;

const char* const velkin_rule = "X-VELKIN-RULE";

// X-VELKIN-RULE as other readers see it: the lunar yearly rule names its
// lunar month and day, which the program reads from the start.  The lunar
// days come last: a reader that takes the value's commas for separators
// (vobject, and with it Radicale) keeps what stands before the first, so
// only days are lost, which the RDATE list gives back.
std::string exported_rule(const repeat::Rule& rule, DateCn::Date first)
{
    std::string text = repeat::rule_text(rule);
    if (const std::size_t days = text.find(";DAYS="); days != std::string::npos) {
        const std::size_t end = text.find(';', days + 1);
        if (end != std::string::npos)
            text = text.substr(0, days) + text.substr(end) + text.substr(days, end - days);
    }
    if (rule.frequency == repeat::Frequency::lunar_yearly) {
        const DateCn::LunarCode code = DateCn::lunar_code(first);
        const int plain = code < 0 ? -code : code;
        text.insert(std::string("LUNAR-YEARLY").size(),
                    ";MONTH=" + std::to_string(plain / 100) + ";DAY=" + std::to_string(plain % 100));
    }
    return text;
}

// The rule of an X-VELKIN-RULE value: its own text, the lunar yearly rule's
// month and day left to the start.
std::optional<repeat::Rule> velkin_rule_of(std::string text)
{
    for (const char* part : {";MONTH=", ";DAY="})
        for (std::size_t at; (at = text.find(part)) != std::string::npos;) {
            const std::size_t end = text.find(';', at + 1);
            text.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
    return repeat::parse_rule(text);
}

// The RRULE of a Gregorian rule; for a timed series its UNTIL is a time in
// UTC, as RFC 5545 asks next to a DTSTART in a zone.
ical::PropertyPtr rrule_of(const repeat::Rule& rule, const std::string& time)
{
    icalrecurrencetype recur = icalrecurrencetype_from_string(repeat::rule_text(rule).c_str());
    if (rule.end == repeat::End::until_date && !time.empty()) {
        bool zoned = false;
        const icaltimetype local = local_value(rule.until, time, zoned);
        const platform::LocalTime end{local.year, local.month, local.day, local.hour, local.minute, 0};
        recur.until = icaltime_from_timet_with_zone(platform::utc_seconds_of(end), 0, icaltimezone_get_utc_timezone());
    }
    return ical::owned(icalproperty_new_rrule(recur));
}

// The days of a rule no other program reads, after the first, to its end
// and at most to 2050.
std::vector<DateCn::Date> listed_days(const repeat::Rule& rule, DateCn::Date start, DateCn::Date first)
{
    DateCn::Date last = DateCn::make_date(last_lunar_year, 12, 31);
    if (const std::optional<DateCn::Date> end = repeat::last_occurrence(rule, start, app_holidays))
        last = std::min(last, *end);
    const DateCn::Date after{std::chrono::sys_days{first} + std::chrono::days{1}};
    if (last < after)
        return {};
    return repeat::occurrences(rule, start, repeat::Span(after, last, app_holidays));
}

void add_days(ical::Component& master, const std::vector<DateCn::Date>& days, const std::string& time)
{
    for (const DateCn::Date& d : days) {
        bool zoned = false;
        icaldatetimeperiodtype value{};
        value.time = local_value(d, time, zoned);
        value.period = icalperiodtype_null_period();
        ical::PropertyPtr p = ical::owned(icalproperty_new_rdate(value));
        if (zoned)
            icalproperty_add_parameter(p.get(), icalparameter_new_tzid(local_zone_id().c_str()));
        master.add(std::move(p));
    }
}

// The lunar days the start and the RDATEs of `todo` fall on, added to the
// days of `rule`: a 29th that is the last day of a short month stands for
// the 30th where the rule has one.
void add_listed_lunar_days(icalcomponent* todo, repeat::Rule& rule)
{
    std::vector<icaltimetype> listed;
    if (const std::optional<icaltimetype> start = time_of(todo, ICAL_DTSTART_PROPERTY))
        listed.push_back(*start);
    for (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(todo, ICAL_RDATE_PROPERTY))
        if (const icaltimetype t = icalproperty_get_rdate(p).time; !icaltime_is_null_time(t))
            listed.push_back(local_time(t));
    std::vector<int>& days = rule.lunar_days;
    std::vector<std::pair<int, bool>> seen;  // each listed lunar day, and whether its month is short
    bool has_30th = std::find(days.begin(), days.end(), 30) != days.end();
    for (const icaltimetype& t : listed) {
        const DateCn::Date date = DateCn::make_date(t.year, t.month, t.day);
        const DateCn::LunarDay lunar = DateCn::lunar_day(date);
        const int day = std::abs(lunar.code) % 100;
        seen.emplace_back(day, lunar.month_days == 29);
        has_30th |= day == 30;
    }
    for (const auto& [day, short_month] : seen)
        if (day != 0 && !(day == 29 && short_month && has_30th) &&
            std::find(days.begin(), days.end(), day) == days.end())
            days.push_back(day);
    std::sort(days.begin(), days.end());
}

}  // namespace

std::vector<ical::Component> series_components(const DatedSeries& s, const std::string& uid, icaltimetype stamp)
{
    const std::optional<repeat::Rule> rule = repeat::parse_rule(s.series.task.rule);
    const std::optional<DateCn::Date> start = daydata::date_of(s.series.daykey);
    if (!rule || !start)
        return {};
    const std::optional<DateCn::Date> first = repeat::next_occurrence(*rule, *start, *start, app_holidays);
    if (!first)
        return {};
    const std::string& time = s.series.task.time;
    DatedTask master_task = s.series;
    master_task.daykey = daydata::daykey_of(*first);
    std::vector<ical::Component> components;
    ical::Component master = task_component(master_task, uid, stamp);
    // A repeating VTODO is anchored on its start; a DUE no later than it
    // would break RFC 5545.  The alarm is before that start.
    master.remove(ICAL_DUE_PROPERTY);
    master.add(at_time(icalproperty_new_dtstart, *first, time));
    for (icalcomponent* alarm : ical::children(master.get(), ICAL_VALARM_COMPONENT))
        if (icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY))
            icalproperty_remove_parameter_by_kind(trigger, ICAL_RELATED_PARAMETER);
    if (repeat::is_gregorian(*rule)) {
        master.add(rrule_of(*rule, time));
    } else {
        add_days(master, listed_days(*rule, *start, *first), time);
        master.add_x(velkin_rule, exported_rule(*rule, *first));
    }
    for (const DatedException& e : s.exceptions) {
        const std::optional<DateCn::Date> occurrence = daydata::date_of(e.occurrence);
        if (!occurrence)
            continue;
        if (e.daykey.empty()) {
            master.add(at_time(icalproperty_new_exdate, *occurrence, time));
            continue;
        }
        try {
            ical::Component override = task_component(DatedTask{e.daykey, e.task}, uid, stamp);
            override.add(at_time(icalproperty_new_recurrenceid, *occurrence, time));
            components.push_back(std::move(override));
        } catch (const std::invalid_argument&) {
            // An exception on a day that is no date is left out, as rows are.
        }
    }
    components.insert(components.begin(), std::move(master));
    return components;
}

ReadRule rule_of(icalcomponent* todo)
{
    if (const std::optional<std::string> own = ical::x_value(todo, velkin_rule))
        if (std::optional<repeat::Rule> rule = velkin_rule_of(*own)) {
            if (rule->frequency == repeat::Frequency::lunar_monthly)
                add_listed_lunar_days(todo, *rule);
            return {repeat::rule_text(*rule), {}};
        }
    icalproperty* p = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY);
    if (!p)
        return {};
    icalrecurrencetype recur = icalproperty_get_rrule(p);
    const ical::BufferPtr text(icalrecurrencetype_as_string_r(&recur));
    std::string value = text ? text.get() : "";
    // An UNTIL in time: the program keeps the day.
    if (!icaltime_is_null_time(recur.until) && !recur.until.is_date) {
        const icaltimetype local = local_time(recur.until);
        recur.until = ical::date(local.year, local.month, local.day);
        const ical::BufferPtr by_day(icalrecurrencetype_as_string_r(&recur));
        value = by_day ? by_day.get() : value;
    }
    if (const std::optional<repeat::Rule> rule = repeat::parse_rule(value))
        return {repeat::rule_text(*rule), {}};
    return {{}, value.empty() ? std::string("RRULE") : value};
}

std::vector<icaltimetype> expanded_days(icalcomponent* todo, const icaltimetype& first, const icaltimetype& from)
{
    std::vector<icaltimetype> days;
    icalproperty* p = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY);
    if (!p)
        return days;
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(p), first);
    if (!it)
        return days;
    icaltimetype until = from;
    until.year += expanded_years;
    std::string last_day;
    // A rule of many times a day gives one task a day.
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && days.size() < most_expanded_days;
         t = icalrecur_iterator_next(it)) {
        if (icaltime_compare(t, until) > 0)
            break;
        if (icaltime_compare(t, from) < 0 || daykey_of(t) == last_day)
            continue;
        last_day = daykey_of(t);
        days.push_back(t);
    }
    icalrecur_iterator_free(it);
    return days;
}

std::optional<icaltimetype> recurrence_id(icalcomponent* c) { return time_of(c, ICAL_RECURRENCEID_PROPERTY); }

std::vector<icaltimetype> excluded_days(icalcomponent* todo)
{
    std::vector<icaltimetype> days;
    for (icalproperty* p = icalcomponent_get_first_property(todo, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(todo, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_datetime_with_component(p, todo);
        if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t))
            days.push_back(local_time(t));
    }
    return days;
}

}  // namespace exchange
