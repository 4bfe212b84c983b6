/*
 * Translates between the data file and the keyed records the sync compares. local_records reads
 * every record of one kind into a map by key, key_of recovers that key from a Record, and
 * write_record and remove_record put single records back. A Record holds one of four alternatives:
 * a dated task, a dated series, a dated note or an anniversary. Tasks and series share the Tasks
 * kind and one uid key space. component_of and calendar_kind translate a kind for the server and
 * for the mapping.
 */
#include "sync/localrecords.h"

#include "storage/daydata.h"
#include "storage/exchangerows.h"

namespace syncengine {

using exchange::DatedNote;
using exchange::DatedSeries;
using exchange::DatedTask;
using exchange::KindedAnniversary;

std::map<std::string, Record> local_records(TSQLiteDatabase& db, Kind kind)
{
    std::map<std::string, Record> records;
    switch (kind) {
    case Kind::Tasks:
        // Identities are given before the rows are read, so every task read back already has the
        // uid it is keyed by.
        daydata::give_identities(db);
        for (DatedTask& t : exchangerows::tasks(db))
            records.emplace(t.task.uid, std::move(t));
        // emplace never overwrites, so a series whose uid equals a task's is left out of the map
        // and the task stays.
        for (DatedSeries& s : exchangerows::series(db))
            records.emplace(s.series.task.uid, std::move(s));
        break;
    case Kind::Notes:
        // A day whose note row holds nothing has no note.
        for (DatedNote& n : exchangerows::notes(db))
            if (n.text.find_first_not_of(" \t\r\n") != std::string::npos)
                records.emplace(n.daykey, std::move(n));
        break;
    case Kind::Anniversaries:
        daydata::give_identities(db);
        for (KindedAnniversary& a : exchangerows::anniversaries(db))
            records.emplace(a.uid, std::move(a));
        break;
    }
    return records;
}

std::string key_of(const Record& record)
{
    if (const auto* t = std::get_if<DatedTask>(&record))
        return t->task.uid;
    if (const auto* n = std::get_if<DatedNote>(&record))
        return n->daykey;
    if (const auto* s = std::get_if<DatedSeries>(&record))
        return s->series.task.uid;
    return std::get<KindedAnniversary>(record).uid;
}

void write_record(TSQLiteDatabase& db, const std::string& key, Record record)
{
    // The key becomes the task's uid before it is written, so a record from the server lands under
    // the key the sync state knows.
    if (auto* t = std::get_if<DatedTask>(&record)) {
        t->task.uid = key;
        daydata::put_task(db, t->daykey, t->task);
    } else if (const auto* s = std::get_if<DatedSeries>(&record)) {
        exchangerows::put_series(db, key, *s);
    } else if (const auto* n = std::get_if<DatedNote>(&record)) {
        // A note that moved to another day leaves its old day.
        if (key != n->daykey)
            daydata::put_note(db, key, "");
        daydata::put_note(db, n->daykey, n->text);
    } else {
        auto& a = std::get<KindedAnniversary>(record);
        a.uid = key;
        daydata::put_anniversary(db, a);
    }
}

void remove_record(TSQLiteDatabase& db, Kind kind, const std::string& key)
{
    switch (kind) {
    case Kind::Tasks: daydata::remove_task(db, key); break;
    // Removing a note means writing empty text, which local_records then reads as no note.
    case Kind::Notes: daydata::put_note(db, key, ""); break;
    case Kind::Anniversaries: daydata::remove_anniversary(db, key); break;
    }
}

const char* component_of(Kind kind)
{
    switch (kind) {
    case Kind::Tasks: return "VTODO";
    case Kind::Notes: return "VJOURNAL";
    // Anniversaries break out to the return below, so every path returns a value.
    case Kind::Anniversaries: break;
    }
    return "VEVENT";
}

exchange::CalendarKind calendar_kind(Kind kind)
{
    switch (kind) {
    case Kind::Tasks: return exchange::CalendarKind::Tasks;
    case Kind::Notes: return exchange::CalendarKind::Notes;
    case Kind::Anniversaries: break;
    }
    return exchange::CalendarKind::Anniversaries;
}

}  // namespace syncengine
