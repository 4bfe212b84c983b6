// Dates that come back every year: an anniversary kept by its Gregorian
// month and day, or by its lunar month and day.
//
// The rules, for a date stored with its year:
// - Once: the stored date and no other.
// - Every year (Gregorian): the stored month and day of every year from the
//   stored one on; 29 February falls on 28 February in a common year.
// - Every year (lunar): in every lunar year from the stored one on, the day
//   whose lunar date is the stored lunar month and day.  A 30th falls on the
//   29th in a year whose month has 29 days; a day of a leap month (闰) falls
//   in the ordinary month of that number.  Lunar dates exist from 1901 to
//   2050 only, so there are no lunar occurrences outside those years.
// In the stored year the occurrence is the stored date itself, and the count
// of an occurrence is the number of years since the stored one (0 then).
//
// Pure functions, no state; the lunar dates come from DateCn.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendar/DateCn.h"

namespace DateCn {

enum class Recurrence { Once, YearlyGregorian, YearlyLunar };

struct Occurrence {
    Date date;
    int count = 0;  // years since the stored date; 0 in its own year
    bool operator==(const Occurrence&) const = default;
};

// The lunar year (the year of its 正月初一) to which `date` belongs: its
// Gregorian year, less one for the days of January and February that still
// lie in the previous lunar year.  0 outside 1901-2050.
int lunar_year_of(Date date) noexcept;

// Whether a date can be kept as a yearly lunar date: it has a lunar date.
bool has_lunar_date(Date date) noexcept;

// The keys by which the rules match a stored date to the days it falls on:
// month * 100 + day of the Gregorian date, or of the lunar date with the
// leap month taken as the ordinary one (always positive).  0 when a lunar
// date has none.
int gregorian_key(Date stored) noexcept;
int lunar_key(Date stored) noexcept;
// The keys of the stored dates that fall on `day` in a year after the
// stored one: its own key, and 229 on 28 February of a common year; for
// lunar dates, none on a day of a leap month, and on the 29th of a lunar
// month of 29 days also the key of the 30th.  Unused places hold 0.
struct DayKeys {
    int keys[2] = {0, 0};
    bool contains(int key) const noexcept { return key != 0 && (keys[0] == key || keys[1] == key); }
};
DayKeys gregorian_keys_of_day(Date day) noexcept;
DayKeys lunar_keys_of_day(Date day) noexcept;

// Whether an entry stored on `stored` comes back on `day`.
bool falls_on(Recurrence kind, Date stored, Date day) noexcept;

// The occurrence of a yearly entry in `year` (the Gregorian year, or the
// lunar year for a lunar entry); nothing before the stored year, and for a
// lunar entry nothing outside the lunar tables.  For Once: the stored date
// in its own year only.
std::optional<Occurrence> occurrence_in(Recurrence kind, Date stored, int year) noexcept;

// The first occurrence on or after `today`, if there is one.
std::optional<Occurrence> next_occurrence(Recurrence kind, Date stored, Date today) noexcept;

// Every occurrence from `first` to `last`, both included, in order.
std::vector<Occurrence> occurrences_between(Recurrence kind, Date stored, Date first, Date last);

// "庚午年七月十五", "癸卯年闰二月初一": the lunar year, month and day of
// `date`; "" when it has no lunar date.
std::string lunar_date_text(Date date);

}  // namespace DateCn
