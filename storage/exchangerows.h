// The rows a calendar export reads and an import writes: every task, note
// and anniversary of the data file (or of a range of days) in one pass, and
// the additions of an import in one transaction.
#pragma once

#include <string>
#include <vector>

#include "storage/daydata.h"
#include "storage/sqlite.h"

namespace exchangerows {

// A range of DayKeys, both ends included; the whole file when empty.
struct DayRange {
    std::string first;
    std::string last;
    bool whole() const { return first.empty() && last.empty(); }
};

struct DatedTask {
    std::string daykey;
    daydata::Task task;
    bool operator==(const DatedTask&) const = default;
};

struct DatedNote {
    std::string daykey;
    std::string text;
    bool operator==(const DatedNote&) const = default;
};

// An anniversary with its kind, the sourcebz column.
using KindedAnniversary = daydata::Anniversary;

// An occurrence of a series that is a row of its own: the day it stands
// for, the day it is on (empty once deleted) and what it says.
struct DatedException {
    std::string occurrence;
    std::string daykey;
    daydata::Task task;
    bool operator==(const DatedException&) const = default;
};

// A series of tasks (its day is the day it starts, its task has the rule)
// with its exceptions, by the day they stand for.
struct DatedSeries {
    DatedTask series;
    std::vector<DatedException> exceptions;
    bool operator==(const DatedSeries&) const = default;
};

// The tasks of one day each by day, each day's in the order stored; the
// series and their exceptions are not among them.
std::vector<DatedTask> tasks(TSQLiteDatabase& db, const DayRange& range = {});
// Every series with its exceptions, in the order stored.
std::vector<DatedSeries> series(TSQLiteDatabase& db);
// The first note row of each day, by day.
std::vector<DatedNote> notes(TSQLiteDatabase& db, const DayRange& range = {});
// Every anniversary in the order stored.
std::vector<KindedAnniversary> anniversaries(TSQLiteDatabase& db);

// What an import adds: tasks after each day's rows, notes that replace the
// day's note rows (the caller has merged the old text in), anniversaries
// after the list.
struct Additions {
    std::vector<DatedTask> tasks;
    std::vector<DatedNote> notes;
    std::vector<KindedAnniversary> anniversaries;
    std::vector<DatedSeries> series;  // each a new series, its exceptions with it
};
// Writes all of `additions` in one transaction, or nothing.
void add(TSQLiteDatabase& db, const Additions& additions);

// The series `uid` becomes `s`, with `s`'s exceptions only, in place of
// whatever had the uid (a task of one day, another series); one
// transaction, or inside the caller's.
void put_series(TSQLiteDatabase& db, const std::string& uid, const DatedSeries& s,
                daydata::Stamp now = daydata::wall_clock_now());

}  // namespace exchangerows
