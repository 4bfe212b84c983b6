// The mapped fields of a record put into the server's copy of its item:
// updated_object of syncmapping.h.  Each field of the record that reads
// otherwise from the copy has the properties it is read from replaced by
// those a new component of the record holds; the rest of the copy stays.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "exchange/syncmapping.h"

namespace exchange {

namespace {

void remove_all(icalcomponent* c, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void remove_x(icalcomponent* c, std::string_view name)
{
    std::vector<icalproperty*> found;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY))
        if (const char* n = icalproperty_get_x_name(p); n && name == n)
            found.push_back(p);
    for (icalproperty* p : found) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

// The properties of `kind` of the new component, in place of the copy's.
void replace(icalcomponent* copy, icalcomponent* fresh, icalproperty_kind kind)
{
    remove_all(copy, kind);
    for (icalproperty* p = icalcomponent_get_first_property(fresh, kind); p;
         p = icalcomponent_get_next_property(fresh, kind))
        icalcomponent_add_property(copy, icalproperty_new_clone(p));
}

void replace_x(icalcomponent* copy, icalcomponent* fresh, const char* name)
{
    remove_x(copy, name);
    if (std::optional<std::string> value = ical::x_value(fresh, name)) {
        icalproperty* p = icalproperty_new_x(value->c_str());
        icalproperty_set_x_name(p, name);
        icalcomponent_add_property(copy, p);
    }
}

bool triggers_before_start(icalcomponent* alarm)
{
    icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    return p && icaltime_is_null_time(icalproperty_get_trigger(p).time);
}

// The alarm the mapping reads (the first with a trigger; for an
// anniversary the first that rings a span before it) in place of the
// copy's, first among the alarms, the others kept behind it.  No alarm in
// the new component means none: every alarm the mapping could read goes.
void replace_first_alarm(icalcomponent* copy, icalcomponent* fresh, bool relative_only)
{
    std::vector<icalcomponent*> alarms = ical::children(copy, ICAL_VALARM_COMPONENT);
    for (icalcomponent* a : alarms)
        icalcomponent_remove_component(copy, a);
    const auto readable = [&](icalcomponent* a) {
        return icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY) &&
               (!relative_only || triggers_before_start(a));
    };
    const std::vector<icalcomponent*> replacing = ical::children(fresh, ICAL_VALARM_COMPONENT);
    for (auto it = alarms.begin(); it != alarms.end();) {
        if (readable(*it)) {
            icalcomponent_free(*it);
            it = alarms.erase(it);
            if (!replacing.empty())
                break;
        } else {
            ++it;
        }
    }
    for (icalcomponent* a : replacing)
        icalcomponent_add_component(copy, icalcomponent_new_clone(a));
    for (icalcomponent* a : alarms)
        icalcomponent_add_component(copy, a);
}

bool is_category_text(const char* value)
{
    return value && std::any_of(daydata::category_texts.begin(), daydata::category_texts.end(),
                                [&](const char* text) { return std::string_view(text) == value; });
}

void replace_category(icalcomponent* copy, icalcomponent* fresh)
{
    std::vector<icalproperty*> ours;
    for (icalproperty* p = icalcomponent_get_first_property(copy, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(copy, ICAL_CATEGORIES_PROPERTY))
        if (is_category_text(icalproperty_get_categories(p)))
            ours.push_back(p);
    for (icalproperty* p : ours) {
        icalcomponent_remove_property(copy, p);
        icalproperty_free(p);
    }
    for (icalproperty* p = icalcomponent_get_first_property(fresh, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(fresh, ICAL_CATEGORIES_PROPERTY))
        icalcomponent_add_property(copy, icalproperty_new_clone(p));
    replace(copy, fresh, ICAL_PRIORITY_PROPERTY);
    replace_x(copy, fresh, "X-VELKIN-CATEGORY");
}

// A start left after the task's new due day would make the item invalid.
void drop_start_after(icalcomponent* task, const std::string& daykey)
{
    icalproperty* start = icalcomponent_get_first_property(task, ICAL_DTSTART_PROPERTY);
    if (!start || !icalcomponent_get_first_property(task, ICAL_DUE_PROPERTY))
        return;
    const icaltimetype t = icalproperty_get_dtstart(start);
    char day[16];
    std::snprintf(day, sizeof day, "%04d%02d%02d", t.year, t.month, t.day);
    if (std::string(day) > daykey)
        remove_all(task, ICAL_DTSTART_PROPERTY);
}

void update_task(icalcomponent* copy, icalcomponent* fresh, const DatedTask& was, const DatedTask& now)
{
    if (was.daykey != now.daykey || was.task.time != now.task.time) {
        replace(copy, fresh, ICAL_DUE_PROPERTY);
        drop_start_after(copy, now.daykey);
    }
    if (was.task.alarm != now.task.alarm)
        replace_first_alarm(copy, fresh, false);
    if (was.task.text != now.task.text)
        replace(copy, fresh, ICAL_SUMMARY_PROPERTY);
    if (was.task.state != now.task.state) {
        remove_all(copy, ICAL_COMPLETED_PROPERTY);
        remove_all(copy, ICAL_PERCENTCOMPLETE_PROPERTY);
        replace(copy, fresh, ICAL_STATUS_PROPERTY);
        replace_x(copy, fresh, "X-VELKIN-STATE");
        if (now.task.state == daydata::task_done)
            icalcomponent_add_property(
                copy, icalproperty_new_completed(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
    }
    if (was.task.category != now.task.category)
        replace_category(copy, fresh);
}

void update_note(icalcomponent* copy, icalcomponent* fresh, const DatedNote& was, const DatedNote& now)
{
    if (was.daykey != now.daykey)
        for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY})
            replace(copy, fresh, kind);
    if (was.text != now.text) {
        replace(copy, fresh, ICAL_DESCRIPTION_PROPERTY);
        replace(copy, fresh, ICAL_SUMMARY_PROPERTY);
    }
}

void update_anniversary(icalcomponent* copy, icalcomponent* fresh, const KindedAnniversary& was,
                        const KindedAnniversary& now)
{
    if (was.date != now.date || was.kind != now.kind) {
        for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY,
                                       ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY})
            replace(copy, fresh, kind);
        replace_x(copy, fresh, "X-VELKIN-LUNAR");
    }
    if (was.days != now.days || was.state != now.state) {
        replace_x(copy, fresh, "X-VELKIN-DAYS");
        replace_first_alarm(copy, fresh, true);
    }
    if (was.description != now.description)
        replace(copy, fresh, ICAL_SUMMARY_PROPERTY);
}

// The zone a new due time names, where the copy has none of that name.
void add_zone_if_missing(icalcomponent* calendar, icalcomponent* item)
{
    icalproperty* due = icalcomponent_get_first_property(item, ICAL_DUE_PROPERTY);
    icalparameter* tzid = due ? icalproperty_get_first_parameter(due, ICAL_TZID_PARAMETER) : nullptr;
    if (!tzid || icalcomponent_get_timezone(calendar, icalparameter_get_tzid(tzid)))
        return;
    if (std::optional<ical::Component> zone = local_time_zone())
        icalcomponent_add_component(calendar, icalcomponent_new_clone(zone->get()));
}

icalcomponent* item_of(icalcomponent* root)
{
    for (icalcomponent* c : ical::children(root))
        if (icalcomponent_isa(c) == ICAL_VTODO_COMPONENT || icalcomponent_isa(c) == ICAL_VJOURNAL_COMPONENT ||
            icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT)
            if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                return c;
    return nullptr;
}

}  // namespace

std::string updated_object(const std::string& server_copy, const Record& record, const std::string& uid, NoteForm form)
{
    const CalendarKind kind = calendar_kind_of(record);
    const ServerObject was = read_object(server_copy, kind);
    const std::string item_uid = was.uid.empty() ? uid : was.uid;
    // A series, or a record that was another kind of record, is written
    // whole: only a task, a note and an anniversary are changed in place.
    if (was.status != ServerObject::Status::Record || was.record->index() != record.index() ||
        std::holds_alternative<DatedSeries>(record))
        return calendar_object(record, item_uid, form);
    ical::ComponentPtr root = ical::parse(server_copy);
    icalcomponent* item =
        root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT ? item_of(root.get()) : nullptr;
    if (!item)
        return calendar_object(record, item_uid, form);
    // The copy's own form: a note kept as an event stays one.
    const NoteForm own = icalcomponent_isa(item) == ICAL_VEVENT_COMPONENT ? NoteForm::Event : NoteForm::Journal;
    ical::Component fresh(ical::ComponentPtr(nullptr));
    {
        const std::string text = calendar_object(record, item_uid, own);
        ical::ComponentPtr parsed = ical::parse(text);
        icalcomponent* found = parsed ? item_of(parsed.get()) : nullptr;
        if (!found)
            return text;
        fresh = ical::Component(ical::ComponentPtr(icalcomponent_new_clone(found)));
    }
    // Compared as they read: a text that differs only where the mapping
    // evens it out (line ends, blanks around a note) is no change.
    const Record& old = *was.record;
    const Record target = normalized(record, own);
    if (const auto* now = std::get_if<DatedTask>(&target))
        update_task(item, fresh.get(), std::get<DatedTask>(old), *now);
    else if (const auto* note = std::get_if<DatedNote>(&target))
        update_note(item, fresh.get(), std::get<DatedNote>(old), *note);
    else
        update_anniversary(item, fresh.get(), std::get<KindedAnniversary>(old), std::get<KindedAnniversary>(target));
    add_zone_if_missing(root.get(), item);
    const icaltimetype stamp = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    remove_all(item, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(item, icalproperty_new_dtstamp(stamp));
    remove_all(item, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(item, icalproperty_new_lastmodified(stamp));

    ical::BufferPtr buffer(icalcomponent_as_ical_string_r(root.get()));
    std::string text = buffer ? std::string(buffer.get()) : std::string();
    // What the mapping does not see may still read otherwise than meant (a
    // start that a due time no longer follows): then the record alone.
    const ServerObject back = read_object(text, kind);
    if (!back.record || *back.record != target)
        return calendar_object(record, item_uid, own);
    return text;
}

}  // namespace exchange
