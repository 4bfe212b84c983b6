// Every statement the program runs on its day data: the tasks and the note
// of a day, the marks of the month view, the anniversary list and the days
// that have rows.  Nothing above the storage layer writes SQL; DayKeys and
// user text are always bound as values, never spliced into the text, so the
// same few compiled statements serve every day.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "calendar/alarmplan.h"
#include "storage/sqlite.h"

namespace daydata {

using alarmplan::Stamp;

// A task's states as stored (sState), and its categories (lb) with their words.
inline constexpr const char* task_open = "进行中";
inline constexpr const char* task_done = "已完成";
inline constexpr std::array<const char*, 4> category_letters{"A", "B", "C", "D"};
inline constexpr std::array<const char*, 4> category_texts{"重要，急", "重要，不急", "不重要，急", "不重要，不急"};
// The words of a category letter, "重要，急" for "A"; empty for another letter.
std::string category_words(const std::string& letter);

// One task: a row of vk_schedule under the DayKey of its day.
struct Task {
    std::string category;  // lb: "A" to "D"
    std::string state;  // sState: "进行中" or "已完成"
    std::string text;  // sItem
    std::string time = {};  // sTime: "hh:mm"; empty for an all-day task
    int alarm = alarmplan::no_alarm;  // nAlarm: minutes before the time
    // sUid: the task's identity, kept when its day is written back, so
    // that its alarm is not rung twice; a new one is made for a task
    // without.  Not part of what a task says: two tasks are equal when
    // they say the same.
    std::string uid = {};
    // sRule: how a series repeats (repeat.h's rule_text); empty for a task
    // of one day.
    std::string rule = {};
    // Of an occurrence of a series: the series' uid (sSeries) and the day
    // the occurrence stands for (sOccurrence); empty otherwise.  An
    // occurrence as the rule gives it has no uid; one that was changed,
    // finished or moved is a row of its own, with one.
    std::string series = {};
    std::string occurrence = {};
    bool operator==(const Task& other) const
    {
        return category == other.category && state == other.state && text == other.text && time == other.time &&
               alarm == other.alarm && rule == other.rule;
    }
    bool is_series() const { return !rule.empty(); }
    bool is_occurrence() const { return !series.empty(); }
};

// The DayKey "yyyymmdd" of a date, and the date of a DayKey; nothing for a
// key that is no date.
std::string daykey_of(DateCn::Date day);
std::optional<DateCn::Date> date_of(const std::string& daykey);

// The moment of the wall clock now, as the alarms are kept.
Stamp wall_clock_now();

// A task whose alarm is due, with its day.
// A task whose alarm is due, with its day.  For a series, the occurrence
// that rings: its day, and the task with `series` and `occurrence` set.
struct AlarmRow {
    std::string daykey;
    Task task;
    Stamp stamp = 0;  // when it rings, or rang
    std::string row;  // the uid of the row that rang: the task's or its series'
};

// One anniversary: a row of vk_jnr.
struct Anniversary {
    std::string date;  // sDate: "yyyy-mm-dd"
    std::string days;  // txDays: days of notice, "01" to "99"
    std::string state;  // sState: "开启" or "关闭"
    std::string description;  // Desc
    std::string kind = "0";  // sourcebz: "0" once, "1" every year, "2" every year by the lunar date
    // sUid: the anniversary's identity, kept when the list is written back;
    // a new one is made for an entry without.  Not part of what it says.
    std::string uid = {};
    bool operator==(const Anniversary& other) const
    {
        return date == other.date && days == other.days && state == other.state && description == other.description &&
               kind == other.kind;
    }
};

// A reminder of a yearly anniversary that has been shown: the entry it
// belongs to (its date, kind and description, see anniversary_key), the
// occurrence's date "yyyy-mm-dd", and which one, the notice ahead or the
// announcement on the day.
struct ShownReminder {
    std::string entry;
    std::string occurrence;
    std::string what;
    bool operator==(const ShownReminder&) const = default;
};

// The tables keyed by a DayKey.
enum class DayTable { Tasks, Notes };

// What the month view marks on a day: at least one task row, at least one
// note row; and the times of its timed tasks, in order ("15:00、18:30").
struct DayMarks {
    bool tasks = false;
    bool note = false;
    std::string task_times = {};
};
DayMarks day_marks(TSQLiteDatabase& db, const std::string& daykey);

// The columns a task is read from, and the task read from them from the
// column `first` of the current row on.  A value another program wrote that
// is no alarm reads as none.
extern const char* const task_columns;
Task task_at(const TSQLiteTable& t, int first);

// The day's tasks in the order they were stored, then the occurrences of
// the series that fall on it (series.h).
std::vector<Task> load_tasks(TSQLiteDatabase& db, const std::string& daykey);

// The writes below decide each task's alarm: a task whose row on the day
// had the same time, alarm and state keeps what its alarm was (still to
// ring, snoozed, or rung); any other open task with an alarm rings at its
// moment if that is after `now`, and not at all if it is not.

// Replaces the day's rows by `tasks`, in list order: the delete and every
// insert commit together, or nothing changes.
void replace_tasks(TSQLiteDatabase& db, const std::string& daykey, const std::vector<Task>& tasks,
                   Stamp now = wall_clock_now());
// Adds `task` after the day's other rows; one statement, so it is whole or absent.
void append_task(TSQLiteDatabase& db, const std::string& daykey, const Task& task, Stamp now = wall_clock_now());
// Moves a task to another day: `task` is added after the rows of `to_daykey`
// and the day `from_daykey` is rewritten as `remaining`, all in one
// transaction, so the task is never on both days nor on neither.
void move_task(TSQLiteDatabase& db, const std::string& from_daykey, const std::vector<Task>& remaining,
               const std::string& to_daykey, const Task& task, Stamp now = wall_clock_now());
// What a column keeps for "none": NULL for an empty text and for no moment.
SqlValue empty_as_null(const std::string& s);
SqlValue stamp_or_null(Stamp stamp);
// The day ("yyyymmdd") a series ends on when its rule ends at a date; ""
// otherwise (a series that never ends, or ends after a number of times,
// which the holiday arrangement may move).
std::string last_day_of(const std::string& rule_text);

// The statement that adds `task` to the rows of `daykey`, its alarm due at
// `alarm_at` (0: none); for writers of many days at once.
SqlStatement insert_task(const std::string& daykey, const Task& task, Stamp alarm_at);
// When a task newly written on `daykey` rings: its alarm's moment if that
// is after `now`; 0 when it has none, is finished, or its moment is past.
Stamp new_alarm(const std::string& daykey, const Task& task, Stamp now);

// ---- Alarms

// The earliest moment an alarm is to ring; nothing when none is.  One
// step into the index on nAlarmAt.
std::optional<Stamp> next_alarm(TSQLiteDatabase& db);
// The alarms to ring by `upto`, earliest first; each has an identity.
std::vector<AlarmRow> alarms_due(TSQLiteDatabase& db, Stamp upto);
// The task `uid` rings at `at` (a snooze), or no more (0).
void set_alarm(TSQLiteDatabase& db, const std::string& uid, Stamp at);
// The rows `uids` have rung: none rings again, a series but at its next
// occurrence after `now`; in one transaction.
void mark_alarms_shown(TSQLiteDatabase& db, const std::vector<std::string>& uids, Stamp now);
// No task rings at `stamp` any more: for a value that is no moment.
void drop_alarms_at(TSQLiteDatabase& db, Stamp stamp);
// The task `uid` becomes `state`; a finished task rings no more.  False
// when there is no such task.
bool set_task_state(TSQLiteDatabase& db, const std::string& uid, const std::string& state);

// The day's note: the text of its first row (empty for a NULL), or nothing
// when the day has no note row.
std::optional<std::string> load_note(TSQLiteDatabase& db, const std::string& daykey);
// Replaces the day's note rows by one row holding `note`, or by none when
// `note` is empty, in one transaction.
void replace_note(TSQLiteDatabase& db, const std::string& daykey, const std::string& note);

// Every anniversary, in the order stored.
std::vector<Anniversary> load_anniversaries(TSQLiteDatabase& db);
// Replaces the whole list, in list order, in one transaction.
void replace_anniversaries(TSQLiteDatabase& db, const std::vector<Anniversary>& list);

// The yearly reminders shown so far.
std::vector<ShownReminder> load_shown_reminders(TSQLiteDatabase& db);
// Remembers `shown`, once, and forgets the reminders of occurrences before
// `forget_before` ("yyyy-mm-dd"), which can never come again.  Nothing is
// remembered in a file that could not take the table.
void record_shown_reminder(TSQLiteDatabase& db, const ShownReminder& shown, const std::string& forget_before);

// ---- Single records, as the sync writes them: each runs inside the
// caller's transaction, beside the sync's own rows (syncstate.h).

// The task `task.uid` (not empty) on `daykey`: its row takes the task's
// values and day, or the task is added after the day's rows when no row
// has its uid.  Its alarm is kept as the list's writes keep it.  A series
// of that uid becomes the task, its occurrences gone.
void put_task(TSQLiteDatabase& db, const std::string& daykey, const Task& task, Stamp now = wall_clock_now());
// Removes the task `uid`, or the series `uid` with its occurrences; false
// when there was none.
bool remove_task(TSQLiteDatabase& db, const std::string& uid);
// The day's note rows become one row holding `note`, or none when it is empty.
void put_note(TSQLiteDatabase& db, const std::string& daykey, const std::string& note);
// The anniversary `a.uid` (not empty) takes `a`'s values, or is added
// after the list when no row has its uid.
void put_anniversary(TSQLiteDatabase& db, const Anniversary& a);
// Removes the anniversary `uid`; false when there was none.
bool remove_anniversary(TSQLiteDatabase& db, const std::string& uid);
// Every task and anniversary without an identity (a row another program
// added) gets one.
void give_identities(TSQLiteDatabase& db);

// The distinct DayKeys of a table, in ascending order.
std::vector<std::string> daykeys(TSQLiteDatabase& db, DayTable table);

}  // namespace daydata
