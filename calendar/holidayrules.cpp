/*
 * Checks a fetched holiday arrangement, compares two arrangements, and builds the notice shown on
 * the eve of days off. refusal checks the year, then each listed day through wrong_day, then, when
 * an earlier arrangement is given, whether more than half of its days disappeared. The first
 * problem found comes back as a message; no problem gives nothing. eve_notice reads the marks of
 * tomorrow and the days after from a HolidayCalendar, and notice_text turns the result into one
 * line. Character counts here count UTF-8 lead bytes, so a Chinese character counts as one.
 */
#include "calendar/holidayrules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

namespace holidays {

namespace {

using std::chrono::sys_days;

std::string iso(DateCn::Date date)
{
    // Holds "yyyy-mm-dd" and its terminator, with room to spare for a signed five-digit year.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", DateCn::year_of(date), DateCn::month_of(date),
                  DateCn::day_of(date));
    return text;
}

// The first `count` characters of `utf8`, with "…" when there were more.
std::string shortened(std::string_view utf8, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Continuation bytes (10xxxxxx) are skipped, so the cut only ever falls at the start of a
        // character and never splits one.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue;
        // Cuts just before character number count (counting from 0). A text of exactly `count`
        // characters comes back whole, without "…".
        if (seen++ == count)
            return std::string(utf8.substr(0, i)) + "…";
    }
    return std::string(utf8);
}

// A listed day of `year`'s notice: in that year, or in the December before.
bool belongs_to(DateCn::Date date, int year)
{
    const int y = DateCn::year_of(date);
    // A December day of the previous year belongs too, so a block of days off across the new year
    // can be listed in the next year's arrangement.
    return y == year || (y == year - 1 && DateCn::month_of(date) == 12);
}

std::optional<std::string> wrong_day(const ListedDay& day, int year)
{
    if (!day.date.ok() || !belongs_to(day.date, year))
        return "日期 " + iso(day.date) + " 不属于 " + std::to_string(year) + " 年的安排";
    if (day.name.empty())
        return iso(day.date) + " 没有节日名称";
    if (character_count(day.name) > longest_holiday_name)
        return "节日名称“" + shortened(day.name, longest_holiday_name) + "”超过 " +
               std::to_string(longest_holiday_name) + " 个字";
    return std::nullopt;
}

std::optional<std::string> too_much_dropped(const Arrangement& fetched, const Arrangement& before)
{
    // Only day numbers are compared, so a renamed day or a changed `off` flag does not count as
    // dropped, and repeated days count once.
    std::set<long> kept;
    for (const ListedDay& day : fetched.days)
        kept.insert(sys_days{day.date}.time_since_epoch().count());
    std::set<long> listed_before;
    for (const ListedDay& day : before.days)
        listed_before.insert(sys_days{day.date}.time_since_epoch().count());
    std::size_t dropped = 0;
    for (long day : listed_before)
        dropped += kept.count(day) == 0 ? 1 : 0;
    // Up to half may go: with 10 days before, 5 dropped passes and 6 is refused. An empty earlier
    // arrangement always passes.
    if (dropped * 2 <= listed_before.size())
        return std::nullopt;
    return "原有的 " + std::to_string(listed_before.size()) + " 天中少了 " + std::to_string(dropped) +
           " 天，超过一半，像是只发布了一部分";
}

using DayKey = std::tuple<long, std::string, bool>;

std::vector<DayKey> sorted_days(const Arrangement& a)
{
    std::vector<DayKey> days;
    days.reserve(a.days.size());
    for (const ListedDay& day : a.days)
        days.emplace_back(sys_days{day.date}.time_since_epoch().count(), day.name, day.off);
    std::sort(days.begin(), days.end());
    return days;
}

std::string weekday_name(DateCn::Date date)
{
    static constexpr std::array<const char*, 7> names{"星期日", "星期一", "星期二", "星期三",
                                                      "星期四", "星期五", "星期六"};
    // c_encoding gives 0 for Sunday, which matches the order of the array.
    return names[std::chrono::weekday{sys_days{date}}.c_encoding()];
}

DateCn::Date next_day(DateCn::Date date) { return DateCn::Date{sys_days{date} + std::chrono::days{1}}; }

// No block of days off is longer than a month; the bound keeps a broken
// arrangement from running on.
constexpr int longest_block = 31;

}  // namespace

std::size_t character_count(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::optional<std::string> refusal(const Arrangement& fetched, int year, const Arrangement* before)
{
    if (fetched.year != year)
        return "文件的年份是 " + std::to_string(fetched.year) + "，应是 " + std::to_string(year);
    for (const ListedDay& day : fetched.days)
        if (auto wrong = wrong_day(day, year))
            return wrong;
    // When an earlier arrangement is given, the drop check has the last word.
    if (before)
        return too_much_dropped(fetched, *before);
    return std::nullopt;
}

bool same_days(const Arrangement& a, const Arrangement& b) { return sorted_days(a) == sorted_days(b); }

bool fetched_is_newer(const Arrangement& by_hand, const Arrangement& fetched)
{
    // More papers decides first, then more days. A full tie gives false, so the arrangement made
    // by hand is kept.
    if (fetched.papers.size() != by_hand.papers.size())
        return fetched.papers.size() > by_hand.papers.size();
    return fetched.days.size() > by_hand.days.size();
}

std::optional<EveNotice> eve_notice(const HolidayCalendar& calendar, DateCn::Date today)
{
    if (!today.ok())
        return std::nullopt;
    const DateCn::Date tomorrow = next_day(today);
    const DayMark first = calendar.mark(tomorrow);
    // A working day tomorrow gives a notice whatever today is.
    if (first.mark == Mark::working_day)
        return EveNotice{EveNotice::Kind::working_day, tomorrow, 1, std::string(first.name)};
    // A days-off notice comes only on the eve of a block: when today is already off, there is
    // none.
    if (first.mark != Mark::day_off || calendar.mark(today).mark == Mark::day_off)
        return std::nullopt;
    EveNotice notice{EveNotice::Kind::days_off, tomorrow, 0, {}};
    std::vector<std::string_view> names;
    // Counts consecutive days off from tomorrow, at most 31. Names are collected in the order
    // first seen, without repeats, then joined with "、".
    for (DateCn::Date day = tomorrow; notice.days < longest_block; day = next_day(day)) {
        const DayMark mark = calendar.mark(day);
        if (mark.mark != Mark::day_off)
            break;
        ++notice.days;
        if (std::find(names.begin(), names.end(), mark.name) == names.end())
            names.push_back(mark.name);
    }
    for (std::string_view name : names)
        notice.names += (notice.names.empty() ? "" : "、") + std::string(name);
    return notice;
}

std::string notice_text(const EveNotice& notice)
{
    if (notice.kind == EveNotice::Kind::working_day)
        return "明天（" + weekday_name(notice.first) + "）调休上班：" + notice.names;
    return "明天起放假 " + std::to_string(notice.days) + " 天：" + notice.names;
}

}  // namespace holidays
