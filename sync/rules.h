// The rules of the sync, as pure functions over records: what changed on
// which side, how a change on both sides is merged field by field against
// the record as last synced, which records of a first sync stand for the
// same item, and when a server's deletions are too many to apply unasked.
#pragma once

#include <optional>
#include <string>

#include "exchange/syncmapping.h"

namespace syncrules {

using exchange::NoteForm;
using exchange::Record;

// What a task or an anniversary whose text changed on both sides leaves
// beside the server's, and the line between the two texts of a note.
inline constexpr const char* conflict_mark = "（冲突副本）";
inline constexpr const char* note_separator = "——本机修改——";

// The outcome of one item, from the record as last synced (`base`; none
// for two records linked for the first time), the record here (`local`;
// none when deleted here) and the server's (`remote`; none when deleted
// there).
struct Outcome {
    std::optional<Record> keep;  // the record kept here; none: there is none here
    std::optional<Record> copy;  // a second record, the local text marked as a conflict
    bool upload = false;  // the server's copy must take `keep` (or lose the item, when none is kept)
    bool merged = false;  // `keep` holds fields changed here and fields changed there
    bool conflict = false;  // the same text changed on both sides
    bool deleted_here = false;  // the server's deletion removes the record here
};

// Records compare as they read back from the server (`form` for notes):
// a difference the mapping evens out is none.
bool same(const Record& a, const Record& b, NoteForm form = NoteForm::Journal);

// The rules: the same content on both sides, nothing; changed on one side,
// that side's; changed on both, field by field, where a field changed on
// one side takes that side's, one changed on both the server's, and a text
// changed on both keeps the server's with the local one beside it (a note
// holds both, the local one after note_separator); an edit beats a
// deletion on either side.
Outcome merge(const std::optional<Record>& base, const std::optional<Record>& local,
              const std::optional<Record>& remote, NoteForm form = NoteForm::Journal);

// What links two records of a first sync that have no UID in common: the
// day and text of a task, the day of a note, the date and description of
// an anniversary.
std::string link_key(const Record& record);

// Whether deleting `deleted` of the `linked` items a calendar held at the
// last sync needs the user's word: the calendar comes back empty, or loses
// more than half of them at once.
bool too_many_deletions(int deleted, int linked);

// The name of a new item on the server for a record's UID: the UID itself
// where it is safe in an address, a fresh one otherwise.
std::string file_name_for(const std::string& uid);

}  // namespace syncrules
