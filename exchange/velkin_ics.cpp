// velkin_ics: a data file to an iCalendar file and back, for scripts and
// backups.
//   velkin_ics export DATAFILE OUT.ics [FIRST LAST]   (FIRST, LAST: yyyymmdd)
//   velkin_ics import DATAFILE IN.ics                 (DATAFILE made when missing)
// Exit code 0 on success, 1 with the reason on standard error otherwise.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "exchange/calendarfile.h"
#include "storage/datafile.h"
#include "storage/holidayfiles.h"

namespace {

int usage()
{
    std::cerr << "usage: velkin_ics export DATAFILE OUT.ics [FIRST LAST]\n"
                 "       velkin_ics import DATAFILE IN.ics\n";
    return 1;
}

int run_export(const std::string& data, const std::string& out, const exchangerows::DayRange& range)
{
    auto db = open_data_file_at(data);
    const exchange::ExportReport report = exchange::export_calendar(*db, out, range);
    for (const std::string& s : report.skipped)
        std::cerr << "skipped: " << s << "\n";
    std::cout << "exported " << report.tasks << " tasks, " << report.notes << " notes, " << report.anniversaries
              << " anniversaries to " << out << "\n";
    return 0;
}

// The file is read before the data file is made: a file that is refused
// leaves nothing behind.
int run_import(const std::string& data, const std::string& in)
{
    const exchange::CalendarFile file = exchange::read_calendar_file(in);
    const bool created = !std::filesystem::exists(data);
    if (created)
        create_data_file(data);
    try {
        auto db = open_data_file_at(data);
        const exchange::ImportReport report = exchange::import_calendar(*db, file);
        for (const exchange::ImportEntry& e : report.imported)
            if (!e.note.empty())
                std::cerr << "repaired: " << e.what << ": " << e.note << "\n";
        for (const exchange::ImportEntry& e : report.skipped)
            std::cerr << "skipped: " << e.what << ": " << e.reason << "\n";
        std::cout << "imported " << report.tasks << " tasks, " << report.notes << " notes, " << report.anniversaries
                  << " anniversaries from " << in << "\n";
        return 0;
    } catch (...) {
        // A file made for this import and left empty is no use to anyone.
        if (created) {
            std::error_code ignored;
            std::filesystem::remove(data, ignored);
        }
        throw;
    }
}

bool is_daykey(const std::string& s) { return s.size() == 8 && s.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

// The working days of repeating tasks are those of the holiday arrangement
// in use beside the data file, as the program has them.
void load_holidays_beside(const std::string& data)
{
    const std::filesystem::path folder = std::filesystem::path(data).parent_path() / "holidays";
    app_holidays = holidays::HolidayCalendar(load_arrangements(folder.string()).years);
}

int main(int argc, char** argv)
{
    if (argc < 4)
        return usage();
    const std::string command = argv[1];
    try {
        load_holidays_beside(argv[2]);
        if (command == "export" && argc == 4)
            return run_export(argv[2], argv[3], {});
        if (command == "export" && argc == 6 && is_daykey(argv[4]) && is_daykey(argv[5]))
            return run_export(argv[2], argv[3], {argv[4], argv[5]});
        if (command == "import" && argc == 4)
            return run_import(argv[2], argv[3]);
        return usage();
    } catch (const std::exception& e) {
        std::cerr << "velkin_ics: " << e.what() << "\n";
        return 1;
    }
}
