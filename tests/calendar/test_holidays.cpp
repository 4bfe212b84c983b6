// The fill rule of the holiday marks on arrangements made for each case:
// the weekends a holiday joins, the working days that stop it, the years
// without an arrangement, and the texts of a day and of the years covered.

#include "calendar/holidays.h"

#include <QtTest/QtTest>

#include <cstdio>

using holidays::Mark;

Q_DECLARE_METATYPE(holidays::Arrangement)

namespace {

DateCn::Date parse(const char* iso)  // yyyy-mm-dd
{
    int y = 0, m = 0, d = 0;
    std::sscanf(iso, "%d-%d-%d", &y, &m, &d);
    return DateCn::make_date(y, m, d);
}

// "+2024-06-10" a day off, "-2024-06-09" a working day, of holiday `name`.
holidays::Arrangement arrangement(int year, std::initializer_list<const char*> days, const char* name = "节")
{
    holidays::Arrangement a{year, {}};
    for (const char* day : days)
        a.days.push_back({parse(day + 1), name, day[0] == '+'});
    return a;
}

// The marks of a run of days as one text: "休" "班" or "." each.
QString marks(const holidays::HolidayCalendar& c, const char* from, int count)
{
    QString s;
    const std::chrono::sys_days first{parse(from)};
    for (int i = 0; i < count; ++i) {
        const Mark m = c.mark(DateCn::Date{first + std::chrono::days{i}}).mark;
        s += m == Mark::day_off       ? QStringLiteral("休")
             : m == Mark::working_day ? QStringLiteral("班")
                                      : QStringLiteral(".");
    }
    return s;
}

}  // namespace

class TestHolidays : public QObject {
    Q_OBJECT
private slots:
    // Each row: one year's arrangement, and the marks of the days from a
    // first day on.
    void fill_rule_data()
    {
        QTest::addColumn<holidays::Arrangement>("year");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        // 2024-06-08 is a Saturday; the marks shown are 06-08 to 06-16.
        QTest::newRow("block starting on a Monday takes the weekend before")
            << arrangement(2024, {"+2024-06-10", "+2024-06-11"}) << "2024-06-08"
            << "休休休休.....";
        QTest::newRow("block ending on a Friday takes the weekend after")
            << arrangement(2024, {"+2024-06-13", "+2024-06-14"}) << "2024-06-08"
            << ".....休休休休";
        QTest::newRow("a Saturday between a day off and a working Sunday")
            << arrangement(2024, {"+2024-06-14", "-2024-06-16"}) << "2024-06-08"
            << "......休休班";
        QTest::newRow("a working Sunday stops the chain back to Saturday")
            << arrangement(2024, {"-2024-06-09", "+2024-06-10"}) << "2024-06-08"
            << ".班休......";
        QTest::newRow("a working Saturday before a day off on Sunday")
            << arrangement(2024, {"-2024-06-15", "+2024-06-16"}) << "2024-06-08"
            << ".......班休";
        QTest::newRow("a weekday working day has no mark")
            << arrangement(2024, {"+2024-06-08", "-2024-06-10"}) << "2024-06-08"
            << "休休.......";
        QTest::newRow("a midweek day off joins no weekend") << arrangement(2024, {"+2024-06-12"}) << "2024-06-08"
                                                            << "....休....";
        QTest::newRow("a listed Saturday off takes its Sunday") << arrangement(2024, {"+2024-06-15"}) << "2024-06-08"
                                                                << ".......休休";
        QTest::newRow("days of the December before, at the year's turn")
            << arrangement(2024, {"+2024-01-01"}) << "2023-12-30"
            << "休休休......";
        QTest::newRow("the January after, from a Friday of 31 December")
            << arrangement(2021, {"+2021-12-31"}) << "2021-12-31"
            << "休休休.";
    }
    void fill_rule()
    {
        QFETCH(holidays::Arrangement, year);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        // The years on either side are covered too, so that a weekend the
        // year's holidays join there shows.
        const holidays::HolidayCalendar c(
            {holidays::Arrangement{year.year - 1, {}}, year, holidays::Arrangement{year.year + 1, {}}});
        QCOMPARE(marks(c, from.toLatin1().constData(), static_cast<int>(expected.size())), expected);
    }

    // A weekend between two holidays takes each day's name from the nearer.
    void filled_days_take_the_nearer_name()
    {
        holidays::Arrangement a = arrangement(2024, {"+2024-06-14"}, "甲");
        a.days.push_back({parse("2024-06-17"), "乙", true});
        const holidays::HolidayCalendar c({a});
        QCOMPARE(holidays::day_text(c.mark(parse("2024-06-15"))), std::string("甲 放假"));
        QCOMPARE(holidays::day_text(c.mark(parse("2024-06-16"))), std::string("乙 放假"));
    }

    void years_text_data()
    {
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QList<int>{} << "";
        QTest::newRow("one") << QList<int>{2027} << "2027";
        QTest::newRow("a run") << QList<int>{2007, 2008, 2009} << "2007–2009";
        QTest::newRow("a gap") << QList<int>{2007, 2008, 2010, 2012, 2013} << "2007–2008、2010、2012–2013";
    }
    void years_text()
    {
        QFETCH(QList<int>, years);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(holidays::years_text({years.begin(), years.end()})), expected);
    }
};

QTEST_APPLESS_MAIN(TestHolidays)
#include "test_holidays.moc"
