#include "storage/backup.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sqlite3.h>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "storage/datafile.h"
#include "storage/formats.h"
#include "storage/paths.h"
#include "storage/search.h"

namespace fs = std::filesystem;

namespace datacopy {

namespace {

// A copy being written carries this suffix until it is complete.
constexpr const char* partial_suffix = ".part";
// Pages copied per step: the source is locked only for a step at a time,
// so another program may write between steps (the copy then starts over).
constexpr int pages_per_step = 1024;
// How long a step waits for a source or target locked by another program.
constexpr int locked_wait_ms = 3000;

[[noreturn]] void failed(const std::string& what, const std::string& path, const std::string& why)
{
    throw std::runtime_error(what + "“" + path + "”：" + why);
}

void remove_quietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(fs::path(path), ec);
}

// The copy's connection, closed on every path.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

// Copies the whole database behind `from` into the one behind `to`, as
// one consistent state.  Returns SQLite's result code.
int copy_database(sqlite3* to, sqlite3* from, const CopyProgress& progress, int pages = pages_per_step)
{
    sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
    if (!copy)
        return sqlite3_errcode(to);
    int rc = SQLITE_OK;
    int waited = 0;
    do {
        rc = sqlite3_backup_step(copy, pages);
        if (progress && rc == SQLITE_OK)
            progress(sqlite3_backup_pagecount(copy) - sqlite3_backup_remaining(copy), sqlite3_backup_pagecount(copy));
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < locked_wait_ms) {
            sqlite3_sleep(50);
            waited += 50;
            rc = SQLITE_OK;
        }
    } while (rc == SQLITE_OK);
    const int finish = sqlite3_backup_finish(copy);
    return rc == SQLITE_DONE ? finish : rc;
}

std::string copy_error(int rc, sqlite3* to)
{
    const char* message = to ? sqlite3_errmsg(to) : nullptr;
    return message && sqlite3_errcode(to) == rc ? message : sqlite3_errstr(rc);
}

bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(fs::path(a), fs::path(b), ec);
}

}  // namespace

std::string backup_folder() { return data_folder() + "backup/"; }

std::string backup_file_name(const std::string& stamp) { return "velkin-" + stamp + ".db"; }

bool is_backup_name(const std::string& name)
{
    static const std::regex pattern("velkin-[0-9]{8}-[0-9]{6}\\.db");
    return std::regex_match(name, pattern);
}

void write_backup(TSQLiteDatabase& db, const std::string& target, const CopyProgress& progress)
{
    const char* what = "无法写入备份文件";
    // Renamed over the file in use, the copy would take its place under the
    // open connection.
    if (const char* in_use = sqlite3_db_filename(db.handle(), "main"); in_use && same_file(target, in_use))
        failed(what, target, "它就是正在使用的数据文件");
    std::error_code ec;
    const fs::path folder = fs::path(target).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, ec);
    if (ec)
        failed("无法建立备份文件夹", folder.string(), ec.message());
    const std::string partial = target + partial_suffix;
    remove_quietly(partial);
    remove_quietly(partial + "-journal");
    int rc = SQLITE_OK;
    {
        Connection copy;
        rc = sqlite3_open_v2(partial.c_str(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(copy.db, locked_wait_ms);
            rc = copy_database(copy.db, db.handle(), progress);
        }
        if (rc != SQLITE_OK) {
            const std::string why = copy_error(rc, copy.db);
            sqlite3_close_v2(copy.db);
            copy.db = nullptr;
            remove_quietly(partial);
            remove_quietly(partial + "-journal");
            failed(what, target, why);
        }
    }
    fs::rename(fs::path(partial), fs::path(target), ec);
    if (ec) {
        remove_quietly(partial);
        failed(what, target, ec.message());
    }
}

void check_backup(const std::string& path)
{
    const char* what = "无法使用备份文件";
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(path), ec))
        failed(what, path, fs::exists(fs::path(path), ec) ? "不是一个文件" : "文件不存在");
    try {
        TSQLiteDatabase copy(path, TSQLiteDatabase::OpenMode::ReadOnly);
        check_data_file(copy, path, true);
        const std::string verdict = copy.query("PRAGMA quick_check").field_text(0);
        if (verdict != "ok")
            failed(what, path, "文件已损坏（" + verdict + "）");
    } catch (const ESQLiteException& e) {
        std::string why = e.what();
        // The open error names the file already; the reason is what follows.
        const std::string named = "\"" + path + "\" : ";
        if (const auto at = why.find(named); at != std::string::npos)
            why = why.substr(at + named.size());
        failed(what, path, why);
    }
}

void restore_backup(TSQLiteDatabase& db, const std::string& source, const std::string& safety_copy)
{
    check_backup(source);
    const char* what = "无法恢复备份文件";
    if (same_file(source, data_file_path()))
        failed(what, source, "它就是正在使用的数据文件");
    if (db.transaction_open())
        failed(what, source, "数据文件正在写入");
    write_backup(db, safety_copy);

    TSQLiteDatabase copy(source, TSQLiteDatabase::OpenMode::ReadOnly);
    // One step: the data file changes in one transaction, or not at all.
    const int rc = copy_database(db.handle(), copy.handle(), {}, -1);
    if (rc != SQLITE_OK)
        failed(what, source, copy_error(rc, db.handle()));
    // A copy of a file of an earlier version is brought up to this one (the
    // safety copy holds what was there), and one written before the index
    // gets it now.
    dataformat::upgrade(db, source, "");
    daysearch::add_search_index(db);
}

// A file without a task, a note or an anniversary (the first start) has
// nothing a copy could save.
namespace {
bool holds_nothing(TSQLiteDatabase& db)
{
    return db.query("SELECT EXISTS (SELECT 1 FROM vk_schedule) OR EXISTS (SELECT 1 FROM vk_note) OR "
                    "EXISTS (SELECT 1 FROM vk_jnr)")
               .field_text(0) == "0";
}
}  // namespace

std::string daily_backup(TSQLiteDatabase& db, const std::string& day, const std::string& stamp, int keep)
{
    if (keep <= 0 || holds_nothing(db))
        return {};
    std::error_code ec;
    const std::string prefix = "velkin-" + day + "-";
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(backup_folder()), ec)) {
        const std::string name = entry.path().filename().string();
        if (is_backup_name(name) && name.starts_with(prefix))
            return {};
    }
    const std::string target = backup_folder() + backup_file_name(stamp);
    write_backup(db, target);
    prune_backups(keep);
    return target;
}

void prune_backups(int keep)
{
    std::error_code ec;
    std::vector<std::string> copies;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(backup_folder()), ec)) {
        const std::string name = entry.path().filename().string();
        if (is_backup_name(name))
            copies.push_back(name);
        else if (name.starts_with("velkin-") && name.find(partial_suffix) != std::string::npos)
            remove_quietly(entry.path().string());
    }
    // The stamp in the name orders the copies by time.
    std::sort(copies.begin(), copies.end(), std::greater<>());
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < copies.size(); ++i)
        remove_quietly(backup_folder() + copies[i]);
}

}  // namespace datacopy
