/*
 * Reads and writes the sync state of one calendar kind in two tables, vk_sync_calendar with one
 * row per kind and vk_sync_item with the items, every row keyed by kind_name. Each call runs on
 * the caller's TSQLiteDatabase with bound parameters and opens no transaction of its own.
 */
#include "storage/syncstate.h"

namespace syncstate {

const char* kind_name(Kind kind)
{
    // Any value outside the three cases also ends at the final return and gets "anniversaries".
    switch (kind) {
    case Kind::Tasks: return "tasks";
    case Kind::Notes: return "notes";
    case Kind::Anniversaries: break;
    }
    return "anniversaries";
}

namespace {

SqlValue name_of(Kind kind) { return std::string(kind_name(kind)); }

}  // namespace

std::optional<Calendar> calendar(TSQLiteDatabase& db, Kind kind)
{
    const TSQLiteTable t = db.query(
        "SELECT sHref, sToken, sCtag, sComponent, nReadOnly FROM vk_sync_calendar WHERE sKind = ?", {name_of(kind)});
    // Only the first row is read, since set_calendar keeps one row per sKind.
    if (t.row_count() == 0)
        return std::nullopt;
    // nReadOnly is compared as text: only "1" means read-only.
    return Calendar{t.field_text(0), t.field_text(1), t.field_text(2), t.field_text(3), t.field_text(4) == "1"};
}

void set_calendar(TSQLiteDatabase& db, Kind kind, const Calendar& c)
{
    // ON CONFLICT(sKind) turns a second write for the same kind into an update, reusing the
    // numbered placeholders ?2 to ?6.
    db.execute("INSERT INTO vk_sync_calendar(sKind,sHref,sToken,sCtag,sComponent,nReadOnly) VALUES (?1,?2,?3,?4,?5,?6) "
               "ON CONFLICT(sKind) DO UPDATE SET sHref = ?2, sToken = ?3, sCtag = ?4, sComponent = ?5, nReadOnly = ?6",
               {name_of(kind), c.href, c.token, c.ctag, c.component, std::int64_t{c.read_only ? 1 : 0}});
}

void forget_calendar(TSQLiteDatabase& db, Kind kind)
{
    // The items go before the calendar row, so no item outlives its calendar.
    db.execute("DELETE FROM vk_sync_item WHERE sKind = ?", {name_of(kind)});
    db.execute("DELETE FROM vk_sync_calendar WHERE sKind = ?", {name_of(kind)});
}

std::vector<Item> items(TSQLiteDatabase& db, Kind kind)
{
    TSQLiteTable t = db.query("SELECT sKey, sUid, sHref, sEtag, sBase, sFields FROM vk_sync_item WHERE sKind = ? "
                              "ORDER BY ID",
                              {name_of(kind)});
    std::vector<Item> list;
    list.reserve(static_cast<std::size_t>(t.row_count()));
    for (; !t.at_end(); t.next())
        list.push_back(
            Item{t.field_text(0), t.field_text(1), t.field_text(2), t.field_text(3), t.field_text(4), t.field_text(5)});
    return list;
}

void put_item(TSQLiteDatabase& db, Kind kind, const Item& item)
{
    // Two statements, each along an index: with OR between them SQLite
    // would read every item.
    db.execute("DELETE FROM vk_sync_item WHERE sKind = ? AND sHref = ?", {name_of(kind), item.href});
    // An empty key links no record, so only the address decides what it replaces.
    if (!item.key.empty())
        db.execute("DELETE FROM vk_sync_item WHERE sKind = ? AND sKey = ? AND sKey <> ''", {name_of(kind), item.key});
    // After both deletes, this item is the only one of its kind with its address, and with its key
    // when it has one.
    db.execute("INSERT INTO vk_sync_item(sKind,sKey,sUid,sHref,sEtag,sBase,sFields) VALUES (?,?,?,?,?,?,?)",
               {name_of(kind), item.key, item.uid, item.href, item.etag, item.base, item.fields});
}

void drop_item(TSQLiteDatabase& db, Kind kind, const std::string& href)
{
    db.execute("DELETE FROM vk_sync_item WHERE sKind = ? AND sHref = ?", {name_of(kind), href});
}

}  // namespace syncstate
