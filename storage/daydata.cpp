#include "storage/daydata.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "calendar/repeat.h"
#include "platform/platform.h"
#include "storage/series.h"

namespace daydata {

namespace {

SqlValue text(const std::string& s) { return s; }

std::string field(const TSQLiteTable& table, const char* column)
{
    return table.field_text(table.column_index(column));
}

}  // namespace

// EXISTS stops at the first index entry of the day, so a mark costs the same
// whether the day holds one row or hundreds.
DayMarks day_marks(TSQLiteDatabase& db, const std::string& daykey)
{
    // A series lies on its first day only when its rule falls on it: the
    // month view marks the days of the series itself (series.h).
    const TSQLiteTable t = db.query("SELECT EXISTS (SELECT 1 FROM vk_schedule WHERE sDate = ?1 AND sRule IS NULL), "
                                    "EXISTS (SELECT 1 FROM vk_note WHERE sDate = ?1), "
                                    "(SELECT group_concat(sTime, '、') FROM (SELECT sTime FROM vk_schedule "
                                    "WHERE sDate = ?1 AND sTime IS NOT NULL AND sRule IS NULL ORDER BY sTime))",
                                    {text(daykey)});
    return DayMarks{t.field_text(0) == "1", t.field_text(1) == "1", t.field_text(2)};
}

std::string daykey_of(DateCn::Date day)
{
    char key[16];
    std::snprintf(key, sizeof key, "%04d%02d%02d", DateCn::year_of(day), DateCn::month_of(day), DateCn::day_of(day));
    return key;
}

std::optional<DateCn::Date> date_of(const std::string& daykey)
{
    if (daykey.size() != 8 || daykey.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const DateCn::Date d = DateCn::make_date(std::stoi(daykey.substr(0, 4)), std::stoi(daykey.substr(4, 2)),
                                             std::stoi(daykey.substr(6, 2)));
    return d.ok() ? std::optional(d) : std::nullopt;
}

Stamp wall_clock_now()
{
    const platform::LocalTime now = platform::local_time_now();
    return alarmplan::stamp_of(
        alarmplan::wall_minute(DateCn::make_date(now.year, now.month, now.day), now.hour * 60 + now.minute));
}

namespace {

// A number another program may have written as anything; `fallback` when
// it is none.
std::int64_t number_or(const std::string& text, std::int64_t fallback)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : fallback;
}

int alarm_or_none(const std::string& text)
{
    const std::int64_t lead = number_or(text, alarmplan::no_alarm);
    return lead >= 0 && lead <= alarmplan::leads.back() ? static_cast<int>(lead) : alarmplan::no_alarm;
}

// How a row's alarm stood: what decides whether a rewritten row keeps it.
struct AlarmState {
    std::string time;
    int alarm = alarmplan::no_alarm;
    bool done = false;
    Stamp at = 0;
};

std::map<std::string, AlarmState> alarm_states(TSQLiteDatabase& db, const std::string& daykey)
{
    TSQLiteTable t = db.query("SELECT sUid, sTime, CASE WHEN typeof(nAlarm) = 'integer' THEN nAlarm END, sState, "
                              "CASE WHEN typeof(nAlarmAt) = 'integer' THEN nAlarmAt END FROM vk_schedule "
                              "WHERE sDate = ? AND sUid IS NOT NULL",
                              {text(daykey)});
    std::map<std::string, AlarmState> states;
    for (; !t.at_end(); t.next()) {
        states[t.field_text(0)] = AlarmState{t.field_text(1), alarm_or_none(t.field_text(2)),
                                             t.field_text(3) == task_done, number_or(t.field_text(4), 0)};
    }
    return states;
}

Stamp alarm_kept_or_new(const std::map<std::string, AlarmState>& before, const std::string& daykey, const Task& task,
                        Stamp now)
{
    if (!task.uid.empty())
        if (const auto found = before.find(task.uid); found != before.end()) {
            const AlarmState& was = found->second;
            if (was.time == task.time && was.alarm == task.alarm && was.done == (task.state == task_done))
                return was.at;
        }
    return new_alarm(daykey, task, now);
}

}  // namespace

std::string category_words(const std::string& letter)
{
    for (std::size_t i = 0; i < category_letters.size(); ++i)
        if (letter == category_letters[i])
            return category_texts[i];
    return {};
}

SqlValue empty_as_null(const std::string& s)
{
    if (s.empty())
        return std::monostate{};
    return s;
}

SqlValue stamp_or_null(Stamp stamp)
{
    if (stamp == 0)
        return std::monostate{};
    return std::int64_t{stamp};
}

std::string last_day_of(const std::string& rule_text)
{
    if (rule_text.empty())
        return {};
    const std::optional<repeat::Rule> rule = repeat::parse_rule(rule_text);
    if (!rule || rule->end != repeat::End::until_date)
        return {};
    return daykey_of(rule->until);
}

// A value another program wrote into nAlarm that is no number is no alarm,
// not the 0 the layer would read for it.
const char* const task_columns =
    "lb, sState, sItem, sTime, CASE WHEN typeof(nAlarm) = 'integer' THEN nAlarm END, sUid, sRule, sSeries, sOccurrence";

Task task_at(const TSQLiteTable& t, int first)
{
    Task task{t.field_text(first), t.field_text(first + 1), t.field_text(first + 2), t.field_text(first + 3)};
    task.alarm = alarm_or_none(t.field_text(first + 4));
    task.uid = t.field_text(first + 5);
    task.rule = t.field_text(first + 6);
    task.series = t.field_text(first + 7);
    task.occurrence = t.field_text(first + 8);
    return task;
}

Stamp new_alarm(const std::string& daykey, const Task& task, Stamp now)
{
    const std::optional<DateCn::Date> day = date_of(daykey);
    if (!day || task.state == task_done)
        return 0;
    const std::optional<alarmplan::WallMinute> moment =
        alarmplan::alarm_moment(*day, alarmplan::parse_time(task.time), task.alarm);
    if (!moment)
        return 0;
    const Stamp stamp = alarmplan::stamp_of(*moment);
    return stamp > now ? stamp : 0;
}

// Rows come back by ID, which is the order they were inserted in; every
// save inserts the list in its order, so the list keeps it.  The
// occurrences of series follow, in the order of the series.
std::vector<Task> load_tasks(TSQLiteDatabase& db, const std::string& daykey)
{
    // The rows and the series read under one lock of the file, not one each.
    return in_transaction(db, [&] {
        TSQLiteTable t = db.query(std::string("SELECT ") + task_columns +
                                      " FROM vk_schedule WHERE sDate = ? AND sRule IS NULL ORDER BY ID",
                                  {text(daykey)});
        std::vector<Task> tasks;
        tasks.reserve(static_cast<std::size_t>(t.row_count()));
        for (; !t.at_end(); t.next())
            tasks.push_back(task_at(t, 0));
        for (Task& occurrence : series::occurrences_on(db, daykey))
            tasks.push_back(std::move(occurrence));
        return tasks;
    });
}

SqlStatement insert_task(const std::string& daykey, const Task& task, Stamp alarm_at)
{
    SqlValue alarm = std::monostate{};
    if (task.alarm != alarmplan::no_alarm)
        alarm = std::int64_t{task.alarm};
    return {"INSERT INTO vk_schedule(sDate,lb,sState,sItem,sTime,nAlarm,nAlarmAt,sUid,sRule,sLast,sSeries,sOccurrence) "
            "VALUES (?,?,?,?,?,?,?,COALESCE(?,lower(hex(randomblob(16)))),?,?,?,?)",
            {empty_as_null(daykey), text(task.category), text(task.state), text(task.text), empty_as_null(task.time),
             alarm, stamp_or_null(alarm_at), empty_as_null(task.uid), empty_as_null(task.rule),
             empty_as_null(last_day_of(task.rule)), empty_as_null(task.series), empty_as_null(task.occurrence)}};
}

namespace {

// An occurrence of a series is written only when it says other than the
// series, or is a row of its own already (finished, changed, moved here).
bool written_as_row(TSQLiteDatabase& db, const Task& task)
{
    if (!task.is_occurrence() || !task.uid.empty())
        return true;
    const std::optional<series::Series> s = series::find(db, task.series);
    return !s || !(s->task == task);
}

// The day's rows as `tasks` have them; the series that start on the day
// stay, being rows of no one day.  The series whose occurrences became
// rows of their own ring for the others only.
void write_day(TSQLiteDatabase& db, const std::string& daykey, const std::vector<Task>& tasks, Stamp now)
{
    const std::map<std::string, AlarmState> before = alarm_states(db, daykey);
    std::vector<SqlStatement> inserts;
    std::vector<std::string> series_written;
    for (const Task& task : tasks) {
        if (!written_as_row(db, task))
            continue;
        // An occurrence of its own repeats nothing: the series does.
        Task row = task;
        if (row.is_occurrence())
            row.rule.clear();
        inserts.push_back(insert_task(daykey, row, alarm_kept_or_new(before, daykey, row, now)));
        if (row.is_occurrence())
            series_written.push_back(row.series);
    }
    db.execute("DELETE FROM vk_schedule WHERE sDate = ? AND sRule IS NULL", {text(daykey)});
    for (const SqlStatement& insert : inserts)
        db.execute(insert);
    if (!series_written.empty())
        series::reset_alarms(db, series_written, now);
}

}  // namespace

void replace_tasks(TSQLiteDatabase& db, const std::string& daykey, const std::vector<Task>& tasks, Stamp now)
{
    in_transaction(db, [&] { write_day(db, daykey, tasks, now); });
}

void append_task(TSQLiteDatabase& db, const std::string& daykey, const Task& task, Stamp now)
{
    db.execute(insert_task(daykey, task, new_alarm(daykey, task, now)));
}

// The copy is inserted after the delete of the day being left, so it
// survives even when both keys are the same.
void move_task(TSQLiteDatabase& db, const std::string& from_daykey, const std::vector<Task>& remaining,
               const std::string& to_daykey, const Task& task, Stamp now)
{
    in_transaction(db, [&] {
        write_day(db, from_daykey, remaining, now);
        db.execute(insert_task(to_daykey, task, new_alarm(to_daykey, task, now)));
    });
}

std::optional<Stamp> next_alarm(TSQLiteDatabase& db)
{
    // A value another program wrote that is no number never rings.
    const TSQLiteTable t =
        db.query("SELECT MIN(nAlarmAt) FROM vk_schedule WHERE nAlarmAt IS NOT NULL AND typeof(nAlarmAt) = 'integer'");
    const std::string first = t.field_text(0);
    if (first.empty())
        return std::nullopt;
    return number_or(first, 0);
}

std::vector<AlarmRow> alarms_due(TSQLiteDatabase& db, Stamp upto)
{
    // A row another program added has no identity to be marked rung by.
    db.execute("UPDATE vk_schedule SET sUid = lower(hex(randomblob(16))) WHERE sUid IS NULL AND nAlarmAt IS NOT NULL "
               "AND typeof(nAlarmAt) = 'integer' AND nAlarmAt <= ?",
               {std::int64_t{upto}});
    TSQLiteTable t =
        db.query(std::string("SELECT sDate, nAlarmAt, ") + task_columns +
                     " FROM vk_schedule WHERE nAlarmAt IS NOT NULL AND typeof(nAlarmAt) = 'integer' AND nAlarmAt <= ? "
                     "ORDER BY nAlarmAt, ID",
                 {std::int64_t{upto}});
    std::vector<AlarmRow> due;
    for (; !t.at_end(); t.next()) {
        AlarmRow row{t.field_text(0), task_at(t, 2), number_or(t.field_text(1), 0), {}};
        row.row = row.task.uid;
        const std::optional<alarmplan::WallMinute> moment = alarmplan::minute_of(row.stamp);
        if (row.task.is_series() && moment) {
            row.daykey = daykey_of(alarmplan::day_of(*moment + std::max(row.task.alarm, 0)));
            row.task.series = row.task.uid;
            row.task.occurrence = row.daykey;
            row.task.uid.clear();
        }
        due.push_back(std::move(row));
    }
    return due;
}

void set_alarm(TSQLiteDatabase& db, const std::string& uid, Stamp at)
{
    db.execute("UPDATE vk_schedule SET nAlarmAt = ? WHERE sUid = ?", {stamp_or_null(at), text(uid)});
}

void mark_alarms_shown(TSQLiteDatabase& db, const std::vector<std::string>& uids, Stamp now)
{
    in_transaction(db, [&] {
        std::vector<std::string> series_rung;
        for (const std::string& uid : uids) {
            if (series::find(db, uid))
                series_rung.push_back(uid);
            else
                set_alarm(db, uid, 0);
        }
        series::reset_alarms(db, series_rung, now);
    });
}

void drop_alarms_at(TSQLiteDatabase& db, Stamp stamp)
{
    db.execute("UPDATE vk_schedule SET nAlarmAt = NULL WHERE nAlarmAt = ?", {std::int64_t{stamp}});
}

bool set_task_state(TSQLiteDatabase& db, const std::string& uid, const std::string& state)
{
    db.execute("UPDATE vk_schedule SET sState = ?1, nAlarmAt = CASE WHEN ?1 = ?3 THEN NULL ELSE nAlarmAt END "
               "WHERE sUid = ?2",
               {text(state), text(uid), std::string(task_done)});
    return db.changes() > 0;
}

std::optional<std::string> load_note(TSQLiteDatabase& db, const std::string& daykey)
{
    const TSQLiteTable t = db.query("SELECT sNote FROM vk_note WHERE sDate = ? ORDER BY ID LIMIT 1", {text(daykey)});
    if (t.row_count() == 0)
        return std::nullopt;
    return t.field_text(0);
}

void replace_note(TSQLiteDatabase& db, const std::string& daykey, const std::string& note)
{
    std::vector<SqlStatement> inserts;
    if (!note.empty())
        inserts.push_back({"INSERT INTO vk_note(sDate,sNote) VALUES (?,?)", {text(daykey), text(note)}});
    db.replace_rows({"DELETE FROM vk_note WHERE sDate = ?", {text(daykey)}}, inserts);
}

std::vector<Anniversary> load_anniversaries(TSQLiteDatabase& db)
{
    TSQLiteTable t = db.query("SELECT sDate, txDays, sState, Desc, sourcebz, sUid FROM vk_jnr ORDER BY ID");
    std::vector<Anniversary> list;
    for (; !t.at_end(); t.next())
        list.push_back(Anniversary{field(t, "sDate"), field(t, "txDays"), field(t, "sState"), field(t, "Desc"),
                                   field(t, "sourcebz"), field(t, "sUid")});
    return list;
}

// The kind goes back as it was read, also one the program does not know.
void replace_anniversaries(TSQLiteDatabase& db, const std::vector<Anniversary>& list)
{
    std::vector<SqlStatement> inserts;
    inserts.reserve(list.size());
    for (const Anniversary& a : list)
        inserts.push_back(
            {"INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc,sUid) "
             "VALUES (?,?,?,?,?,COALESCE(?,lower(hex(randomblob(16)))))",
             {text(a.date), text(a.kind), text(a.days), text(a.state), text(a.description), empty_as_null(a.uid)}});
    db.replace_rows({"DELETE FROM vk_jnr", {}}, inserts);
}

void put_task(TSQLiteDatabase& db, const std::string& daykey, const Task& task, Stamp now)
{
    // A series that is a task of one day now leaves no occurrence behind.
    db.execute("DELETE FROM vk_schedule WHERE sSeries = ?", {text(task.uid)});
    const TSQLiteTable was = db.query("SELECT sDate, sTime, CASE WHEN typeof(nAlarm) = 'integer' THEN nAlarm END, "
                                      "sState, CASE WHEN typeof(nAlarmAt) = 'integer' THEN nAlarmAt END "
                                      "FROM vk_schedule WHERE sUid = ? LIMIT 1",
                                      {text(task.uid)});
    if (was.row_count() == 0) {
        db.execute(insert_task(daykey, task, new_alarm(daykey, task, now)));
        return;
    }
    const std::map<std::string, AlarmState> before{
        {task.uid, AlarmState{was.field_text(1), alarm_or_none(was.field_text(2)), was.field_text(3) == task_done,
                              number_or(was.field_text(4), 0)}}};
    const Stamp alarm_at =
        was.field_text(0) == daykey ? alarm_kept_or_new(before, daykey, task, now) : new_alarm(daykey, task, now);
    const SqlStatement insert = insert_task(daykey, task, alarm_at);
    // The values of the day, the task and its alarm, the insert's first seven.
    SqlParams params(insert.params.begin(), insert.params.begin() + 7);
    params.push_back(text(task.uid));
    db.execute("UPDATE vk_schedule SET sDate = ?, lb = ?, sState = ?, sItem = ?, sTime = ?, nAlarm = ?, nAlarmAt = ?, "
               "sRule = NULL, sLast = NULL, sSeries = NULL, sOccurrence = NULL WHERE sUid = ?",
               params);
}

bool remove_task(TSQLiteDatabase& db, const std::string& uid)
{
    // A series goes with its occurrences.
    db.execute("DELETE FROM vk_schedule WHERE sSeries = ?", {text(uid)});
    db.execute("DELETE FROM vk_schedule WHERE sUid = ?", {text(uid)});
    return db.changes() > 0;
}

void put_note(TSQLiteDatabase& db, const std::string& daykey, const std::string& note)
{
    db.execute("DELETE FROM vk_note WHERE sDate = ?", {text(daykey)});
    if (!note.empty())
        db.execute("INSERT INTO vk_note(sDate,sNote) VALUES (?,?)", {text(daykey), text(note)});
}

void put_anniversary(TSQLiteDatabase& db, const Anniversary& a)
{
    const SqlParams values{text(a.date), text(a.kind), text(a.days), text(a.state), text(a.description), text(a.uid)};
    db.execute("UPDATE vk_jnr SET sDate = ?, sourcebz = ?, txDays = ?, sState = ?, Desc = ? WHERE sUid = ?", values);
    if (db.changes() == 0)
        db.execute("INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc,sUid) VALUES (?,?,?,?,?,?)", values);
}

bool remove_anniversary(TSQLiteDatabase& db, const std::string& uid)
{
    db.execute("DELETE FROM vk_jnr WHERE sUid = ?", {text(uid)});
    return db.changes() > 0;
}

void give_identities(TSQLiteDatabase& db)
{
    db.execute("UPDATE vk_schedule SET sUid = lower(hex(randomblob(16))) WHERE sUid IS NULL OR sUid = ''");
    db.execute("UPDATE vk_jnr SET sUid = lower(hex(randomblob(16))) WHERE sUid IS NULL OR sUid = ''");
}

// A file that could not take the table has shown nothing.
std::vector<ShownReminder> load_shown_reminders(TSQLiteDatabase& db)
{
    if (!db.has_table("vk_jnr_shown"))
        return {};
    TSQLiteTable t = db.query("SELECT sKey, sDate, sWhat FROM vk_jnr_shown ORDER BY ID");
    std::vector<ShownReminder> shown;
    for (; !t.at_end(); t.next())
        shown.push_back(ShownReminder{t.field_text(0), t.field_text(1), t.field_text(2)});
    return shown;
}

void record_shown_reminder(TSQLiteDatabase& db, const ShownReminder& shown, const std::string& forget_before)
{
    if (!db.has_table("vk_jnr_shown"))
        return;
    db.replace_rows({"DELETE FROM vk_jnr_shown WHERE sDate < ?", {text(forget_before)}},
                    {{"INSERT OR IGNORE INTO vk_jnr_shown(sKey,sDate,sWhat) VALUES (?,?,?)",
                      {text(shown.entry), text(shown.occurrence), text(shown.what)}}});
}

// The index on sDate hands the keys over sorted and without reading a row.
std::vector<std::string> daykeys(TSQLiteDatabase& db, DayTable table)
{
    TSQLiteTable t = db.query(table == DayTable::Tasks
                                  ? "SELECT DISTINCT sDate FROM vk_schedule WHERE sDate IS NOT NULL ORDER BY sDate"
                                  : "SELECT DISTINCT sDate FROM vk_note WHERE sDate IS NOT NULL ORDER BY sDate");
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(t.row_count()));
    for (; !t.at_end(); t.next())
        keys.push_back(t.field_text(0));
    return keys;
}

}  // namespace daydata
