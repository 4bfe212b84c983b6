// The official holiday arrangement of mainland China as the month view
// marks it: 休 on the days off, 班 on the weekend days that are working
// days instead.
//
// Pure: built from the arrangements it is given (one per notice year), no
// I/O, no state beyond the value.  A day's mark is found in constant time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/DateCn.h"

namespace holidays {

// One day as a year's notice lists it.
struct ListedDay {
    DateCn::Date date;
    std::string name;  // the holiday, e.g. 春节
    bool off = true;  // a day off (放假); false: a working day (调休上班)
};

// A year's notice.  Its days may include a few of the December before.
struct Arrangement {
    int year = 0;
    std::vector<ListedDay> days;
    // The notices it was made from (their addresses); a later change of the
    // year adds one.
    std::vector<std::string> papers = {};
};

enum class Mark : std::uint8_t { none, day_off, working_day };

struct DayMark {
    Mark mark = Mark::none;
    std::string_view name;  // the holiday the day belongs to; empty without a mark
};

// "休", "班" or "".
std::string_view mark_character(Mark mark);
// "春节 放假", "春节 调休上班", or "" for a day without a mark.
std::string day_text(const DayMark& day);
// The years as ranges: "2007–2026", "2007–2020、2022"; "" for none.
std::string years_text(const std::vector<int>& years);

class HolidayCalendar {
public:
    HolidayCalendar() = default;
    // A year given twice counts once, the later one.  Days listed by two
    // notices take the later notice's word.
    explicit HolidayCalendar(const std::vector<Arrangement>& arrangements);

    // The day's mark: 休 on a listed day off and on the Saturdays and
    // Sundays chained to one (与周末连休) that are not listed as working
    // days, 班 on a listed working day that falls on a weekend.  A day of a
    // year without an arrangement has none.
    DayMark mark(DateCn::Date date) const;
    bool covers(int year) const;
    // The years with an arrangement, ascending.
    const std::vector<int>& years() const { return years_; }

private:
    struct Entry {
        Mark mark = Mark::none;
        std::uint16_t name = 0;
    };
    long index_of(DateCn::Date date) const;

    std::vector<int> years_;
    std::vector<bool> covered_;  // by year from years_.front()
    long first_day_ = 0;  // sys_days of the first entry
    std::vector<Entry> days_;
    std::vector<std::string> names_;
};

}  // namespace holidays
