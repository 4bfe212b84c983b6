// The mapping as the sync with a calendar server uses it: a record as a
// whole calendar object (one item with its UID, and the zone of a timed
// task), an object read back into a record, the mapped fields of a record
// put into the server's copy of an item while everything else of it stays
// (a phone's alarms, another program's properties), and a record's fields
// as a text the sync keeps to tell later what changed here.  Day notes go
// as a VJOURNAL, or where a server keeps no journals as an all-day,
// transparent VEVENT.  Built on mapping.h: one mapping, not two.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "exchange/mapping.h"
#include "exchange/seriesmapping.h"

namespace exchange {

// A task, a day note, an anniversary, or a series of tasks with its
// exceptions, which travels as one object: its master VTODO and its
// overrides.
using Record = std::variant<DatedTask, DatedNote, KindedAnniversary, DatedSeries>;

// What a day note is kept as on the server.
enum class NoteForm { Journal, Event };

// The calendar object (iCalendar text, VCALENDAR) holding `record` alone
// under `uid`.  Throws std::invalid_argument for a record whose day is no
// date.
std::string calendar_object(const Record& record, const std::string& uid, NoteForm form = NoteForm::Journal);

// The server's copy `server_copy` with `record`'s mapped fields in place
// of its own: only the fields that differ are replaced, every property and
// component the mapping does not read stays as it was.  A copy that cannot
// be read, or that would not read back as `record`, gives a new object
// under the copy's UID (or `uid` when it has none).
std::string updated_object(const std::string& server_copy, const Record& record, const std::string& uid,
                           NoteForm form = NoteForm::Journal);

// What the kind of calendar an object came from holds.
enum class CalendarKind { Tasks, Notes, Anniversaries };
// The kind of calendar that keeps `record`.
CalendarKind calendar_kind_of(const Record& record);

// An object read from a server: its UID and its record; an object that
// cannot be read (no iCalendar, no UID) is `unreadable`, one that holds
// no record of the calendar's kind (an event in the task calendar, a date
// out of the program's years) is foreign, and either has its reason.
struct ServerObject {
    enum class Status { Record, Foreign, Unreadable };
    Status status = Status::Unreadable;
    std::string uid;
    std::optional<Record> record;
    std::string reason;
    std::string what;  // a few words naming it, for a report
};
ServerObject read_object(const std::string& text, CalendarKind kind);

// `record` as it reads back from its own object: what a server that keeps
// it faithfully gives back.
Record normalized(const Record& record, NoteForm form = NoteForm::Journal);

// The mapped fields of a record as one text, and back; nothing for a text
// that is no such record.
std::string fields_text(const Record& record);
std::optional<Record> record_of_fields(const std::string& text);

// The exceptions of a series as one text, and back; nothing for a text
// that holds no such list.  The exceptions are in the order of the days
// they stand for.
std::string exceptions_text(const std::vector<DatedException>& exceptions);
std::optional<std::vector<DatedException>> exceptions_of_text(const std::string& text);

// A few words naming a record for a report: "任务 20240305 “买菜”".
std::string describe(const Record& record);

}  // namespace exchange
