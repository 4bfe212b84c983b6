// The wall clock on Linux: a timerfd on CLOCK_REALTIME, armed at an absolute
// moment, goes off at that moment of the wall clock even when the machine
// slept past it, and with TFD_TIMER_CANCEL_ON_SET it is cancelled when the
// clock is set, which a read reports as ECANCELED.  The time zone is the
// file /etc/localtime, watched with inotify.
#include "platform/platform.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace platform {

namespace {

int alarm_fd = -1;
bool made = false;
// Disarmed, the alarm waits for a moment no one lives to see, so that a
// setting of the clock is still told.
constexpr std::time_t far_future = static_cast<std::time_t>(INT_MAX);

void arm(std::time_t at)
{
    itimerspec spec{};
    spec.it_value.tv_sec = at > 0 ? at : 1;
    timerfd_settime(alarm_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

int tz_fd = -1;
bool tz_made = false;

}  // namespace

LocalTime local_time_of(std::int64_t utc_seconds)
{
    const auto at = static_cast<std::time_t>(utc_seconds);
    std::tm t{};
    localtime_r(&at, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

LocalTime local_time_now() { return local_time_of(std::time(nullptr)); }

std::int64_t utc_seconds_of(const LocalTime& local)
{
    std::tm t{};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// TZ when it names a zone, else the zone file's link into the database,
// else /etc/timezone.
std::string time_zone_id()
{
    const auto from_path = [](const std::string& path) -> std::string {
        const std::size_t at = path.find("zoneinfo/");
        return at == std::string::npos ? std::string() : path.substr(at + 9);
    };
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string zone = tz[0] == ':' ? tz + 1 : tz;
        if (!zone.empty() && zone[0] == '/')
            return from_path(zone);
        return zone.find('/') != std::string::npos || zone == "UTC" ? zone : std::string();
    }
    char link[4096];
    if (const ssize_t n = readlink("/etc/localtime", link, sizeof link - 1); n > 0) {
        if (std::string zone = from_path(std::string(link, static_cast<std::size_t>(n))); !zone.empty())
            return zone;
    }
    std::ifstream named("/etc/timezone");
    std::string zone;
    std::getline(named, zone);
    return zone;
}

std::intptr_t wall_clock_alarm()
{
    if (!made) {
        made = true;
        alarm_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (alarm_fd >= 0)
            arm(far_future);
    }
    return alarm_fd;
}

void set_wall_clock_alarm(int year, int month, int day, int hour, int minute)
{
    if (wall_clock_alarm() < 0)
        return;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;  // the zone's rule decides
    const std::time_t at = std::mktime(&local);
    arm(at == static_cast<std::time_t>(-1) ? 1 : at);
}

void clear_wall_clock_alarm()
{
    if (wall_clock_alarm() >= 0)
        arm(far_future);
}

WallClockEvent take_wall_clock_event()
{
    if (alarm_fd < 0)
        return WallClockEvent::none;
    std::uint64_t expirations = 0;
    const ssize_t n = read(alarm_fd, &expirations, sizeof expirations);
    if (n < 0 && errno == ECANCELED) {
        arm(far_future);
        return WallClockEvent::clock_set;
    }
    if (n != static_cast<ssize_t>(sizeof expirations))
        return WallClockEvent::none;
    arm(far_future);
    return WallClockEvent::due;
}

std::intptr_t watch_time_zone()
{
    if (!tz_made) {
        tz_made = true;
        tz_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The zone file is often a link replaced as a whole: the folder is
        // watched, and the names sorted out when its events are read.
        if (tz_fd >= 0 &&
            inotify_add_watch(tz_fd, "/etc", IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
            close(tz_fd);
            tz_fd = -1;
        }
    }
    return tz_fd;
}

bool take_time_zone_change()
{
    if (tz_fd < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(tz_fd, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 &&
                (std::strcmp(event->name, "localtime") == 0 || std::strcmp(event->name, "timezone") == 0))
                changed = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    if (changed)
        tzset();
    return changed;
}

}  // namespace platform
