// The stored text of a repeating task's rule under libFuzzer: whatever the
// bytes, parse_rule refuses them or gives a valid rule whose text reads back
// as the same rule, and the rule's words and days come without a crash, the
// days on or after the start and agreeing with falls_on and next_occurrence.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "calendar/repeat.h"
#include "storage/holidayfiles.h"

namespace {

using std::chrono::days;
using std::chrono::sys_days;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

const holidays::HolidayCalendar& shipped()
{
    static const holidays::HolidayCalendar calendar(shipped_arrangements());
    return calendar;
}

// A start from 1880 to 2069, picked by the bytes, so that the lunar table's
// ends and the years of the holiday arrangements are met.
repeat::Date start_of(const std::uint8_t* data, std::size_t size)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = sum * 31 + data[i];
    return repeat::Date{sys_days{DateCn::make_date(1880, 1, 1)} + days{sum % (190 * 365)}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<repeat::Rule> rule = repeat::parse_rule(text);
    if (!rule)
        return 0;
    check(repeat::is_valid(*rule), "parse_rule gave a rule is_valid refuses");
    check(repeat::parse_rule(repeat::rule_text(*rule)) == rule, "the rule's text reads back as another rule");
    check(text.empty() || rule->repeats(), "a text read as no repeat");

    const repeat::Date start = start_of(data, size);
    check(!repeat::describe(*rule, start).empty(), "a valid rule without words");
    const repeat::Span span(repeat::Date{sys_days{start} - days{20}}, repeat::Date{sys_days{start} + days{70}},
                            shipped());
    const std::vector<repeat::Date> found = repeat::occurrences(*rule, start, span);
    for (std::size_t i = 0; i < found.size(); ++i) {
        check(sys_days{found[i]} >= sys_days{start}, "a day before the start");
        check(i == 0 || sys_days{found[i - 1]} < sys_days{found[i]}, "days out of order");
        check(repeat::falls_on(*rule, start, found[i], shipped()), "a day falls_on denies");
    }
    const std::optional<repeat::Date> next = repeat::next_occurrence(*rule, start, span.first(), shipped());
    check(found.empty() ? !next || sys_days{*next} > sys_days{span.last()} : next == found.front(),
          "next_occurrence differs from the span's first day");
    const std::optional<repeat::Date> last = repeat::last_occurrence(*rule, start, shipped());
    check(!last || sys_days{*last} >= sys_days{start}, "a last day before the start");
    return 0;
}
