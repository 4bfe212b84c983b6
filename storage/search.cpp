#include "storage/search.h"

#include <algorithm>
#include <sqlite3.h>

namespace daysearch {

namespace {

using daydata::DayTable;

// What differs between the two searched tables.
struct Searched {
    DayTable table;
    const char* list_by_index;  // ?1 the match expression, ?2 the limit
    const char* count_by_index;
    const char* list_by_scan;  // ?1 the LIKE pattern, ?2 the limit
    const char* count_by_scan;
    const char* list_by_instr;  // ?1 the text itself, ?2 the limit
    const char* count_by_instr;
};

constexpr Searched tasks_searched{
    DayTable::Tasks,
    "SELECT s.sDate, s.lb, s.sState, s.sItem FROM vk_schedule_fts f JOIN vk_schedule s ON s.ID = f.rowid "
    "WHERE vk_schedule_fts MATCH ?1 ORDER BY s.sDate DESC, s.ID LIMIT ?2",
    "SELECT count(*) FROM vk_schedule_fts WHERE vk_schedule_fts MATCH ?1",
    "SELECT sDate, lb, sState, sItem FROM vk_schedule WHERE sItem LIKE ?1 ESCAPE '\\' "
    "ORDER BY sDate DESC, ID LIMIT ?2",
    "SELECT count(*) FROM vk_schedule WHERE sItem LIKE ?1 ESCAPE '\\'",
    "SELECT sDate, lb, sState, sItem FROM vk_schedule WHERE instr(sItem, ?1) ORDER BY sDate DESC, ID LIMIT ?2",
    "SELECT count(*) FROM vk_schedule WHERE instr(sItem, ?1)",
};

constexpr Searched notes_searched{
    DayTable::Notes,
    "SELECT s.sDate, '', '', s.sNote FROM vk_note_fts f JOIN vk_note s ON s.ID = f.rowid "
    "WHERE vk_note_fts MATCH ?1 ORDER BY s.sDate DESC, s.ID LIMIT ?2",
    "SELECT count(*) FROM vk_note_fts WHERE vk_note_fts MATCH ?1",
    "SELECT sDate, '', '', sNote FROM vk_note WHERE sNote LIKE ?1 ESCAPE '\\' ORDER BY sDate DESC, ID LIMIT ?2",
    "SELECT count(*) FROM vk_note WHERE sNote LIKE ?1 ESCAPE '\\'",
    "SELECT sDate, '', '', sNote FROM vk_note WHERE instr(sNote, ?1) ORDER BY sDate DESC, ID LIMIT ?2",
    "SELECT count(*) FROM vk_note WHERE instr(sNote, ?1)",
};

// The trigram index matches runs of three characters or more.
constexpr std::size_t shortest_indexed_text = 3;

// Beyond this many matches, sorting them all by day costs more than walking
// the day index from the newest day until the list is full, which a text
// found on so many rows fills quickly.
constexpr std::int64_t most_matches_to_sort = 5000;

std::string trim_blanks(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The text as one phrase of the index's query language.
std::string phrase(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

// The text as a LIKE pattern matching it anywhere, its own % and _ taken
// literally.
std::string like_pattern(const std::string& text)
{
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

std::int64_t count(TSQLiteDatabase& db, const char* sql, const std::string& value)
{
    return std::stoll(db.query(sql, {value}).field_text(0));
}

std::vector<Hit> list(TSQLiteDatabase& db, const Searched& searched, const char* sql, const std::string& value,
                      int limit)
{
    TSQLiteTable t = db.query(sql, {value, std::int64_t{limit}});
    std::vector<Hit> hits;
    hits.reserve(static_cast<std::size_t>(t.row_count()));
    for (; !t.at_end(); t.next())
        hits.push_back(Hit{searched.table, t.field_text(0), t.field_text(1), t.field_text(2), t.field_text(3)});
    return hits;
}

bool has_latin_letter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

// The scan: a text without Latin letters has no case to ignore, and is
// found by a plain comparison of bytes, faster than LIKE.
struct Scan {
    const char* list;
    const char* count;
    std::string value;
};
Scan scan_for(const Searched& searched, const std::string& text)
{
    if (has_latin_letter(text))
        return {searched.list_by_scan, searched.count_by_scan, like_pattern(text)};
    return {searched.list_by_instr, searched.count_by_instr, text};
}

// One table's newest `limit` rows holding the text, and how many hold it.
Found find_in(TSQLiteDatabase& db, const Searched& searched, const std::string& text, bool indexed, int limit)
{
    Found found;
    const Scan scan = scan_for(searched, text);
    if (indexed) {
        const std::string match = phrase(text);
        found.total = count(db, searched.count_by_index, match);
        found.hits = found.total <= most_matches_to_sort ? list(db, searched, searched.list_by_index, match, limit)
                                                         : list(db, searched, scan.list, scan.value, limit);
        return found;
    }
    // One more than asked tells whether counting is needed at all.
    found.hits = list(db, searched, scan.list, scan.value, limit + 1);
    if (found.hits.size() > static_cast<std::size_t>(limit)) {
        found.hits.resize(static_cast<std::size_t>(limit));
        found.total = count(db, scan.count, scan.value);
    } else {
        found.total = static_cast<std::int64_t>(found.hits.size());
    }
    return found;
}

bool newer(const Hit& a, const Hit& b)
{
    if (a.daykey != b.daykey)
        return a.daykey > b.daykey;
    return a.table == DayTable::Tasks && b.table == DayTable::Notes;
}

constexpr const char* index_schema[] = {
    "CREATE VIRTUAL TABLE vk_schedule_fts USING fts5(sItem, content='vk_schedule', content_rowid='ID', "
    "tokenize='trigram')",
    "CREATE VIRTUAL TABLE vk_note_fts USING fts5(sNote, content='vk_note', content_rowid='ID', tokenize='trigram')",
    "CREATE TRIGGER vk_schedule_fts_insert AFTER INSERT ON vk_schedule BEGIN "
    "INSERT INTO vk_schedule_fts(rowid, sItem) VALUES (new.ID, new.sItem); END",
    "CREATE TRIGGER vk_schedule_fts_delete AFTER DELETE ON vk_schedule BEGIN "
    "INSERT INTO vk_schedule_fts(vk_schedule_fts, rowid, sItem) VALUES ('delete', old.ID, old.sItem); END",
    "CREATE TRIGGER vk_schedule_fts_update AFTER UPDATE ON vk_schedule BEGIN "
    "INSERT INTO vk_schedule_fts(vk_schedule_fts, rowid, sItem) VALUES ('delete', old.ID, old.sItem); "
    "INSERT INTO vk_schedule_fts(rowid, sItem) VALUES (new.ID, new.sItem); END",
    "CREATE TRIGGER vk_note_fts_insert AFTER INSERT ON vk_note BEGIN "
    "INSERT INTO vk_note_fts(rowid, sNote) VALUES (new.ID, new.sNote); END",
    "CREATE TRIGGER vk_note_fts_delete AFTER DELETE ON vk_note BEGIN "
    "INSERT INTO vk_note_fts(vk_note_fts, rowid, sNote) VALUES ('delete', old.ID, old.sNote); END",
    "CREATE TRIGGER vk_note_fts_update AFTER UPDATE ON vk_note BEGIN "
    "INSERT INTO vk_note_fts(vk_note_fts, rowid, sNote) VALUES ('delete', old.ID, old.sNote); "
    "INSERT INTO vk_note_fts(rowid, sNote) VALUES (new.ID, new.sNote); END",
};

// Rows are indexed in runs of IDs, so that the progress can be told.
constexpr std::int64_t rows_per_step = 50000;

struct Filled {
    const char* id_range;  // the IDs from just below the first to the last
    const char* fill;  // ?1 < ID <= ?2
};
constexpr Filled filled_tables[] = {
    {"SELECT coalesce(min(ID) - 1, 0), coalesce(max(ID), 0) FROM vk_schedule",
     "INSERT INTO vk_schedule_fts(rowid, sItem) SELECT ID, sItem FROM vk_schedule WHERE ID > ?1 AND ID <= ?2"},
    {"SELECT coalesce(min(ID) - 1, 0), coalesce(max(ID), 0) FROM vk_note",
     "INSERT INTO vk_note_fts(rowid, sNote) SELECT ID, sNote FROM vk_note WHERE ID > ?1 AND ID <= ?2"},
};

std::int64_t number(TSQLiteDatabase& db, const char* sql) { return std::stoll(db.query(sql).field_text(0)); }

void set_format_version(TSQLiteDatabase& db, int version)
{
    db.execute("UPDATE vk_config SET Code = ?, Name = ?", {std::int64_t{version}, std::to_string(version)});
}

}  // namespace

std::size_t character_count(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool has_search_index(TSQLiteDatabase& db)
{
    return db.query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('vk_schedule_fts', "
                    "'vk_note_fts')")
               .field_text(0) == "2";
}

Found find(TSQLiteDatabase& db, const std::string& text, int limit)
{
    const std::string wanted = trim_blanks(text);
    if (wanted.empty() || limit <= 0)
        return {};
    const bool indexed = character_count(wanted) >= shortest_indexed_text && has_search_index(db);
    // One read transaction: the counts and the lists see the same rows.
    SqlTransaction snapshot(db);
    Found tasks = find_in(db, tasks_searched, wanted, indexed, limit);
    Found notes = find_in(db, notes_searched, wanted, indexed, limit);
    snapshot.commit();

    Found found;
    found.total = tasks.total + notes.total;
    found.hits.resize(tasks.hits.size() + notes.hits.size());
    std::merge(tasks.hits.begin(), tasks.hits.end(), notes.hits.begin(), notes.hits.end(), found.hits.begin(), newer);
    if (found.hits.size() > static_cast<std::size_t>(limit))
        found.hits.resize(static_cast<std::size_t>(limit));
    return found;
}

void build_search_index(TSQLiteDatabase& db, const IndexProgress& progress)
{
    SqlTransaction transaction(db);
    for (const char* sql : index_schema)
        db.execute(sql);
    const std::int64_t total = number(db, "SELECT (SELECT count(*) FROM vk_schedule) + (SELECT count(*) FROM vk_note)");
    std::int64_t done = 0;
    if (progress)
        progress(done, total);
    for (const Filled& table : filled_tables) {
        const TSQLiteTable range = db.query(table.id_range);
        const std::int64_t last = std::stoll(range.field_text(1));
        for (std::int64_t from = std::stoll(range.field_text(0)); from < last; from += rows_per_step) {
            db.execute(table.fill, {from, from + rows_per_step});
            done += sqlite3_changes64(db.handle());
            if (progress)
                progress(done, total);
        }
    }
    set_format_version(db, 2);
    transaction.commit();
}

void drop_search_index(TSQLiteDatabase& db)
{
    SqlTransaction transaction(db);
    for (const char* sql : {"DROP TABLE IF EXISTS vk_schedule_fts", "DROP TABLE IF EXISTS vk_note_fts"})
        db.execute(sql);
    for (const char* name : {"vk_schedule_fts_insert", "vk_schedule_fts_delete", "vk_schedule_fts_update",
                             "vk_note_fts_insert", "vk_note_fts_delete", "vk_note_fts_update"})
        db.execute(std::string("DROP TRIGGER IF EXISTS ") + name);
    set_format_version(db, 1);
    transaction.commit();
}

}  // namespace daysearch
