// The rules by which a task repeats, and the days each rule falls on.
//
// The rules, for a series that starts on `start`:
// - None (不重复): the start alone.
// - Daily: every `interval` days from the start.
// - Working days (每个工作日（含调休）): Monday to Friday that are not 休,
//   and the 班 days, as the holiday arrangement marks them; in a year the
//   arrangement does not cover, Monday to Friday.
// - Weekly: the chosen weekdays of every `interval`-th week, weeks counted
//   from Monday to Sunday from the week of the start; with none chosen, the
//   start's weekday (as RFC 5545 reads a weekly rule without BYDAY).
// - Monthly: in every `interval`-th month from the start's, the start's day
//   of the month (skipped in a month without it, as RFC 5545 does: the 31st
//   falls in seven months a year), or the nth weekday (第二个星期一, the
//   last 星期五), or the last day of the month.
// - Yearly: the start's month and day in every `interval`-th year (29
//   February only in leap years).
// - Lunar monthly: the chosen lunar days (初一、十五) in every lunar month,
//   leap months included; a 30th in a month of 29 days falls on the 29th
//   (once, also when the 29th is chosen too).
// - Lunar yearly: the anniversary rule of annual.h (the start's lunar month
//   and day every lunar year, a 30th on the 29th in a short month, a leap
//   month's day in the ordinary month).
// The series' days are the days on or after the start that the rule falls
// on; the first of them is the series' first occurrence, which need not be
// the start itself.  An end after a number of occurrences counts those
// days; an end at a date includes that date.  Lunar days exist from 1901
// to 2050 only: a lunar series ends in 2050.  The Gregorian rules reach from
// the year 1 to 9999, the days a DayKey can name; a start outside them, or a
// rule is_valid refuses, gives no days at all.
//
// Pure functions, no state, no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/DateCn.h"
#include "calendar/annual.h"
#include "calendar/holidays.h"

namespace repeat {

using DateCn::Date;

// The largest interval and count a rule may hold.
inline constexpr int max_interval = 999;
inline constexpr int max_count = 99999;

enum class Frequency : std::uint8_t { none, daily, workdays, weekly, monthly, yearly, lunar_monthly, lunar_yearly };

// How a monthly rule picks its day.
enum class MonthlyBy : std::uint8_t { day_of_month, nth_weekday, last_day };

enum class End : std::uint8_t { never, after_count, until_date };

struct Rule {
    Frequency frequency = Frequency::none;
    int interval = 1;  // every N days, weeks, months or years; 1 for the others
    // Weekly: the weekdays, bit 0 Monday ... bit 6 Sunday.
    std::uint8_t weekdays = 0;
    // Monthly.
    MonthlyBy monthly_by = MonthlyBy::day_of_month;
    int nth = 0;  // nth_weekday: 1-4, or -1 for the last; with `weekday`
    int weekday = 0;  // nth_weekday: 1 Monday ... 7 Sunday
    // Lunar monthly: the lunar days 1-30, ascending, each once.
    std::vector<int> lunar_days;
    End end = End::never;
    int count = 0;  // after_count: 1 or more
    Date until{};  // until_date

    bool repeats() const { return frequency != Frequency::none; }
    bool operator==(const Rule&) const = default;
};

// Whether the rule is one the functions below work with: the fields its
// frequency uses in range (an interval of 1 for the rules without one; a
// count of 1 to max_count with after_count, 0 otherwise; an existing
// `until` of the years 1-9999 with until_date, Date{} otherwise) and the
// others at their defaults.  parse_rule gives such rules only.
bool is_valid(const Rule& rule);

// The rule as the data file keeps it, a text other programs can read:
// for the Gregorian rules an RRULE value of RFC 5545 (FREQ, INTERVAL,
// BYDAY, BYMONTHDAY, BYSETPOS, COUNT, UNTIL as a date), for the others the
// value of X-VELKIN-RULE: "WORKDAY", "LUNAR-MONTHLY;DAYS=1,15",
// "LUNAR-YEARLY" (the month and day are the start's), each with
// ";COUNT=n" or ";UNTIL=yyyymmdd" when it ends.  "" for no repeat (and for
// a rule is_valid refuses).  The parts come in this order: FREQ, INTERVAL
// (when above 1), BYDAY, BYMONTHDAY, BYSETPOS, COUNT or UNTIL; the nth
// weekday as "BYDAY=MO;BYSETPOS=2", the last day as "BYMONTHDAY=-1".
std::string rule_text(const Rule& rule);
// The rule of such a text; nothing for a text that is none of them or out
// of range (an interval below 1, a lunar day above 30 ...).  Names and
// values are read without regard to case and the parts in any order, as
// RFC 5545 reads them; also read are BYDAY=2MO for BYDAY=MO;BYSETPOS=2, and
// WKST=MO (another week start only where it cannot change a day).  Not
// read: what the Rule cannot hold, such as BYMONTHDAY=15 (the day is the
// start's) or an UNTIL with a time of day.
std::optional<Rule> parse_rule(std::string_view text);
// Whether the rule can be written as an RRULE other programs expand.
bool is_gregorian(const Rule& rule);

// The days of a range, worked out once for every rule asked about them:
// the month view asks about a month for each of a thousand series.
class Span {
public:
    // The days `first` to `last`, both included, of the years 1-9999 (empty
    // when `last` is before `first` or either does not exist); working days
    // as `holidays` marks them (Monday to Friday where it has no year).  The
    // span refers to `holidays`, which must outlive it.
    Span(Date first, Date last, const holidays::HolidayCalendar& holidays);
    Span(Date first, Date last, const holidays::HolidayCalendar&& holidays) = delete;

    Date first() const;
    Date last() const;
    int size() const { return size_; }  // in days; 0 when empty

private:
    friend std::vector<Date> occurrences(const Rule& rule, Date start, const Span& span);

    // What the lunar rules ask of a day, worked out once.
    struct LunarDay {
        std::uint8_t day = 0;  // 1-30
        std::uint8_t month_days = 0;  // 29 or 30
        std::int16_t year = 0;  // the lunar year
        DateCn::DayKeys keys;  // the anniversary keys of annual.h
    };

    int first_ = 0;  // the first day, as days since 1970-01-01
    int size_ = 0;
    const holidays::HolidayCalendar* holidays_;
    std::vector<bool> workdays_;  // by day
    int lunar_first_ = 0;  // the day of lunar_[0], the span's first in 1901-2050
    std::vector<LunarDay> lunar_;
};

// The days of the series in `span`, in order.
std::vector<Date> occurrences(const Rule& rule, Date start, const Span& span);
// Whether the series falls on `day`.
bool falls_on(const Rule& rule, Date start, Date day, const holidays::HolidayCalendar& holidays);
// The series' first day on or after `from`; nothing when it has ended.
std::optional<Date> next_occurrence(const Rule& rule, Date start, Date from, const holidays::HolidayCalendar& holidays);
// The series' last day: nothing when it never ends (a lunar series ends in
// 2050 all the same: its last lunar day is given), and nothing when it has
// no day at all (next_occurrence from the start tells the two apart).
std::optional<Date> last_occurrence(const Rule& rule, Date start, const holidays::HolidayCalendar& holidays);

// "每周一、五", "每个工作日（含调休）", "农历每月初一、十五", "每 2 个月的第二个星期一"
// and so on, with "，共 10 次" or "，到 2027-06-30" when it ends: the rule
// in words, for the day list's mark and the task manager.  "不重复" for no
// repeat, "" for a rule is_valid refuses.
std::string describe(const Rule& rule, Date start);

}  // namespace repeat
