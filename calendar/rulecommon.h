// What the days of the repeat rules and their texts share: the years a
// rule may reach, the weekdays' codes and the weekdays of a weekly rule.
#pragma once

#include <chrono>
#include <cstdint>

#include "calendar/repeat.h"

namespace repeat::rulecommon {

inline constexpr std::chrono::sys_days first_day{DateCn::make_date(1, 1, 1)};
inline constexpr std::chrono::sys_days last_day{DateCn::make_date(9999, 12, 31)};

inline constexpr const char* weekday_codes[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

inline bool in_range(Date date)
{
    return date.ok() && std::chrono::sys_days{date} >= first_day && std::chrono::sys_days{date} <= last_day;
}

// 0 for Monday ... 6 for Sunday.
inline int weekday_index(std::chrono::sys_days day)
{
    return static_cast<int>(std::chrono::weekday{day}.iso_encoding()) - 1;
}

// Weekly: the chosen weekdays, bit 0 Monday; the start's without a choice.
inline std::uint32_t weekly_mask(const Rule& rule, std::chrono::sys_days start)
{
    return rule.weekdays != 0 ? rule.weekdays : 1u << weekday_index(start);
}

}  // namespace repeat::rulecommon
