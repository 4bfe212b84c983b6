// What the sync with a calendar server remembers in the data file (format
// version 5): per calendar its address, sync token and tag; per item on the
// server the local record it stands for, its UID, address, ETag, the
// server's copy as last synced and the record's mapped fields as they were
// then.  A record without an item is new here; an item whose record is
// gone stands for a deletion still to be sent.  The sync writes these rows
// in the same transaction as the records they describe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/sqlite.h"

namespace syncstate {

// The three calendars, one per kind of record.
enum class Kind { Tasks, Notes, Anniversaries };
inline constexpr Kind all_kinds[] = {Kind::Tasks, Kind::Notes, Kind::Anniversaries};
// "tasks", "notes", "anniversaries": the key of the rows.
const char* kind_name(Kind kind);

struct Calendar {
    std::string href;  // the calendar's address
    std::string token;  // the sync token of the last complete sync; "" none
    std::string ctag;  // the tag of the last complete sync, where no token is offered
    std::string component;  // what the records are kept as: "VTODO", "VJOURNAL", "VEVENT"
    bool read_only = false;  // the server refused a change
    bool operator==(const Calendar&) const = default;
};

struct Item {
    std::string key;  // the record: a task's or anniversary's uid, a note's DayKey; "" for none
    std::string uid;  // the UID on the server
    std::string href;  // the item's path on the server
    std::string etag;  // "" when not known
    std::string base;  // the server's copy (iCalendar) as last synced
    std::string fields;  // the record's mapped fields as last synced
    bool operator==(const Item&) const = default;
};

// The calendar of `kind`, if it was ever synced.
std::optional<Calendar> calendar(TSQLiteDatabase& db, Kind kind);
// Keeps `calendar` for `kind`.
void set_calendar(TSQLiteDatabase& db, Kind kind, const Calendar& calendar);
// Forgets the calendar of `kind` and every item of it: another calendar
// takes its place, and the next sync links the records afresh.
void forget_calendar(TSQLiteDatabase& db, Kind kind);

// Every item of `kind`.
std::vector<Item> items(TSQLiteDatabase& db, Kind kind);
// Keeps `item`, in place of any item with its address or (when it stands
// for a record) its key.
void put_item(TSQLiteDatabase& db, Kind kind, const Item& item);
// Forgets the item at `href`.
void drop_item(TSQLiteDatabase& db, Kind kind, const std::string& href);

}  // namespace syncstate
