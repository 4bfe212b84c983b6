// The import of a calendar file into a data file, under libFuzzer: whatever
// the bytes, no crash, no leak, and no text stored that is not UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "exchange/calendarfile.h"
#include "storage/datafile.h"
#include "storage/exchangerows.h"
#include "storage/utf8.h"

namespace {

char folder[] = "/tmp/velkin-fuzz-XXXXXX";

void remove_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// One data file for the whole run, in a folder of its own, emptied before
// each input.
TSQLiteDatabase& data_file()
{
    static std::unique_ptr<TSQLiteDatabase> db = [] {
        if (!mkdtemp(folder))
            std::abort();
        std::atexit(remove_folder);
        const std::string path = std::string(folder) + "/velkin.db";
        create_data_file(path);
        auto opened = open_data_file_at(path);
        // Nothing here needs to survive a power cut: many more runs a second.
        opened->execute("PRAGMA synchronous=OFF");
        opened->query("PRAGMA journal_mode=MEMORY");
        return opened;
    }();
    return *db;
}

void empty(TSQLiteDatabase& db)
{
    for (const char* table : {"vk_schedule", "vk_note", "vk_jnr"})
        db.execute(std::string("DELETE FROM ") + table);
}

void check_utf8(const std::string& text)
{
    if (!utf8::is_valid(text)) {
        std::fprintf(stderr, "text stored that is not UTF-8\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TSQLiteDatabase& db = data_file();
    empty(db);
    exchange::ImportReport report;
    try {
        const exchange::CalendarFile file =
            exchange::parse_calendar(std::string(reinterpret_cast<const char*>(data), size), "fuzz.ics");
        report = exchange::import_calendar(db, file);
    } catch (const exchange::ExchangeError&) {
        return 0;  // a file that is refused as a whole
    }
    for (const exchangerows::DatedTask& t : exchangerows::tasks(db)) {
        check_utf8(t.task.text);
        check_utf8(t.task.state);
        check_utf8(t.task.category);
    }
    for (const exchangerows::DatedNote& n : exchangerows::notes(db))
        check_utf8(n.text);
    for (const exchangerows::KindedAnniversary& a : exchangerows::anniversaries(db))
        check_utf8(a.description);
    for (const auto& list : {report.imported, report.skipped})
        for (const exchange::ImportEntry& e : list) {
            check_utf8(e.what);
            check_utf8(e.reason);
        }
    return 0;
}
