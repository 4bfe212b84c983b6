// What the data file holds that the server does not: records without an
// item (new here), records changed since they were last synced, items
// whose record is gone (deleted here); and the sync state once the server
// took one.  No network here.
#pragma once

#include <string>
#include <vector>

#include "exchange/syncmapping.h"
#include "storage/sqlite.h"
#include "storage/syncstate.h"

namespace syncengine {

using syncstate::Kind;

struct Upload {
    enum class Op { Create, Change, Remove };
    Op op = Op::Create;
    std::string key;  // the record's
    std::string uid;  // the item's UID
    std::string path;  // where it goes, or is
    std::string etag;  // the item's as last seen; "" for a new one
    std::string body;  // the calendar object sent
    std::string fields;  // the record's fields as sent
    std::string what;  // a few words naming it
    std::string unmade;  // why no object could be made of the record; "" when it was
};

// The uploads of `kind` for the calendar at `calendar_path` (a path ending
// in '/'), new items first, then changes, then deletions.  A record whose
// change is none the server could see has its fields taken as synced.  A
// record no object can be made of (a series none of whose days exists)
// comes with `unmade` set, to be reported and left here.
std::vector<Upload> pending_uploads(TSQLiteDatabase& db, Kind kind, const std::string& calendar_path,
                                    exchange::NoteForm form);

// How many uploads are pending, without building them.
int pending_count(TSQLiteDatabase& db, Kind kind, exchange::NoteForm form);

// The server took `upload`; `etag` is its answer's (a weak one, or none,
// leaves the item's unknown, to be fetched at the next pull).
void record_upload(TSQLiteDatabase& db, Kind kind, const Upload& upload, const std::string& etag);

}  // namespace syncengine
