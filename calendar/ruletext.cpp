// The rules' texts: the stored text of a rule (an RRULE of RFC 5545 for the
// Gregorian rules, a name of the program's own for the working-day and
// lunar rules), its reading, the checks of a rule's fields and the words
// the editor shows.  See repeat.h for the rules.
#include "calendar/repeat.h"

#include "calendar/rulecommon.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace repeat {

namespace {

using namespace rulecommon;
using DateCn::make_date;
using std::chrono::sys_days;

// Indexed 0 for Monday to 6 for Sunday, in the order of weekday_index and of the weekday bits, so
// weekday 7 reads 日.
constexpr const char* weekday_digits[7] = {"一", "二", "三", "四", "五", "六", "日"};
// Indexed by nth 1–4. Index 0 is unused, and the last (-1) is spelled in describe_monthly.
constexpr const char* nth_words[5] = {"", "第一个", "第二个", "第三个", "第四个"};

// ---- Texts ----

std::string upper_ascii(std::string_view text)
{
    // Only ASCII letters change, so UTF-8 bytes pass through untouched.
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The result always holds at least one part: "" gives {""} and "A;" gives {"A", ""}. The views
// point into `text`, which must outlive them; in parse_rule that text is `upper`.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// A decimal number of one to six digits, with a sign where `signed_ok`.
std::optional<int> number(std::string_view text, bool signed_ok = false)
{
    // A lone "+" or "-" leaves the text empty, and that is refused next.
    int sign = 1;
    if (signed_ok && !text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    // At most six digits keeps n at or below 999999, so the loop cannot overflow an int.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return sign * n;
}

std::optional<int> number_in(std::string_view text, int low, int high, bool signed_ok = false)
{
    const auto n = number(text, signed_ok);
    return n && *n >= low && *n <= high ? n : std::nullopt;
}

// yyyymmdd, the years 1-9999.
std::optional<Date> date_of(std::string_view text)
{
    if (text.size() != 8)
        return std::nullopt;
    // Each field must be digits only, with no sign.
    const auto y = number(text.substr(0, 4)), m = number(text.substr(4, 2)), d = number(text.substr(6));
    if (!y || !m || !d)
        return std::nullopt;
    // in_range refuses anything that is not an existing date of the years 1–9999, such as year
    // 0000.
    const Date date = make_date(*y, *m, *d);
    return in_range(date) ? std::optional<Date>(date) : std::nullopt;
}

std::string date_text(Date date, bool dashes)
{
    char text[16];
    // Sixteen bytes hold "yyyy-mm-dd" and its terminator for the four-digit years that is_valid
    // allows.
    std::snprintf(text, sizeof text, dashes ? "%04d-%02d-%02d" : "%04d%02d%02d", DateCn::year_of(date),
                  DateCn::month_of(date), DateCn::day_of(date));
    return text;
}

// 1 Monday ... 7 Sunday for MO ... SU; 0 for anything else.
int weekday_of_code(std::string_view code)
{
    // The match is exact, so codes must already be uppercase, as parse_rule makes them.
    for (int i = 0; i < 7; ++i)
        if (code == weekday_codes[i])
            return i + 1;
    return 0;
}

// The parts of a text as NAME=VALUE, each name once.
class Parts {
public:
    bool add(std::string_view part)
    {
        const std::size_t eq = part.find('=');
        // A part without '=' or with an empty name is refused, as is a repeated name, so
        // "FREQ=DAILY;FREQ=WEEKLY" fails.
        if (eq == std::string_view::npos || eq == 0)
            return false;
        const std::string_view name = part.substr(0, eq);
        for (const auto& [n, v] : parts_)
            if (n == name)
                return false;
        parts_.emplace_back(name, part.substr(eq + 1));
        return true;
    }
    // The value of `name`, which is then taken.
    std::optional<std::string_view> take(std::string_view name)
    {
        // Taking a part removes it, so all_taken can later tell whether any part went unread. A
        // name asked for twice gives nothing the second time.
        for (auto it = parts_.begin(); it != parts_.end(); ++it)
            if (it->first == name) {
                const std::string_view value = it->second;
                parts_.erase(it);
                return value;
            }
        return std::nullopt;
    }
    bool all_taken() const { return parts_.empty(); }

private:
    std::vector<std::pair<std::string_view, std::string_view>> parts_;
};

// COUNT or UNTIL, at most one.
bool read_end(Parts& parts, Rule& rule)
{
    // Both are taken before the check, so neither is left over for all_taken.
    const auto count = parts.take("COUNT");
    const auto until = parts.take("UNTIL");
    if (count && until)
        return false;
    if (count) {
        const auto n = number_in(*count, 1, max_count);
        if (!n)
            return false;
        rule.end = End::after_count;
        rule.count = *n;
    }
    if (until) {
        const auto date = date_of(*until);
        if (!date)
            return false;
        rule.end = End::until_date;
        rule.until = *date;
    }
    return true;
}

// BYDAY of a weekly rule: MO,WE,FR, each once.
std::optional<std::uint8_t> weekday_set(std::string_view text)
{
    std::uint8_t set = 0;
    // Every code must be a known weekday, so "MO,,FR" fails on its empty item and "MO,MO" on the
    // repeat.
    for (const std::string_view code : split(text, ',')) {
        const int weekday = weekday_of_code(code);
        if (weekday == 0 || (set >> (weekday - 1) & 1u) != 0)
            return std::nullopt;
        set = static_cast<std::uint8_t>(set | 1u << (weekday - 1));
    }
    return set;
}

// The nth weekday from BYDAY=2MO, or BYDAY=MO with BYSETPOS=2.
bool read_nth_weekday(std::string_view byday, std::optional<std::string_view> setpos, Rule& rule)
{
    if (byday.size() < 2)
        return false;
    const int weekday = weekday_of_code(byday.substr(byday.size() - 2));
    const std::string_view ordinal = byday.substr(0, byday.size() - 2);
    // Exactly one of the numeric prefix and BYSETPOS must be present. "2MO" alone or
    // "MO;BYSETPOS=2" are read; "2MO;BYSETPOS=2" and a bare "MO" are refused.
    if (weekday == 0 || ordinal.empty() == !setpos)
        return false;
    // Accepts -1 to 4 with an optional sign, and 0 is refused next. So "+1MO" is read, while
    // "-2MO" and "5FR" fail.
    const auto nth = number_in(setpos ? *setpos : ordinal, -1, 4, true);
    if (!nth || *nth == 0)
        return false;
    rule.monthly_by = MonthlyBy::nth_weekday;
    rule.nth = *nth;
    rule.weekday = weekday;
    return true;
}

bool read_monthly(Parts& parts, Rule& rule)
{
    // All three parts are taken at once, so a part the chosen branch ignores is not left for
    // all_taken.
    const auto byday = parts.take("BYDAY");
    const auto bymonthday = parts.take("BYMONTHDAY");
    const auto bysetpos = parts.take("BYSETPOS");
    // BYMONTHDAY is read only as -1, the last day, and only without BYDAY or BYSETPOS. On any
    // other value the whole rule is dropped.
    if (bymonthday) {
        rule.monthly_by = MonthlyBy::last_day;
        return !byday && !bysetpos && *bymonthday == "-1";
    }
    if (byday)
        return read_nth_weekday(*byday, bysetpos, rule);
    // With neither BYDAY nor BYMONTHDAY the rule falls on the start's day of the month; BYSETPOS
    // alone is refused.
    return !bysetpos;
}

std::optional<Rule> parse_rrule(const std::vector<std::string_view>& items)
{
    Parts parts;
    for (const std::string_view item : items)
        if (!parts.add(item))
            return std::nullopt;
    Rule rule;
    const auto freq = parts.take("FREQ");
    if (!freq)
        return std::nullopt;
    constexpr std::array<std::pair<std::string_view, Frequency>, 4> frequencies{{
        {"DAILY", Frequency::daily},
        {"WEEKLY", Frequency::weekly},
        {"MONTHLY", Frequency::monthly},
        {"YEARLY", Frequency::yearly},
    }};
    // An unknown FREQ such as HOURLY leaves the frequency at none, which is refused next.
    for (const auto& [name, frequency] : frequencies)
        if (*freq == name)
            rule.frequency = frequency;
    if (rule.frequency == Frequency::none)
        return std::nullopt;
    if (const auto interval = parts.take("INTERVAL")) {
        const auto n = number_in(*interval, 1, max_interval);
        if (!n)
            return std::nullopt;
        rule.interval = *n;
    }
    if (!read_end(parts, rule))
        return std::nullopt;
    // BYDAY is taken here only for weekly rules, and by read_monthly for monthly ones. On a daily
    // or yearly rule it stays unread, and all_taken refuses the text.
    if (rule.frequency == Frequency::weekly) {
        if (const auto byday = parts.take("BYDAY")) {
            const auto set = weekday_set(*byday);
            if (!set)
                return std::nullopt;
            rule.weekdays = *set;
        }
    }
    if (rule.frequency == Frequency::monthly && !read_monthly(parts, rule))
        return std::nullopt;
    // The week's start moves the weeks a weekly rule counts, from the second on.
    if (const auto wkst = parts.take("WKST")) {
        // Any weekday code is accepted. A weekly rule with an interval above 1 counts its weeks
        // from Monday, so there only MO is accepted.
        const bool matters = rule.frequency == Frequency::weekly && rule.interval > 1;
        if (weekday_of_code(*wkst) == 0 || (matters && *wkst != "MO"))
            return std::nullopt;
    }
    // Any part no reader took, such as BYMONTH, fails the whole text.
    if (!parts.all_taken())
        return std::nullopt;
    return rule;
}

// LUNAR-MONTHLY's DAYS=1,15: the lunar days, each once, ascending.
std::optional<std::vector<int>> lunar_days_of(std::string_view text)
{
    std::vector<int> days;
    // "1,15,1" fails on the repeat, an empty item fails in number_in, and "15,1" is read as {1,
    // 15} after the sort.
    for (const std::string_view item : split(text, ',')) {
        const auto day = number_in(item, 1, 30);
        if (!day || std::find(days.begin(), days.end(), *day) != days.end())
            return std::nullopt;
        days.push_back(*day);
    }
    std::sort(days.begin(), days.end());
    return days;
}

std::optional<Rule> parse_velkin_rule(const std::vector<std::string_view>& items)
{
    Rule rule;
    // split always gives at least one item, so front() exists. The name is the item without '='.
    const std::string_view name = items.front();
    if (name == "WORKDAY")
        rule.frequency = Frequency::workdays;
    else if (name == "LUNAR-MONTHLY")
        rule.frequency = Frequency::lunar_monthly;
    else if (name == "LUNAR-YEARLY")
        rule.frequency = Frequency::lunar_yearly;
    else
        return std::nullopt;
    Parts parts;
    for (std::size_t i = 1; i < items.size(); ++i)
        if (!parts.add(items[i]))
            return std::nullopt;
    // DAYS is taken only for LUNAR-MONTHLY; on WORKDAY or LUNAR-YEARLY it stays unread and is
    // refused by all_taken.
    if (rule.frequency == Frequency::lunar_monthly) {
        const auto days = parts.take("DAYS");
        if (!days)
            return std::nullopt;
        auto lunar_days = lunar_days_of(*days);
        if (!lunar_days)
            return std::nullopt;
        rule.lunar_days = std::move(*lunar_days);
    }
    if (!read_end(parts, rule) || !parts.all_taken())
        return std::nullopt;
    return rule;
}

// The monthly fields: nth and weekday for the nth weekday only.
bool monthly_fields_ok(const Rule& rule)
{
    switch (rule.monthly_by) {
    case MonthlyBy::day_of_month:
    case MonthlyBy::last_day: return rule.nth == 0 && rule.weekday == 0;
    case MonthlyBy::nth_weekday:
        return (rule.nth == -1 || (rule.nth >= 1 && rule.nth <= 4)) && rule.weekday >= 1 && rule.weekday <= 7;
    }
    return false;
}

// 1-30, ascending, each once, at least one.
bool lunar_days_ok(const std::vector<int>& days)
{
    // greater_equal finds the first pair that is not strictly ascending, so order and uniqueness
    // are checked in one pass. Ascending order makes front and back the smallest and largest days.
    return !days.empty() && days.front() >= 1 && days.back() <= 30 &&
           std::adjacent_find(days.begin(), days.end(), std::greater_equal<int>()) == days.end();
}

std::string join(const std::vector<std::string>& items, std::string_view separator)
{
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

// "每" with the interval: "每月" or "每 2 个月的".
std::string every(const Rule& rule, const char* one, const char* unit)
{
    // With interval 3 and unit "个月" this gives "每 3 个月的".
    return rule.interval == 1 ? std::string(one) : "每 " + std::to_string(rule.interval) + " " + unit + "的";
}

std::string describe_weekly(const Rule& rule, Date start)
{
    const std::uint32_t mask = weekly_mask(rule, sys_days{start});
    std::vector<std::string> names;
    for (int i = 0; i < 7; ++i)
        if ((mask >> i & 1u) != 0)
            names.emplace_back(weekday_digits[i]);
    // Interval 1 gives "每周一、五". Interval 2 gives "每 2 周的" from every(), and the added "周" makes "每
    // 2 周的周一、五".
    return (rule.interval == 1 ? std::string("每周") : every(rule, "", "周") + "周") + join(names, "、");
}

std::string describe_monthly(const Rule& rule, Date start)
{
    const std::string prefix = every(rule, "每月", "个月");
    switch (rule.monthly_by) {
    case MonthlyBy::day_of_month: return prefix + " " + std::to_string(DateCn::day_of(start)) + " 日";
    case MonthlyBy::nth_weekday:
        // nth 2 with weekday 1 gives "每月第二个星期一", and nth -1 with weekday 5 gives "每月最后一个星期五".
        return prefix + (rule.nth == -1 ? "最后一个" : nth_words[rule.nth]) + "星期" + weekday_digits[rule.weekday - 1];
    case MonthlyBy::last_day: return prefix + "最后一天";
    }
    return {};
}

std::string describe_rule(const Rule& rule, Date start)
{
    switch (rule.frequency) {
    case Frequency::none: return "不重复";
    case Frequency::daily: return rule.interval == 1 ? "每天" : "每 " + std::to_string(rule.interval) + " 天";
    case Frequency::workdays: return "每个工作日（含调休）";
    case Frequency::weekly: return describe_weekly(rule, start);
    case Frequency::monthly: return describe_monthly(rule, start);
    case Frequency::yearly:
        return every(rule, "每年", "年") + " " + std::to_string(DateCn::month_of(start)) + " 月 " +
               std::to_string(DateCn::day_of(start)) + " 日";
    case Frequency::lunar_monthly: {
        std::vector<std::string> names;
        for (const int day : rule.lunar_days)
            names.push_back(DateCn::lunar_day_name(day));
        return "农历每月" + join(names, "、");
    }
    case Frequency::lunar_yearly: {
        // A leap month's day comes back in the ordinary month.
        const int key = DateCn::lunar_key(start);
        // The key holds the lunar month as key / 100 and the day as key % 100. A key of 0 leaves
        // just "农历每年".
        return "农历每年" +
               (key == 0 ? std::string() : DateCn::lunar_month_name(key / 100) + DateCn::lunar_day_name(key % 100));
    }
    }
    return {};
}

// The days of a daily or weekly rule from `from` to `to`, stepped through
// directly.

}  // namespace

bool is_valid(const Rule& rule)
{
    // The end kind decides which of count and until may be set; an unknown end is refused.
    switch (rule.end) {
    case End::never:
        if (rule.count != 0 || rule.until != Date{})
            return false;
        break;
    case End::after_count:
        if (rule.count < 1 || rule.count > max_count || rule.until != Date{})
            return false;
        break;
    case End::until_date:
        if (rule.count != 0 || !in_range(rule.until))
            return false;
        break;
    default: return false;
    }
    const bool no_weekdays = rule.weekdays == 0;
    const bool no_monthly = rule.monthly_by == MonthlyBy::day_of_month && rule.nth == 0 && rule.weekday == 0;
    const bool no_lunar_days = rule.lunar_days.empty();
    const bool interval_ok = rule.interval >= 1 && rule.interval <= max_interval;
    switch (rule.frequency) {
    // No repeat must equal the default Rule in every field.
    case Frequency::none: return rule == Rule{};
    case Frequency::daily:
    case Frequency::yearly: return interval_ok && no_weekdays && no_monthly && no_lunar_days;
    // Only bits 0–6 may be set. 0 is allowed and means the start's weekday.
    case Frequency::weekly: return interval_ok && rule.weekdays < 1u << 7 && no_monthly && no_lunar_days;
    case Frequency::monthly: return interval_ok && no_weekdays && monthly_fields_ok(rule) && no_lunar_days;
    case Frequency::workdays:
    case Frequency::lunar_yearly: return rule.interval == 1 && no_weekdays && no_monthly && no_lunar_days;
    case Frequency::lunar_monthly:
        return rule.interval == 1 && no_weekdays && no_monthly && lunar_days_ok(rule.lunar_days);
    }
    return false;
}

bool is_gregorian(const Rule& rule)
{
    switch (rule.frequency) {
    case Frequency::daily:
    case Frequency::weekly:
    case Frequency::monthly:
    case Frequency::yearly: return true;
    default: return false;
    }
}

std::string rule_text(const Rule& rule)
{
    if (!is_valid(rule) || !rule.repeats())
        return {};
    std::string text;
    switch (rule.frequency) {
    case Frequency::daily: text = "FREQ=DAILY"; break;
    case Frequency::weekly: text = "FREQ=WEEKLY"; break;
    case Frequency::monthly: text = "FREQ=MONTHLY"; break;
    case Frequency::yearly: text = "FREQ=YEARLY"; break;
    case Frequency::workdays: text = "WORKDAY"; break;
    case Frequency::lunar_monthly: {
        std::vector<std::string> days;
        for (const int day : rule.lunar_days)
            days.push_back(std::to_string(day));
        text = "LUNAR-MONTHLY;DAYS=" + join(days, ",");
        break;
    }
    case Frequency::lunar_yearly: text = "LUNAR-YEARLY"; break;
    case Frequency::none: break;
    }
    // is_valid keeps the interval at 1 for the working-day and lunar rules, so INTERVAL follows
    // only FREQ.
    if (rule.interval > 1)
        text += ";INTERVAL=" + std::to_string(rule.interval);
    // is_valid allows weekdays only on weekly rules. A monthly BYDAY is written by the next step
    // instead.
    if (rule.weekdays != 0) {
        std::vector<std::string> codes;
        for (int i = 0; i < 7; ++i)
            if ((rule.weekdays >> i & 1u) != 0)
                codes.emplace_back(weekday_codes[i]);
        text += ";BYDAY=" + join(codes, ",");
    }
    if (rule.frequency == Frequency::monthly && rule.monthly_by == MonthlyBy::nth_weekday)
        text += std::string(";BYDAY=") + weekday_codes[rule.weekday - 1] + ";BYSETPOS=" + std::to_string(rule.nth);
    if (rule.frequency == Frequency::monthly && rule.monthly_by == MonthlyBy::last_day)
        text += ";BYMONTHDAY=-1";
    if (rule.end == End::after_count)
        text += ";COUNT=" + std::to_string(rule.count);
    if (rule.end == End::until_date)
        text += ";UNTIL=" + date_text(rule.until, false);
    return text;
}

std::optional<Rule> parse_rule(std::string_view text)
{
    // The empty text is the default Rule, matching the "" that rule_text gives for no repeat.
    if (text.empty())
        return Rule{};
    // Longer texts are refused before any copy or split.
    if (text.size() > 256)
        return std::nullopt;
    const std::string upper = upper_ascii(text);
    const std::vector<std::string_view> items = split(upper, ';');
    // An RRULE's first item always holds '=' (FREQ or another part), while the program's own names
    // such as WORKDAY do not.
    const std::optional<Rule> rule =
        items.front().find('=') == std::string_view::npos ? parse_velkin_rule(items) : parse_rrule(items);
    return rule && is_valid(*rule) ? rule : std::nullopt;
}

std::string describe(const Rule& rule, Date start)
{
    // describe_rule reads the start's weekday, day and month, so a start that does not exist gives
    // "".
    if (!is_valid(rule) || !start.ok())
        return {};
    std::string text = describe_rule(rule, start);
    if (rule.end == End::after_count)
        text += "，共 " + std::to_string(rule.count) + " 次";
    if (rule.end == End::until_date)
        text += "，到 " + date_text(rule.until, true);
    return text;
}

}  // namespace repeat
