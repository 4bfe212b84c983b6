/*
 * Reads the VTODOs that repeat, and the overrides that belong to them, as series or as expanded
 * tasks. Overrides, the VTODOs with a RECURRENCE-ID and a UID, are first grouped by UID; each
 * master with a rule that reads as a task is then re-anchored on its DTSTART. A rule the program
 * keeps gives a series whose exceptions come from the EXDATEs and overrides. Any other rule gives
 * one copy of the task on each day of its expansion, and its overrides are reported as skipped.
 * Every master read here and its overrides go into `taken`, so the one-by-one reading passes them
 * by.
 */
#include "exchange/seriesimport.h"

#include <map>

#include "exchange/icaltime.h"
#include "exchange/mapping.h"
#include "storage/utf8.h"

namespace exchange {

namespace {

std::string uid_of(icalcomponent* c) { return ical::text_of(c, ICAL_UID_PROPERTY).value_or(""); }

bool is_todo(icalcomponent* c) { return icalcomponent_isa(c) == ICAL_VTODO_COMPONENT; }

// The override's content as an exception of the series.
std::optional<DatedException> exception_of(icalcomponent* override, const icaltimetype& occurrence)
{
    // An override that reads as no task gives nothing and is dropped from the series without a
    // report.
    Imported read = read_component(override);
    auto* task = std::get_if<DatedTask>(&read);
    if (!task)
        return std::nullopt;
    utf8::repair(task->task.text);
    // The occurrence is the RECURRENCE-ID day; the daykey is the override's own day, which may
    // differ when the occurrence was moved.
    return DatedException{daykey_of(occurrence), task->daykey, task->task};
}

ImportEntry entry(icalcomponent* c, std::string note = {})
{
    // The middle field is left empty; the note is the last.
    return ImportEntry{utf8::repaired(describe(c)), {}, std::move(note)};
}

}  // namespace

SeriesRead read_series(const std::vector<icalcomponent*>& items, const icaltimetype& today)
{
    SeriesRead read;
    // An override with no UID is never grouped, and a group with no master is never taken, so both
    // are read one by one later.
    std::map<std::string, std::vector<icalcomponent*>> overrides;
    for (icalcomponent* c : items)
        if (is_todo(c) && recurrence_id(c) && !uid_of(c).empty())
            overrides[uid_of(c)].push_back(c);
    for (icalcomponent* master : items) {
        if (!is_todo(master) || recurrence_id(master))
            continue;
        const ReadRule rule = rule_of(master);
        // Neither a kept rule nor an unread RRULE: a plain task, left to the one-by-one reading.
        if (rule.rule.empty() && rule.unread.empty())
            continue;
        Imported first = read_component(master);
        auto* task = std::get_if<DatedTask>(&first);
        if (!task)
            continue;  // read one by one, it is skipped with its reason
        read.taken.insert(master);
        utf8::repair(task->task.text);
        // The rule's days count from the start.
        if (const std::optional<icaltimetype> start = time_of(master, ICAL_DTSTART_PROPERTY))
            task->daykey = daykey_of(*start);
        // Copied, so `own` stays valid while the map is indexed again.
        const std::vector<icalcomponent*> own = overrides[uid_of(master)];
        read.taken.insert(own.begin(), own.end());
        if (!rule.rule.empty()) {
            task->task.rule = rule.rule;
            DatedSeries s{*task, {}};
            for (const icaltimetype& day : excluded_days(master))
                s.exceptions.push_back({daykey_of(day), {}, daydata::Task{"", "", ""}});
            for (icalcomponent* o : own)
                if (std::optional<DatedException> e = exception_of(o, *recurrence_id(o)))
                    s.exceptions.push_back(std::move(*e));
            read.series.emplace_back(std::move(s), entry(master));
            continue;
        }
        // A rule the program cannot keep: its days as tasks, its overrides
        // among them left out.
        std::optional<icaltimetype> start = time_of(master, ICAL_DTSTART_PROPERTY);
        if (!start)
            start = time_of(master, ICAL_DUE_PROPERTY);
        // From `today` for two years, at most one day per date and 1,000 in all.
        const std::vector<icaltimetype> days = expanded_days(master, *start, today);
        const std::string note = "重复规则 " + utf8::repaired(rule.unread) + " Velkin 不能保存：导入了今后两年的 " +
                                 std::to_string(days.size()) + " 次，其余略去";
        for (const icaltimetype& day : days) {
            DatedTask one = *task;
            one.daykey = daykey_of(day);
            // Every copy carries the same note with the count of days taken.
            read.expanded.emplace_back(std::move(one), entry(master, note));
        }
        for (icalcomponent* o : own)
            read.skipped.push_back({utf8::repaired(describe(o)), "它改动的那一次随重复规则略去", {}});
        if (days.empty())
            read.skipped.push_back({utf8::repaired(describe(master)), note, {}});
    }
    return read;
}

}  // namespace exchange
