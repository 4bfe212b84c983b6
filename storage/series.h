// Tasks that repeat, as the data file keeps them: a series is one row of
// vk_schedule with its rule (sRule), under the day it starts on, and it is
// on every day its rule falls on (repeat.h), as the holiday arrangement in
// use (app_holidays) marks the working days.  Nothing is stored for an
// occurrence until it changes: one that is changed, finished or moved is a
// row of its own, an exception, that names its series (sSeries) and the day
// it stands for (sOccurrence) and lies on the day it is on now (sDate), or
// on no day once it is deleted.  The series' other occurrences follow the
// series as it is edited; its exceptions stay as they are.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calendar/repeat.h"
#include "storage/daydata.h"

namespace series {

using daydata::Stamp;
using daydata::Task;

struct Series {
    std::string start;  // the DayKey it starts on (sDate)
    Task task;  // what it says, its rule and its uid
    repeat::Rule rule;
    DateCn::Date first{};  // `start` as a date
};

// Every series of the file, in the order stored.  Kept in memory until the
// file changes, by this connection or another: the month view asks on
// every redraw.
const std::vector<Series>& all(TSQLiteDatabase& db);
// The series `uid`; nothing when the file has none.
std::optional<Series> find(TSQLiteDatabase& db, const std::string& uid);

// The occurrences on `daykey` that are not rows of their own: each a task
// with the series' content and rule, `series` and `occurrence` set, no uid.
std::vector<Task> occurrences_on(TSQLiteDatabase& db, const std::string& daykey);

// What the month view marks of the days `first` to `last`, one entry a
// day from `first` on: whether an occurrence of a series lies on it (one
// of its rule that is no row of its own), and the times of the timed ones.
struct DayOccurrences {
    bool any = false;
    std::vector<int> minutes;  // minutes of the day, as they come
};
std::vector<DayOccurrences> occurrence_days(TSQLiteDatabase& db, DateCn::Date first, DateCn::Date last);

// A day's marks with the occurrences on it: it has tasks, and its times
// are those of both, in order, each once.
void add_to(daydata::DayMarks& marks, const DayOccurrences& occurrences);

// The days of the series' own exceptions (the occurrences that are rows of
// their own, deleted ones among them).
std::set<DateCn::Date> taken_days(TSQLiteDatabase& db, const std::string& uid);

// ---- Editing a series, each in one transaction

// A new series starting on `daykey`; its uid.
std::string add(TSQLiteDatabase& db, const std::string& daykey, const Task& task, Stamp now);
// "全部": the series says `task` from now on (its rule among it); its start
// and its exceptions stay.
void edit_all(TSQLiteDatabase& db, const std::string& uid, const Task& task, Stamp now);
// "此次及以后": the series ends before `daykey`, and a new one says `task`
// from `daykey` on; the exceptions of the days from `daykey` on go with
// the new series.  Its uid.
std::string edit_following(TSQLiteDatabase& db, const std::string& uid, const std::string& daykey, const Task& task,
                           Stamp now);
// Deleting: the occurrence of `daykey` alone, the series from `daykey` on
// (with the exceptions of those days), or all of it.
void remove_occurrence(TSQLiteDatabase& db, const std::string& uid, const std::string& daykey, Stamp now);
void remove_following(TSQLiteDatabase& db, const std::string& uid, const std::string& daykey, Stamp now);
void remove_all(TSQLiteDatabase& db, const std::string& uid);
// The occurrence of `occurrence` becomes a row of its own saying `task`, on
// `to_daykey` (its own day for a change there, another for a move), its
// alarm at `alarm_at` (0: none).
void write_exception(TSQLiteDatabase& db, const std::string& uid, const std::string& occurrence,
                     const std::string& to_daykey, const Task& task, Stamp alarm_at, Stamp now);

// ---- Alarms

// The series' next alarm after `now`, as nAlarmAt keeps it; 0 for none.
Stamp next_alarm(TSQLiteDatabase& db, const Series& s, Stamp now);
// Sets each series' next alarm anew: after a series rang, and when the
// working days may have changed (a new holiday arrangement).
void reset_alarms(TSQLiteDatabase& db, const std::vector<std::string>& uids, Stamp now);
void reset_all_alarms(TSQLiteDatabase& db, Stamp now);

}  // namespace series
