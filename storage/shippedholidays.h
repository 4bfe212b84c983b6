// The holiday arrangements compiled into the program: each year's file
// from resources/holidays as it is.
#pragma once

#include <span>
#include <string_view>

struct ShippedHolidayYear {
    int year;
    std::string_view json;
};

// Ascending by year.
std::span<const ShippedHolidayYear> shipped_holiday_years();
