#include "storage/search.h"

#include "storage/formats.h"

#include <algorithm>
#include <future>
#include <numeric>
#include <sqlite3.h>
#include <thread>

namespace daysearch {

namespace {

using daydata::DayTable;

// What differs between the two searched tables.
struct Searched {
    DayTable table;
    const char* name;
    const char* text_column;
    const char* columns;  // a Hit's fields
    const char* list_by_index;  // ?1 the match expression, ?2 the limit
    const char* count_by_index;
};

constexpr Searched tasks_searched{
    DayTable::Tasks,
    "vk_schedule",
    "sItem",
    "sDate, lb, sState, sItem, sTime, sRule",
    "SELECT s.sDate, s.lb, s.sState, s.sItem, s.sTime, s.sRule FROM vk_schedule_fts f JOIN vk_schedule s ON s.ID = "
    "f.rowid "
    "WHERE vk_schedule_fts MATCH ?1 ORDER BY s.sDate DESC, s.ID LIMIT ?2",
    "SELECT count(*) FROM vk_schedule_fts WHERE vk_schedule_fts MATCH ?1",
};

constexpr Searched notes_searched{
    DayTable::Notes,
    "vk_note",
    "sNote",
    "sDate, '', '', sNote, '', ''",
    "SELECT s.sDate, '', '', s.sNote, '', '' FROM vk_note_fts f JOIN vk_note s ON s.ID = f.rowid "
    "WHERE vk_note_fts MATCH ?1 ORDER BY s.sDate DESC, s.ID LIMIT ?2",
    "SELECT count(*) FROM vk_note_fts WHERE vk_note_fts MATCH ?1",
};

// Each of min() and max() alone in its query: SQLite then reads one end of
// the table, where the two together in one query read every row.
std::string id_range_sql(const char* table)
{
    return std::string("SELECT coalesce((SELECT min(ID) FROM ") + table + ") - 1, 0), coalesce((SELECT max(ID) FROM " +
           table + "), 0)";
}

// The trigram index matches runs of three characters or more.
constexpr std::size_t shortest_indexed_text = 3;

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

bool has_latin_letter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

// How the scan matches a row (?1): a text without Latin letters has no case
// to ignore, and is found by a plain comparison of bytes, faster than LIKE.
struct Scan {
    std::string condition;
    std::string value;
};
Scan scan_for(const Searched& searched, const std::string& text)
{
    const std::string column = searched.text_column;
    if (has_latin_letter(text))
        return {column + " LIKE ?1 ESCAPE '\\'", like_pattern(text)};
    return {"instr(" + column + ", ?1)", text};
}

std::int64_t count(TSQLiteDatabase& db, const std::string& sql, const SqlParams& params)
{
    return std::stoll(db.query(sql, params).field_text(0));
}

std::vector<Hit> list(TSQLiteDatabase& db, const Searched& searched, const std::string& sql, const SqlParams& params)
{
    TSQLiteTable t = db.query(sql, params);
    std::vector<Hit> hits;
    hits.reserve(static_cast<std::size_t>(t.row_count()));
    for (; !t.at_end(); t.next())
        hits.push_back(Hit{searched.table, t.field_text(0), t.field_text(1), t.field_text(2), t.field_text(3),
                           t.field_text(4), t.field_text(5)});
    return hits;
}

// IDs after `after` up to `last`.
struct IdRange {
    std::int64_t after = 0;
    std::int64_t last = 0;
    std::int64_t size() const { return last - after; }
};

IdRange id_range(TSQLiteDatabase& db, const Searched& searched)
{
    const TSQLiteTable range = db.query(id_range_sql(searched.name));
    return {std::stoll(range.field_text(0)), std::stoll(range.field_text(1))};
}

std::vector<IdRange> parts_of(IdRange all, const Scanning& scanning)
{
    const std::int64_t parts = std::clamp(all.size() / std::max<std::int64_t>(1, scanning.rows_per_part),
                                          std::int64_t{1}, std::int64_t{std::max(1, scanning.parts)});
    const std::int64_t size = (all.size() + parts - 1) / parts;
    std::vector<IdRange> ranges;
    for (std::int64_t from = all.after; from < all.last || ranges.empty(); from += size)
        ranges.push_back({from, std::min(all.last, from + size)});
    return ranges;
}

// A scan reads every row of the table, and a million rows take one core
// longer than a search may: a large table is read in parts, one per core,
// each but the first on a read-only connection of its own, which sees what
// the program's connection sees, since the program writes nothing in
// between.  A part whose connection fails is read on the program's own.
template <typename Read>
auto read_in_parts(TSQLiteDatabase& db, IdRange all, const Scanning& scanning, const Read& read)
{
    using Result = decltype(read(db, all));
    const std::vector<IdRange> parts = parts_of(all, scanning);
    const char* name = sqlite3_db_filename(db.handle(), "main");
    const std::string file = name ? name : "";  // empty for a file in memory
    if (parts.size() == 1 || file.empty())
        return std::vector<Result>{read(db, all)};
    std::vector<std::future<Result>> others;
    for (std::size_t i = 1; i < parts.size(); ++i)
        others.push_back(std::async(std::launch::async, [&file, &read, part = parts[i]] {
            TSQLiteDatabase reader(file, TSQLiteDatabase::OpenMode::ReadOnly);
            return read(reader, part);
        }));
    std::vector<Result> results{read(db, parts.front())};
    for (std::size_t i = 1; i < parts.size(); ++i) {
        try {
            results.push_back(others[i - 1].get());
        } catch (const ESQLiteException&) {
            results.push_back(read(db, parts[i]));
        }
    }
    return results;
}

std::int64_t count_by_scan(TSQLiteDatabase& db, const Searched& searched, const Scan& scan, IdRange all,
                           const Scanning& scanning)
{
    const std::string sql =
        std::string("SELECT count(*) FROM ") + searched.name + " WHERE ID > ?2 AND ID <= ?3 AND " + scan.condition;
    const std::vector<std::int64_t> counts =
        read_in_parts(db, all, scanning, [&](TSQLiteDatabase& reader, IdRange part) {
            return count(reader, sql, {scan.value, part.after, part.last});
        });
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
}

std::vector<Hit> list_by_walk(TSQLiteDatabase& db, const Searched& searched, const Scan& scan, int limit)
{
    const std::string sql = std::string("SELECT ") + searched.columns + " FROM " + searched.name + " WHERE " +
                            scan.condition + " ORDER BY sDate DESC, ID LIMIT ?2";
    return list(db, searched, sql, {scan.value, std::int64_t{limit}});
}

// Each part's newest rows, merged.  The unary plus keeps SQLite from walking
// the day index instead of reading the table in order.  Parts follow one
// another in ID order, so a stable merge keeps a day's rows in list order.
std::vector<Hit> list_by_sorting(TSQLiteDatabase& db, const Searched& searched, const Scan& scan, IdRange all,
                                 int limit, const Scanning& scanning)
{
    const std::string sql = std::string("SELECT ") + searched.columns + " FROM " + searched.name +
                            " WHERE ID > ?3 AND ID <= ?4 AND " + scan.condition + " ORDER BY +sDate DESC, ID LIMIT ?2";
    const std::vector<std::vector<Hit>> parts =
        read_in_parts(db, all, scanning, [&](TSQLiteDatabase& reader, IdRange range) {
            return list(reader, searched, sql, {scan.value, std::int64_t{limit}, range.after, range.last});
        });
    std::vector<Hit> hits;
    for (const std::vector<Hit>& part : parts)
        hits.insert(hits.end(), part.begin(), part.end());
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.daykey > b.daykey; });
    if (hits.size() > static_cast<std::size_t>(limit))
        hits.resize(static_cast<std::size_t>(limit));
    return hits;
}

// One table's newest `limit` rows holding the text, and how many hold it.
Found find_in(TSQLiteDatabase& db, const Searched& searched, const std::string& text, bool indexed, int limit,
              const Scanning& scanning)
{
    Found found;
    const Scan scan = scan_for(searched, text);
    const IdRange all = id_range(db, searched);
    const std::string match = phrase(text);
    found.total =
        indexed ? count(db, searched.count_by_index, {match}) : count_by_scan(db, searched, scan, all, scanning);
    if (found.total == 0)
        return found;
    // Walking passes about this many rows to find `limit` matches.
    if (all.size() / found.total * limit <= scanning.rows_to_walk)
        found.hits = list_by_walk(db, searched, scan, limit);
    else if (indexed)
        found.hits = list(db, searched, searched.list_by_index, {match, std::int64_t{limit}});
    else
        found.hits = list_by_sorting(db, searched, scan, all, limit, scanning);
    return found;
}

bool newer(const Hit& a, const Hit& b)
{
    if (a.daykey != b.daykey)
        return a.daykey > b.daykey;
    return a.table == DayTable::Tasks && b.table == DayTable::Notes;
}

// A task's alarm and state change far more often than its text: only a
// change of the text touches the index.
constexpr const char* schedule_update_trigger =
    "CREATE TRIGGER vk_schedule_fts_update AFTER UPDATE OF sItem ON vk_schedule BEGIN "
    "INSERT INTO vk_schedule_fts(vk_schedule_fts, rowid, sItem) VALUES ('delete', old.ID, old.sItem); "
    "INSERT INTO vk_schedule_fts(rowid, sItem) VALUES (new.ID, new.sItem); END";

constexpr const char* index_schema[] = {
    "CREATE VIRTUAL TABLE vk_schedule_fts USING fts5(sItem, content='vk_schedule', content_rowid='ID', "
    "tokenize='trigram')",
    "CREATE VIRTUAL TABLE vk_note_fts USING fts5(sNote, content='vk_note', content_rowid='ID', tokenize='trigram')",
    "CREATE TRIGGER vk_schedule_fts_insert AFTER INSERT ON vk_schedule BEGIN "
    "INSERT INTO vk_schedule_fts(rowid, sItem) VALUES (new.ID, new.sItem); END",
    "CREATE TRIGGER vk_schedule_fts_delete AFTER DELETE ON vk_schedule BEGIN "
    "INSERT INTO vk_schedule_fts(vk_schedule_fts, rowid, sItem) VALUES ('delete', old.ID, old.sItem); END",
    schedule_update_trigger,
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
    const char* table;
    const char* fill;  // ?1 < ID <= ?2
};
constexpr Filled filled_tables[] = {
    {"vk_schedule",
     "INSERT INTO vk_schedule_fts(rowid, sItem) SELECT ID, sItem FROM vk_schedule WHERE ID > ?1 AND ID <= ?2"},
    {"vk_note", "INSERT INTO vk_note_fts(rowid, sNote) SELECT ID, sNote FROM vk_note WHERE ID > ?1 AND ID <= ?2"},
};

std::int64_t number(TSQLiteDatabase& db, const char* sql) { return std::stoll(db.query(sql).field_text(0)); }

}  // namespace

int Scanning::default_parts() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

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

Found find(TSQLiteDatabase& db, const std::string& text, int limit, const Scanning& scanning)
{
    const std::string wanted = trim_blanks(text);
    if (wanted.empty() || limit <= 0)
        return {};
    const bool indexed = character_count(wanted) >= shortest_indexed_text && has_search_index(db);
    // One read transaction: the counts and the lists see the same rows.
    SqlTransaction snapshot(db);
    Found tasks = find_in(db, tasks_searched, wanted, indexed, limit, scanning);
    Found notes = find_in(db, notes_searched, wanted, indexed, limit, scanning);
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
        const TSQLiteTable range = db.query(id_range_sql(table.table));
        const std::int64_t last = std::stoll(range.field_text(1));
        for (std::int64_t from = std::stoll(range.field_text(0)); from < last; from += rows_per_step) {
            db.execute(table.fill, {from, from + rows_per_step});
            done += sqlite3_changes64(db.handle());
            if (progress)
                progress(done, total);
        }
    }
    dataformat::raise_version(db, 2);
    transaction.commit();
}

void add_search_index(TSQLiteDatabase& db, const IndexProgress& progress)
{
    if (has_search_index(db))
        return;
    try {
        build_search_index(db, progress);
    } catch (const ESQLiteException&) {
    }
}

void only_on_text_changes(TSQLiteDatabase& db)
{
    if (!has_search_index(db))
        return;
    db.execute("DROP TRIGGER IF EXISTS vk_schedule_fts_update");
    db.execute(schedule_update_trigger);
}

void drop_search_index(TSQLiteDatabase& db)
{
    SqlTransaction transaction(db);
    for (const char* sql : {"DROP TABLE IF EXISTS vk_schedule_fts", "DROP TABLE IF EXISTS vk_note_fts"})
        db.execute(sql);
    for (const char* name : {"vk_schedule_fts_insert", "vk_schedule_fts_delete", "vk_schedule_fts_update",
                             "vk_note_fts_insert", "vk_note_fts_delete", "vk_note_fts_update"})
        db.execute(std::string("DROP TRIGGER IF EXISTS ") + name);
    // A file of the first version had no index; a later one keeps its version.
    if (dataformat::version(db) == 2)
        db.execute("UPDATE vk_config SET Code = 1, Name = '1'");
    transaction.commit();
}

}  // namespace daysearch
