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

std::intptr_t wall_clock_alarm() { return -1; }
void set_wall_clock_alarm(int, int, int, int, int) { }
void clear_wall_clock_alarm() { }
WallClockEvent take_wall_clock_event() { return WallClockEvent::none; }
std::intptr_t watch_time_zone() { return -1; }
bool take_time_zone_change() { return false; }

}  // namespace platform
