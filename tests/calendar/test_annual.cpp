// Dates that come back every year: the Gregorian and the lunar rule, the
// next occurrence, and the lunar rule over every lunar month and day of
// 1901-2050 against a reference read day by day from the engine.

#include "calendar/annual.h"

#include <QtTest/QtTest>

#include <chrono>
#include <map>
#include <utility>

using namespace DateCn;
using std::chrono::days;
using std::chrono::sys_days;

Q_DECLARE_METATYPE(DateCn::Date)
Q_DECLARE_METATYPE(DateCn::Recurrence)

namespace {

Date ymd(int y, int m, int d) { return make_date(y, m, d); }
Date add(Date d, int n) { return Date{sys_days{d} + days{n}}; }
QString iso(Date d) { return QString::asprintf("%04d-%02d-%02d", year_of(d), month_of(d), day_of(d)); }
QString iso(const std::optional<Occurrence>& o)
{
    return o ? iso(o->date) + QStringLiteral(" #") + QString::number(o->count) : QStringLiteral("none");
}

// (lunar year, lunar code) -> the day, read from the engine day by day.
using LunarIndex = std::map<std::pair<int, LunarCode>, Date>;
const LunarIndex& lunar_index()
{
    static const LunarIndex index = [] {
        LunarIndex all;
        int year = 1900;  // 1 January 1901 lies in the lunar year 1900
        for (sys_days d{ymd(1901, 1, 1)}; d <= sys_days{ymd(2050, 12, 31)}; d += days{1}) {
            const LunarCode code = lunar_code(Date{d});
            if (code == 101)
                ++year;
            all[{year, code}] = Date{d};
        }
        return all;
    }();
    return index;
}

std::optional<Date> reference_day(int year, LunarCode code)
{
    const auto found = lunar_index().find({year, code});
    return found == lunar_index().end() ? std::nullopt : std::optional<Date>(found->second);
}

}  // namespace

class TestAnnual : public QObject {
    Q_OBJECT
private slots:
    void nextOccurrence_data();
    void nextOccurrence();
    void lunarYearsAndTexts();
    void lunarRuleWholeRange();
    void storedDatesWholeRange();
    void fallsOnMatchesOccurrences();
};

void TestAnnual::nextOccurrence_data()
{
    QTest::addColumn<Recurrence>("kind");
    QTest::addColumn<Date>("stored");
    QTest::addColumn<Date>("today");
    QTest::addColumn<QString>("next");
    const auto row = [](const char* name, Recurrence kind, Date stored, Date today, const char* next) {
        QTest::newRow(name) << kind << stored << today << QString::fromLatin1(next);
    };
    constexpr auto once = Recurrence::Once, gregorian = Recurrence::YearlyGregorian, lunar = Recurrence::YearlyLunar;
    row("once, before", once, ymd(2024, 3, 10), ymd(2024, 3, 1), "2024-03-10 #0");
    row("once, on the day", once, ymd(2024, 3, 10), ymd(2024, 3, 10), "2024-03-10 #0");
    row("once, after", once, ymd(2024, 3, 10), ymd(2024, 3, 11), "none");
    row("yearly, before the stored date", gregorian, ymd(2024, 3, 10), ymd(2020, 1, 1), "2024-03-10 #0");
    row("yearly, on the day", gregorian, ymd(1990, 3, 10), ymd(2024, 3, 10), "2024-03-10 #34");
    row("yearly, the day after", gregorian, ymd(1990, 3, 10), ymd(2024, 3, 11), "2025-03-10 #35");
    row("yearly, over new year", gregorian, ymd(1990, 1, 1), ymd(2024, 12, 31), "2025-01-01 #35");
    row("29 February, common year", gregorian, ymd(2024, 2, 29), ymd(2025, 1, 1), "2025-02-28 #1");
    row("29 February, leap year", gregorian, ymd(2024, 2, 29), ymd(2028, 2, 28), "2028-02-29 #4");
    row("29 February, after the 28th", gregorian, ymd(2024, 2, 29), ymd(2027, 3, 1), "2028-02-29 #4");
    row("28 February stays", gregorian, ymd(2023, 2, 28), ymd(2024, 2, 1), "2024-02-28 #1");
    row("yearly after 2050", gregorian, ymd(2000, 6, 1), ymd(2100, 6, 2), "2101-06-01 #101");
    // 1990-09-03 is 庚午年七月十五; 七月十五 is 2026-08-27 and 2027-08-16.
    row("lunar birthday", lunar, ymd(1990, 9, 3), ymd(2026, 1, 1), "2026-08-27 #36");
    row("lunar birthday, on the day", lunar, ymd(1990, 9, 3), ymd(2026, 8, 27), "2026-08-27 #36");
    row("lunar birthday, the day after", lunar, ymd(1990, 9, 3), ymd(2026, 8, 28), "2027-08-16 #37");
    // 2023-03-22 is 闰二月初一: 二月初一 in 2024 is 10 March.
    row("leap month to the ordinary one", lunar, ymd(2023, 3, 22), ymd(2023, 3, 23), "2024-03-10 #1");
    // 腊月 of the lunar year 2024 ends in January 2025.
    row("腊月 in the next Gregorian year", lunar, ymd(2024, 1, 20), ymd(2024, 6, 1), "2025-01-09 #1");
    row("lunar, past the tables", lunar, ymd(2000, 1, 1), ymd(2050, 12, 31), "none");
    row("lunar, after 2050", lunar, ymd(2000, 6, 1), ymd(2051, 1, 1), "none");
    row("lunar, no lunar date", lunar, ymd(1900, 6, 1), ymd(1900, 1, 1), "none");
}

void TestAnnual::nextOccurrence()
{
    QFETCH(Recurrence, kind);
    QFETCH(Date, stored);
    QFETCH(Date, today);
    QTEST(iso(next_occurrence(kind, stored, today)), "next");
}

void TestAnnual::lunarYearsAndTexts()
{
    QCOMPARE(QString::fromStdString(lunar_date_text(ymd(1990, 9, 3))), QStringLiteral("庚午年七月十五"));
    QCOMPARE(QString::fromStdString(lunar_date_text(ymd(2023, 3, 22))), QStringLiteral("癸卯年闰二月初一"));
    // 9 February 2024 is still the lunar year 癸卯 (2023).
    QCOMPARE(QString::fromStdString(lunar_date_text(ymd(2024, 2, 9))), QStringLiteral("癸卯年腊月三十"));
    QCOMPARE(lunar_year_of(ymd(2024, 2, 9)), 2023);
    QCOMPARE(lunar_year_of(ymd(2024, 2, 10)), 2024);
    QCOMPARE(lunar_year_of(ymd(1901, 1, 1)), 1900);
    QCOMPARE(lunar_year_of(ymd(2051, 1, 1)), 0);
    QVERIFY(lunar_date_text(ymd(1900, 12, 31)).empty());
    QVERIFY(!has_lunar_date(ymd(2051, 1, 1)) && has_lunar_date(ymd(2050, 12, 31)));
}

// Every ordinary lunar month and day of every lunar year: the occurrence is
// the day of that lunar date, or for a 30th that the year lacks the 29th;
// a lunar year whose month runs past 2050 has none.
void TestAnnual::lunarRuleWholeRange()
{
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 30; ++day) {
            const LunarCode code = month * 100 + day;
            // An entry of that key, stored in the first lunar year that has it.
            int stored_in = 1900;
            while (stored_in < 1920 && !reference_day(stored_in, code))
                ++stored_in;
            const Date stored = reference_day(stored_in, code).value_or(Date{});
            QVERIFY2(stored.ok(), qPrintable(QString::number(code)));
            const int first = lunar_year_of(stored);
            for (int year = first + 1; year <= 2050; ++year) {
                std::optional<Date> expected = reference_day(year, code);
                if (!expected && day == 30)
                    expected = reference_day(year, code - 1);
                const std::optional<Occurrence> got = occurrence_in(Recurrence::YearlyLunar, stored, year);
                if (got.has_value() != expected.has_value() || (got && got->date != *expected) ||
                    (got && got->count != year - first))
                    QFAIL(qPrintable(QStringLiteral("%1 in %2: %3").arg(code).arg(year).arg(iso(got))));
                // Only 腊月 and 冬月 of 2050 may run past the tables.
                if (!got && !(year == 2050 && month >= 11))
                    QFAIL(qPrintable(QStringLiteral("%1 in %2 has no day").arg(code).arg(year)));
            }
        }
}

// Every day of 1901-2050 as an entry: its own year gives the day itself,
// and a later year a day of the same lunar date, leap months taken as the
// ordinary ones.
void TestAnnual::storedDatesWholeRange()
{
    for (sys_days d{ymd(1901, 1, 1)}; d <= sys_days{ymd(2050, 12, 31)}; d += days{1}) {
        const Date stored{d};
        const int year = lunar_year_of(stored);
        const LunarCode code = std::abs(lunar_code(stored));
        if (occurrence_in(Recurrence::YearlyLunar, stored, year) != Occurrence{stored, 0} ||
            next_occurrence(Recurrence::YearlyLunar, stored, stored) != Occurrence{stored, 0})
            QFAIL(qPrintable(iso(stored)));
        if (year + 1 > 2049)
            continue;
        const std::optional<Occurrence> next = next_occurrence(Recurrence::YearlyLunar, stored, add(stored, 1));
        const LunarCode got = next ? lunar_code(next->date) : 0;
        const bool fallback = code % 100 == 30 && got == code - 1 && !reference_day(year + 1, code);
        if (!next || next->count != 1 || (got != code && !fallback))
            QFAIL(qPrintable(iso(stored) + QStringLiteral(" -> ") + iso(next)));
    }
}

// The day-by-day rule agrees with the occurrences, for entries of every kind
// of lunar day, over the whole range.
void TestAnnual::fallsOnMatchesOccurrences()
{
    const Date entries[] = {ymd(1990, 9, 3), ymd(2023, 3, 22), ymd(2024, 2, 9), ymd(1901, 1, 1), ymd(2024, 2, 29)};
    for (const Date stored : entries)
        for (Recurrence kind : {Recurrence::Once, Recurrence::YearlyGregorian, Recurrence::YearlyLunar}) {
            std::vector<Date> matched;
            for (sys_days d{ymd(1901, 1, 1)}; d <= sys_days{ymd(2050, 12, 31)}; d += days{1})
                if (falls_on(kind, stored, Date{d}))
                    matched.push_back(Date{d});
            std::vector<Date> listed;
            for (const Occurrence& o : occurrences_between(kind, stored, ymd(1901, 1, 1), ymd(2050, 12, 31)))
                listed.push_back(o.date);
            QVERIFY2(matched == listed, qPrintable(iso(stored) + QString::number(int(kind))));
            QVERIFY(!matched.empty() && matched.front() == stored);
        }
}

QTEST_APPLESS_MAIN(TestAnnual)
#include "test_annual.moc"
