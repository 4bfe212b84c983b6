/*
 * Keeps repeating tasks in vk_schedule: a series is one head row with a rule and a first day, and
 * an occurrence that was moved, changed or deleted becomes a row of its own that points back
 * through sSeries and sOccurrence. Reads go through all(), which caches the parsed series per
 * connection until that connection's mark changes. Occurrences are worked out from the rules,
 * leaving out any day that has an exception row. Each write runs in a transaction and, apart from
 * remove_all, ends by storing the series' next alarm in nAlarmAt.
 */
#include "storage/series.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "calendar/alarmplan.h"
#include "storage/holidayfiles.h"

namespace series {

namespace {

DateCn::Date day_before(DateCn::Date d) { return DateCn::Date{std::chrono::sys_days{d} - std::chrono::days{1}}; }

// Sixteen random bytes from SQLite, given as 32 lowercase hex digits.
std::string new_uid(TSQLiteDatabase& db) { return db.query("SELECT lower(hex(randomblob(16)))").field_text(0); }

// The parsed series of one connection, with the mark they were read at; a different mark means the
// list is stale.
struct Cache {
    TSQLiteDatabase::Mark mark;
    std::vector<Series> list;
};

std::vector<Series> read_all(TSQLiteDatabase& db)
{
    // Ordering by ID keeps the list in the order the series were added, which is the order their
    // occurrences appear on a day.
    TSQLiteTable t = db.query(std::string("SELECT sDate, ") + daydata::task_columns +
                              " FROM vk_schedule WHERE sRule IS NOT NULL AND sDate IS NOT NULL ORDER BY ID");
    std::vector<Series> list;
    for (; !t.at_end(); t.next()) {
        Series s{t.field_text(0), daydata::task_at(t, 1), {}, {}};
        const std::optional<repeat::Rule> rule = repeat::parse_rule(s.task.rule);
        const std::optional<DateCn::Date> first = daydata::date_of(s.start);
        // A rule or a day another program wrote that this one cannot read
        // shows the row on its own day, as a task of one day.
        if (!rule || !first)
            continue;
        s.rule = *rule;
        s.first = *first;
        list.push_back(std::move(s));
    }
    return list;
}

// Whether the series may have a day on or after `day`: its end is no
// earlier.
bool reaches(const Series& s, DateCn::Date day)
{
    // A series that ends after a count, or never, is taken to reach every later day; only an until
    // date cuts it off, so callers still test the day against the rule itself.
    return s.first <= day && (s.rule.end != repeat::End::until_date || s.rule.until >= day);
}

// The occurrences that are rows of their own on the days `first` to `last`.
std::set<std::pair<std::string, std::string>> exceptions_between(TSQLiteDatabase& db, const std::string& first,
                                                                 const std::string& last)
{
    // The occurrence key is the day the series gave it, not the day the row may have been moved
    // to, so a moved occurrence still hides its original day.
    TSQLiteTable t = db.query("SELECT sSeries, sOccurrence FROM vk_schedule WHERE sSeries IS NOT NULL "
                              "AND sOccurrence BETWEEN ? AND ?",
                              {first, last});
    std::set<std::pair<std::string, std::string>> taken;
    for (; !t.at_end(); t.next())
        taken.emplace(t.field_text(0), t.field_text(1));
    return taken;
}

// The copy shows the series on `daykey`; it has no uid of its own until it is written as an
// exception.
Task occurrence_of(const Series& s, const std::string& daykey)
{
    Task t = s.task;
    t.series = s.task.uid;
    t.occurrence = daykey;
    t.uid.clear();
    return t;
}

void set_alarm_of(TSQLiteDatabase& db, const std::string& uid, Stamp at)
{
    // The sRule condition limits the alarm to the head row.
    db.execute("UPDATE vk_schedule SET nAlarmAt = ? WHERE sUid = ? AND sRule IS NOT NULL",
               {daydata::stamp_or_null(at), uid});
}

// The series ends on the day before `daykey`; false when it has no day
// before it, and is then left as it is.
bool end_before(TSQLiteDatabase& db, const Series& s, const std::string& daykey)
{
    const std::optional<DateCn::Date> day = daydata::date_of(daykey);
    if (!day || *day <= s.first)
        return false;
    // The series' earliest occurrence: when it is not before `daykey`, no day would remain before
    // the cut.
    const std::optional<DateCn::Date> earlier = repeat::next_occurrence(s.rule, s.first, s.first, app_holidays);
    if (!earlier || *earlier >= *day)
        return false;
    // For example, a daily series cut at its tenth day becomes one ending on its ninth; a count
    // end turns into this date end, and sLast follows the new last day.
    repeat::Rule ended = s.rule;
    ended.end = repeat::End::until_date;
    ended.count = 0;
    ended.until = day_before(*day);
    const std::string text = repeat::rule_text(ended);
    db.execute("UPDATE vk_schedule SET sRule = ?, sLast = ? WHERE sUid = ? AND sRule IS NOT NULL",
               {text, daydata::daykey_of(ended.until), s.task.uid});
    return true;
}

}  // namespace

const std::vector<Series>& all(TSQLiteDatabase& db)
{
    static std::map<std::uint64_t, Cache> caches;
    const TSQLiteDatabase::Mark now = db.mark();
    // Each connection has its own list, so a second connection to the file neither shares nor
    // invalidates it.
    Cache& cache = caches[now.connection];
    // A write changes the mark, so the first call after it reads anew and replaces the list;
    // references into the previous result are valid only until then.
    if (!(cache.mark == now)) {
        cache.list = read_all(db);
        cache.mark = now;
    }
    return cache.list;
}

std::optional<Series> find(TSQLiteDatabase& db, const std::string& uid)
{
    for (const Series& s : all(db))
        if (s.task.uid == uid)
            return s;
    return std::nullopt;
}

std::vector<Task> occurrences_on(TSQLiteDatabase& db, const std::string& daykey)
{
    const std::optional<DateCn::Date> day = daydata::date_of(daykey);
    std::vector<Task> tasks;
    if (!day)
        return tasks;
    // Pointers into the cached list hold here because nothing below writes.
    std::vector<const Series*> falling;
    for (const Series& s : all(db))
        if (reaches(s, *day) && repeat::falls_on(s.rule, s.first, *day, app_holidays))
            falling.push_back(&s);
    if (falling.empty())
        return tasks;
    // The single exception query for the day, made only when some series falls on it.
    const auto taken = exceptions_between(db, daykey, daykey);
    for (const Series* s : falling)
        if (taken.count({s->task.uid, daykey}) == 0)
            tasks.push_back(occurrence_of(*s, daykey));
    return tasks;
}

// Worked out by the day's place in the range, with no text made for a
// day: a thousand series give thousands of occurrences a month.
std::vector<DayOccurrences> occurrence_days(TSQLiteDatabase& db, DateCn::Date first, DateCn::Date last)
{
    using std::chrono::sys_days;
    std::vector<DayOccurrences> days;
    const std::vector<Series>& list = all(db);
    if (!first.ok() || !last.ok() || last < first || list.empty())
        return days;
    // One entry per day, both ends included: a range of 31 days gives 31 entries, and the day n
    // days after `first` sits at index n.
    days.resize(static_cast<std::size_t>((sys_days{last} - sys_days{first}).count() + 1));
    const repeat::Span span(first, last, app_holidays);
    std::map<std::string, std::set<DateCn::Date>> taken;
    for (const auto& [uid, key] : exceptions_between(db, daydata::daykey_of(first), daydata::daykey_of(last)))
        if (const std::optional<DateCn::Date> d = daydata::date_of(key))
            taken[uid].insert(*d);
    for (const Series& s : list) {
        // Series that start after the range or stop before it are skipped without walking their
        // rule.
        if (s.first > last || (s.rule.end == repeat::End::until_date && s.rule.until < first))
            continue;
        const auto own = taken.find(s.task.uid);
        const std::optional<int> minute = alarmplan::parse_time(s.task.time);
        for (const DateCn::Date& d : repeat::occurrences(s.rule, s.first, span)) {
            if (own != taken.end() && own->second.count(d))
                continue;
            DayOccurrences& day = days[static_cast<std::size_t>((sys_days{d} - sys_days{first}).count())];
            // A series without a time still marks the day but adds no minute.
            day.any = true;
            if (minute)
                day.minutes.push_back(*minute);
        }
    }
    return days;
}

// Merges the occurrence times into the day's list of task times, joined by '、', dropping
// duplicates and sorting them as text.
void add_to(daydata::DayMarks& marks, const DayOccurrences& occurrences)
{
    if (!occurrences.any)
        return;
    marks.tasks = true;
    if (occurrences.minutes.empty())
        return;
    std::set<std::string> times;
    for (int minute : occurrences.minutes)
        times.insert(alarmplan::time_text(minute));
    // Splits the existing list: find gives npos after the last item, clamped to the size, and
    // stepping past the separator's length then takes `from` beyond the size, ending the loop.
    for (std::size_t from = 0; !marks.task_times.empty() && from <= marks.task_times.size();) {
        const std::size_t end = std::min(marks.task_times.find("、", from), marks.task_times.size());
        times.insert(marks.task_times.substr(from, end - from));
        from = end + std::string("、").size();
    }
    marks.task_times.clear();
    for (const std::string& t : times)
        marks.task_times += (marks.task_times.empty() ? "" : "、") + t;
}

// Every exception day of the series, moved or removed, all of which the alarm search skips.
std::set<DateCn::Date> taken_days(TSQLiteDatabase& db, const std::string& uid)
{
    TSQLiteTable t = db.query("SELECT sOccurrence FROM vk_schedule WHERE sSeries = ?", {uid});
    std::set<DateCn::Date> days;
    for (; !t.at_end(); t.next())
        if (const std::optional<DateCn::Date> d = daydata::date_of(t.field_text(0)))
            days.insert(*d);
    return days;
}

Stamp next_alarm(TSQLiteDatabase& db, const Series& s, Stamp now)
{
    const std::optional<alarmplan::WallMinute> after = alarmplan::minute_of(now);
    // A done series, or a `now` with no wall minute, gets 0, meaning no alarm.
    if (!after || s.task.state == daydata::task_done)
        return 0;
    const std::optional<alarmplan::WallMinute> moment =
        alarmplan::next_series_alarm(s.rule, s.first, alarmplan::parse_time(s.task.time), s.task.alarm, *after,
                                     taken_days(db, s.task.uid), app_holidays);
    return moment ? alarmplan::stamp_of(*moment) : 0;
}

void reset_alarms(TSQLiteDatabase& db, const std::vector<std::string>& uids, Stamp now)
{
    in_transaction(db, [&] {
        // A series' alarm is no part of what it says: one reading of the
        // series serves every write below, which would each make all() read
        // them anew.
        std::map<std::string, Series> by_uid;
        for (const Series& s : all(db))
            by_uid.emplace(s.task.uid, s);
        // Uids that have no readable series are skipped.
        for (const std::string& uid : uids)
            if (const auto found = by_uid.find(uid); found != by_uid.end())
                set_alarm_of(db, uid, next_alarm(db, found->second, now));
    });
}

void reset_all_alarms(TSQLiteDatabase& db, Stamp now)
{
    std::vector<std::string> uids;
    for (const Series& s : all(db))
        uids.push_back(s.task.uid);
    reset_alarms(db, uids, now);
}

std::string add(TSQLiteDatabase& db, const std::string& daykey, const Task& task, Stamp now)
{
    return in_transaction(db, [&] {
        Task stored = task;
        // A uid the caller gives is kept; otherwise a new one is made.
        stored.uid = stored.uid.empty() ? new_uid(db) : stored.uid;
        // Series and occurrence are cleared so the row is stored as a head, never as an exception.
        stored.series.clear();
        stored.occurrence.clear();
        // Inserted with no alarm, which is set once the insert makes all() read the new series; a
        // rule that does not parse leaves the row without one.
        db.execute(daydata::insert_task(daykey, stored, 0));
        if (const std::optional<Series> s = find(db, stored.uid))
            set_alarm_of(db, stored.uid, next_alarm(db, *s, now));
        return stored.uid;
    });
}

namespace {

void edit_series(TSQLiteDatabase& db, const std::string& uid, const Task& task, Stamp now)
{
    // With no rule left, the update matches every row with the uid, with no sRule condition, so
    // the head loses its rule and becomes a task of its first day.
    if (task.rule.empty()) {
        // No more repeats: the series is a task of its first day, and its
        // exceptions tasks of their own days.
        db.execute("UPDATE vk_schedule SET lb = ?, sState = ?, sItem = ?, sTime = ?, nAlarm = ?, sRule = NULL, "
                   "sLast = NULL WHERE sUid = ?",
                   {task.category, task.state, task.text, daydata::empty_as_null(task.time),
                    task.alarm < 0 ? SqlValue{} : SqlValue{std::int64_t{task.alarm}}, uid});
        // Rows of the series with no day are deleted; the remaining exceptions lose their link and
        // stay as plain tasks on their days.
        db.execute("DELETE FROM vk_schedule WHERE sSeries = ? AND sDate IS NULL", {uid});
        db.execute("UPDATE vk_schedule SET sSeries = NULL, sOccurrence = NULL WHERE sSeries = ?", {uid});
        return;
    }
    // sLast is worked out again from the new rule; exceptions keep their days even where the new
    // rule no longer falls.
    db.execute("UPDATE vk_schedule SET lb = ?, sState = ?, sItem = ?, sTime = ?, nAlarm = ?, sRule = ?, sLast = ? "
               "WHERE sUid = ? AND sRule IS NOT NULL",
               {task.category, task.state, task.text, daydata::empty_as_null(task.time),
                task.alarm < 0 ? SqlValue{} : SqlValue{std::int64_t{task.alarm}}, task.rule,
                daydata::empty_as_null(daydata::last_day_of(task.rule)), uid});
    if (const std::optional<Series> s = find(db, uid))
        set_alarm_of(db, uid, next_alarm(db, *s, now));
}

}  // namespace

void edit_all(TSQLiteDatabase& db, const std::string& uid, const Task& task, Stamp now)
{
    in_transaction(db, [&] { edit_series(db, uid, task, now); });
}

std::string edit_following(TSQLiteDatabase& db, const std::string& uid, const std::string& daykey, const Task& task,
                           Stamp now)
{
    // Read before the transaction; end_before works on this copy of the series as it was.
    const std::optional<Series> s = find(db, uid);
    if (!s)
        return {};
    return in_transaction(db, [&] {
        // When end_before returns true it has already shortened the series; the branches below
        // build what follows the cut.
        if (!end_before(db, *s, daykey)) {
            // Nothing of it lies before the day: all of it changes.
            edit_series(db, uid, task, now);
            return uid;
        }
        std::string moved_to;
        if (task.rule.empty()) {
            // No rule: the edited occurrence becomes a one-day task, removed occurrences from the
            // day on are deleted, and later exceptions are detached.
            daydata::append_task(db, daykey, Task{task.category, task.state, task.text, task.time, task.alarm}, now);
            db.execute("DELETE FROM vk_schedule WHERE sSeries = ? AND sOccurrence >= ? AND sDate IS NULL",
                       {uid, daykey});
            db.execute(
                "UPDATE vk_schedule SET sSeries = NULL, sOccurrence = NULL WHERE sSeries = ? AND sOccurrence >= ?",
                {uid, daykey});
        } else {
            Task following = task;
            following.uid.clear();
            // The new series starts on `daykey`; exceptions from that day on move to it with their
            // occurrence days, and its alarm is worked out again because its taken days changed.
            moved_to = add(db, daykey, following, now);
            db.execute("UPDATE vk_schedule SET sSeries = ? WHERE sSeries = ? AND sOccurrence >= ?",
                       {moved_to, uid, daykey});
            set_alarm_of(db, moved_to, next_alarm(db, *find(db, moved_to), now));
        }
        // The old series now ends earlier, so its alarm is recomputed. The result is the new
        // series' uid, or empty when no new series was made.
        set_alarm_of(db, uid, next_alarm(db, *find(db, uid), now));
        return moved_to;
    });
}

void write_exception(TSQLiteDatabase& db, const std::string& uid, const std::string& occurrence,
                     const std::string& to_daykey, const Task& task, Stamp alarm_at, Stamp now)
{
    in_transaction(db, [&] {
        // The occurrence keeps the identity it had as a row of its own.
        const TSQLiteTable was =
            db.query("SELECT sUid FROM vk_schedule WHERE sSeries = ? AND sOccurrence = ? LIMIT 1", {uid, occurrence});
        Task row = task;
        row.rule.clear();
        row.series = uid;
        row.occurrence = occurrence;
        row.uid = was.row_count() > 0 && !was.field_text(0).empty() ? was.field_text(0) : new_uid(db);
        // Deleting before inserting leaves at most one exception row per occurrence, whether it
        // stays on its day or moves to `to_daykey`.
        db.execute("DELETE FROM vk_schedule WHERE sSeries = ? AND sOccurrence = ?", {uid, occurrence});
        db.execute(daydata::insert_task(to_daykey, row, alarm_at));
        // The series' alarm is recomputed because its taken days now include this occurrence.
        if (const std::optional<Series> s = find(db, uid))
            set_alarm_of(db, uid, next_alarm(db, *s, now));
    });
}

// Written as an exception with an empty day and no alarm, so the series no longer shows on that
// day.
void remove_occurrence(TSQLiteDatabase& db, const std::string& uid, const std::string& daykey, Stamp now)
{
    // A deleted occurrence keeps no text: the search finds nothing in it.
    write_exception(db, uid, daykey, "", Task{"", "", ""}, 0, now);
}

void remove_following(TSQLiteDatabase& db, const std::string& uid, const std::string& daykey, Stamp now)
{
    const std::optional<Series> s = find(db, uid);
    if (!s)
        return;
    in_transaction(db, [&] {
        // With no day left before `daykey`, the whole series goes.
        if (!end_before(db, *s, daykey)) {
            remove_all(db, uid);
            return;
        }
        // Every exception on or after the day goes too, whether moved or removed.
        db.execute("DELETE FROM vk_schedule WHERE sSeries = ? AND sOccurrence >= ?", {uid, daykey});
        set_alarm_of(db, uid, next_alarm(db, *find(db, uid), now));
    });
}

void remove_all(TSQLiteDatabase& db, const std::string& uid)
{
    in_transaction(db, [&] {
        // The exceptions first, then the head row that carries the rule; no alarm remains to be
        // reset.
        db.execute("DELETE FROM vk_schedule WHERE sSeries = ?", {uid});
        db.execute("DELETE FROM vk_schedule WHERE sUid = ? AND sRule IS NOT NULL", {uid});
    });
}

}  // namespace series
