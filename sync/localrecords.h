// The records of the data file as the sync sees them: by kind, each under
// the key the sync state knows it by (a task's and an anniversary's uid, a
// note's DayKey), read all at once and written one at a time inside the
// sync's transaction.
#pragma once

#include <map>
#include <string>

#include "exchange/syncmapping.h"
#include "storage/sqlite.h"
#include "storage/syncstate.h"

namespace syncengine {

using exchange::Record;
using syncstate::Kind;

// The records of `kind`, by key.  Tasks and anniversaries without an
// identity get one first.
std::map<std::string, Record> local_records(TSQLiteDatabase& db, Kind kind);

// The key of a record of `kind`.
std::string key_of(const Record& record);

// Writes `record` under `key` (a task or anniversary takes `key` as its
// uid), in place of the record that had the key.
void write_record(TSQLiteDatabase& db, const std::string& key, Record record);
// Removes the record of `kind` under `key`.
void remove_record(TSQLiteDatabase& db, Kind kind, const std::string& key);

// The component a calendar of `kind` keeps its records as.
const char* component_of(Kind kind);
// The kind of calendar, for the mapping.
exchange::CalendarKind calendar_kind(Kind kind);

}  // namespace syncengine
