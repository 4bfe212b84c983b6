// A holiday file fetched from the network and the update's state file,
// under libFuzzer: whatever the bytes, no crash and no leak; a file that
// parses goes through the checks, the marks and every evening's notice of
// its year.
#include <cstdint>
#include <string_view>

#include "calendar/holidayrules.h"
#include "storage/holidayfiles.h"
#include "storage/holidayupdate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parse_holiday_update_state(text);
    try {
        const holidays::Arrangement fetched = parse_fetched_holiday_file(text);
        holidays::refusal(fetched, fetched.year, &fetched);
        const holidays::HolidayCalendar calendar({fetched});
        for (auto day = std::chrono::sys_days{DateCn::make_date(fetched.year - 1, 12, 1)};
             day <= std::chrono::sys_days{DateCn::make_date(fetched.year, 12, 31)}; day += std::chrono::days{1})
            if (const auto notice = holidays::eve_notice(calendar, DateCn::Date{day}))
                holidays::notice_text(*notice);
    } catch (const HolidayFileError&) {
    }
    return 0;
}
