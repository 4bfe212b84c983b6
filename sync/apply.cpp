#include "sync/apply.h"

#include <QUuid>
#include <map>

#include "sync/localrecords.h"
#include "sync/rules.h"

namespace syncengine {

namespace {

using exchange::DatedNote;
using exchange::NoteForm;
using exchange::ServerObject;
using syncrules::Outcome;

std::string new_uid() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// The records and the items of one calendar while a listing is applied.
class Application {
public:
    Application(TSQLiteDatabase& db, Kind kind, NoteForm form) : db_(db), kind_(kind), form_(form)
    {
        records_ = local_records(db, kind);
        for (syncstate::Item& item : syncstate::items(db, kind)) {
            if (!item.key.empty()) {
                path_of_key_[item.key] = item.href;
                ++result.linked;
            }
            by_path_.emplace(item.href, std::move(item));
        }
        // The records no item stands for, by what links them at a first sync.
        if (kind != Kind::Notes)
            for (const auto& [key, record] : records_)
                if (!path_of_key_.count(key))
                    unlinked_.emplace(syncrules::link_key(record), key);
    }

    void remove_all(std::vector<std::string> removed, Deletions deletions);
    void take(const Fetched& f);
    bool held() const { return result.held > 0; }

    Applied result;

private:
    void deleted_there(const syncstate::Item& item);
    void settle(const std::string& key, const Fetched& f, const Outcome& outcome, const syncstate::Item* item);
    std::string link(const Record& remote, const std::string& uid);
    void write(const std::string& key, const Record& record);
    void foreign(const Fetched& f, const std::string& reason);
    void put(const syncstate::Item& item);
    void drop(const std::string& path);
    const Record* local(const std::string& key) const
    {
        const auto found = records_.find(key);
        return found == records_.end() ? nullptr : &found->second;
    }

    TSQLiteDatabase& db_;
    Kind kind_;
    NoteForm form_;
    std::map<std::string, Record> records_;
    std::map<std::string, syncstate::Item> by_path_;
    std::map<std::string, std::string> path_of_key_;
    std::set<std::string> linked_now_;
    std::multimap<std::string, std::string> unlinked_;
};

void Application::put(const syncstate::Item& item)
{
    if (const auto old = path_of_key_.find(item.key);
        !item.key.empty() && old != path_of_key_.end() && old->second != item.href)
        by_path_.erase(old->second);
    syncstate::put_item(db_, kind_, item);
    by_path_[item.href] = item;
    if (!item.key.empty()) {
        path_of_key_[item.key] = item.href;
        linked_now_.insert(item.key);
    }
}

void Application::drop(const std::string& path)
{
    if (const auto found = by_path_.find(path); found != by_path_.end()) {
        path_of_key_.erase(found->second.key);
        by_path_.erase(found);
    }
    syncstate::drop_item(db_, kind_, path);
}

void Application::write(const std::string& key, const Record& record)
{
    write_record(db_, key, record);
    records_.erase(key);
    records_[kind_ == Kind::Notes ? key_of(record) : key] = record;
    result.local_changed = true;
}

// An item the program cannot hold is kept in mind, so it is not fetched
// again, and named once.
void Application::foreign(const Fetched& f, const std::string& reason)
{
    const auto found = by_path_.find(f.path);
    if (found != by_path_.end() && !found->second.key.empty())
        deleted_there(found->second);  // it was a record, and left the program's reach
    else if (found == by_path_.end())
        result.reports.push_back("跳过 " + f.object.what + "：" + reason);
    put({"", f.object.uid, f.path, f.etag, f.text, ""});
}

// The server's deletion of a linked item: the record goes too, unless it
// was changed here, when it goes up again as a new item.
void Application::deleted_there(const syncstate::Item& item)
{
    const std::string key = item.key;
    const Record* here = local(key);
    const Outcome outcome = syncrules::merge(exchange::record_of_fields(item.fields),
                                             here ? std::optional<Record>(*here) : std::nullopt, std::nullopt, form_);
    if (outcome.deleted_here) {
        remove_record(db_, kind_, key);
        records_.erase(key);
        ++result.downloaded;
        result.local_changed = true;
    }
    drop(item.href);
}

void Application::remove_all(std::vector<std::string> removed, Deletions deletions)
{
    int linked_deleted = 0;
    for (const std::string& path : removed)
        if (const auto found = by_path_.find(path); found != by_path_.end() && !found->second.key.empty())
            ++linked_deleted;
    const bool too_many = syncrules::too_many_deletions(linked_deleted, result.linked);
    if (too_many && deletions == Deletions::Hold)
        result.held = linked_deleted;
    for (const std::string& path : removed) {
        const auto found = by_path_.find(path);
        if (found == by_path_.end())
            continue;
        const syncstate::Item item = found->second;
        if (item.key.empty() || (too_many && deletions == Deletions::Restore))
            drop(path);  // a record kept here goes up again as a new item
        else if (!held())
            deleted_there(item);
    }
}

// A record on the server that no item stood for: the record here with its
// UID, or else with its day and text, when no item stands for that one
// either; "" for none.
std::string Application::link(const Record& remote, const std::string& uid)
{
    auto free = [&](const std::string& key) {
        return records_.count(key) && !path_of_key_.count(key) && !linked_now_.count(key);
    };
    const std::string by_identity = kind_ == Kind::Notes ? key_of(remote) : uid;
    if (free(by_identity))
        return by_identity;
    if (kind_ == Kind::Notes)
        return {};
    const auto [first, end] = unlinked_.equal_range(syncrules::link_key(remote));
    for (auto it = first; it != end; ++it)
        if (free(it->second)) {
            const std::string key = it->second;
            unlinked_.erase(it);
            return key;
        }
    return {};
}

void Application::settle(const std::string& key, const Fetched& f, const Outcome& outcome, const syncstate::Item* item)
{
    result.merged += outcome.merged ? 1 : 0;
    result.conflicts += outcome.conflict ? 1 : 0;
    if (!outcome.keep) {
        // Deleted here, unchanged there: the deletion goes up, against the
        // server's copy as it is now.
        put({key, f.object.uid, f.path, f.etag, f.text, item ? item->fields : std::string()});
        return;
    }
    const Record& keep = *outcome.keep;
    const Record* here = local(key);
    if (!here || exchange::fields_text(*here) != exchange::fields_text(keep)) {
        write(key, keep);
        ++result.downloaded;
    }
    if (outcome.copy) {
        const std::string copy_key = new_uid();
        write(copy_key, *outcome.copy);
    }
    const std::string now_key = kind_ == Kind::Notes ? key_of(keep) : key;
    // What the server holds, unless the record here is what it holds.
    const Record& synced = outcome.upload ? *f.object.record : keep;
    put({now_key, f.object.uid, f.path, f.etag, f.text, exchange::fields_text(synced)});
}

void Application::take(const Fetched& f)
{
    if (f.object.status == ServerObject::Status::Unreadable)
        return;  // named by the pull; the record here stays as it is
    if (f.object.status == ServerObject::Status::Foreign) {
        foreign(f, f.object.reason);
        return;
    }
    const Record& remote = *f.object.record;
    const auto found = by_path_.find(f.path);
    if (found != by_path_.end() && !found->second.key.empty()) {
        const syncstate::Item item = found->second;
        const Record* here = local(item.key);
        settle(item.key, f,
               syncrules::merge(exchange::record_of_fields(item.fields),
                                here ? std::optional<Record>(*here) : std::nullopt, remote, form_),
               &item);
        return;
    }
    // The same UID under two addresses: one record, the other item named.
    if (kind_ != Kind::Notes && path_of_key_.count(f.object.uid) && path_of_key_.at(f.object.uid) != f.path &&
        by_path_.count(path_of_key_.at(f.object.uid))) {
        foreign(f, "服务器上另有一项 UID 相同");
        return;
    }
    if (const std::string key = link(remote, f.object.uid); !key.empty()) {
        settle(key, f, syncrules::merge(std::nullopt, *local(key), remote, form_), nullptr);
        return;
    }
    if (kind_ == Kind::Notes && records_.count(key_of(remote))) {
        // A second note for a day that has one: its text joins the note.
        const std::string day = key_of(remote);
        const auto& held = std::get<DatedNote>(records_.at(day));
        const auto& more = std::get<DatedNote>(remote);
        if (held.text.find(more.text) == std::string::npos)
            write(day, DatedNote{day, held.text + "\r\n" + more.text});
        foreign(f, "这一天已有记事，其文字已并入");
        return;
    }
    const std::string key = kind_ == Kind::Notes ? key_of(remote) : f.object.uid;
    write(key, remote);
    ++result.downloaded;
    put({key, f.object.uid, f.path, f.etag, f.text, exchange::fields_text(remote)});
}

}  // namespace

exchange::NoteForm note_form(const std::string& component)
{
    return component == "VEVENT" ? exchange::NoteForm::Event : exchange::NoteForm::Journal;
}

Applied apply_listing(TSQLiteDatabase& db, Kind kind, const syncstate::Calendar& calendar, const Listing& listing,
                      Deletions deletions)
{
    SqlTransaction transaction(db);
    Application application(db, kind, note_form(calendar.component));
    std::vector<std::string> removed = listing.removed;
    if (listing.full)
        for (const syncstate::Item& item : syncstate::items(db, kind))
            if (!listing.present.count(item.href))
                removed.push_back(item.href);
    application.remove_all(std::move(removed), deletions);
    for (const Fetched& f : listing.changed)
        application.take(f);
    syncstate::Calendar kept = calendar;
    if (listing.complete && !application.held()) {
        kept.token = listing.token;
        kept.ctag = listing.ctag;
    }
    syncstate::set_calendar(db, kind, kept);
    transaction.commit();
    return application.result;
}

}  // namespace syncengine
