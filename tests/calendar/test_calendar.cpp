// Tests of the calendar engine: known dates, dates outside the lunar table,
// bad input, and properties that must hold over the whole range 1901-2050.

#include "calendar/DateCn.h"

#include <QtTest/QtTest>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace DateCn;
using std::chrono::days;
using std::chrono::sys_days;

namespace {

Date ymd(int y, int m, int d) { return make_date(y, m, d); }
// sscanf leaves any field it cannot read at 0. The tag "2023-02-30" parses into an impossible date
// that is passed on as it stands.
Date parse(const char* iso)  // yyyy-mm-dd
{
    int y = 0, m = 0, d = 0;
    std::sscanf(iso, "%d-%d-%d", &y, &m, &d);
    return ymd(y, m, d);
}
QString q(const std::string& s) { return QString::fromStdString(s); }
// Counts UTF-8 code points by skipping continuation bytes, which have the form 10xxxxxx. "春节" is
// six bytes and counts as 2.
int code_points(const std::string& s)
{
    int n = 0;
    for (unsigned char c : s)
        n += (c & 0xc0) != 0x80;
    return n;
}
// A LunarCode is month * 100 + day, negated for a leap month. Integer division truncates toward
// zero, so -229 gives month -2, the leap second month.
int month_of_code(LunarCode c) { return c / 100; }
// The sign is dropped before %, because % of a negative number is negative in C++; for example,
// -229 gives day 29.
int day_of_code(LunarCode c) { return (c < 0 ? -c : c) % 100; }

// One day of the range paired with the lunar code the engine gives it.
struct Day {
    Date date;
    LunarCode code;
};
// Every day of 1901-2050 with its lunar code.
const std::vector<Day>& table_range()
{
    // Built once, on the first call, by a static lambda and shared by every whole-range test: 150
    // years with 37 leap days, 54,787 entries.
    static const std::vector<Day> all = [] {
        std::vector<Day> v;
        for (sys_days d{ymd(1901, 1, 1)}; d <= sys_days{ymd(2050, 12, 31)}; d += days{1})
            v.push_back({Date{d}, lunar_code(Date{d})});
        return v;
    }();
    return all;
}

}  // namespace

// Each whole-range test walks the shared table; the tests driven by data compare single dates
// named by their row tags.
class TestCalendar : public QObject {
    Q_OBJECT
private slots:
    // The month-length table against std::chrono, over more than the lunar range.
    void gregorianArithmetic()
    {
        // The expected day of the year restarts at 1 on 1 January and otherwise counts up by one
        // per day.
        int expected = 0;
        // Runs from 1899 to 2051, past both ends of the lunar table, because the Gregorian
        // functions must not depend on it.
        for (sys_days d{ymd(1899, 1, 1)}; d <= sys_days{ymd(2051, 12, 31)}; d += days{1}) {
            const Date date{d};
            expected = day_of(date) == 1 && month_of(date) == 1 ? 1 : expected + 1;
            QCOMPARE(day_of_year(date), expected);
            // The reference month length comes from std::chrono's year_month_day_last for the same
            // year and month.
            QCOMPARE(days_in_month(date), int(unsigned((date.year() / date.month() / std::chrono::last).day())));
        }
        QCOMPARE(days_in_month(1900, 2), 28);
        QCOMPARE(days_in_month(2000, 2), 29);
        // The century rule: 2100 is not a leap year, but 2400 is.
        QVERIFY(is_leap_year(2024) && !is_leap_year(2023) && !is_leap_year(2100) && is_leap_year(2400));
    }

    void lunarDays_data()
    {
        // A negative code marks a leap month. 1229 with 除夕 shows that 除夕 is the last day of 腊月
        // even when 腊月 has only 29 days. Rows outside 1901-2050, or with an impossible date,
        // expect code 0 and empty names.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("festival");
        const struct {
            const char* date;
            int code;
            const char *month, *day, *festival;
        } rows[] = {
            {"1901-01-01", 1111, "冬月", "十一", ""},
            {"1901-02-18", 1230, "腊月", "三十", "除夕"},
            {"1901-02-19", 101, "正月", "初一", "春节"},
            {"2024-02-09", 1230, "腊月", "三十", "除夕"},
            {"2024-02-10", 101, "正月", "初一", "春节"},
            {"2024-02-24", 115, "正月", "十五", "元宵节"},
            {"2024-02-29", 120, "正月", "二十", ""},
            {"2025-01-28", 1229, "腊月", "廿九", "除夕"},
            {"2024-06-10", 505, "五月", "初五", "端午节"},
            {"2024-08-10", 707, "七月", "初七", "七夕节"},
            {"2024-09-17", 815, "八月", "十五", "中秋节"},
            {"2024-10-11", 909, "九月", "初九", "重阳节"},
            {"2025-01-07", 1208, "腊月", "初八", "腊八节"},
            {"2024-12-01", 1101, "冬月", "初一", ""},
            {"2023-03-22", -201, "闰二", "初一", ""},
            {"2023-04-19", -229, "闰二", "廿九", ""},
            {"2023-04-20", 301, "三月", "初一", ""},
            {"2020-05-23", -401, "闰四", "初一", ""},
            {"1984-11-23", -1001, "闰十", "初一", ""},
            {"2028-06-27", -505, "闰五", "初五", ""},
            {"2033-12-22", -1101, "闰冬", "初一", ""},
            {"2034-01-01", -1111, "闰冬", "十一", ""},
            {"2034-01-19", -1129, "闰冬", "廿九", ""},
            {"2034-01-20", 1201, "腊月", "初一", ""},
            {"2000-01-01", 1125, "冬月", "廿五", ""},
            {"2000-02-05", 101, "正月", "初一", "春节"},
            {"1989-08-01", 630, "六月", "三十", ""},
            {"1989-08-02", 701, "七月", "初一", ""},
            {"2013-06-07", 429, "四月", "廿九", ""},
            {"2013-06-08", 501, "五月", "初一", ""},
            {"2013-06-12", 505, "五月", "初五", "端午节"},
            {"2013-06-13", 506, "五月", "初六", ""},
            {"2050-12-31", 1118, "冬月", "十八", ""},
            {"2051-01-01", 0, "", "", ""},
            {"1900-12-31", 0, "", "", ""},
            {"1899-02-10", 0, "", "", ""},
            {"2051-09-15", 0, "", "", ""},
            {"2023-02-30", 0, "", "", ""},
        };
        // Each row's tag is its date text, which the test slot parses back into the date.
        for (const auto& r : rows)
            QTest::newRow(r.date) << r.code << QString(r.month) << QString(r.day) << QString(r.festival);
    }
    void lunarDays()
    {
        // The data tag doubles as the input, so every tag must be a parsable yyyy-mm-dd.
        const Date date = parse(QTest::currentDataTag());
        QTEST(lunar_code(date), "code");
        QTEST(q(lunar_month_name(date)), "month");
        QTEST(q(lunar_day_name(date)), "day");
        QTEST(q(lunar_festival(date)), "festival");
    }

    void solarTerms_data()
    {
        // Terms are numbered 1 to 24 in calendar order from 小寒, and 0 means the day holds no term.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        const struct {
            const char* date;
            int index;
            const char* name;
        } rows[] = {
            {"1901-01-06", 1, "小寒"},
            {"2024-02-04", 3, "立春"},
            {"2024-12-21", 24, "冬至"},
            {"2050-12-22", 24, "冬至"},
            {"2024-06-15", 0, ""},
            {"1900-01-06", 0, ""},
            {"2051-12-22", 0, ""},
            // Days confirmed by astronomical computation, and the wrong neighbours.
            {"1904-10-09", 19, "寒露"},
            {"1904-10-08", 0, ""},
            {"1912-11-22", 22, "小雪"},
            {"1913-09-23", 18, "秋分"},
            {"1929-10-09", 19, "寒露"},
            {"1929-11-23", 22, "小雪"},
            {"1949-08-23", 16, "处暑"},
            {"1954-10-24", 20, "霜降"},
            {"1962-01-20", 2, "大寒"},
            {"1973-02-19", 4, "雨水"},
            {"1976-08-23", 16, "处暑"},
            {"1977-05-05", 9, "立夏"},
            {"1981-11-07", 21, "立冬"},
            {"1991-05-06", 9, "立夏"},
            {"1995-08-23", 16, "处暑"},
            {"1995-08-21", 0, ""},
            {"2033-07-22", 14, "大暑"},
            {"2034-08-07", 15, "立秋"},
            {"2049-04-04", 7, "清明"},
            {"2049-04-19", 8, "谷雨"},
            {"2050-09-07", 17, "白露"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.date) << r.index << QString(r.name);
    }
    void solarTerms()
    {
        const Date date = parse(QTest::currentDataTag());
        // The index takes the year, month and day as separate numbers, which lets badInput pass
        // impossible months and days.
        QTEST(solar_term_index(year_of(date), month_of(date), day_of(date)), "index");
        QTEST(q(solar_term_name(date)), "name");
    }

    // The year name changes on 正月初一, not on 1 January, so 2024-02-09 and 2024-02-10 differ.
    // Outside the table, as on 1900-01-01, 2051-01-01 and 1600-01-01, the Gregorian year decides
    // the name.
    void yearCycle_data()
    {
        QTest::addColumn<QString>("year");
        const struct {
            const char *date, *year;
        } rows[] = {
            {"2024-02-09", "癸卯兔"}, {"2024-02-10", "甲辰龙"}, {"2034-01-01", "癸丑牛"}, {"2033-12-22", "癸丑牛"},
            {"2009-01-26", "己丑牛"}, {"2009-12-31", "己丑牛"}, {"1920-02-20", "庚申猴"}, {"1920-02-19", "己未羊"},
            {"1973-06-01", "癸丑牛"}, {"1971-06-01", "辛亥猪"}, {"1901-01-01", "庚子鼠"}, {"1900-01-01", "庚子鼠"},
            {"2051-01-01", "辛未羊"}, {"1600-01-01", "庚子鼠"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.date) << QString(r.year);
    }
    void yearCycle()
    {
        const Date date = parse(QTest::currentDataTag());
        QTEST(q(year_stem(date) + year_branch_animal(date)), "year");
    }

    void gregorianTexts_data()
    {
        // Floating observances fall on a weekday of the month: 母亲节 on 2024-05-12 and 2022-05-08,
        // and 感恩节 on 2018-11-22 rather than the 29th. Dates in 1850 and 2400 show these texts do
        // not rely on the lunar table.
        QTest::addColumn<QString>("observance");
        QTest::addColumn<QString>("sign");
        const struct {
            const char *date, *observance, *sign;
        } rows[] = {
            {"2023-02-14", "情人节", "水瓶座"}, {"2023-03-22", "水日", "白羊座"},   {"2023-12-31", "", "摩羯座"},
            {"2024-05-12", "母亲节", "金牛座"}, {"2022-05-08", "母亲节", "金牛座"}, {"2023-05-08", "红十字", "金牛座"},
            {"2023-05-12", "护士节", "金牛座"}, {"2024-05-05", "", "金牛座"},       {"2024-06-16", "父亲节", "双子座"},
            {"2024-11-28", "感恩节", "射手座"}, {"2018-11-29", "", "射手座"},       {"2018-11-22", "感恩节", "射手座"},
            {"2024-01-19", "", "摩羯座"},       {"2024-01-20", "", "水瓶座"},       {"2024-08-22", "", "狮子座"},
            {"2024-08-23", "", "处女座"},       {"2024-12-21", "", "射手座"},       {"2024-12-22", "", "摩羯座"},
            {"1850-10-01", "国庆节", "天秤座"}, {"2400-12-25", "圣诞节", "摩羯座"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.date) << QString(r.observance) << QString(r.sign);
    }
    void gregorianTexts()
    {
        const Date date = parse(QTest::currentDataTag());
        // The observance and the star sign for a day are asked with the day number and the first
        // date of its month, not the full date.
        const Date first = ymd(year_of(date), month_of(date), 1);
        QTEST(q(gregorian_observance(day_of(date), first)), "observance");
        QTEST(q(star_sign(date)), "sign");
        // Both star sign functions must give the same sign for the same day.
        QTEST(q(star_sign_for_day(day_of(date), first)), "sign");
    }

    void badInput()
    {
        // Bad input gives 0 or an empty string, not a failure.
        QCOMPARE(days_in_month(2023, 0), 0);
        QCOMPARE(days_in_month(2023, 13), 0);
        // 29 February 2023 does not exist, so it has no day of the year.
        QCOMPARE(day_of_year(ymd(2023, 2, 29)), 0);
        QCOMPARE(lunar_code(ymd(2023, 13, 1)), 0);
        for (auto [m, d] : {std::pair{0, 6}, {13, 6}, {-1, 6}, {1, 0}, {1, 99}})
            QCOMPARE(solar_term_index(2024, m, d), 0);
        QVERIFY(solar_term_name(ymd(2024, 13, 6)).empty());
        QVERIFY(gregorian_observance(0, ymd(2024, 1, 1)).empty());
        // February never has a 30th, so even a day number in the usual range is refused there.
        QVERIFY(gregorian_observance(30, ymd(2024, 2, 1)).empty());
        QVERIFY(gregorian_observance(1, ymd(2024, 13, 1)).empty());
        QVERIFY(star_sign_for_day(32, ymd(2024, 1, 1)).empty());
        QVERIFY(star_sign(ymd(2024, 0, 1)).empty());
    }

    // Lunar days run on without a gap; months have 29 or 30 days and follow
    // each other by the leap rule (a leap month right after the ordinary month
    // of its number); each Gregorian year has one 正月初一 and at most one leap
    // month beginning; a lunar year has 12 months and 353-355 days, or 13
    // months (one leap) and 383-385 days.
    void lunarSequenceWholeRange()
    {
        const auto& all = table_range();
        std::map<int, int> new_years, leap_starts;
        // months counts month starts from the last 正月初一, including that day itself. At the next
        // 正月初一 it reads 13 for a 12-month year and 14 for a year with one leap month.
        int months = 0, leaps = 0;
        // The default sys_days stands for "no new year seen yet". The first 正月初一, 1901-02-19,
        // therefore skips the length checks, because no whole lunar year lies before it.
        sys_days last_new_year{};
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto [date, code] = all[i];
            const int m = month_of_code(code), d = day_of_code(code);
            QVERIFY(m != 0 && d >= 1 && d <= 30);
            if (d == 1) {
                ++months;
                if (m < 0)
                    ++leaps, ++leap_starts[year_of(date)];
            }
            if (code == 101) {
                ++new_years[year_of(date)];
                // The lunar year's length in days, from the previous 正月初一 to this one.
                const auto length = (sys_days{date} - last_new_year).count();
                if (last_new_year != sys_days{} && leaps == 0)
                    QVERIFY(months == 13 && length >= 353 && length <= 355);
                if (last_new_year != sys_days{} && leaps != 0)
                    QVERIFY(leaps == 1 && months == 14 && length >= 383 && length <= 385);
                last_new_year = sys_days{date};
                months = 1;
                leaps = 0;
            }
            // The first day of the table has no predecessor to compare with.
            if (i == 0)
                continue;
            const LunarCode prev = all[i - 1].code;
            const int pm = month_of_code(prev), pd = day_of_code(prev);
            if (d != 1) {
                // Inside a month, the day number rises by exactly one and the month stays the
                // same.
                QVERIFY(m == pm && d == pd + 1);
            } else {
                QVERIFY(pd == 29 || pd == 30);
                // After ordinary month pm comes either the next month, pm % 12 + 1, or its leap
                // month, -pm. After leap month -pm comes only the next ordinary month. For
                // example, 12 goes to 1, 2 goes to -2, and -2 goes to 3.
                QVERIFY2(m == (pm < 0 ? -pm : pm) % 12 + 1 || (pm > 0 && m == -pm),
                         qPrintable(QString("%1 -> %2").arg(prev).arg(code)));
            }
        }
        // std::map's operator[] yields 0 for a year never seen, so a year with no 正月初一 fails the
        // == 1 check.
        for (int y = 1901; y <= 2050; ++y)
            QVERIFY(new_years[y] == 1 && leap_starts[y] <= 1);
    }

    // The length of each day's lunar month is the last day number the month
    // reaches: counted back from each month's last day.  The month in
    // progress on 31 December 2050 ends in 2051, past the table, and takes
    // its length from the table alone.
    void lunarMonthLengthWholeRange()
    {
        const auto& all = table_range();
        int length = 0;
        // Walks backwards with the i-- > 0 idiom, which stops after index 0 without wrapping the
        // unsigned counter.
        for (std::size_t i = all.size(); i-- > 0;) {
            const int d = day_of_code(all[i].code);
            // On the last day of the table, or on a day followed by a 初一, the day number is the
            // length of the whole month. Every earlier day of that month then shares it.
            if (i + 1 == all.size() || day_of_code(all[i + 1].code) == 1)
                length = d;
            // The month in progress at the end of the table reaches only day 18, code 1118, so the
            // day count cannot be compared there. Real months never have 18 days, so length != 18
            // excludes just that month.
            if (i + 1 < all.size() && length != 18)
                QCOMPARE(lunar_month_days(all[i].date), length);
            // Every day in the range, including those of the last unfinished month, has a month
            // length of 29 or 30.
            QVERIFY(lunar_month_days(all[i].date) == 29 || lunar_month_days(all[i].date) == 30);
        }
        QCOMPARE(lunar_month_days(ymd(2050, 12, 31)), 30);  // 冬月 of 2050: bit 3 of the 2050 row's 2a d8
        // Dates outside the table, or impossible dates, give a length of 0.
        QCOMPARE(lunar_month_days(ymd(2051, 1, 1)), 0);
        QCOMPARE(lunar_month_days(ymd(1900, 12, 31)), 0);
        QCOMPARE(lunar_month_days(ymd(2023, 2, 30)), 0);
        QCOMPARE(lunar_month_days(ymd(2034, 1, 1)), 29);  // the leap 冬月 from 2033
    }

    // The names by number, as a LunarCode holds them.
    void lunarNamesByNumber()
    {
        // The number-based overloads read a month as the LunarCode holds it, so a negative month
        // names the leap month.
        QCOMPARE(q(lunar_month_name(1)), QStringLiteral("正月"));
        QCOMPARE(q(lunar_month_name(12)), QStringLiteral("腊月"));
        QCOMPARE(q(lunar_month_name(-11)), QStringLiteral("闰冬"));
        QCOMPARE(q(lunar_day_name(1)), QStringLiteral("初一"));
        QCOMPARE(q(lunar_day_name(30)), QStringLiteral("三十"));
        for (const int bad : {0, -1, 31, 1000})
            QVERIFY(lunar_day_name(bad).empty());
        for (const int bad : {0, 13, -13, 1000})
            QVERIFY(lunar_month_name(bad).empty());
    }

    // One 春节 and one 除夕 per lunar year, 除夕 the day before 春节; every month
    // and day name is two characters.
    void lunarTextsWholeRange()
    {
        const auto& all = table_range();
        std::map<int, int> spring, eves;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Date date = all[i].date;
            // Each month and day name is exactly two code points, leap names such as 闰冬 included.
            QCOMPARE(code_points(lunar_month_name(date)), 2);
            QCOMPARE(code_points(lunar_day_name(date)), 2);
            const std::string festival = lunar_festival(date);
            if (festival == "春节") {
                QCOMPARE(all[i].code, 101);
                ++spring[year_of(date)];
            }
            if (festival == "除夕") {
                // 除夕 must fall on the day right before a code 101, whether 腊月 ends on its 29th or
                // its 30th.
                QVERIFY(i + 1 < all.size() && all[i + 1].code == 101);
                ++eves[year_of(date)];
            }
        }
        // Counted by Gregorian year: each year 1901-2050 must have exactly one 春节 and one 除夕.
        for (int y = 1901; y <= 2050; ++y)
            QVERIFY(spring[y] == 1 && eves[y] == 1);
    }

    // 24 terms a year numbered 1-24 in date order, 14-16 days apart, none on
    // the 15th; and no leap month holds one of the even-numbered (major)
    // terms, which is what makes it a leap month.
    void solarTermsWholeRange()
    {
        // The first term in the range is 小寒 on 1901-01-06, index 1. Each term found must then
        // carry the next index, wrapping from 24 back to 1.
        int expected = 1;
        sys_days previous{};
        for (const auto& [date, code] : table_range()) {
            const int index = solar_term_index(year_of(date), month_of(date), day_of(date));
            if (index == 0)
                continue;
            QCOMPARE(index, expected);
            // Terms never fall on the 15th of a month, and every term name is two code points.
            QVERIFY(day_of(date) != 15 && code_points(solar_term_name(date)) == 2);
            const auto gap = (sys_days{date} - previous).count();
            QVERIFY(previous == sys_days{} || (gap >= 14 && gap <= 16));
            // A positive code marks an ordinary day, so only odd-numbered terms may fall on days
            // with a negative code.
            QVERIFY(index % 2 == 1 || code > 0);
            previous = sys_days{date};
            expected = expected % 24 + 1;
        }
        // Ending with expected back at 1 means the last term found was 24, 冬至, so the range holds
        // whole years of terms.
        QCOMPARE(expected, 1);
    }

    // Four Gregorian years are 1461 days, some 45 minutes more than four
    // solar years, so each term comes back on the same day of its month as
    // four years before or on the day before.
    void solarTermsDriftWholeRange()
    {
        // Term index i lies in Gregorian month (i + 1) / 2: terms 1 and 2 fall in January, and 23
        // and 24 in December. term_day returns the day of that month that holds the term, or 0 if
        // none does.
        const auto term_day = [](int y, int index) {
            const int m = (index + 1) / 2;
            for (int d = 1; d <= days_in_month(y, m); ++d)
                if (solar_term_index(y, m, d) == index)
                    return d;
            return 0;
        };
        // Starts in 1905 so that the year four years earlier is still 1901 or later, inside the
        // table.
        for (int y = 1905; y <= 2050; ++y) {
            for (int index = 1; index <= 24; ++index) {
                const int drift = term_day(y, index) - term_day(y - 4, index);
                QVERIFY2(drift == 0 || drift == -1, qPrintable(QString("%1 term %2").arg(y).arg(index)));
            }
        }
    }

    // Each floating observance comes once a year; names are two or three
    // characters, star signs three.
    void gregorianTextsWholeRange()
    {
        for (int y = 1901; y <= 2050; ++y) {
            std::map<std::string, int> seen;
            for (int m = 1; m <= 12; ++m) {
                for (int d = 1; d <= days_in_month(y, m); ++d) {
                    const std::string name = gregorian_observance(d, ymd(y, m, 1));
                    // The empty name of a day with no observance is counted too, under its own
                    // key, which no check reads.
                    QVERIFY(name.empty() || code_points(name) == 2 || code_points(name) == 3);
                    ++seen[name];
                    QCOMPARE(code_points(star_sign_for_day(d, ymd(y, m, 1))), 3);
                }
            }
            // Each floating observance must appear exactly once in every year.
            QVERIFY(seen["母亲节"] == 1 && seen["父亲节"] == 1 && seen["感恩节"] == 1);
        }
    }

    // Outside the lunar table nothing fails and the Gregorian year is kept.
    void outsideTableWholeYears()
    {
        // The years on either side of the lunar table and their expected year names, which follow
        // the Gregorian year.
        const std::map<int, QString> cycle{{1899, "己亥猪"}, {1900, "庚子鼠"}, {2051, "辛未羊"}};
        for (const auto& [y, year_name] : cycle) {
            for (sys_days d{ymd(y, 1, 1)}; d <= sys_days{ymd(y, 12, 31)}; d += days{1}) {
                const Date date{d};
                QCOMPARE(lunar_code(date), 0);
                QVERIFY(lunar_month_name(date).empty() && lunar_day_name(date).empty());
                QVERIFY(lunar_festival(date).empty() && solar_term_name(date).empty());
                // Every day of the year, including those in January, gets the name of its
                // Gregorian year, because there is no 正月初一 to move it.
                QCOMPARE(q(year_stem(date) + year_branch_animal(date)), year_name);
                QCOMPARE(code_points(star_sign(date)), 3);
            }
        }
    }
};

// No application object is created; every check calls the calendar engine directly.
QTEST_APPLESS_MAIN(TestCalendar)
#include "test_calendar.moc"
