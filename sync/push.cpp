#include "sync/push.h"

#include <QUuid>
#include <algorithm>
#include <map>
#include <stdexcept>

#include "sync/localrecords.h"
#include "sync/rules.h"

namespace syncengine {

namespace {

enum class Change { None, New, Changed, Deleted, Evened };

// How a record stands against its item: `item` null for a record without
// one, `record` null for an item whose record is gone.  A change the
// server could not see is Evened.
Change change_of(const Record* record, const syncstate::Item* item, exchange::NoteForm form)
{
    if (!item)
        return Change::New;
    if (!record)
        return Change::Deleted;
    if (exchange::fields_text(*record) == item->fields)
        return Change::None;
    const std::optional<Record> synced = exchange::record_of_fields(item->fields);
    if (synced && syncrules::same(*record, *synced, form))
        return Change::Evened;
    return Change::Changed;
}

// Every record and item of `kind`, with how each stands; Evened fields
// are taken as synced on the way.
template <typename Visit>
void each_change(TSQLiteDatabase& db, Kind kind, exchange::NoteForm form, Visit visit)
{
    SqlTransaction transaction(db);
    const std::map<std::string, Record> records = local_records(db, kind);
    std::map<std::string, const syncstate::Item*> by_key;
    const std::vector<syncstate::Item> items = syncstate::items(db, kind);
    for (const syncstate::Item& item : items)
        if (!item.key.empty())
            by_key[item.key] = &item;
    for (const auto& [key, record] : records) {
        const auto found = by_key.find(key);
        const syncstate::Item* item = found == by_key.end() ? nullptr : found->second;
        const Change change = change_of(&record, item, form);
        if (change == Change::Evened) {
            syncstate::Item taken = *item;
            taken.fields = exchange::fields_text(record);
            syncstate::put_item(db, kind, taken);
        } else if (change != Change::None) {
            visit(change, &record, item);
        }
    }
    for (const syncstate::Item& item : items)
        if (!item.key.empty() && !records.count(item.key))
            visit(Change::Deleted, nullptr, &item);
    transaction.commit();
}

std::string strong(const std::string& etag) { return etag.starts_with("W/") ? std::string() : etag; }

// The object `make` makes, or none with the reason kept in `u`.
template <typename Make>
std::string object_or_reason(Upload& u, Make&& make)
{
    try {
        return make();
    } catch (const std::invalid_argument& e) {
        u.unmade = e.what();
        return {};
    }
}

}  // namespace

std::vector<Upload> pending_uploads(TSQLiteDatabase& db, Kind kind, const std::string& calendar_path,
                                    exchange::NoteForm form)
{
    std::vector<Upload> uploads;
    each_change(db, kind, form, [&](Change change, const Record* record, const syncstate::Item* item) {
        Upload u;
        u.what = record ? exchange::describe(*record) : "已删除的 " + item->href;
        u.op = change == Change::New       ? Upload::Op::Create
               : change == Change::Changed ? Upload::Op::Change
                                           : Upload::Op::Remove;
        if (item) {
            u.key = item->key;
            u.uid = item->uid;
            u.path = item->href;
            u.etag = item->etag;
        } else {
            u.key = key_of(*record);
            // A note's day is no UID: a fresh one, never used before.
            u.uid = kind == Kind::Notes ? QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() : u.key;
            u.path = calendar_path + syncrules::file_name_for(u.uid);
        }
        if (record) {
            u.body = object_or_reason(u, [&] {
                return item ? exchange::updated_object(item->base, *record, u.uid, form)
                            : exchange::calendar_object(*record, u.uid, form);
            });
            u.fields = exchange::fields_text(*record);
        }
        uploads.push_back(std::move(u));
    });
    // New items first, then changes, then deletions.
    std::ranges::stable_sort(uploads, {}, &Upload::op);
    return uploads;
}

int pending_count(TSQLiteDatabase& db, Kind kind, exchange::NoteForm form)
{
    int count = 0;
    each_change(db, kind, form, [&](Change, const Record*, const syncstate::Item*) { ++count; });
    return count;
}

void record_upload(TSQLiteDatabase& db, Kind kind, const Upload& upload, const std::string& etag)
{
    if (upload.op == Upload::Op::Remove)
        syncstate::drop_item(db, kind, upload.path);
    else
        syncstate::put_item(db, kind, {upload.key, upload.uid, upload.path, strong(etag), upload.body, upload.fields});
}

}  // namespace syncengine
