/*
 * Maps iCalendar components to the program's records and back. Reading dispatches on component
 * kind. A VTODO becomes a dated task and a VJOURNAL a note. A VEVENT becomes an anniversary when
 * it starts on a whole day, or a task when it starts at a time. Each reader returns a Skipped
 * carrying a reason where the day or the text is missing or unreadable. Writing builds a VTODO,
 * VJOURNAL or VEVENT from a record, with X-VELKIN properties holding what standard properties
 * cannot; the readers consult those first. Times are read as local wall-clock through icaltime.h.
 */
#include "exchange/mapping.h"

#include "calendar/alarmplan.h"
#include "calendar/annual.h"
#include "exchange/icaltime.h"
#include "platform/platform.h"
#include "storage/utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <stdexcept>

namespace exchange {

namespace {

using daydata::category_letters;
// iCalendar priority for each category letter, by index; priority_category reads 1, 3, 5 and 9
// back as A, B, C and D.
constexpr std::array<int, 4> category_priorities{1, 3, 5, 9};

using daydata::task_done;
using daydata::task_open;
// Reminder states of an anniversary: read_anniversary picks one by whether an alarm exists, and
// anniversary_component writes an alarm only for reminder_on.
constexpr const char* reminder_on = "开启";
constexpr const char* reminder_off = "关闭";
// Anniversary kinds as the record stores them; kind_of picks one from X-VELKIN-LUNAR and a yearly
// RRULE.
constexpr const char* kind_once = "0";
constexpr const char* kind_yearly = "1";
constexpr const char* kind_lunar = "2";
// The days of notice the anniversary editor starts with.
constexpr int default_notice_days = 3;
constexpr int last_lunar_year = 2050;

// Index in category_letters, or -1 when absent, which category_priority turns into 0.
int letter_index(const std::string& letter)
{
    for (std::size_t i = 0; i < category_letters.size(); ++i)
        if (letter == category_letters[i])
            return static_cast<int>(i);
    return -1;
}

// Parses the whole string or nothing: "12" gives 12, while "12a", "" or an out-of-range number
// give the fallback.
int number(std::string_view s, int fallback)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() ? value : fallback;
}

// "yyyymmdd" or "yyyy-mm-dd" to a valid date; nothing otherwise.
std::optional<DateCn::Date> parse_day(const std::string& text)
{
    std::string digits;
    // The dashed form is reduced to eight digits, so "2024-02-29" becomes "20240229".
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
    else if (text.size() == 8)
        digits = text;
    else
        return std::nullopt;
    const int y = number(std::string_view(digits).substr(0, 4), -1);
    const int m = number(std::string_view(digits).substr(4, 2), -1);
    const int d = number(std::string_view(digits).substr(6, 2), -1);
    // Any non-numeric field arrives here as -1 and is refused; the day may not exceed
    // DateCn::days_in_month for its year and month.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DateCn::days_in_month(y, m))
        return std::nullopt;
    return DateCn::make_date(y, m, d);
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Line breaks in iCalendar text are single line feeds.
std::string with_line_feeds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone CR and a CR LF pair both become one LF: "a\r\nb\rc" gives "a\nb\nc".
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The program keeps a note's lines apart by carriage return and line feed.
std::string with_crlf(const std::string& text)
{
    std::string out;
    // Normalizing first keeps an existing CR LF from turning into CR CR LF.
    for (char c : with_line_feeds(text)) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Spaces and control bytes count as blank; bytes of multi-byte UTF-8 are above 0x7F, so they are
// never trimmed.
bool is_blank_byte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string trimmed(const std::string& s)
{
    std::size_t first = 0, end = s.size();
    while (first < end && is_blank_byte(s[first]))
        ++first;
    while (end > first && is_blank_byte(s[end - 1]))
        --end;
    return s.substr(first, end - first);
}

// The first line of `text` (lines ended by line feeds) that is not blank;
// empty when there is none.
std::string first_filled_line(const std::string& text)
{
    // The <= lets the last line be tested when text has no final LF; find returns npos there,
    // which min clamps to the end.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (std::string line = text.substr(from, end - from); !trimmed(line).empty())
            return line;
        from = end + 1;
    }
    return {};
}

void add_common(ical::Component& c, const std::string& uid, icaltimetype stamp)
{
    c.add(ical::owned(icalproperty_new_uid(uid.c_str())));
    c.add(ical::owned(icalproperty_new_dtstamp(stamp)));
}

int notice_days(const std::string& days)
{
    // Trimmed text from 1 to 99 is kept; "0", "100" or "x" give the default of 3.
    const int n = number(trimmed(days), default_notice_days);
    return n < 1 || n > 99 ? default_notice_days : n;
}

// A local wall-clock time, or a day, as the alarms keep time.
alarmplan::WallMinute wall_minute_of(const icaltimetype& t)
{
    // A DATE counts as midnight of its day.
    return alarmplan::wall_minute(DateCn::make_date(t.year, t.month, t.day), t.is_date ? 0 : t.hour * 60 + t.minute);
}

// The lead of the first alarm of a task due at `due` (local), from a
// trigger at a moment of its own or one before the task's end (its DUE) or
// start (its DTSTART); nothing when it has no alarm.
std::optional<std::int64_t> alarm_lead(icalcomponent* task, const icaltimetype& due)
{
    // Only the first alarm with a TRIGGER decides; alarms without one are passed over.
    for (icalcomponent* alarm : ical::children(task, ICAL_VALARM_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!p)
            continue;
        const icaltriggertype trigger = icalproperty_get_trigger(p);
        std::optional<icaltimetype> base;
        if (!icaltime_is_null_time(trigger.time)) {
            const alarmplan::WallMinute at = wall_minute_of(local_time(trigger.time));
            // Absolute trigger: lead is due minus trigger in local minutes, so a trigger at 08:30
            // for a 09:00 due gives 30.
            return wall_minute_of(due) - at;
        }
        const icalparameter* related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
        // A trigger without a RELATED parameter is relative to the start, as iCalendar defines.
        const bool to_start = !related || icalparameter_get_related(related) == ICAL_RELATED_START;
        base = time_of(task, to_start ? ICAL_DTSTART_PROPERTY : ICAL_DUE_PROPERTY);
        // Without DTSTART (or DUE) the due itself is the base.
        if (!base)
            base = due;
        // Offset in whole minutes, negative before the base: -PT15M against a 09:00 due gives 540
        // - (540 - 15), a lead of 15.
        const std::int64_t offset = icaldurationtype_as_int(trigger.duration) / 60;
        return wall_minute_of(due) - (wall_minute_of(*base) + offset);
    }
    return std::nullopt;
}

// What libical could not read of the properties of `kinds` in `c`: the
// first of its messages that names one of them; empty when none does.
std::string unreadable(icalcomponent* c, std::initializer_list<icalproperty_kind> kinds)
{
    // Matching is a plain substring search for the property's name in each X-LIC-ERROR message.
    for (const std::string& error : ical::parse_errors(c))
        for (icalproperty_kind kind : kinds)
            if (const char* name = icalproperty_kind_to_string(kind); name && error.find(name) != std::string::npos)
                return error;
    return {};
}

constexpr int first_calendar_year = 1901;
constexpr int last_calendar_year = 2050;

// The day a component is on, or why it has none the program can show.
std::variant<icaltimetype, Skipped> day_of(icalcomponent* c, std::initializer_list<icalproperty_kind> kinds)
{
    // Kinds are tried in order and the first valid time decides, so a task's DUE wins over its
    // DTSTART.
    for (icalproperty_kind kind : kinds) {
        if (auto t = time_of(c, kind)) {
            // Only years 1901 through 2050 are accepted; a date outside them is skipped with the
            // date in the reason.
            if (t->year < first_calendar_year || t->year > last_calendar_year)
                return Skipped{"日期 " + iso_of(*t) + " 不在 1901 至 2050 年之间"};
            return *t;
        }
    }
    // With no valid time, a parse error naming one of the kinds is reported first, then a present
    // but invalid property, then a missing date.
    if (const std::string why = unreadable(c, kinds); !why.empty())
        return Skipped{"日期读不懂：" + why};
    for (icalproperty_kind kind : kinds)
        if (icalcomponent_get_first_property(c, kind))
            return Skipped{std::string("日期读不懂：") + icalproperty_kind_to_string(kind) + " 不是有效的日期"};
    return Skipped{"没有日期"};
}

// The text of the first property of `kind`, or why there is none: `empty`
// when it is missing or blank, what libical could not read of it otherwise.
std::variant<std::string, Skipped> text_or_why(icalcomponent* c, icalproperty_kind kind, const char* empty)
{
    // A missing property reads as empty, so the same path gives the `empty` reason for missing and
    // blank text.
    std::string text = trimmed(ical::text_of(c, kind).value_or(""));
    if (!text.empty())
        return text;
    if (const std::string why = unreadable(c, {kind}); !why.empty())
        return Skipped{std::string(empty) + "（" + why + "）"};
    return Skipped{empty};
}

std::string category_of(icalcomponent* c)
{
    // An X-VELKIN-CATEGORY that is one of category_letters wins; otherwise PRIORITY decides, and a
    // missing one (0) gives A.
    if (auto letter = ical::x_value(c, "X-VELKIN-CATEGORY"); letter && letter_index(*letter) >= 0)
        return *letter;
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY);
    return priority_category(p ? icalproperty_get_priority(p) : 0);
}

// A task due at a time of day has that time, and the alarm nearest to the
// item's first alarm that rings no later.
void set_time_and_alarm(daydata::Task& task, icalcomponent* c, const icaltimetype& due)
{
    // An all-day due leaves the task with no time and no alarm.
    if (due.is_date)
        return;
    task.time = alarmplan::time_text(due.hour * 60 + due.minute);
    if (const std::optional<std::int64_t> lead = alarm_lead(c, due))
        task.alarm = alarmplan::nearest_lead(std::max<std::int64_t>(*lead, 0));
}

Imported read_task(icalcomponent* c)
{
    auto day = day_of(c, {ICAL_DUE_PROPERTY, ICAL_DTSTART_PROPERTY});
    if (auto* skipped = std::get_if<Skipped>(&day))
        return *skipped;
    // The text as written: a task keeps its spaces.
    const std::string text = ical::text_of(c, ICAL_SUMMARY_PROPERTY).value_or("");
    // The trimmed summary is blank here, so text_or_why surely yields a Skipped, and std::get
    // cannot throw.
    if (trimmed(text).empty())
        return std::get<Skipped>(text_or_why(c, ICAL_SUMMARY_PROPERTY, "任务没有内容"));
    std::string state = task_open;
    // X-VELKIN-STATE wins over STATUS; only COMPLETED maps to done, and any other status leaves
    // the task open.
    if (auto x = ical::x_value(c, "X-VELKIN-STATE"))
        state = *x;
    else if (icalproperty* s = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
             s && icalproperty_get_status(s) == ICAL_STATUS_COMPLETED)
        state = task_done;
    const icaltimetype due = std::get<icaltimetype>(day);
    daydata::Task task{category_of(c), state, text};
    set_time_and_alarm(task, c, due);
    return DatedTask{daykey_of(due), std::move(task)};
}

Imported read_note(icalcomponent* c)
{
    auto day = day_of(c, {ICAL_DTSTART_PROPERTY});
    if (auto* skipped = std::get_if<Skipped>(&day))
        return *skipped;
    std::string text = ical::text_of(c, ICAL_DESCRIPTION_PROPERTY).value_or("");
    // DESCRIPTION first; a blank one falls back to SUMMARY.
    if (trimmed(text).empty())
        text = ical::text_of(c, ICAL_SUMMARY_PROPERTY).value_or("");
    // Line ends become CR LF before trimming, so trailing CR and LF bytes go too.
    text = trimmed(with_crlf(text));
    if (text.empty())
        return std::get<Skipped>(text_or_why(c, ICAL_DESCRIPTION_PROPERTY, "记事没有内容"));
    return DatedNote{daykey_of(std::get<icaltimetype>(day)), text};
}

// The days before the event of its first alarm that rings a whole number
// of days or more before it; nothing when it has none.
std::optional<int> alarm_days(icalcomponent* event)
{
    for (icalcomponent* alarm : ical::children(event, ICAL_VALARM_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!p)
            continue;
        const icaltriggertype trigger = icalproperty_get_trigger(p);
        // Absolute triggers are passed over; only a duration trigger gives days.
        if (!icaltime_is_null_time(trigger.time))
            continue;
        const int before = -icaldurationtype_as_int(trigger.duration);
        // Seconds before are rounded up to whole days and clamped to 1..99: -PT1H gives 1, -P3D
        // gives 3, and a trigger after the start gives 1.
        const int days = (before + 86399) / 86400;
        return days < 1 ? 1 : days > 99 ? 99 : days;
    }
    return std::nullopt;
}

std::string kind_of(icalcomponent* event)
{
    // The lunar mark wins over any RRULE, and only a YEARLY rule makes the kind yearly.
    if (ical::x_value(event, "X-VELKIN-LUNAR"))
        return kind_lunar;
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
        p && icalproperty_get_rrule(p).freq == ICAL_YEARLY_RECURRENCE)
        return kind_yearly;
    return kind_once;
}

Imported read_anniversary(icalcomponent* c, const icaltimetype& start)
{
    auto summary = text_or_why(c, ICAL_SUMMARY_PROPERTY, "纪念日没有说明");
    if (auto* skipped = std::get_if<Skipped>(&summary))
        return *skipped;
    const std::string& description = std::get<std::string>(summary);
    const std::optional<int> alarm = alarm_days(c);
    // An alarm both sets the days and turns the reminder on; without one, X-VELKIN-DAYS or the
    // default 3 gives the days, written as "03".
    const int days = alarm ? *alarm : notice_days(ical::x_value(c, "X-VELKIN-DAYS").value_or(""));
    return KindedAnniversary{iso_of(start), two_digits(days), alarm ? reminder_on : reminder_off, description,
                             kind_of(c)};
}

// A timed event is a task on its day at its time, with its alarm.
Imported read_timed_event(icalcomponent* c, const icaltimetype& start)
{
    auto summary = text_or_why(c, ICAL_SUMMARY_PROPERTY, "事件没有内容");
    if (auto* skipped = std::get_if<Skipped>(&summary))
        return *skipped;
    daydata::Task task{category_of(c), task_open, std::get<std::string>(summary)};
    set_time_and_alarm(task, c, start);
    return DatedTask{daykey_of(start), std::move(task)};
}

Imported read_event(icalcomponent* c)
{
    auto day = day_of(c, {ICAL_DTSTART_PROPERTY});
    if (auto* skipped = std::get_if<Skipped>(&day))
        return *skipped;
    const icaltimetype start = std::get<icaltimetype>(day);
    // A whole-day start makes an anniversary, a timed start a task.
    return start.is_date ? read_anniversary(c, start) : read_timed_event(c, start);
}

}  // namespace

int category_priority(const std::string& letter)
{
    const int i = letter_index(letter);
    // An unknown letter gives 0, which task_component reads as no PRIORITY.
    return i < 0 ? 0 : category_priorities[static_cast<std::size_t>(i)];
}

std::string priority_category(int priority)
{
    if (priority >= 9)
        return "D";
    if (priority >= 5)
        return "C";
    if (priority >= 3)
        return "B";
    return "A";
}

std::vector<DateCn::Date> lunar_returns(const DateCn::Date& first)
{
    const auto after = DateCn::Date{std::chrono::sys_days{first} + std::chrono::days{1}};
    std::vector<DateCn::Date> dates;
    // Occurrences end at 31 December of last_lunar_year; add_rule writes each date as an RDATE.
    for (const DateCn::Occurrence& o : DateCn::occurrences_between(DateCn::Recurrence::YearlyLunar, first, after,
                                                                   DateCn::make_date(last_lunar_year, 12, 31)))
        dates.push_back(o.date);
    return dates;
}

namespace {

// A display alarm the lead before the task's end (its DUE).
ical::Component alarm_before_due(int lead, const std::string& text)
{
    ical::Component alarm(ICAL_VALARM_COMPONENT);
    alarm.add(ical::owned(icalproperty_new_action(ICAL_ACTION_DISPLAY)));
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    // Lead minutes become negative seconds: a lead of 15 gives -900, fifteen minutes before the
    // DUE.
    trigger.duration = icaldurationtype_from_int(-lead * 60);
    ical::PropertyPtr p = ical::owned(icalproperty_new_trigger(trigger));
    // RELATED=END ties the trigger to DUE, which alarm_lead reads back as the same lead.
    icalproperty_add_parameter(p.get(), icalparameter_new_related(ICAL_RELATED_END));
    alarm.add(std::move(p));
    alarm.add(ical::owned(icalproperty_new_description(text.c_str())));
    return alarm;
}

}  // namespace

ical::Component task_component(const DatedTask& t, const std::string& uid, icaltimetype stamp)
{
    const auto day = parse_day(t.daykey);
    // A daykey that is no valid date throws rather than producing an item.
    if (!day)
        throw std::invalid_argument("the day \"" + t.daykey + "\" is no date");
    ical::Component c(ICAL_VTODO_COMPONENT);
    add_common(c, uid, stamp);
    // The same repaired text serves as the summary and the alarm's description.
    const std::string text = utf8::repaired(t.task.text);
    c.add(ical::owned(icalproperty_new_summary(text.c_str())));
    c.add(at_time(icalproperty_new_due, *day, t.task.time));
    // An alarm needs a time of day, so an all-day task gets none even when its alarm is set.
    if (!t.task.time.empty() && t.task.alarm != alarmplan::no_alarm)
        c.add(alarm_before_due(t.task.alarm, text));
    c.add(ical::owned(
        icalproperty_new_status(t.task.state == task_done ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION)));
    // Done and open are carried by STATUS alone; only another non-empty state needs
    // X-VELKIN-STATE.
    if (t.task.state != task_done && t.task.state != task_open && !t.task.state.empty())
        c.add_x("X-VELKIN-STATE", utf8::repaired(t.task.state));
    if (const std::string words = category_words(t.task.category); !words.empty())
        c.add(ical::owned(icalproperty_new_categories(words.c_str())));
    // A property without a value is no iCalendar: an empty category is left out.
    if (!t.task.category.empty())
        c.add_x("X-VELKIN-CATEGORY", utf8::repaired(t.task.category));
    // Priority 0 (an unknown letter) means no PRIORITY property.
    if (const int priority = category_priority(t.task.category))
        c.add(ical::owned(icalproperty_new_priority(priority)));
    return c;
}

ical::Component note_component(const DatedNote& n, const std::string& uid, icaltimetype stamp)
{
    const auto day = parse_day(n.daykey);
    if (!day)
        throw std::invalid_argument("the day \"" + n.daykey + "\" is no date");
    // Line ends are normalized to LF for iCalendar; read_note turns them back into CR LF.
    const std::string text = with_line_feeds(utf8::repaired(n.text));
    ical::Component c(ICAL_VJOURNAL_COMPONENT);
    add_common(c, uid, stamp);
    c.add(ical::owned(icalproperty_new_dtstart(to_ical(*day))));
    // The first line that holds something: a property may not be empty.
    if (const std::string summary = first_filled_line(text); !summary.empty())
        c.add(ical::owned(icalproperty_new_summary(summary.c_str())));
    c.add(ical::owned(icalproperty_new_description(text.c_str())));
    return c;
}

namespace {

void add_rule(ical::Component& c, const DateCn::Date& date, const std::string& kind)
{
    if (kind == kind_yearly) {
        icalrecurrencetype rule;
        // icalrecurrencetype_clear resets every field to unset before freq is set.
        icalrecurrencetype_clear(&rule);
        rule.freq = ICAL_YEARLY_RECURRENCE;
        if (DateCn::month_of(date) == 2 && DateCn::day_of(date) == 29) {
            // The last day of February: the 28th in a common year.
            rule.by_month[0] = 2;
            // ICAL_RECURRENCE_ARRAY_MAX ends each by-list after its single entry, and BYMONTHDAY
            // -1 counts from the month's end.
            rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
            rule.by_month_day[0] = -1;
            rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
        }
        c.add(ical::owned(icalproperty_new_rrule(rule)));
    } else if (kind == kind_lunar) {
        // Each lunar return becomes its own DATE RDATE with no period.
        for (const DateCn::Date& d : lunar_returns(date)) {
            icaldatetimeperiodtype value{};
            value.time = to_ical(d);
            value.period = icalperiodtype_null_period();
            c.add(ical::owned(icalproperty_new_rdate(value)));
        }
        const DateCn::LunarCode code = DateCn::lunar_code(date);
        // A negative code gets a leading L, and its magnitude splits into hundreds and remainder:
        // -405 gives "L04-05", 1015 gives "10-15".
        const int plain = code < 0 ? -code : code;
        c.add_x("X-VELKIN-LUNAR", (code < 0 ? "L" : "") + two_digits(plain / 100) + "-" + two_digits(plain % 100));
    }
}

}  // namespace

ical::Component anniversary_component(const KindedAnniversary& a, const std::string& uid, icaltimetype stamp)
{
    const auto date = parse_day(a.date);
    if (!date)
        throw std::invalid_argument("the date \"" + a.date + "\" is no date");
    const int days = notice_days(a.days);
    ical::Component c(ICAL_VEVENT_COMPONENT);
    add_common(c, uid, stamp);
    c.add(ical::owned(icalproperty_new_dtstart(to_ical(*date))));
    // DTEND is the next day, so the event covers exactly one whole day.
    c.add(ical::owned(
        icalproperty_new_dtend(to_ical(DateCn::Date{std::chrono::sys_days{*date} + std::chrono::days{1}}))));
    const std::string description = utf8::repaired(a.description);
    c.add(ical::owned(icalproperty_new_summary(description.c_str())));
    c.add(ical::owned(icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT)));
    add_rule(c, *date, a.kind);
    // The days are written even with the reminder off, so they survive a round trip.
    c.add_x("X-VELKIN-DAYS", two_digits(days));
    if (a.state == reminder_on) {
        ical::Component alarm(ICAL_VALARM_COMPONENT);
        alarm.add(ical::owned(icalproperty_new_action(ICAL_ACTION_DISPLAY)));
        icaltriggertype trigger{};
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        // The trigger is -P<days>D before the start; alarm_days turns n*86400 seconds back into n.
        trigger.duration.is_neg = 1;
        trigger.duration.days = static_cast<unsigned>(days);
        alarm.add(ical::owned(icalproperty_new_trigger(trigger)));
        alarm.add(ical::owned(icalproperty_new_description(description.c_str())));
        c.add(std::move(alarm));
    }
    return c;
}

// What the program maps of an item (its kind, its day, its text) decides;
// a property it does not map that libical could not read changes nothing.
Imported read_component(icalcomponent* c)
{
    // Dispatch by kind: an unknown or X- component and a known kind the program does not keep each
    // get their own reason, naming the component as the file wrote it.
    switch (icalcomponent_isa(c)) {
    case ICAL_VTODO_COMPONENT: return read_task(c);
    case ICAL_VJOURNAL_COMPONENT: return read_note(c);
    case ICAL_VEVENT_COMPONENT: return read_event(c);
    case ICAL_NO_COMPONENT:
    case ICAL_X_COMPONENT: return Skipped{"未知的组件 " + ical::name_of(c)};
    default: return Skipped{"Velkin 不保存 " + ical::name_of(c)};
    }
}

std::string describe(icalcomponent* c)
{
    // Name, then the first valid DUE or DTSTART as yyyy-mm-dd, then the summary in quotes, such as
    // VTODO 2024-03-01 “Call”.
    std::string words = ical::name_of(c);
    for (icalproperty_kind kind : {ICAL_DUE_PROPERTY, ICAL_DTSTART_PROPERTY})
        if (auto t = time_of(c, kind)) {
            words += " " + iso_of(*t);
            break;
        }
    if (auto summary = ical::text_of(c, ICAL_SUMMARY_PROPERTY))
        words += " “" + *summary + "”";
    return words;
}

}  // namespace exchange
