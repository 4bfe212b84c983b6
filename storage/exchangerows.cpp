/*
 * Reads the schedule, note and anniversary tables for an export and writes an import's rows. Each
 * reader runs one query and builds plain structs, taking a task's fields through daydata::task_at.
 * series() makes two passes: it reads the series rows and maps each uid to its place, then
 * attaches every exception row through that map. add writes everything in one transaction, while
 * put_series goes through in_transaction. Both write a series with add_series, which stores the
 * series before its exceptions so that they can name the uid it got.
 */
#include "storage/exchangerows.h"

#include <map>

#include "storage/series.h"

namespace exchangerows {

namespace {

// NULL bounds select every day; sDate compares as text, as DayKeys sort.
SqlParams range_params(const DayRange& range)
{
    // An empty end binds NULL, so its "?n IS NULL" test in in_range opens that side; first empty
    // and last set gives an upper bound only.
    auto bound = [](const std::string& key) -> SqlValue {
        if (key.empty())
            return std::monostate{};
        return key;
    };
    return {bound(range.first), bound(range.last)};
}

// sDate IS NOT NULL leaves out deleted exceptions, whose sDate is NULL.
constexpr const char* in_range = "sDate IS NOT NULL AND (?1 IS NULL OR sDate >= ?1) AND (?2 IS NULL OR sDate <= ?2)";

// Adds `s` as a series under `uid` (a new identity when empty), its
// exceptions with it.
void add_series(TSQLiteDatabase& db, const DatedSeries& s, const std::string& uid, daydata::Stamp now)
{
    // The exceptions name the uid that series::add returns, so they attach to the stored series
    // even when `uid` was empty.
    daydata::Task task = s.series.task;
    task.uid = uid;
    const std::string added = series::add(db, s.series.daykey, task, now);
    // An exception with an empty daykey is a deleted occurrence, so it gets no alarm (0).
    for (const DatedException& e : s.exceptions)
        series::write_exception(db, added, e.occurrence, e.daykey, e.task,
                                e.daykey.empty() ? 0 : daydata::new_alarm(e.daykey, e.task, now), now);
}

}  // namespace

std::vector<DatedTask> tasks(TSQLiteDatabase& db, const DayRange& range)
{
    // With sRule and sSeries both NULL only one-day tasks remain; ordering by ID keeps each day's
    // rows in stored order.
    TSQLiteTable t = db.query(std::string("SELECT sDate, ") + daydata::task_columns + " FROM vk_schedule WHERE " +
                                  in_range + " AND sRule IS NULL AND sSeries IS NULL ORDER BY sDate, ID",
                              range_params(range));
    std::vector<DatedTask> list;
    list.reserve(static_cast<std::size_t>(t.row_count()));
    for (; !t.at_end(); t.next())
        list.push_back(DatedTask{t.field_text(0), daydata::task_at(t, 1)});
    return list;
}

std::vector<DatedSeries> series(TSQLiteDatabase& db)
{
    std::vector<DatedSeries> list;
    std::map<std::string, std::size_t> by_uid;
    TSQLiteTable s = db.query(std::string("SELECT sDate, ") + daydata::task_columns +
                              " FROM vk_schedule WHERE sRule IS NOT NULL AND sDate IS NOT NULL ORDER BY ID");
    for (; !s.at_end(); s.next()) {
        DatedTask t{s.field_text(0), daydata::task_at(s, 1)};
        // A repeated uid maps to its last row, so exceptions attach there.
        by_uid[t.task.uid] = list.size();
        list.push_back({std::move(t), {}});
    }
    TSQLiteTable e = db.query(std::string("SELECT sOccurrence, sDate, ") + daydata::task_columns +
                              " FROM vk_schedule WHERE sSeries IS NOT NULL ORDER BY sOccurrence, ID");
    for (; !e.at_end(); e.next()) {
        DatedException exception{e.field_text(0), e.field_text(1), daydata::task_at(e, 2)};
        // An exception whose series is not among the rows is dropped.
        if (const auto found = by_uid.find(exception.task.series); found != by_uid.end())
            list[found->second].exceptions.push_back(std::move(exception));
    }
    return list;
}

std::vector<DatedNote> notes(TSQLiteDatabase& db, const DayRange& range)
{
    // MIN(ID) per sDate picks each day's first note row, the one load_note reads.
    TSQLiteTable t = db.query(std::string("SELECT sDate, sNote FROM vk_note WHERE ") + in_range +
                                  " AND ID IN (SELECT MIN(ID) FROM vk_note GROUP BY sDate) ORDER BY sDate",
                              range_params(range));
    std::vector<DatedNote> list;
    list.reserve(static_cast<std::size_t>(t.row_count()));
    for (; !t.at_end(); t.next())
        list.push_back(DatedNote{t.field_text(0), t.field_text(1)});
    return list;
}

std::vector<KindedAnniversary> anniversaries(TSQLiteDatabase& db)
{
    TSQLiteTable t = db.query("SELECT sDate, txDays, sState, Desc, sourcebz, sUid FROM vk_jnr ORDER BY ID");
    std::vector<KindedAnniversary> list;
    for (; !t.at_end(); t.next())
        list.push_back(KindedAnniversary{t.field_text(0), t.field_text(1), t.field_text(2), t.field_text(3),
                                         t.field_text(4), t.field_text(5)});
    return list;
}

void add(TSQLiteDatabase& db, const Additions& additions)
{
    SqlTransaction transaction(db);
    // One moment serves every row, so each new alarm is judged against the same now.
    const daydata::Stamp now = daydata::wall_clock_now();
    for (const DatedTask& t : additions.tasks)
        db.execute(daydata::insert_task(t.daykey, t.task, daydata::new_alarm(t.daykey, t.task, now)));
    for (const DatedSeries& s : additions.series)
        add_series(db, s, "", now);
    for (const DatedNote& n : additions.notes) {
        // Deleting first leaves exactly one note row for the day.
        db.execute("DELETE FROM vk_note WHERE sDate = ?", {n.daykey});
        db.execute("INSERT INTO vk_note(sDate,sNote) VALUES (?,?)", {n.daykey, n.text});
    }
    // SQLite makes a new sUid of 32 hex characters; the entry's own uid is not written.
    for (const KindedAnniversary& a : additions.anniversaries)
        db.execute("INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc,sUid) "
                   "VALUES (?,?,?,?,?,lower(hex(randomblob(16))))",
                   {a.date, a.kind, a.days, a.state, a.description});
    transaction.commit();
}

void put_series(TSQLiteDatabase& db, const std::string& uid, const DatedSeries& s, daydata::Stamp now)
{
    in_transaction(db, [&] {
        // Matching ?1 on both columns removes the old series' exceptions and whatever row held the
        // uid before the series is written again.
        db.execute("DELETE FROM vk_schedule WHERE sSeries = ?1 OR sUid = ?1", {uid});
        add_series(db, s, uid, now);
    });
}

}  // namespace exchangerows
