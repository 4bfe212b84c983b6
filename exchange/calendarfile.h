// Export of the data file to an iCalendar (.ics) file, and import of one
// into the data file; the same code serves the windows and velkin_ics.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/ical.h"
#include "storage/exchangerows.h"
#include "storage/sqlite.h"

namespace exchange {

// A failure of the whole operation: a file that cannot be read or written,
// a file that is not iCalendar.  Nothing was written.
class ExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExportReport {
    int tasks = 0;
    int notes = 0;
    int anniversaries = 0;
    std::vector<std::string> skipped;  // rows that could not be written, and why
};

// Writes the tasks and notes of `range` (all days when empty) and every
// anniversary to `path`, through a temporary file renamed when complete.
ExportReport export_calendar(TSQLiteDatabase& db, const std::string& path, const exchangerows::DayRange& range = {});

struct ImportEntry {
    std::string what;  // the component: kind, day, summary
    std::string reason;  // why it was skipped; empty when imported
    std::string note;  // what was mended on the way in; empty when nothing
};

struct ImportReport {
    int tasks = 0;
    int notes = 0;
    int anniversaries = 0;
    std::vector<ImportEntry> imported;
    std::vector<ImportEntry> skipped;
};

// An iCalendar file read and parsed, before anything is written.
struct CalendarFile {
    std::string name;  // the path, for messages
    ical::ComponentPtr root;
};

// Reads and parses the file at `path`; throws ExchangeError, naming the
// file and what is wrong, when it is no iCalendar file.
CalendarFile read_calendar_file(const std::string& path);
// The same for text already read; `name` stands for it in messages.
CalendarFile parse_calendar(std::string text, const std::string& name);

// Adds the items of the file to the data file, in one transaction.  Every
// component of the file is either imported or listed as skipped, with its
// reason, wherever it stands in the file.  An item already there (same day,
// same text) is skipped, so a second import of the same file adds nothing.
// Text that is not UTF-8 is repaired, and its entry says so.
ImportReport import_calendar(TSQLiteDatabase& db, const CalendarFile& file);
// read_calendar_file, then the import.
ImportReport import_calendar(TSQLiteDatabase& db, const std::string& path);

// The UID of the n-th (from 0) record of `kind` with `key` and `text`: the
// same for the same data in every export.
std::string stable_uid(const std::string& kind, const std::string& key, const std::string& text, int n);

}  // namespace exchange
