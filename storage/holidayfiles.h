// The holiday arrangements the program marks: the years shipped with it,
// and the files of the folder `holidays` beside the data file, each named
// after its year (2027.json), which replace the shipped year of the same
// number.  Read once, at start-up.
//
// A file: {"year": N, "papers": ["https://...", ...], "days": [{"name":
// "春节", "date": "YYYY-MM-DD", "isOffDay": true|false}, ...]}; "papers" may
// be missing, other members are left alone.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/holidays.h"

// Years a file may be named after.
inline constexpr int first_holiday_year = 1901;
inline constexpr int last_holiday_year = 2100;

// What is wrong with a holiday file, in words for its user.
class HolidayFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arrangement of `year` in a file's text; raises HolidayFileError when
// the text does not parse or says something else than a year's days.
holidays::Arrangement parse_holiday_file(std::string_view text, int year);
// The same for a file fetched from the network, whose year is the one it
// names (first_holiday_year to last_holiday_year).
holidays::Arrangement parse_fetched_holiday_file(std::string_view text);

// The shipped years, ascending.
std::vector<holidays::Arrangement> shipped_arrangements();

struct HolidayFileProblem {
    std::string path;
    std::string what;
};

struct LoadedArrangements {
    std::vector<holidays::Arrangement> years;
    // The files that could not be used; their years keep the shipped data.
    std::vector<HolidayFileProblem> problems;
};

// The shipped years, each replaced by the file of the same year in
// `folder` where there is a usable one; a file of a year not shipped is
// added.  A missing folder is no problem.
LoadedArrangements load_arrangements(const std::string& folder);

// data_folder() + "holidays/"
std::string holidays_folder();
// holidays_folder() + "2027.json"
std::string holiday_file_path(int year);

// The marks the month view shows, from start-up on.
extern holidays::HolidayCalendar app_holidays;

// Start-up: app_holidays from the shipped years and holidays_folder();
// returns the files that could not be used.
std::vector<HolidayFileProblem> load_app_holidays();
