// The wall clock on Windows: the caller keeps time itself (a waitable timer
// and WM_TIMECHANGE would serve once the program runs there).
#include "platform/platform.h"

#include <windows.h>

namespace platform {

LocalTime local_time_now()
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

LocalTime local_time_of(std::int64_t utc_seconds)
{
    // Seconds since 1970 to the FILETIME count of 100 ns since 1601.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(utc_seconds) + 11644473600ULL) * 10000000ULL;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME t{};
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::int64_t utc_seconds_of(const LocalTime& local)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(local.year);
    t.wMonth = static_cast<WORD>(local.month);
    t.wDay = static_cast<WORD>(local.day);
    t.wHour = static_cast<WORD>(local.hour);
    t.wMinute = static_cast<WORD>(local.minute);
    t.wSecond = static_cast<WORD>(local.second);
    FILETIME local_time{}, utc{};
    SystemTimeToFileTime(&t, &local_time);
    LocalFileTimeToFileTime(&local_time, &utc);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

// Windows names its zones otherwise; floating times serve there.
std::string time_zone_id() { return {}; }

std::intptr_t wall_clock_alarm() { return -1; }
void set_wall_clock_alarm(int, int, int, int, int) { }
void clear_wall_clock_alarm() { }
WallClockEvent take_wall_clock_event() { return WallClockEvent::none; }
std::intptr_t watch_time_zone() { return -1; }
bool take_time_zone_change() { return false; }

}  // namespace platform
