// What the program decides about holiday arrangements beyond marking them:
// whether an arrangement fetched from the network may be used, which of a
// file the user put in and a fetched one of the same year is the newer, and
// what is said on the evening before a working weekend day or a block of
// days off.
//
// Pure: no I/O, no clock; the caller gives the arrangements and the day.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/holidays.h"

namespace holidays {

// The longest name of a holiday a fetched arrangement may give, in characters.
inline constexpr std::size_t longest_holiday_name = 20;

// The characters (code points) of UTF-8 text.
std::size_t character_count(std::string_view utf8);

// Why `fetched`, asked for as the arrangement of `year`, must not replace
// `before`, the year's arrangement in use (null: the year has none yet);
// nothing when it may.  It must name `year`, list only days of that year
// and of the December before it, name each holiday in 1 to 20 characters,
// and keep at least half of the days `before` lists: a notice published in
// part drops the rest.
std::optional<std::string> refusal(const Arrangement& fetched, int year, const Arrangement* before);

// Whether two arrangements list the same days, each with its name and kind,
// in any order.  The papers do not count.
bool same_days(const Arrangement& a, const Arrangement& b);

// Whether a fetched arrangement is newer than the one of the same year the
// user put in by hand: it names more papers, or as many and lists more
// days.  On a tie the user's file stays.
bool fetched_is_newer(const Arrangement& by_hand, const Arrangement& fetched);

// The word on the evening before a change from the ordinary week.
struct EveNotice {
    enum class Kind : std::uint8_t { working_day, days_off };
    Kind kind = Kind::days_off;
    DateCn::Date first;  // tomorrow
    int days = 1;  // days off in a row from tomorrow; 1 for a working day
    std::string names;  // the holidays, in order: "国庆节", "中秋节、国庆节"
    bool operator==(const EveNotice&) const = default;
};

// The evening's notice is due from this hour of the day before.
inline constexpr int notice_hour = 18;

// What the evening of `today` announces: tomorrow a 班 day, or tomorrow the
// first of a block of 休 days (today not one of them); nothing otherwise.
std::optional<EveNotice> eve_notice(const HolidayCalendar& calendar, DateCn::Date today);

// "明天（星期六）调休上班：国庆节" or "明天起放假 8 天：中秋节、国庆节".
std::string notice_text(const EveNotice& notice);

}  // namespace holidays
