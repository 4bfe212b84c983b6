// The rules of repeating tasks: the stored text and what is refused, the
// days of each rule in known cases, the ends, the working days against the
// shipped holiday arrangements, the lunar rules over all of 1901-2050, and
// the four ways of asking (a span, a day, the next, the last) against each
// other and against a plain day-by-day reading of the rules.

#include "calendar/repeat.h"
#include "storage/holidayfiles.h"

#include <QtTest/QtTest>

#include <chrono>
#include <cstdio>
#include <set>

using namespace repeat;
using DateCn::make_date;
using std::chrono::days;
using std::chrono::sys_days;

// Registers Rule and Date for QTest data columns; the round-trip slots also compare Rules with ==
// through QCOMPARE.
Q_DECLARE_METATYPE(repeat::Rule)
Q_DECLARE_METATYPE(DateCn::Date)

namespace {

Date parse_date(const QString& iso)  // yyyy-mm-dd
{
    int y = 0, m = 0, d = 0;
    std::sscanf(iso.toLatin1().constData(), "%d-%d-%d", &y, &m, &d);
    return make_date(y, m, d);
}
// The year is zero-padded to four digits, so year 1 prints as 0001-01-01, as odd_inputs expects.
QString iso(Date d)
{
    return QString::asprintf("%04d-%02d-%02d", DateCn::year_of(d), DateCn::month_of(d), DateCn::day_of(d));
}
// An absent date prints as "none", the text the ends rows give when a series has no last day.
QString iso(const std::optional<Date>& d) { return d ? iso(*d) : QStringLiteral("none"); }
QStringList isos(const std::vector<Date>& days)
{
    QStringList list;
    for (const Date& d : days)
        list << iso(d);
    return list;
}
// Steps n days through sys_days, n may be negative; month and year lengths come from chrono.
Date add(Date d, int n) { return Date{sys_days{d} + days{n}}; }

// Rules built field by field; the others keep their defaults.
Rule every(Frequency frequency, int interval = 1)
{
    Rule r;
    r.frequency = frequency;
    r.interval = interval;
    return r;
}
// weekdays is a bit mask with bit 0 for Monday up to bit 6 for Sunday: 0b0010101 prints as
// MO,WE,FR and 0b1000000 as SU; 0 chooses none.
Rule weekly(int weekdays, int interval = 1)
{
    Rule r = every(Frequency::weekly, interval);
    r.weekdays = static_cast<std::uint8_t>(weekdays);
    return r;
}
// nth and weekday matter only for nth_weekday; weekday runs 1 = Monday to 7 = Sunday and nth -1
// means the last in the month.
Rule monthly(MonthlyBy by, int interval = 1, int nth = 0, int weekday = 0)
{
    Rule r = every(Frequency::monthly, interval);
    r.monthly_by = by;
    r.nth = nth;
    r.weekday = weekday;
    return r;
}
// The days are taken as given; is_valid refuses them unsorted, repeated, empty or above 30.
Rule lunar_monthly(std::vector<int> lunar_days)
{
    Rule r = every(Frequency::lunar_monthly);
    r.lunar_days = std::move(lunar_days);
    return r;
}

// The rule of a text the tests write; a failure of the test when it is refused.
Rule rule_of(const char* text)
{
    // qFail records the failure but does not leave this function, so a default Rule comes back and
    // the caller carries on with a rule that does not repeat.
    const auto rule = parse_rule(text);
    if (!rule)
        QTest::qFail(qPrintable(QString("a test rule is refused: ") + text), __FILE__, __LINE__);
    return rule.value_or(Rule{});
}

const holidays::HolidayCalendar& shipped()
{
    // A function-local static, so the shipped arrangements are read once, on first use, and shared
    // by every test.
    static const holidays::HolidayCalendar calendar(shipped_arrangements());
    return calendar;
}
// A calendar without arrangements: weekends off, weekdays working, used where holidays must not
// matter.
const holidays::HolidayCalendar no_holidays;

// The lunar day is the last two digits of the code's absolute value; a negative code marks a leap
// month, as the whole-range test counts it. A result of 0 matches no lunar rule below.
int lunar_day(Date d) { return std::abs(DateCn::lunar_code(d)) % 100; }

// The rules read day by day, the end left aside, for a day on or after the
// start: the plain reading the arithmetic of repeat.cpp must agree with.
bool plain_falls_on(const Rule& r, Date start, Date day)
{
    // ISO weekday: 1 for Monday up to 7 for Sunday.
    const auto weekday = [](Date d) { return static_cast<int>(std::chrono::weekday{sys_days{d}}.iso_encoding()); };
    // Months counted from year 0, so a difference gives whole calendar months across a year's end:
    // 2026-01 less 2025-12 is 1.
    const auto months = [](Date d) { return DateCn::year_of(d) * 12 + DateCn::month_of(d); };
    // Never negative, since the day is on or after the start.
    const int apart = static_cast<int>((sys_days{day} - sys_days{start}).count());
    switch (r.frequency) {
    case Frequency::none: return day == start;
    // From 2024-02-25 with interval 3: 02-28, then 03-02, because 2024 is a leap year.
    case Frequency::daily: return apart % r.interval == 0;
    case Frequency::workdays: {
        // The plain reading always uses the shipped calendar, so any comparison with it must pass
        // shipped() to the functions under test.
        const holidays::Mark mark = shipped().mark(day).mark;
        // A weekday counts unless marked off; a weekend day counts only when marked working.
        return weekday(day) <= 5 ? mark != holidays::Mark::day_off : mark == holidays::Mark::working_day;
    }
    case Frequency::weekly: {
        // Adding the start's weekday and taking the day's aligns both to their Mondays, so the
        // quotient counts Monday-based weeks: from Wednesday 2025-12-24, Sunday 12-28 gives (4 + 3
        // - 7) / 7 = 0 and Monday 2026-01-05 gives (12 + 3 - 1) / 7 = 2.
        const int weeks = (apart + weekday(start) - weekday(day)) / 7;
        // An empty mask falls back to the bit of the start's own weekday.
        const int mask = r.weekdays != 0 ? r.weekdays : 1 << (weekday(start) - 1);
        return weeks % r.interval == 0 && (mask >> (weekday(day) - 1) & 1) != 0;
    }
    case Frequency::monthly: {
        // The interval is counted in calendar months from the start's month, whatever the day.
        if ((months(day) - months(start)) % r.interval != 0)
            return false;
        // A day is its month's last when the next day is in another month.
        const bool last_of_month = DateCn::month_of(add(day, 1)) != DateCn::month_of(day);
        switch (r.monthly_by) {
        // A month without the start's day has no day in the series, so the 31st falls in seven
        // months a year.
        case MonthlyBy::day_of_month: return DateCn::day_of(day) == DateCn::day_of(start);
        case MonthlyBy::last_day: return last_of_month;
        case MonthlyBy::nth_weekday:
            // The last such weekday is one whose day a week later is in another month; otherwise
            // (day - 1) / 7 + 1 gives which one it is, so the 9th is the second.
            return weekday(day) == r.weekday && (r.nth == -1 ? DateCn::month_of(add(day, 7)) != DateCn::month_of(day)
                                                             : (DateCn::day_of(day) - 1) / 7 + 1 == r.nth);
        }
        return false;
    }
    case Frequency::yearly:
        // Month and day must both match, so a 29 February start falls only in leap years the
        // interval reaches.
        return (DateCn::year_of(day) - DateCn::year_of(start)) % r.interval == 0 &&
               DateCn::month_of(day) == DateCn::month_of(start) && DateCn::day_of(day) == DateCn::day_of(start);
    case Frequency::lunar_monthly: {
        const int d = lunar_day(day);
        const bool chosen = std::find(r.lunar_days.begin(), r.lunar_days.end(), d) != r.lunar_days.end();
        const bool thirtieth = std::find(r.lunar_days.begin(), r.lunar_days.end(), 30) != r.lunar_days.end();
        // Choosing 30 also takes the 29th of a short month, the 29th whose next day is a 1st, so
        // every lunar month gets one day.
        return d != 0 && (chosen || (d == 29 && lunar_day(add(day, 1)) == 1 && thirtieth));
    }
    case Frequency::lunar_yearly:
        // Defers to DateCn::falls_on with YearlyLunar; a start without a lunar date gives no day.
        return DateCn::has_lunar_date(start) && DateCn::falls_on(DateCn::Recurrence::YearlyLunar, start, day);
    }
    return false;
}

// The series' days from `first` to `last` read day by day, the end applied
// by counting from the start.
std::vector<Date> plain_days(const Rule& r, Date start, Date first, Date last)
{
    std::vector<Date> found;
    int counted = 0;
    // The walk begins at the start, not at first, so a count also takes in the days before first.
    for (sys_days d{start}; d <= sys_days{last}; d += days{1}) {
        // The until date itself is included; the walk stops only once past it.
        if (r.end == End::until_date && d > sys_days{r.until})
            break;
        // Checked before the day: the walk stops just after the count-th day has been found.
        if (r.end == End::after_count && counted == r.count)
            break;
        if (!plain_falls_on(r, start, Date{d}))
            continue;
        ++counted;
        // Days before first are counted toward the end but not returned.
        if (d >= sys_days{first})
            found.emplace_back(d);
    }
    return found;
}

}  // namespace

// Table-driven tests of the repeat functions; most slots check results against plain_days, the
// day-by-day reading above.
class TestRepeat : public QObject {
    Q_OBJECT
private slots:
    void text_round_trip_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("text");
        // Each row is named by its first argument and holds a Rule with its stored text.
        const auto row = [](const char* name, Rule rule, const char* text) { QTest::newRow(name) << rule << text; };
        // One Rule is changed step by step, so each row keeps the fields of the row before except
        // those reset.
        Rule r;
        row("no repeat", r, "");
        r.frequency = Frequency::daily;
        row("daily", r, "FREQ=DAILY");
        r.interval = 3;
        r.end = End::after_count;
        r.count = 10;
        // INTERVAL and COUNT are written only when they differ from the defaults, in the order
        // FREQ, INTERVAL, BYDAY, then the end.
        row("every 3 days, 10 times", r, "FREQ=DAILY;INTERVAL=3;COUNT=10");
        r = weekly(0b0010101, 2);
        r.end = End::until_date;
        r.until = make_date(2027, 6, 30);
        row("every 2 weeks, until", r, "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;UNTIL=20270630");
        // A weekly rule with no weekdays writes no BYDAY.
        row("weekly without weekdays", weekly(0), "FREQ=WEEKLY");
        row("weekly, Sunday", weekly(0b1000000, 1), "FREQ=WEEKLY;BYDAY=SU");
        row("monthly", monthly(MonthlyBy::day_of_month), "FREQ=MONTHLY");
        row("second Monday", monthly(MonthlyBy::nth_weekday, 1, 2, 1), "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2");
        row("last Friday every 2 months", monthly(MonthlyBy::nth_weekday, 2, -1, 5),
            "FREQ=MONTHLY;INTERVAL=2;BYDAY=FR;BYSETPOS=-1");
        row("last day", monthly(MonthlyBy::last_day, 1), "FREQ=MONTHLY;BYMONTHDAY=-1");
        row("yearly every 999", every(Frequency::yearly, 999), "FREQ=YEARLY;INTERVAL=999");
        r = every(Frequency::workdays);
        r.end = End::after_count;
        r.count = max_count;
        // max_count prints as 99999.
        row("workdays", r, "WORKDAY;COUNT=99999");
        r = every(Frequency::lunar_monthly);
        r.lunar_days = {1, 15};
        row("lunar monthly", r, "LUNAR-MONTHLY;DAYS=1,15");
        r.lunar_days = {30};
        r.end = End::until_date;
        r.until = make_date(1, 1, 1);
        // The until date keeps four year digits, so year 1 reads 00010101.
        row("lunar monthly, until year 1", r, "LUNAR-MONTHLY;DAYS=30;UNTIL=00010101");
        r = every(Frequency::lunar_yearly);
        r.end = End::until_date;
        r.until = make_date(9999, 12, 31);
        row("lunar yearly", r, "LUNAR-YEARLY;UNTIL=99991231");
    }
    void text_round_trip()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, text);
        // Each row must be valid, print as its text, and parse back to an equal Rule.
        QVERIFY(is_valid(rule));
        QCOMPARE(QString::fromStdString(rule_text(rule)), text);
        QCOMPARE(parse_rule(text.toStdString()), std::optional<Rule>(rule));
    }

    // Every combination of the fields each frequency uses comes back whole.
    void every_valid_rule_round_trips()
    {
        std::vector<Rule> rules;
        // max_interval is included; the invalid rows show 999 is taken and 1000 refused.
        for (const int interval : {1, 2, 7, max_interval}) {
            for (const Frequency f : {Frequency::daily, Frequency::yearly})
                rules.push_back(every(f, interval));
            // All 128 masks, 0 included.
            for (int mask = 0; mask < 128; ++mask)
                rules.push_back(weekly(mask, interval));
            for (const MonthlyBy by : {MonthlyBy::day_of_month, MonthlyBy::last_day})
                rules.push_back(monthly(by, interval));
            for (const int nth : {-1, 1, 2, 3, 4})
                for (int weekday = 1; weekday <= 7; ++weekday)
                    rules.push_back(monthly(MonthlyBy::nth_weekday, interval, nth, weekday));
        }
        rules.push_back(every(Frequency::workdays));
        rules.push_back(every(Frequency::lunar_yearly));
        // Steps of first up to 30 give sorted lists without repeats: first = 7 gives 7, 14, 21, 28
        // and first = 30 gives 30 alone.
        for (int first = 1; first <= 30; ++first) {
            Rule r = every(Frequency::lunar_monthly);
            for (int d = first; d <= 30; d += first)
                r.lunar_days.push_back(d);
            rules.push_back(r);
        }
        int checked = 0;
        for (const Rule& base : rules) {
            // Five ends for each rule: never, a count of 1, max_count, until 2000-02-29 and until
            // 0001-01-01.
            for (int end = 0; end < 5; ++end) {
                Rule r = base;
                r.end = end == 0 ? End::never : end <= 2 ? End::after_count : End::until_date;
                // An unused count stays 0 and an unused until stays the default Date, since the
                // invalid rows refuse a count beside never.
                r.count = end == 1 ? 1 : end == 2 ? max_count : 0;
                r.until = end == 3 ? make_date(2000, 2, 29) : end == 4 ? make_date(1, 1, 1) : Date{};
                QVERIFY2(is_valid(r), qPrintable(QString::fromStdString(rule_text(r))));
                const std::string text = rule_text(r);
                QVERIFY2(parse_rule(text) == r, text.c_str());
                // describe must give words for every valid rule.
                QVERIFY(!repeat::describe(r, make_date(2026, 5, 31)).empty());
                ++checked;
            }
        }
        // Proves every rule passed through all five ends.
        QCOMPARE(checked, 5 * static_cast<int>(rules.size()));
    }

    // Other programs write the same rules in other ways.
    void other_spellings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        // Each text is parsed and printed again; the stored form is upper case in a fixed field
        // order.
        QTest::newRow("lower case") << "freq=weekly;byday=mo,fr"
                                    << "FREQ=WEEKLY;BYDAY=MO,FR";
        QTest::newRow("parts in another order") << "COUNT=5;INTERVAL=2;FREQ=DAILY"
                                                << "FREQ=DAILY;INTERVAL=2;COUNT=5";
        QTest::newRow("nth weekday in BYDAY") << "FREQ=MONTHLY;BYDAY=2MO"
                                              << "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2";
        QTest::newRow("signed nth weekday") << "FREQ=MONTHLY;BYDAY=+3TH"
                                            << "FREQ=MONTHLY;BYDAY=TH;BYSETPOS=3";
        QTest::newRow("last weekday in BYDAY") << "FREQ=MONTHLY;BYDAY=-1FR"
                                               << "FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1";
        QTest::newRow("BYSETPOS first") << "FREQ=MONTHLY;BYSETPOS=1;BYDAY=SU"
                                        << "FREQ=MONTHLY;BYDAY=SU;BYSETPOS=1";
        QTest::newRow("interval 1 written") << "FREQ=YEARLY;INTERVAL=1"
                                            << "FREQ=YEARLY";
        QTest::newRow("leading zeros") << "FREQ=DAILY;INTERVAL=007"
                                       << "FREQ=DAILY;INTERVAL=7";
        QTest::newRow("weekdays in any order") << "FREQ=WEEKLY;BYDAY=SU,MO"
                                               << "FREQ=WEEKLY;BYDAY=MO,SU";
        // WKST=MO is taken and dropped; the broken texts refuse WKST=SU with an interval of 2,
        // while the next row takes it with interval 1.
        QTest::newRow("week starting Monday") << "FREQ=WEEKLY;INTERVAL=2;WKST=MO"
                                              << "FREQ=WEEKLY;INTERVAL=2";
        QTest::newRow("week start that changes nothing") << "FREQ=WEEKLY;WKST=SU;BYDAY=TU"
                                                         << "FREQ=WEEKLY;BYDAY=TU";
        QTest::newRow("lunar days unsorted") << "lunar-monthly;days=15,1"
                                             << "LUNAR-MONTHLY;DAYS=1,15";
        QTest::newRow("lunar end first") << "LUNAR-YEARLY;COUNT=3"
                                         << "LUNAR-YEARLY;COUNT=3";
    }
    void other_spellings()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        const auto rule = parse_rule(text.toStdString());
        QVERIFY(rule);
        QCOMPARE(QString::fromStdString(rule_text(*rule)), stored);
    }

    void broken_texts_data()
    {
        QTest::addColumn<QString>("text");
        // Every text here must be refused, covering syntax, ranges, dates, fields a Rule cannot
        // hold and this program's own rule words.
        for (const char* text :
             {// Not a rule.
              " ", ";", "FREQ", "FREQ=", "=DAILY", "DAILY", "FREQ=HOURLY", "FREQ=SECONDLY", "RRULE:FREQ=DAILY",
              "FREQ=DAILY;", ";FREQ=DAILY", "FREQ=DAILY;;COUNT=2", "FREQ=DAILY ;COUNT=2", "FREQ=DAILY;FREQ=DAILY",
              "INTERVAL=2", "FREQ=DAILY;BYHOUR=9", "FREQ=DAILY;X-NAME=1", "FREQ=DAILY;COUNT=2;UNTIL=20270101",
              "FREQ=DAILY;COUNT=2;COUNT=3",
              // Numbers out of range or not numbers.
              "FREQ=DAILY;INTERVAL=0", "FREQ=DAILY;INTERVAL=1000", "FREQ=DAILY;INTERVAL=-1", "FREQ=DAILY;INTERVAL=+2",
              "FREQ=DAILY;INTERVAL=", "FREQ=DAILY;INTERVAL=2x", "FREQ=DAILY;INTERVAL=99999999999999999999",
              "FREQ=DAILY;COUNT=0", "FREQ=DAILY;COUNT=100000", "FREQ=DAILY;COUNT=1.5",
              // Dates.
              "FREQ=DAILY;UNTIL=20270230", "FREQ=DAILY;UNTIL=2027063", "FREQ=DAILY;UNTIL=00000101",
              "FREQ=DAILY;UNTIL=20270630T235959Z", "FREQ=DAILY;UNTIL=2027-06-30", "FREQ=DAILY;UNTIL=20271301",
              // What the rule cannot hold.
              "FREQ=DAILY;BYDAY=MO", "FREQ=YEARLY;BYMONTH=3", "FREQ=YEARLY;BYMONTHDAY=1", "FREQ=WEEKLY;BYDAY=1MO",
              "FREQ=WEEKLY;BYDAY=MO,MO", "FREQ=WEEKLY;BYDAY=MO,", "FREQ=WEEKLY;BYDAY=XX",
              "FREQ=WEEKLY;BYDAY=", "FREQ=WEEKLY;BYMONTHDAY=-1", "FREQ=WEEKLY;INTERVAL=2;WKST=SU",
              "FREQ=WEEKLY;WKST=XX", "FREQ=MONTHLY;BYMONTHDAY=15", "FREQ=MONTHLY;BYMONTHDAY=-2",
              "FREQ=MONTHLY;BYDAY=MO", "FREQ=MONTHLY;BYDAY=5MO", "FREQ=MONTHLY;BYDAY=-2MO", "FREQ=MONTHLY;BYDAY=0MO",
              "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=5", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=0",
              "FREQ=MONTHLY;BYDAY=MO,TU;BYSETPOS=1", "FREQ=MONTHLY;BYDAY=2MO;BYSETPOS=2", "FREQ=MONTHLY;BYSETPOS=1",
              "FREQ=MONTHLY;BYMONTHDAY=-1;BYSETPOS=1", "FREQ=MONTHLY;BYMONTHDAY=-1;BYDAY=MO",
              // Velkin's own rules.
              "WORKDAYS", "WORKDAY;INTERVAL=2", "WORKDAY;DAYS=1", "WORKDAY;COUNT=0", "WORKDAY;FREQ=DAILY",
              "LUNAR-MONTHLY", "LUNAR-MONTHLY;DAYS=", "LUNAR-MONTHLY;DAYS=0", "LUNAR-MONTHLY;DAYS=31",
              "LUNAR-MONTHLY;DAYS=1,1", "LUNAR-MONTHLY;DAYS=1,,15", "LUNAR-MONTHLY;DAYS=-1",
              "LUNAR-MONTHLY;DAYS=1;DAYS=2", "LUNAR-YEARLY;MONTH=7;DAY=15", "LUNAR-YEARLY;UNTIL=2027", "LUNAR-WEEKLY",
              "X-VELKIN-RULE:WORKDAY"}) {
            // The text is also the row's name.
            QTest::newRow(text) << text;
        }
        // A hundred COUNT fields, each repeating one already given.
        QTest::newRow("very long") << QString("FREQ=DAILY;") + QString("COUNT=1;").repeated(100);
        QTest::newRow("a line break") << "FREQ=DAILY\n";
        QTest::newRow("not ASCII") << QStringLiteral("FREQ=DAILY;INTERVAL=２");
        // The length 19 keeps the NUL and what follows it inside the QString.
        QTest::newRow("a NUL") << QString::fromLatin1("FREQ=DAILY\0;COUNT=2", 19);
    }
    void broken_texts()
    {
        QFETCH(QString, text);
        const QByteArray bytes = text.toUtf8();
        // The explicit size keeps the embedded NUL and the full-width digit in what the parser
        // receives.
        QCOMPARE(parse_rule(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                 std::optional<Rule>());
    }

    // A rule is_valid refuses gives no text, no words and no days.
    void invalid_rules_give_nothing_data()
    {
        QTest::addColumn<Rule>("rule");
        // Copies the rule, applies the change and returns the copy, so each row starts from the
        // same base.
        const auto with = [](Rule r, auto change) {
            change(r);
            return r;
        };
        const Rule daily = every(Frequency::daily);
        QTest::newRow("interval 0") << with(daily, [](Rule& r) { r.interval = 0; });
        QTest::newRow("interval 1000") << with(daily, [](Rule& r) { r.interval = 1000; });
        // The end is after_count while count keeps its default 0.
        QTest::newRow("count 0") << with(daily, [](Rule& r) { r.end = End::after_count; });
        // A count set while the end stays never.
        QTest::newRow("count beside never") << with(daily, [](Rule& r) { r.count = 3; });
        QTest::newRow("no until date") << with(daily, [](Rule& r) { r.end = End::until_date; });
        QTest::newRow("until 30 February")
            << with(daily, [](Rule& r) { (r.end = End::until_date, r.until = make_date(2027, 2, 30)); });
        QTest::newRow("until the year 10000")
            << with(daily, [](Rule& r) { (r.end = End::until_date, r.until = make_date(10000, 1, 1)); });
        // Enum values outside their declared members, made with static_cast.
        QTest::newRow("an end out of its enum") << with(daily, [](Rule& r) { r.end = static_cast<End>(9); });
        QTest::newRow("a frequency out of its enum")
            << with(daily, [](Rule& r) { r.frequency = static_cast<Frequency>(42); });
        QTest::newRow("weekdays on a daily rule") << with(daily, [](Rule& r) { r.weekdays = 1; });
        QTest::newRow("an eighth weekday") << weekly(0x80, 1);
        QTest::newRow("fifth Monday") << monthly(MonthlyBy::nth_weekday, 1, 5, 1);
        QTest::newRow("weekday 0") << monthly(MonthlyBy::nth_weekday, 1, 1, 0);
        QTest::newRow("nth on the last day") << monthly(MonthlyBy::last_day, 1, 1, 1);
        QTest::newRow("monthly by out of its enum") << monthly(static_cast<MonthlyBy>(7), 1);
        QTest::newRow("workdays every 2") << every(Frequency::workdays, 2);
        QTest::newRow("no lunar day") << every(Frequency::lunar_monthly);
        QTest::newRow("lunar day 31") << with(every(Frequency::lunar_monthly), [](Rule& r) { r.lunar_days = {31}; });
        QTest::newRow("lunar days unsorted") << with(every(Frequency::lunar_monthly), [](Rule& r) {
            r.lunar_days = {15, 1};
        });
        QTest::newRow("lunar days twice") << with(every(Frequency::lunar_monthly), [](Rule& r) {
            r.lunar_days = {1, 1};
        });
        QTest::newRow("lunar days on a yearly rule")
            << with(every(Frequency::lunar_yearly), [](Rule& r) { r.lunar_days = {1}; });
        // A rule that does not repeat must have no end.
        QTest::newRow("no repeat with an end")
            << with(Rule{}, [](Rule& r) { (r.end = End::after_count, r.count = 2); });
    }
    void invalid_rules_give_nothing()
    {
        QFETCH(Rule, rule);
        const Date start = make_date(2026, 1, 1);
        QVERIFY(!is_valid(rule));
        QCOMPARE(rule_text(rule), std::string());
        QCOMPARE(repeat::describe(rule, start), std::string());
        // Every way of asking gives nothing for these rules.
        QVERIFY(occurrences(rule, start, Span(start, make_date(2026, 12, 31), shipped())).empty());
        QVERIFY(!falls_on(rule, start, start, shipped()));
        QVERIFY(!next_occurrence(rule, start, start, shipped()));
        QVERIFY(!last_occurrence(rule, start, shipped()));
    }

    void describe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("words");
        const auto row = [](const char* text, const char* start, const char* words) {
            QTest::newRow(words) << text << start << QString::fromUtf8(words);
        };
        row("", "2026-05-31", "不重复");
        row("FREQ=DAILY", "2026-05-31", "每天");
        row("FREQ=DAILY;INTERVAL=3", "2026-05-31", "每 3 天");
        row("WORKDAY", "2026-05-31", "每个工作日（含调休）");
        row("FREQ=WEEKLY;BYDAY=MO,WE,FR", "2026-05-31", "每周一、三、五");
        // Without weekdays the start's weekday is named; 2026-05-31 is a Sunday.
        row("FREQ=WEEKLY", "2026-05-31", "每周日");
        row("FREQ=WEEKLY;INTERVAL=2;BYDAY=FR", "2026-05-31", "每 2 周的周五");
        row("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SA", "2026-05-31", "每 2 周的周二、六");
        // A monthly rule names the start's day of the month.
        row("FREQ=MONTHLY", "2026-05-31", "每月 31 日");
        row("FREQ=MONTHLY;INTERVAL=3", "2026-05-31", "每 3 个月的 31 日");
        row("FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2", "2026-05-31", "每月第二个星期一");
        row("FREQ=MONTHLY;INTERVAL=2;BYDAY=SU;BYSETPOS=4", "2026-05-31", "每 2 个月的第四个星期日");
        row("FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1", "2026-05-31", "每月最后一个星期五");
        row("FREQ=MONTHLY;BYMONTHDAY=-1", "2026-05-31", "每月最后一天");
        row("FREQ=YEARLY", "2024-02-29", "每年 2 月 29 日");
        row("FREQ=YEARLY;INTERVAL=4", "2024-02-29", "每 4 年的 2 月 29 日");
        row("LUNAR-MONTHLY;DAYS=1,15", "2026-05-31", "农历每月初一、十五");
        row("LUNAR-MONTHLY;DAYS=30", "2026-05-31", "农历每月三十");
        row("LUNAR-YEARLY", "1990-09-03", "农历每年七月十五");
        // The start lies in a leap month, and the words name the month without marking it.
        row("LUNAR-YEARLY", "2023-03-22", "农历每年二月初一");  // 闰二月初一
        row("FREQ=DAILY;COUNT=10", "2026-05-31", "每天，共 10 次");
        row("WORKDAY;UNTIL=20270630", "2026-05-31", "每个工作日（含调休），到 2027-06-30");
    }
    void describe()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, words);
        // Rule texts are ASCII, so toLatin1 passes them unchanged.
        QCOMPARE(QString::fromStdString(repeat::describe(rule_of(text.toLatin1().constData()), parse_date(start))),
                 words);
    }

    // Known days of the Gregorian rules: the rule, its start, a range and
    // the days in it.
    void gregorian_days_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, const char* text, const char* start, const char* to,
                            const QString& expected) {
            // The expected days are one text split at spaces.
            QTest::newRow(name) << text << start << to << expected.split(' ');
        };
        row("the 31st: seven months a year", "FREQ=MONTHLY", "2025-01-31", "2025-12-31",
            "2025-01-31 2025-03-31 2025-05-31 2025-07-31 2025-08-31 2025-10-31 2025-12-31");
        row("the 30th skips February", "FREQ=MONTHLY;INTERVAL=1", "2024-01-30", "2024-04-30",
            "2024-01-30 2024-03-30 2024-04-30");
        row("the 31st every 2 months from March", "FREQ=MONTHLY;INTERVAL=2", "2025-03-31", "2026-03-31",
            "2025-03-31 2025-05-31 2025-07-31 2026-01-31 2026-03-31");
        // 2100 is not a leap year, so the series jumps from 2096 to 2104.
        row("29 February: leap years only, not 2100", "FREQ=YEARLY", "2092-02-29", "2108-12-31",
            "2092-02-29 2096-02-29 2104-02-29 2108-02-29");
        // From 2024 every 3 years: 2027, 2030 and 2033 are not leap years, so the next is 2036,
        // then every 12 years.
        row("29 February every 3 years", "FREQ=YEARLY;INTERVAL=3", "2024-02-29", "2060-12-31",
            "2024-02-29 2036-02-29 2048-02-29 2060-02-29");
        row("second Monday", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2", "2026-01-01", "2026-06-30",
            "2026-01-12 2026-02-09 2026-03-09 2026-04-13 2026-05-11 2026-06-08");
        row("fourth Thursday every 2 months", "FREQ=MONTHLY;INTERVAL=2;BYDAY=4TH", "2026-01-01", "2026-12-31",
            "2026-01-22 2026-03-26 2026-05-28 2026-07-23 2026-09-24 2026-11-26");
        // The start is after January's second Monday, 01-12, so January gives nothing and the
        // series begins in March.
        row("second Monday from after the first month's", "FREQ=MONTHLY;INTERVAL=2;BYDAY=2MO", "2026-01-20",
            "2026-07-31", "2026-03-09 2026-05-11 2026-07-13");
        row("last Friday", "FREQ=MONTHLY;BYDAY=-1FR", "2026-01-01", "2026-06-30",
            "2026-01-30 2026-02-27 2026-03-27 2026-04-24 2026-05-29 2026-06-26");
        row("last day of the month", "FREQ=MONTHLY;BYMONTHDAY=-1", "2024-01-15", "2024-05-31",
            "2024-01-31 2024-02-29 2024-03-31 2024-04-30 2024-05-31");
        // Weeks run Monday to Sunday: the week of 12-22 gives 12-24 and 12-28, the week of 12-29
        // is skipped, and the week of 2026-01-05 counts.
        row("every 2 weeks, three days, across the year's end", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,SU", "2025-12-24",
            "2026-01-26", "2025-12-24 2025-12-28 2026-01-05 2026-01-07 2026-01-11 2026-01-19 2026-01-21 2026-01-25");
        // 2025-12-31 is a Wednesday, so every third Wednesday.
        row("weekly without a weekday: the start's", "FREQ=WEEKLY;INTERVAL=3", "2025-12-31", "2026-02-28",
            "2025-12-31 2026-01-21 2026-02-11");
        row("every 3 days across February", "FREQ=DAILY;INTERVAL=3", "2024-02-25", "2024-03-10",
            "2024-02-25 2024-02-28 2024-03-02 2024-03-05 2024-03-08");
        // 1899-12-31 plus 100 days is 1900-04-10, 1900 not being a leap year; Gregorian rules
        // reach before the lunar table.
        row("daily from before 1901", "FREQ=DAILY;INTERVAL=100", "1899-12-31", "1900-12-31",
            "1899-12-31 1900-04-10 1900-07-19 1900-10-27");
        row("daily up to the last day of 9999", "FREQ=DAILY", "9999-12-29", "9999-12-31",
            "9999-12-29 9999-12-30 9999-12-31");
    }
    void gregorian_days()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        const Rule rule = rule_of(text.toLatin1().constData());
        const Date first = parse_date(start);
        // Spans start at the series' start and use no_holidays.
        QCOMPARE(isos(occurrences(rule, first, Span(first, parse_date(to), no_holidays))), expected);
    }

    // COUNT and UNTIL for every frequency: how many days, and the last.
    void ends_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("last");
        const auto row = [](const char* text, const char* start, int days, const char* last) {
            QTest::newRow(text) << text << start << days << last;
        };
        // 03-01, 03, 05, 07 and 09.
        row("FREQ=DAILY;INTERVAL=2;COUNT=5", "2026-03-01", 5, "2026-03-09");
        row("FREQ=DAILY;UNTIL=20260305", "2026-03-01", 5, "2026-03-05");
        // An until before the start gives no days and no last day.
        row("FREQ=DAILY;UNTIL=20260228", "2026-03-01", 0, "none");
        row("FREQ=DAILY;COUNT=1", "2026-03-01", 1, "2026-03-01");
        // The Sunday start is not a chosen weekday and is not counted: 03-02, 03-06, 03-09.
        row("FREQ=WEEKLY;BYDAY=MO,FR;COUNT=3", "2026-03-01", 3, "2026-03-09");  // the start is a Sunday
        row("FREQ=WEEKLY;BYDAY=TU;UNTIL=20260331", "2026-03-01", 5, "2026-03-31");
        // Months without a 31st do not count toward the four: January, March, May, July.
        row("FREQ=MONTHLY;COUNT=4", "2026-01-31", 4, "2026-07-31");
        row("FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2;COUNT=3", "2026-01-20", 3, "2026-04-13");
        // The until of 05-30 leaves out 05-31.
        row("FREQ=MONTHLY;BYMONTHDAY=-1;UNTIL=20260530", "2026-01-01", 4, "2026-04-30");
        row("FREQ=YEARLY;COUNT=3", "2024-02-29", 3, "2032-02-29");
        // The next 29 February, in 2028, is past the until.
        row("FREQ=YEARLY;UNTIL=20270228", "2024-02-29", 1, "2024-02-29");
        row("WORKDAY;COUNT=3", "2026-09-30", 3, "2026-10-09");  // past the National Day holiday
        // 10-08, 10-09 and the working Saturday 10-10.
        row("WORKDAY;UNTIL=20261010", "2026-10-01", 3, "2026-10-10");
        // The start is a day off, so the one day is the first working day after the block.
        row("WORKDAY;COUNT=1", "2026-10-03", 1, "2026-10-08");
        row("LUNAR-MONTHLY;DAYS=1,15;COUNT=3", "2027-01-01", 3, "2027-02-06");
        row("LUNAR-MONTHLY;DAYS=30;UNTIL=20270301", "2027-01-01", 2, "2027-02-05");
        // Only two of the three 15ths lie within the lunar table.
        row("LUNAR-MONTHLY;DAYS=15;COUNT=3", "2050-11-01", 2, "2050-12-28");  // ends in 2050
        row("LUNAR-YEARLY;COUNT=3", "1990-09-03", 3, "1992-08-13");
        row("LUNAR-YEARLY;UNTIL=20250101", "2023-03-22", 2, "2024-03-10");
        row("LUNAR-YEARLY;COUNT=5", "2048-09-20", 3, "2050-09-28");  // 八月十三; ends in 2050
    }
    void ends()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(int, days);
        QFETCH(QString, last);
        const Rule rule = rule_of(text.toLatin1().constData());
        const Date first = parse_date(start);
        // The span reaches 2060, past every end in the rows.
        const std::vector<Date> found = occurrences(rule, first, Span(first, make_date(2060, 12, 31), shipped()));
        QCOMPARE(static_cast<int>(found.size()), days);
        QCOMPARE(iso(last_occurrence(rule, first, shipped())), last);
        if (!found.empty()) {
            QCOMPARE(iso(found.back()), last);
            // Past the last day, neither next_occurrence nor falls_on finds any.
            QVERIFY(!next_occurrence(rule, first, add(found.back(), 1), shipped()));
            QVERIFY(!falls_on(rule, first, add(found.back(), 1), shipped()));
        }
        QCOMPARE(isos(found), isos(plain_days(rule, first, first, make_date(2060, 12, 31))));
    }

    // Every count from 1 and an UNTIL on every day: the last day is the
    // nth, or the last on or before the date, of the rule read day by day.
    void every_count_and_every_until_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        for (const char* start : {"2024-02-29", "2026-01-31"})
            for (const char* text :
                 {"FREQ=DAILY;INTERVAL=4", "FREQ=WEEKLY;BYDAY=TU,TH,SU", "FREQ=WEEKLY;INTERVAL=4;BYDAY=MO,SA",
                  "FREQ=WEEKLY;INTERVAL=2", "FREQ=WEEKLY;INTERVAL=3;BYDAY=WE,SU", "FREQ=MONTHLY",
                  "FREQ=MONTHLY;INTERVAL=3;BYDAY=1MO", "FREQ=MONTHLY;BYDAY=-1SA",
                  "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=-1", "FREQ=YEARLY", "WORKDAY", "LUNAR-MONTHLY;DAYS=1,29",
                  "LUNAR-MONTHLY;DAYS=30", "LUNAR-YEARLY", ""})
                QTest::newRow(QByteArray(text) + " from " + start) << text << start;
    }
    void every_count_and_every_until()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        const Rule endless = rule_of(text.toLatin1().constData());
        const Date first = parse_date(start);
        // The endless rule read day by day to 2040, the reference for every count and until below.
        const std::vector<Date> plain = plain_days(endless, first, first, make_date(2040, 12, 31));
        // At most 60 counts; a rule that does not repeat has one day, so n is 1 for it.
        const int n = std::min<int>(60, static_cast<int>(plain.size()));
        const Span years(first, make_date(2040, 12, 31), shipped());
        for (int count = 1; count <= n; ++count) {
            Rule r = endless;
            // A rule that does not repeat is left without an end, and its one day stands for every
            // count.
            if (r.repeats())
                (r.end = End::after_count, r.count = count);
            QCOMPARE(iso(last_occurrence(r, first, shipped())), iso(plain[static_cast<std::size_t>(count - 1)]));
            QCOMPARE(occurrences(r, first, years).size(), static_cast<std::size_t>(r.repeats() ? count : 1));
            // From the middle on, the days counted before the span.
            const auto middle = plain.begin() + count / 2, end = plain.begin() + (r.repeats() ? count : 1);
            if (middle < end)
                QCOMPARE(occurrences(r, first, Span(*middle, add(*(end - 1), 400), shipped())),
                         std::vector<Date>(middle, end));
        }
        // Every until from three days before the start through the nth plain day.
        for (sys_days until = sys_days{first} - days{3}; until <= sys_days{plain[n - 1]}; until += days{1}) {
            Rule r = endless;
            if (r.repeats())
                (r.end = End::until_date, r.until = Date{until});
            // The last plain day on or before the until; none when the until precedes them all.
            const auto last = std::find_if(plain.rbegin(), plain.rend(), [&](Date d) { return sys_days{d} <= until; });
            if (r.repeats())
                QCOMPARE(iso(last_occurrence(r, first, shipped())),
                         last == plain.rend() ? QString("none") : iso(*last));
        }
    }

    // Monday to Friday less 休, with 班, as the shipped arrangements mark
    // 2007-2026; Monday to Friday in a year without one.
    void workdays_follow_the_arrangements()
    {
        const Rule rule = every(Frequency::workdays);
        // From 2006 to 2031, so years without an arrangement lie on both sides of 2007-2026.
        const Date start = make_date(2006, 1, 1);
        const Span span(start, make_date(2031, 12, 31), shipped());
        const std::vector<Date> found = occurrences(rule, start, span);
        const std::set<sys_days> on(found.begin(), found.end());
        int off_weekdays = 0, working_weekends = 0;
        for (sys_days d{start}; d <= sys_days{span.last()}; d += days{1}) {
            const bool weekend = std::chrono::weekday{d}.iso_encoding() >= 6;
            const holidays::Mark mark = shipped().mark(Date{d}).mark;
            // Inside 2007-2026 the marks decide as in plain_falls_on; outside, Monday to Friday
            // only.
            const bool expected =
                DateCn::year_of(Date{d}) >= 2007 && DateCn::year_of(Date{d}) <= 2026
                    ? (weekend ? mark == holidays::Mark::working_day : mark != holidays::Mark::day_off)
                    : !weekend;
            off_weekdays += !weekend && !expected;
            working_weekends += weekend && expected;
            // Each day is listed exactly when expected.
            QVERIFY2(on.count(d) == (expected ? 1u : 0u), qPrintable(iso(Date{d})));
        }
        // The arrangements do move days: well over a hundred each way.
        QVERIFY(off_weekdays > 300);
        QVERIFY(working_weekends > 100);

        // 晨会 every working day, in the National Day week of 2026.
        const Date morning = make_date(2026, 9, 1);
        // Monday 09-28 to Sunday 10-11.
        const Span october(make_date(2026, 9, 28), make_date(2026, 10, 11), shipped());
        QCOMPARE(isos(occurrences(rule, morning, october)),
                 QString("2026-09-28 2026-09-29 2026-09-30 2026-10-08 2026-10-09 2026-10-10").split(' '));
        QVERIFY(falls_on(rule, morning, make_date(2026, 10, 10), shipped()));  // a Saturday, 班
        for (int day = 1; day <= 7; ++day)
            QVERIFY(!falls_on(rule, morning, make_date(2026, 10, day), shipped()));
        // From 10-01 the next day skips the whole block.
        QCOMPARE(iso(next_occurrence(rule, morning, make_date(2026, 10, 1), shipped())), QString("2026-10-08"));
        // Without the arrangements the same week is Monday to Friday.
        QVERIFY(falls_on(rule, morning, make_date(2026, 10, 1), no_holidays));
        QVERIFY(!falls_on(rule, morning, make_date(2026, 10, 10), no_holidays));
    }

    // 初一 and 三十 in every lunar month, leap months included, 1901-2050.
    void lunar_monthly_whole_range()
    {
        const Date start = make_date(1901, 1, 1);
        const Date end = make_date(2050, 12, 31);
        // Wider than the lunar table, so any day produced outside it would show.
        const Span all(make_date(1900, 1, 1), make_date(2052, 12, 31), no_holidays);
        const Rule first = lunar_monthly({1}), thirtieth = lunar_monthly({30}), both = lunar_monthly({29, 30});

        std::vector<Date> month_starts, month_ends;
        int leap_months = 0;
        for (sys_days d{start}; d <= sys_days{end}; d += days{1}) {
            const DateCn::LunarCode code = DateCn::lunar_code(Date{d});
            // A code of 1 or -1 is the first day of a month or of a leap month.
            if (code % 100 == 1 || code % 100 == -1) {
                month_starts.emplace_back(d);
                leap_months += code < 0;
            }
            // The day before a 1st is a month's last day, the 29th or 30th.
            if (lunar_day(Date{d + days{1}}) == 1)
                month_ends.emplace_back(d);
        }
        // 150 × 12 + 55 = 1855.
        QCOMPARE(static_cast<int>(month_starts.size()), 1855);  // 150 years of 12 months and 55 leap months
        QCOMPARE(leap_months, 55);
        QCOMPARE(occurrences(first, start, all), month_starts);
        QCOMPARE(occurrences(thirtieth, start, all), month_ends);
        // 29 and 30: both in a long month, the 29th once in a short one.
        std::vector<Date> both_days;
        int short_months = 0;
        for (const Date& d : month_ends) {
            QVERIFY(lunar_day(d) == 29 || lunar_day(d) == 30);
            short_months += lunar_day(d) == 29;
            // A long month gives its 29th and 30th; a short one its 29th once.
            if (lunar_day(d) == 30)
                both_days.push_back(add(d, -1));
            both_days.push_back(d);
        }
        QCOMPARE(occurrences(both, start, all), both_days);
        QVERIFY(short_months > 800 && short_months < 1000);

        // Nothing before 1901 or after 2050, however the series is asked.
        QCOMPARE(last_occurrence(first, start, no_holidays), std::optional<Date>(month_starts.back()));
        QCOMPARE(last_occurrence(thirtieth, start, no_holidays), std::optional<Date>(month_ends.back()));
        QVERIFY(!next_occurrence(first, start, add(month_starts.back(), 1), no_holidays));
        // A start before the table gives its first 1st on or after 1901-01-01.
        QCOMPARE(next_occurrence(first, make_date(1850, 1, 1), make_date(1850, 1, 1), no_holidays),
                 std::optional<Date>(make_date(1901, 1, 20)));
        // A start after the table has no next day.
        QVERIFY(!next_occurrence(first, make_date(2051, 1, 1), make_date(2051, 1, 1), no_holidays));
    }

    // 上香 on 初一 and 十五 of every lunar month of 2027.
    void incense_in_2027()
    {
        const Rule rule = rule_of("LUNAR-MONTHLY;DAYS=1,15");
        const QStringList expected = QString("2027-01-08 2027-01-22 2027-02-06 2027-02-20 2027-03-08 2027-03-22 "
                                             "2027-04-07 2027-04-21 2027-05-06 2027-05-20 2027-06-05 2027-06-19 "
                                             "2027-07-04 2027-07-18 2027-08-02 2027-08-16 2027-09-01 2027-09-15 "
                                             "2027-09-30 2027-10-14 2027-10-29 2027-11-12 2027-11-28 2027-12-12 "
                                             "2027-12-28")
                                         .split(' ');
        // The start is in mid-2026, before the span, which covers 2027 only.
        const Date start = make_date(2026, 6, 1);
        QCOMPARE(isos(occurrences(rule, start, Span(make_date(2027, 1, 1), make_date(2027, 12, 31), shipped()))),
                 expected);
        QVERIFY(falls_on(rule, start, make_date(2027, 2, 6), shipped()));  // 春节
        QVERIFY(falls_on(rule, start, make_date(2027, 9, 15), shipped()));  // 中秋节
    }

    // Lunar yearly is annual.h's rule, over the whole table.
    void lunar_yearly_is_the_anniversary_rule_data()
    {
        QTest::addColumn<Date>("start");
        QTest::newRow("七月十五") << make_date(1990, 9, 3);
        QTest::newRow("a 30th") << make_date(1901, 2, 18);
        QTest::newRow("a leap month's day") << make_date(2023, 3, 22);
        QTest::newRow("腊月 in January") << make_date(1950, 1, 17);
        QTest::newRow("the first day of the table") << make_date(1901, 1, 1);
    }
    void lunar_yearly_is_the_anniversary_rule()
    {
        QFETCH(Date, start);
        const Rule rule = every(Frequency::lunar_yearly);
        std::vector<Date> expected;
        // DateCn's own YearlyLunar occurrences over the table are the reference.
        for (const DateCn::Occurrence& o : DateCn::occurrences_between(DateCn::Recurrence::YearlyLunar, start,
                                                                       make_date(1901, 1, 1), make_date(2050, 12, 31)))
            expected.push_back(o.date);
        // The span reaches 2060, past the table's end.
        QCOMPARE(occurrences(rule, start, Span(make_date(1901, 1, 1), make_date(2060, 12, 31), no_holidays)), expected);
        QCOMPARE(last_occurrence(rule, start, no_holidays), std::optional<Date>(expected.back()));
        QVERIFY(!next_occurrence(rule, start, add(expected.back(), 1), no_holidays));
    }

    // The four ways of asking agree with each other and with the rules read
    // day by day: a span of years, every month's span, each day, the next
    // from each day, and the last.
    void ways_of_asking_agree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const auto row = [](const char* text, const char* start, const char* from = "2024-01-01",
                            const char* to = "2027-12-31") {
            QTest::newRow(QByteArray(text) + " from " + start) << text << start << from << to;
        };
        // Three starts: 29 February, a 31st and a mid-month day, against each rule text.
        for (const char* start : {"2024-02-29", "2025-08-31", "2026-03-15"}) {
            for (const char* text :
                 {"", "FREQ=DAILY", "FREQ=DAILY;INTERVAL=13;COUNT=40", "FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,SA,SU",
                  "FREQ=WEEKLY;INTERVAL=2;UNTIL=20270101", "FREQ=MONTHLY;INTERVAL=5", "FREQ=MONTHLY;COUNT=9",
                  "FREQ=MONTHLY;BYDAY=3WE", "FREQ=MONTHLY;INTERVAL=4;BYDAY=SU;BYSETPOS=-1;COUNT=6",
                  "FREQ=MONTHLY;INTERVAL=7;BYMONTHDAY=-1", "FREQ=YEARLY", "FREQ=YEARLY;INTERVAL=2;UNTIL=20270228",
                  "WORKDAY", "WORKDAY;COUNT=300", "LUNAR-MONTHLY;DAYS=1,15,29,30", "LUNAR-MONTHLY;DAYS=2,30;COUNT=20",
                  "LUNAR-YEARLY", "LUNAR-YEARLY;COUNT=2"})
                row(text, start);
        }
        // Long rows over the whole lunar table; all ranges end on a month's last day, so the month
        // spans below cover exactly the range.
        row("LUNAR-MONTHLY;DAYS=30", "1901-01-01", "1901-01-01", "2052-01-31");
        row("LUNAR-MONTHLY;DAYS=1,10,20", "1901-01-01", "1901-01-01", "2052-01-31");
        row("FREQ=WEEKLY;INTERVAL=999;BYDAY=MO,TU,WE,TH,FR,SA,SU", "1901-01-01", "1901-01-01", "2052-01-31");
        row("FREQ=MONTHLY;INTERVAL=11", "1901-01-31", "1901-01-01", "2052-01-31");
        // A range that begins before the start.
        row("WORKDAY;UNTIL=20500101", "2006-12-25", "2006-01-01", "2027-01-31");
    }
    void ways_of_asking_agree()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const Rule rule = rule_of(text.toLatin1().constData());
        const Date first = parse_date(start), range_first = parse_date(from), range_last = parse_date(to);
        const std::vector<Date> found = occurrences(rule, first, Span(range_first, range_last, shipped()));
        QCOMPARE(isos(found), isos(plain_days(rule, first, range_first, range_last)));

        std::vector<Date> by_month;
        // Steps to the first of the next month: month / 12 adds a year only after December, and
        // month % 12 + 1 wraps 12 to 1, so 2024-12 goes to 2025-01-01.
        for (Date m = range_first; sys_days{m} <= sys_days{range_last};
             m = make_date(DateCn::year_of(m) + DateCn::month_of(m) / 12, DateCn::month_of(m) % 12 + 1, 1)) {
            const Date month_end = make_date(DateCn::year_of(m), DateCn::month_of(m), DateCn::days_in_month(m));
            for (const Date& d : occurrences(rule, first, Span(m, month_end, shipped())))
                by_month.push_back(d);
        }
        // The months' spans together must give the same days as the whole span.
        QCOMPARE(by_month, found);

        // Walks found alongside the days, pointing at the next listed day on or after d.
        auto next = found.begin();
        for (sys_days d{range_first}; d <= sys_days{range_last}; d += days{1}) {
            const bool listed = next != found.end() && sys_days{*next} == d;
            QVERIFY2(falls_on(rule, first, Date{d}, shipped()) == listed, qPrintable(iso(Date{d})));
            const std::optional<Date> next_day = next_occurrence(rule, first, Date{d}, shipped());
            // next_occurrence from d must be the next listed day; after the last listed, any next
            // must lie past the range.
            if (next != found.end())
                QCOMPARE(iso(next_day), iso(*next));
            else
                QVERIFY(!next_day || sys_days{*next_day} > sys_days{range_last});
            // Moves on only when d was listed.
            next += listed;
        }
        // The last day, when the range holds it: the last found, after
        // which there is none.
        const std::optional<Date> last = last_occurrence(rule, first, shipped());
        // A last day inside the range must be the last found.
        if (last && sys_days{*last} <= sys_days{range_last} && sys_days{*last} >= sys_days{range_first})
            QCOMPARE(iso(last), iso(found.back()));
        // When no day follows the last found, it is the last day.
        if (!found.empty() && !next_occurrence(rule, first, add(found.back(), 1), shipped()))
            QCOMPARE(iso(last), iso(found.back()));
    }

    // Whatever the input, an answer, and soon.
    void odd_inputs()
    {
        const Rule daily = every(Frequency::daily);
        const Date day = make_date(2026, 5, 1);
        // A start outside the years 1-9999, or one that does not exist.
        for (const Date start : {make_date(0, 12, 31), make_date(10000, 1, 1), make_date(2026, 2, 30), Date{}}) {
            QVERIFY(occurrences(daily, start, Span(make_date(1, 1, 1), make_date(9999, 12, 31), no_holidays)).empty());
            QVERIFY(!next_occurrence(daily, start, day, no_holidays));
            QVERIFY(!last_occurrence(Rule{}, start, no_holidays));
        }
        // A lunar yearly series from a day without a lunar date has no days.
        const Rule lunar_yearly = every(Frequency::lunar_yearly);
        QVERIFY(!next_occurrence(lunar_yearly, make_date(1900, 7, 1), make_date(1900, 7, 1), no_holidays));
        QVERIFY(!falls_on(lunar_yearly, make_date(1900, 7, 1), make_date(1900, 7, 1), no_holidays));
        // Spans that are empty, reversed, or reach past the years 1-9999.
        QCOMPARE(Span(day, add(day, -1), no_holidays).size(), 0);
        QCOMPARE(Span(make_date(2026, 2, 30), day, no_holidays).size(), 0);
        QVERIFY(occurrences(daily, day, Span(day, add(day, -1), no_holidays)).empty());
        // A span reaching before year 1 is cut at 0001-01-01.
        const Span before_year_1(make_date(-100, 1, 1), make_date(3, 1, 1), no_holidays);
        QCOMPARE(iso(before_year_1.first()), QString("0001-01-01"));
        // A start before year 1 gives nothing even inside the span.
        QCOMPARE(isos(occurrences(every(Frequency::yearly), make_date(-5, 6, 1), before_year_1)), QStringList());
        QCOMPARE(isos(occurrences(every(Frequency::yearly), make_date(1, 6, 1), before_year_1)),
                 QString("0001-06-01 0002-06-01").split(' '));
        // A span past 9999 is cut at 9999-12-31, leaving two days.
        const Span after_9999(make_date(9999, 12, 30), make_date(12000, 1, 1), no_holidays);
        QCOMPARE(iso(after_9999.last()), QString("9999-12-31"));
        QCOMPARE(after_9999.size(), 2);
        Rule millennia = every(Frequency::yearly, max_interval);
        (millennia.end = End::until_date, millennia.until = make_date(9999, 12, 31));
        // 1 + 999 × 10 = 9991; the next step, 10990, is past 9999.
        QCOMPARE(iso(last_occurrence(millennia, make_date(1, 1, 1), no_holidays)), QString("9991-01-01"));
        // The days a long count reaches, and an end far away.
        Rule many = rule_of("WORKDAY;COUNT=99999");
        QCOMPARE(iso(last_occurrence(many, make_date(9000, 1, 1), no_holidays)), QString("9383-04-21"));
        many = rule_of("FREQ=DAILY;INTERVAL=999;COUNT=99999");
        // 999-day steps from 2000 pass 9999 long before 99999 days, so the last day is the final
        // step within 9999.
        QCOMPARE(iso(last_occurrence(many, make_date(2000, 1, 1), no_holidays)), QString("9997-08-20"));
        QVERIFY(!next_occurrence(many, make_date(2000, 1, 1), make_date(9997, 8, 21), no_holidays));
        many = rule_of(
            "LUNAR-MONTHLY;DAYS=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30;"
            "COUNT=99999");
        // All 30 lunar days take every day of the table, fewer than 99999, so the series ends on
        // the table's last day.
        QCOMPARE(last_occurrence(many, make_date(1800, 1, 1), no_holidays),
                 std::optional<Date>(make_date(2050, 12, 31)));
        QVERIFY(falls_on(many, make_date(1800, 1, 1), make_date(2050, 12, 31), no_holidays));
        // A never-ending Gregorian series has no last day; one that ends
        // before its first has none either, and no next.
        QVERIFY(!last_occurrence(daily, day, no_holidays));
        // The until, 04-30, is before the start, 05-01.
        const Rule before_start = rule_of("FREQ=WEEKLY;UNTIL=20260430");
        QVERIFY(!last_occurrence(before_start, day, no_holidays));
        QVERIFY(!next_occurrence(before_start, day, day, no_holidays));
    }
};

// Runs the slots without a QApplication.
QTEST_APPLESS_MAIN(TestRepeat)
#include "test_repeat.moc"
