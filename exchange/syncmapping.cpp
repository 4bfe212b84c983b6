/*
 * Turns one record into a whole iCalendar object for a server, and reads such an object back into
 * a record or a reason it stays foreign. calendar_object wraps the record's components, and the
 * local VTIMEZONE when any due time is timed, in a VCALENDAR. read_object parses the text and
 * picks its main item. In a tasks calendar a repeating VTODO is read with its sibling VTODOs as
 * one series; any other item is read by what the calendar's kind keeps. normalized runs a record
 * through both directions, and fields_text and record_of_fields give each record a flat
 * length-prefixed text and read it back.
 */
#include "exchange/syncmapping.h"

#include "exchange/seriesimport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

namespace exchange {

namespace {

constexpr const char* product_id = "-//Velkin//Velkin Sync//ZH";

// The DTSTAMP shared by all components of one export.
icaltimetype utc_now() { return icaltime_current_time_with_zone(icaltimezone_get_utc_timezone()); }

ical::PropertyPtr clone(icalproperty* p) { return ical::owned(icalproperty_new_clone(p)); }

// A day note as an all-day, transparent, private event: its day, its
// first line as the summary and its whole text as the description.
ical::Component note_event(const ical::Component& journal)
{
    ical::Component event(ICAL_VEVENT_COMPONENT);
    for (icalproperty_kind kind : {ICAL_UID_PROPERTY, ICAL_DTSTAMP_PROPERTY, ICAL_DTSTART_PROPERTY,
                                   ICAL_SUMMARY_PROPERTY, ICAL_DESCRIPTION_PROPERTY})
        if (icalproperty* p = icalcomponent_get_first_property(journal.get(), kind))
            event.add(clone(p));
    // DTEND is one day after DTSTART and is exclusive, so a note on the 5th ends on the 6th and
    // covers just its day.
    if (icalproperty* start = icalcomponent_get_first_property(journal.get(), ICAL_DTSTART_PROPERTY)) {
        icaltimetype end = icalproperty_get_dtstart(start);
        icaltime_adjust(&end, 1, 0, 0, 0);
        event.add(ical::owned(icalproperty_new_dtend(end)));
    }
    event.add(ical::owned(icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT)));
    event.add(ical::owned(icalproperty_new_class(ICAL_CLASS_PRIVATE)));
    // read_for does not check this mark: any event in a notes calendar is read as a note.
    event.add_x("X-VELKIN-KIND", "DAY-NOTE");
    return event;
}

std::vector<ical::Component> record_components(const Record& record, const std::string& uid, NoteForm form)
{
    // One stamp for the master and every override of a series.
    const icaltimetype stamp = utc_now();
    std::vector<ical::Component> components;
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, DatedTask>)
                components.push_back(task_component(r, uid, stamp));
            else if constexpr (std::is_same_v<R, DatedNote>)
                components.push_back(form == NoteForm::Event ? note_event(note_component(r, uid, stamp))
                                                             : note_component(r, uid, stamp));
            else if constexpr (std::is_same_v<R, KindedAnniversary>)
                components.push_back(anniversary_component(r, uid, stamp));
            else
                components = series_components(r, uid, stamp);
        },
        record);
    // Only series_components gives no component, when the rule cannot be parsed or has no
    // occurrence; the other exports push one or throw themselves.
    if (components.empty())
        throw std::invalid_argument("重复规则无法读取，或一次也不会重复");
    return components;
}

// Whether a due time of the record names the local zone.
bool is_timed(const Record& record)
{
    if (const auto* task = std::get_if<DatedTask>(&record))
        return !task->task.time.empty();
    if (const auto* s = std::get_if<DatedSeries>(&record)) {
        // A series is timed if its own task or any exception has a time, since any of its
        // components may then carry a TZID.
        bool timed = !s->series.task.time.empty();
        for (const DatedException& e : s->exceptions)
            timed |= !e.task.time.empty();
        return timed;
    }
    return false;
}

// The tasks of the calendar object `item` stands in.
std::vector<icalcomponent*> sibling_todos(icalcomponent* item)
{
    icalcomponent* parent = icalcomponent_get_parent(item);
    // A component with no parent is its own only task.
    if (!parent)
        return {item};
    std::vector<icalcomponent*> todos;
    for (icalcomponent* c : ical::children(parent))
        if (icalcomponent_isa(c) == ICAL_VTODO_COMPONENT)
            todos.push_back(c);
    return todos;
}

// A repeating VTODO with its overrides read as one series; a rule the
// program cannot keep makes it foreign, left on the server as it is.
void read_series_object(icalcomponent* master, const ReadRule& rule, ServerObject& object)
{
    // All VTODOs beside the master are read, so its overrides join it.
    SeriesRead read = read_series(sibling_todos(master), icaltime_today());
    // A rule that cannot be kept, or a master that reads as no task, leaves the object foreign;
    // the expanded tasks are not used here.
    if (read.series.empty() || !rule.unread.empty()) {
        object.status = ServerObject::Status::Foreign;
        object.reason = rule.unread.empty() ? "重复任务无法读取" : "重复规则 " + rule.unread + " Velkin 不能保存";
        return;
    }
    DatedSeries s = std::move(read.series.front().first);
    // Sorting by occurrence makes the result independent of the order of components on the server;
    // the stable sort keeps entries of one day in read order, the EXDATEs ahead of the overrides.
    std::stable_sort(s.exceptions.begin(), s.exceptions.end(),
                     [](const DatedException& a, const DatedException& b) { return a.occurrence < b.occurrence; });
    object.status = ServerObject::Status::Record;
    object.record = Record(std::move(s));
}

// The item of a calendar object: its first task, journal or event that is
// no exception of a series.
icalcomponent* main_item(icalcomponent* root)
{
    std::vector<icalcomponent*> items;
    // The root may be one VCALENDAR or an XROOT holding several; one level of nested VCALENDAR is
    // flattened.
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT || icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c : ical::children(root)) {
            if (icalcomponent_isa(c) == ICAL_VCALENDAR_COMPONENT)
                for (icalcomponent* inner : ical::children(c))
                    items.push_back(inner);
            else
                items.push_back(c);
        }
    } else {
        items.push_back(root);
    }
    icalcomponent* first = nullptr;
    for (icalcomponent* c : items) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind != ICAL_VTODO_COMPONENT && kind != ICAL_VJOURNAL_COMPONENT && kind != ICAL_VEVENT_COMPONENT)
            continue;
        // The first task, journal or event that is no override wins; failing one, the first
        // override is read, so an object of overrides alone still gives an item.
        if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            return c;
        if (!first)
            first = c;
    }
    return first;
}

// An event in a notes calendar read as the note it stands for: its day and
// its text, through the journal's reading.
Imported read_note_event(icalcomponent* event)
{
    // Only DTSTART, SUMMARY and DESCRIPTION reach the journal's reading.
    ical::Component journal(ICAL_VJOURNAL_COMPONENT);
    for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_SUMMARY_PROPERTY, ICAL_DESCRIPTION_PROPERTY})
        if (icalproperty* p = icalcomponent_get_first_property(event, kind))
            journal.add(clone(p));
    // The start's zone lies in the object, beside the event.
    if (icalcomponent* parent = icalcomponent_get_parent(event)) {
        icalcomponent_add_component(parent, journal.get());
        Imported read = read_component(journal.get());
        // Removed again right after reading, leaving the parsed object as it was before the
        // journal is freed.
        icalcomponent_remove_component(parent, journal.get());
        return read;
    }
    return read_component(journal.get());
}

Imported read_for(icalcomponent* c, CalendarKind kind)
{
    const icalcomponent_kind is = icalcomponent_isa(c);
    // The calendar's kind decides which component kinds are records; every other kind is skipped.
    switch (kind) {
    case CalendarKind::Tasks:
        if (is == ICAL_VTODO_COMPONENT)
            return read_component(c);
        break;
    case CalendarKind::Notes:
        if (is == ICAL_VJOURNAL_COMPONENT)
            return read_component(c);
        if (is == ICAL_VEVENT_COMPONENT)
            return read_note_event(c);
        break;
    case CalendarKind::Anniversaries:
        if (is == ICAL_VEVENT_COMPONENT) {
            Imported read = read_component(c);
            // read_component reads a timed event as a task, which an anniversaries calendar cannot
            // keep.
            if (std::holds_alternative<DatedTask>(read))
                return Skipped{"纪念日日历中的事件有具体时间，不是全天的纪念日"};
            return read;
        }
        break;
    }
    return Skipped{"这个日历不保存 " + ical::name_of(c)};
}

}  // namespace

CalendarKind calendar_kind_of(const Record& record)
{
    // Series and single tasks share the tasks calendar.
    return std::holds_alternative<DatedNote>(record)           ? CalendarKind::Notes
           : std::holds_alternative<KindedAnniversary>(record) ? CalendarKind::Anniversaries
                                                               : CalendarKind::Tasks;
}

std::string calendar_object(const Record& record, const std::string& uid, NoteForm form)
{
    ical::Component calendar(ICAL_VCALENDAR_COMPONENT);
    calendar.add(ical::owned(icalproperty_new_prodid(product_id)));
    calendar.add(ical::owned(icalproperty_new_version("2.0")));
    // Without a local zone the VTIMEZONE is left out.
    if (is_timed(record))
        if (std::optional<ical::Component> zone = local_time_zone())
            calendar.add(std::move(*zone));
    // Throws std::invalid_argument when the record gives no component.
    for (ical::Component& c : record_components(record, uid, form))
        calendar.add(std::move(c));
    return calendar.text();
}

ServerObject read_object(const std::string& text, CalendarKind kind)
{
    ServerObject object;
    ical::ComponentPtr root = ical::parse(text);
    // Text that does not parse and an object with no usable item both end here, each with its own
    // reason.
    icalcomponent* item = root ? main_item(root.get()) : nullptr;
    if (!item) {
        object.reason = root ? "其中没有任务、记事或事件" : "不是 iCalendar 数据";
        object.what = "无法读取的日历项";
        return object;
    }
    object.what = describe(item);
    object.uid = ical::text_of(item, ICAL_UID_PROPERTY).value_or("");
    // Without a UID the object cannot be matched, so reading stops with this reason.
    if (object.uid.empty()) {
        object.reason = "没有 UID";
        return object;
    }
    // Only in a tasks calendar, and only for a master, is a repeat read as a series.
    if (kind == CalendarKind::Tasks && icalcomponent_isa(item) == ICAL_VTODO_COMPONENT &&
        !icalcomponent_get_first_property(item, ICAL_RECURRENCEID_PROPERTY)) {
        // A kept rule or an unread RRULE both go to read_series_object, which decides between
        // series and foreign.
        if (const ReadRule rule = rule_of(item); !rule.rule.empty() || !rule.unread.empty()) {
            read_series_object(item, rule, object);
            return object;
        }
    }
    Imported read = read_for(item, kind);
    // What the calendar's kind does not keep stays on the server, with the reason.
    if (auto* skipped = std::get_if<Skipped>(&read)) {
        object.status = ServerObject::Status::Foreign;
        object.reason = skipped->reason;
        return object;
    }
    object.status = ServerObject::Status::Record;
    std::visit(
        [&](auto& r) {
            // The Skipped case was returned above; the branch is only there so the visitor
            // compiles for every alternative.
            if constexpr (!std::is_same_v<std::decay_t<decltype(r)>, Skipped>)
                object.record = Record(std::move(r));
        },
        read);
    return object;
}

Record normalized(const Record& record, NoteForm form)
{
    const CalendarKind kind = calendar_kind_of(record);
    try {
        // A round trip through the export and the import gives the record in the form the server
        // would return it; the UID is fixed because it plays no part in the record.
        ServerObject back = read_object(calendar_object(record, "normalized", form), kind);
        if (back.record)
            return *back.record;
    } catch (const std::invalid_argument&) {
    }
    // When export throws or the object does not read back as a record, the record is kept as it
    // is.
    return record;
}

namespace {

// Each field as its length in bytes, a colon and its bytes: any text
// survives, separators included.
void put_field(std::string& out, const std::string& field)
{
    // "abc" becomes "3:abc", and an empty field "0:".
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

std::optional<std::vector<std::string>> split_fields(const std::string& text)
{
    std::vector<std::string> fields;
    // Empty text gives no fields; "3:a:b0:" gives "a:b" and "".
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t colon = text.find(':', at);
        std::size_t length = 0;
        if (colon == std::string::npos)
            return std::nullopt;
        const auto [end, ec] = std::from_chars(text.data() + at, text.data() + colon, length);
        // The text before the colon must be a decimal count alone, and the count must fit in what
        // is left, or the whole text is rejected.
        if (ec != std::errc() || end != text.data() + colon || length > text.size() - colon - 1)
            return std::nullopt;
        fields.push_back(text.substr(colon + 1, length));
        at = colon + 1 + length;
    }
    return fields;
}

std::optional<int> number_of(const std::string& text)
{
    int n = 0;
    // The whole text must be an int: "15" reads, "15m" and "" do not.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// The occurrence, the daykey and the five task fields written by exceptions_text.
constexpr std::size_t exception_fields = 7;

}  // namespace

std::string fields_text(const Record& record)
{
    std::string out;
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, DatedTask>) {
                // The first field names the kind; a task has 7 fields, a note 3, a series 9 and an
                // anniversary 6, the counts record_of_fields checks.
                for (const std::string& f : {std::string("task"), r.daykey, r.task.category, r.task.state, r.task.text,
                                             r.task.time, std::to_string(r.task.alarm)})
                    put_field(out, f);
            } else if constexpr (std::is_same_v<R, DatedNote>) {
                for (const std::string& f : {std::string("note"), r.daykey, r.text})
                    put_field(out, f);
            } else if constexpr (std::is_same_v<R, DatedSeries>) {
                const daydata::Task& t = r.series.task;
                // The exceptions are nested as one field, itself a run of length-prefixed fields.
                for (const std::string& f : {std::string("series"), r.series.daykey, t.category, t.state, t.text,
                                             t.time, std::to_string(t.alarm), t.rule, exceptions_text(r.exceptions)})
                    put_field(out, f);
            } else {
                for (const std::string& f :
                     {std::string("anniversary"), r.date, r.days, r.state, r.description, r.kind})
                    put_field(out, f);
            }
        },
        record);
    return out;
}

std::optional<Record> record_of_fields(const std::string& text)
{
    const std::optional<std::vector<std::string>> f = split_fields(text);
    if (!f || f->empty())
        return std::nullopt;
    const std::vector<std::string>& v = *f;
    // A field count other than the kind's own is rejected, as is an alarm that is no number.
    if (v[0] == "task" && v.size() == 7) {
        const std::optional<int> alarm = number_of(v[6]);
        if (!alarm)
            return std::nullopt;
        return Record(DatedTask{v[1], daydata::Task{v[2], v[3], v[4], v[5], *alarm}});
    }
    if (v[0] == "series" && v.size() == 9) {
        const std::optional<int> alarm = number_of(v[6]);
        std::optional<std::vector<DatedException>> exceptions = exceptions_of_text(v[8]);
        // A series with an empty rule is rejected.
        if (!alarm || !exceptions || v[7].empty())
            return std::nullopt;
        daydata::Task task{v[2], v[3], v[4], v[5], *alarm};
        task.rule = v[7];
        return Record(DatedSeries{DatedTask{v[1], std::move(task)}, std::move(*exceptions)});
    }
    if (v[0] == "note" && v.size() == 3)
        return Record(DatedNote{v[1], v[2]});
    if (v[0] == "anniversary" && v.size() == 6)
        return Record(KindedAnniversary{v[1], v[2], v[3], v[4], v[5]});
    // An unknown kind gives nothing.
    return std::nullopt;
}

std::string exceptions_text(const std::vector<DatedException>& exceptions)
{
    std::string out;
    // Seven fields per exception in a flat run; no exceptions give empty text.
    for (const DatedException& e : exceptions)
        for (const std::string& f : {e.occurrence, e.daykey, e.task.category, e.task.state, e.task.text, e.task.time,
                                     std::to_string(e.task.alarm)})
            put_field(out, f);
    return out;
}

std::optional<std::vector<DatedException>> exceptions_of_text(const std::string& text)
{
    const std::optional<std::vector<std::string>> f = split_fields(text);
    // A field count that is no multiple of seven is rejected; empty text gives an empty list, not
    // nothing.
    if (!f || f->size() % exception_fields != 0)
        return std::nullopt;
    std::vector<DatedException> exceptions;
    for (std::size_t at = 0; at < f->size(); at += exception_fields) {
        const std::vector<std::string>& v = *f;
        const std::optional<int> alarm = number_of(v[at + 6]);
        if (!alarm)
            return std::nullopt;
        exceptions.push_back({v[at], v[at + 1], daydata::Task{v[at + 2], v[at + 3], v[at + 4], v[at + 5], *alarm}});
    }
    return exceptions;
}

std::string describe(const Record& record)
{
    // The words name the record in a report; a note shows only its day.
    return std::visit(
        [](const auto& r) -> std::string {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, DatedTask>)
                return "任务 " + r.daykey + " “" + r.task.text + "”";
            else if constexpr (std::is_same_v<R, DatedNote>)
                return "记事 " + r.daykey;
            else if constexpr (std::is_same_v<R, DatedSeries>)
                return "重复任务 " + r.series.daykey + " “" + r.series.task.text + "”";
            else
                return "纪念日 " + r.date + " “" + r.description + "”";
        },
        record);
}

}  // namespace exchange
