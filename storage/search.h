// Finding tasks and notes by a piece of their text.  Three characters or
// more are looked up in a trigram index kept inside the data file, which
// triggers keep in step with vk_schedule and vk_note whoever writes them;
// shorter texts, and files without the index, are matched by a scan.  Latin
// letters match without regard to case.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/daydata.h"
#include "storage/sqlite.h"

namespace daysearch {

// One row that holds the text: a task (with its category and state) or a
// day's note.
struct Hit {
    daydata::DayTable table = daydata::DayTable::Tasks;
    std::string daykey;
    std::string category;  // tasks only
    std::string state;  // tasks only
    std::string text;  // sItem or sNote
    std::string time = {};  // a task's time of day, "hh:mm"; empty for all day
    // A series' rule (its day is the day it starts); empty for others.  A
    // series is found once, however many days it lies on.
    std::string rule = {};
    bool operator==(const Hit&) const = default;
};

struct Found {
    std::vector<Hit> hits;  // newest day first; a day's tasks in list order, then its note
    std::int64_t total = 0;  // every row that holds the text, listed or not
};

inline constexpr int max_hits = 500;

// How a search reads a large table.  A scan is shared among threads: into
// at most `parts` parts (one per core, up to four), of at least
// `rows_per_part` rows.  The newest matches are listed by walking the day
// index from the newest day, a lookup per row passed, while that passes
// no more than `rows_to_walk` rows (matches are dense); otherwise by reading
// the table in order and sorting the matches.
struct Scanning {
    int parts = default_parts();
    std::int64_t rows_per_part = 100000;
    std::int64_t rows_to_walk = 20000;
    static int default_parts();
};

// The rows holding `text` (blanks around it ignored; an empty text finds
// nothing), at most `limit` of them.
Found find(TSQLiteDatabase& db, const std::string& text, int limit = max_hits, const Scanning& scanning = {});

// The number of characters of a UTF-8 text.
std::size_t character_count(const std::string& text);

// Whether the file holds the index.
bool has_search_index(TSQLiteDatabase& db);

// Rows indexed so far and rows to index in all.
using IndexProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Builds the index with its triggers and marks the file as format version 2
// at least, all in one transaction: on an error the file stays as it was.
void build_search_index(TSQLiteDatabase& db, const IndexProgress& progress = {});

// Builds the index where the file lacks it.  The index only speeds up the
// search: a file that cannot take it now (a full disk) is used without it
// and gets it another time.
void add_search_index(TSQLiteDatabase& db, const IndexProgress& progress = {});

// Has the index follow a task's text only, not every change of its row, in
// a file that has the index.
void only_on_text_changes(TSQLiteDatabase& db);

// Removes the index and its triggers; a file of format version 2 becomes
// one of version 1, as files written before the index were.
void drop_search_index(TSQLiteDatabase& db);

}  // namespace daysearch
