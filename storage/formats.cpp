#include "storage/formats.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>

#include "platform/platform.h"
#include "storage/backup.h"
#include "storage/search.h"

namespace dataformat {

namespace {

// Version 3: the task's time of day ("hh:mm", NULL for an all-day task),
// its alarm (minutes before the time, NULL for none), the moment the alarm
// is still to ring (yyyymmddhhmm of the wall clock, NULL when it rang or
// has none) and the task's identity, which a row keeps when its day is
// written back.
constexpr const char* version3_columns[] = {
    "ALTER TABLE vk_schedule ADD COLUMN [sTime] VARCHAR (5) NULL",
    "ALTER TABLE vk_schedule ADD COLUMN [nAlarm] INTEGER NULL",
    "ALTER TABLE vk_schedule ADD COLUMN [nAlarmAt] INTEGER NULL",
    "ALTER TABLE vk_schedule ADD COLUMN [sUid] VARCHAR (64) NULL",
};
// The next alarm is the first entry of this index; rows without a pending
// alarm, nearly all of them, are not in it.
// The times of a day's timed tasks, for the month view, are read from the
// second.
constexpr const char* version3_indexes[] = {
    "CREATE INDEX IF NOT EXISTS schedule_alarm ON vk_schedule(nAlarmAt) WHERE nAlarmAt IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS schedule_timed ON vk_schedule(sDate, sTime) WHERE sTime IS NOT NULL",
};

// Version 5: an anniversary's identity, which the list keeps when it is
// written back, and the state of the sync with a calendar server: per
// calendar its address, sync token and tag, per item the record it stands
// for, its UID, address, ETag, the server's copy as last synced and the
// record's fields as they were then.
constexpr const char* version5_statements[] = {
    "ALTER TABLE vk_jnr ADD COLUMN [sUid] VARCHAR (64) NULL",
    "UPDATE vk_jnr SET sUid = lower(hex(randomblob(16))) WHERE sUid IS NULL",
    "CREATE TABLE IF NOT EXISTS vk_sync_calendar ([sKind] TEXT PRIMARY KEY,[sHref] TEXT NOT NULL,"
    "[sToken] TEXT NOT NULL DEFAULT '',[sCtag] TEXT NOT NULL DEFAULT '',[sComponent] TEXT NOT NULL DEFAULT '',"
    "[nReadOnly] INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS vk_sync_item ([ID] INTEGER PRIMARY KEY,[sKind] TEXT NOT NULL,"
    "[sKey] TEXT NOT NULL DEFAULT '',[sUid] TEXT NOT NULL,[sHref] TEXT NOT NULL,[sEtag] TEXT NOT NULL DEFAULT '',"
    "[sBase] TEXT NOT NULL DEFAULT '',[sFields] TEXT NOT NULL DEFAULT '',UNIQUE (sKind, sHref))",
    // The sync finds a task by its identity.
    "CREATE INDEX IF NOT EXISTS schedule_uid ON vk_schedule(sUid)",
    // An item that stands for no record (one the program cannot show) has
    // an empty key; every other key is one record's.
    "CREATE UNIQUE INDEX IF NOT EXISTS sync_item_key ON vk_sync_item(sKind, sKey) WHERE sKey <> ''",
};

bool has_column(TSQLiteDatabase& db, const char* table, const char* column)
{
    TSQLiteTable info = db.query(std::string("PRAGMA table_info(") + table + ")");
    for (; !info.at_end(); info.next())
        if (sqlite3_stricmp(info.field_text(info.column_index("name")).c_str(), column) == 0)
            return true;
    return false;
}

void add_version3(TSQLiteDatabase& db)
{
    for (const char* sql : version3_columns)
        db.execute(sql);
    for (const char* sql : version3_indexes)
        db.execute(sql);
    // Rows written before have an identity from now on.
    db.execute("UPDATE vk_schedule SET sUid = lower(hex(randomblob(16))) WHERE sUid IS NULL");
}

// Version 4: tasks that repeat.  A series is one row with its rule (sRule)
// and, when it ends at a date, its last day (sLast); an occurrence that was
// changed, finished, moved or deleted is a row of its own that names its
// series (sSeries, the series' sUid) and the day it stands for
// (sOccurrence), on the day it is on now (sDate, NULL once deleted).
constexpr const char* version4_columns[] = {
    "ALTER TABLE vk_schedule ADD COLUMN [sRule] VARCHAR (255) NULL",
    "ALTER TABLE vk_schedule ADD COLUMN [sLast] VARCHAR (8) NULL",
    "ALTER TABLE vk_schedule ADD COLUMN [sSeries] VARCHAR (64) NULL",
    "ALTER TABLE vk_schedule ADD COLUMN [sOccurrence] VARCHAR (8) NULL",
};
// The series, few among many rows, and the exceptions of a range of days;
// the times of a day's timed tasks without those of series, which lie on
// other days than their own, still read from the index alone.
constexpr const char* version4_indexes[] = {
    "DROP INDEX IF EXISTS schedule_timed",
    "CREATE INDEX schedule_timed ON vk_schedule(sDate, sTime) WHERE sTime IS NOT NULL AND sRule IS NULL",
    "CREATE INDEX IF NOT EXISTS schedule_repeating ON vk_schedule(sDate) WHERE sRule IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS schedule_exception ON vk_schedule(sOccurrence, sSeries) WHERE sSeries IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS schedule_series ON vk_schedule(sSeries) WHERE sSeries IS NOT NULL",
};

void add_version4(TSQLiteDatabase& db)
{
    for (const char* sql : version4_columns)
        db.execute(sql);
    for (const char* sql : version4_indexes)
        db.execute(sql);
}

void add_version5(TSQLiteDatabase& db)
{
    for (const char* sql : version5_statements)
        db.execute(sql);
}

bool has_version3(TSQLiteDatabase& db) { return has_column(db, "vk_schedule", "sUid"); }
bool has_version4(TSQLiteDatabase& db) { return has_column(db, "vk_schedule", "sRule"); }
bool has_version5(TSQLiteDatabase& db) { return has_column(db, "vk_jnr", "sUid") && db.has_table("vk_sync_item"); }

// Each step, with the test that tells it was taken.
struct Step {
    int version;
    bool (*taken)(TSQLiteDatabase&);
    void (*add)(TSQLiteDatabase&);
};
constexpr Step steps[] = {
    {3, has_version3, add_version3},
    {4, has_version4, add_version4},
    {5, has_version5, add_version5},
};

std::string local_stamp()
{
    const platform::LocalTime t = platform::local_time_now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

bool holds_anything(TSQLiteDatabase& db)
{
    return db.query("SELECT EXISTS (SELECT 1 FROM vk_schedule) OR EXISTS (SELECT 1 FROM vk_note) OR "
                    "EXISTS (SELECT 1 FROM vk_jnr)")
               .field_text(0) == "1";
}

[[noreturn]] void cannot_upgrade(const std::string& path, int step, const std::string& why)
{
    throw ESQLiteException("Failed to open database \"" + path + "\" : cannot bring it up to format version " +
                           std::to_string(step) + ": " + why);
}

}  // namespace

int version(TSQLiteDatabase& db)
{
    try {
        TSQLiteTable t = db.query("SELECT Code FROM vk_config ORDER BY ID LIMIT 1");
        return t.row_count() == 0 ? 1 : std::max(1, std::stoi(t.field_text(0)));
    } catch (const std::exception&) {
        return 1;
    }
}

void raise_version(TSQLiteDatabase& db, int v)
{
    db.execute("UPDATE vk_config SET Code = ?1, Name = ?2 WHERE Code IS NULL OR Code < ?1",
               {std::int64_t{v}, std::to_string(v)});
}

bool needs_upgrade(TSQLiteDatabase& db)
{
    for (const Step& step : steps)
        if (!step.taken(db))
            return true;
    return false;
}

void add_later_schema(TSQLiteDatabase& db)
{
    for (const Step& step : steps)
        step.add(db);
    raise_version(db, current_version);
}

void upgrade(TSQLiteDatabase& db, const std::string& path, const std::string& backup_folder)
{
    if (!needs_upgrade(db))
        return;
    try {
        if (!backup_folder.empty() && holds_anything(db))
            datacopy::write_backup(db, backup_folder + datacopy::backup_file_name(local_stamp()));
    } catch (const std::exception& e) {
        cannot_upgrade(path, current_version, e.what());
    }
    // Each step that the file lacks, in order, all in one transaction; an
    // error names the version of the step that failed.
    int version_taking = steps[0].version;
    try {
        SqlTransaction transaction(db);
        for (const Step& step : steps) {
            version_taking = step.version;
            if (!step.taken(db))
                step.add(db);
        }
        daysearch::only_on_text_changes(db);
        raise_version(db, current_version);
        transaction.commit();
    } catch (const std::exception& e) {
        cannot_upgrade(path, version_taking, e.what());
    }
}

}  // namespace dataformat
