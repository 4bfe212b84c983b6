// What a pull found on the server for one calendar, and its application to
// the data file: the records and the sync state of the calendar change
// together, in one transaction.  No network here.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "exchange/syncmapping.h"
#include "storage/sqlite.h"
#include "storage/syncstate.h"

namespace syncengine {

using syncstate::Kind;

// An item as the server gave it.
struct Fetched {
    std::string path;
    std::string etag;
    std::string text;  // its calendar object
    exchange::ServerObject object;  // what it reads as
};

// What changed on the server for one calendar since the last sync.
struct Listing {
    bool full = false;  // every item is listed in `present`, not only the changes
    std::vector<Fetched> changed;  // new or changed items, fetched
    std::vector<std::string> removed;  // the paths of items deleted there
    std::set<std::string> present;  // with `full`: the path of every item there
    std::string token;  // the calendar's sync token now
    std::string ctag;  // its tag now
    bool complete = true;  // false: an item could not be read; the token stays where it was
};

// What to do with deletions too many to apply unasked.
enum class Deletions { Hold, Apply, Restore };

struct Applied {
    int downloaded = 0;  // records changed here by the server's changes
    int merged = 0;
    int conflicts = 0;
    bool local_changed = false;
    int held = 0;  // deletions held back for the user's word
    int linked = 0;  // of the items linked at the last sync
    std::vector<std::string> reports;  // items skipped, and why
};

// Applies `listing` to the records of `kind` and the sync state, in one
// transaction: the rules of syncrules::merge item by item, the records of
// a first listing linked by UID, then by day and text; the calendar's
// token moves on only when the listing is complete and nothing was held.
// Errors of the data file propagate, and nothing is changed.
Applied apply_listing(TSQLiteDatabase& db, Kind kind, const syncstate::Calendar& calendar, const Listing& listing,
                      Deletions deletions = Deletions::Hold);

// The form day notes are kept in on a calendar of `component`.
exchange::NoteForm note_form(const std::string& component);

}  // namespace syncengine
