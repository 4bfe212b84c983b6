// The files of the automatic update of the holiday arrangements: what a
// fetched year's file must pass before it is written into the folder
// `holidays` (holidayfiles.h), what is remembered from one ask to the next
// (the folder's `update.state`: each year's validators and the file its
// answer left, and the failed asks in a row), and the log `holidays.log`
// beside the data file, which names every file taken or refused and why.
//
// No network here: the caller fetches, these functions decide and write.
#pragma once

#include <map>
#include <string>
#include <string_view>

// What the last answer for a year left behind.
struct FetchedYear {
    std::string etag;  // the answer's ETag and Last-Modified, sent back with the next ask
    std::string last_modified;
    std::string left;  // content_digest of the year's file in the folder after it; "": there was none
    std::string written;  // content_digest of the fetched file written; "": none was
    std::string taken;  // the day it was written, "yyyy-mm-dd"
    bool operator==(const FetchedYear&) const = default;
};

struct HolidayUpdateState {
    std::map<int, FetchedYear> years;
    int failed_days = 0;  // asks in a row, each on a day of its own, that refused a file
    std::string failed_on;  // the day of the last of them, "yyyy-mm-dd"
    std::string failure;  // why
    bool operator==(const HolidayUpdateState&) const = default;
};

// After this many failed days in a row the about window tells the reason.
inline constexpr int failed_days_told = 3;

// holidays_folder() + "update.state"
std::string holiday_update_state_path();
// What is remembered; a missing or unreadable file remembers nothing, a
// member of the wrong kind is left out.
HolidayUpdateState read_holiday_update_state();
HolidayUpdateState parse_holiday_update_state(std::string_view text);
// Raises std::runtime_error when the file cannot be written.
void write_holiday_update_state(const HolidayUpdateState& state);

// A short fingerprint of a file's bytes (64-bit FNV-1a, in hex).
std::string content_digest(std::string_view bytes);

struct Validators {
    std::string etag;
    std::string last_modified;
};
// What to send with the ask for `year`: the last answer's validators while
// the folder holds what that answer left there; none once the user changed,
// removed or put in the year's file, which makes the server answer in full.
Validators validators_for(const HolidayUpdateState& state, int year);

enum class FetchOutcome {
    taken,  // written into the folder; the marks change
    unchanged,  // the same days as the arrangement in use
    kept_by_hand,  // the user's own file of the year is as new or newer
    refused,  // failed a check; `reason` says which
    not_published,  // a file without days for a year without an arrangement
};
struct FetchResult {
    FetchOutcome outcome = FetchOutcome::not_published;
    std::string reason;
};

// A full answer (200) for `year`: checks it against the arrangement in use
// and the user's own file of the year, and writes it (atomically) when it
// is new and sound.  The state takes the answer's validators unless the
// file was refused, so an unchanged file is asked for again cheaply and a
// refused one in full; `today` ("yyyy-mm-dd") dates a file taken.  Raises
// std::runtime_error when the file or the state cannot be written.
FetchResult take_fetched_file(HolidayUpdateState& state, int year, std::string_view body, const Validators& answer,
                              const std::string& today);

// The end of an ask made on `today`: an ask that refused a file is one more
// failed day in a row (one a day at most), one that had sound answers and
// refused none ends the row, and one that had no answer at all (no network,
// no file published yet) changes nothing.
void finish_ask(HolidayUpdateState& state, const std::string& today, bool refused_any, bool answered_any,
                const std::string& reason);

// What the about window tells of the update.
struct HolidayUpdateStatus {
    std::string taken_on;  // the last day a fetched file still in use was taken; "": none
    std::string failure;  // the reason, after failed_days_told failed days in a row; "" before
};
HolidayUpdateStatus holiday_update_status();

// data_folder() + "holidays.log"
std::string holiday_log_path();
// Appends "<when>  <line>" to the log, which keeps its last lines only.
// Never raises: a log that cannot be written loses the line.
void log_holiday_update(const std::string& when, const std::string& line);
