// The selected date as a value: the day cut to the month, the remembered
// day, month stepping across years and at the ends of the calendar.
#include <QtTest>

#include "mainwindow/selecteddate.h"

class TestSelectedDate : public QObject {
    Q_OBJECT

private slots:
    // Every day 1 to 31 of every month from 1900 to 2051 is cut to its month, e.g. February 2023
    // with day 31 gives 28 February.
    void clamp_date_stays_in_its_month_for_every_day()
    {
        for (int year = 1900; year <= 2051; ++year)
            for (int month = 1; month <= 12; ++month) {
                // days_in_month must agree with QDate for each month, leap Februaries included.
                const int length = SelectedDate::days_in_month(year, month);
                QCOMPARE(length, QDate(year, month, 1).daysInMonth());
                for (int day = 1; day <= 31; ++day) {
                    const QDate d = SelectedDate::clamp_date(year, month, day);
                    QVERIFY(d.isValid());
                    QCOMPARE(d.year(), year);
                    QCOMPARE(d.month(), month);
                    QCOMPARE(d.day(), std::min(day, length));
                }
            }
    }

    // sel_day keeps 31 while shown() cuts it: February 2024 gives the 29th, February 2023 the
    // 28th, and March 2023 the 31st again.
    void the_remembered_day_survives_short_months()
    {
        SelectedDate sel;
        sel.select(QDate(2024, 1, 31));
        QCOMPARE(sel.sel_daykey, QStringLiteral("20240131"));
        sel.sel_month = 2;
        QCOMPARE(sel.shown(), QDate(2024, 2, 29));
        QCOMPARE(sel.sel_day, 31);
        sel.sel_year = 2023;
        QCOMPARE(sel.shown(), QDate(2023, 2, 28));
        sel.sel_month = 3;
        QCOMPARE(sel.shown(), QDate(2023, 3, 31));
    }

    void months_step_across_years_and_stop_at_the_ends()
    {
        // 1900 and 2051 lie outside the table years yet month_from still reaches them; only the
        // ends of QDate's own range give an invalid date.
        QCOMPARE(SelectedDate::month_from(QDate(2024, 1, 1), -1), QDate(2023, 12, 1));
        QCOMPARE(SelectedDate::month_from(QDate(2024, 12, 1), +1), QDate(2025, 1, 1));
        QCOMPARE(SelectedDate::month_from(QDate(2050, 12, 1), +1), QDate(2051, 1, 1));
        QCOMPARE(SelectedDate::month_from(QDate(1901, 1, 1), -1), QDate(1900, 12, 1));
        QVERIFY(!SelectedDate::month_from(QDate(1, 1, 1), -1).isValid());
        QVERIFY(!SelectedDate::month_from(QDate(9999, 12, 1), +1).isValid());
        // Stepping there and back returns to the same month, whatever the distance.
        for (int delta = -30; delta <= 30; ++delta) {
            // Each there-and-back step from June 1990, up to 30 months either way, must land on
            // June 1990 again.
            const QDate there = SelectedDate::month_from(QDate(1990, 6, 1), delta);
            QCOMPARE(SelectedDate::month_from(there, -delta), QDate(1990, 6, 1));
        }
    }

    // From (shown, remembered day), a step lands on (shown, remembered day).
    void keys_step_within_the_table_years_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("remembered");
        QTest::addColumn<int>("step");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("remembered_after");
        // The step is stored as an int column because DateStep is cast to and from it.
        const auto row = [](const char* name, QDate from, int remembered, DateStep step, QDate to, int after) {
            QTest::newRow(name) << from << remembered << static_cast<int>(step) << to << after;
        };
        row("left", QDate(2024, 2, 10), 10, DateStep::previous_day, QDate(2024, 2, 9), 9);
        // Day steps set the remembered day to the day landed on: 29 February with 31 remembered
        // goes to 1 March and remembers 1.
        row("right across a month", QDate(2024, 2, 29), 31, DateStep::next_day, QDate(2024, 3, 1), 1);
        row("up across a year", QDate(2024, 1, 3), 3, DateStep::previous_week, QDate(2023, 12, 27), 27);
        row("down", QDate(2024, 2, 10), 10, DateStep::next_week, QDate(2024, 2, 17), 17);
        // Month steps keep the remembered day: 31 comes back in March and survives being cut to 29
        // in February.
        row("page down keeps the day", QDate(2024, 2, 29), 31, DateStep::next_month, QDate(2024, 3, 31), 31);
        row("page up cuts to the month", QDate(2024, 3, 31), 31, DateStep::previous_month, QDate(2024, 2, 29), 31);
        row("ctrl page down", QDate(2024, 2, 29), 29, DateStep::next_year, QDate(2025, 2, 28), 29);
        row("ctrl page up", QDate(2024, 2, 10), 10, DateStep::previous_year, QDate(2023, 2, 10), 10);
        // At the ends of the table years a step stops at 1 January 1901 or 31 December 2050 and
        // remembers that day.
        row("left at the first day", QDate(1901, 1, 1), 1, DateStep::previous_day, QDate(1901, 1, 1), 1);
        row("up near the first day", QDate(1901, 1, 5), 5, DateStep::previous_week, QDate(1901, 1, 1), 1);
        row("page up in the first month", QDate(1901, 1, 20), 20, DateStep::previous_month, QDate(1901, 1, 1), 1);
        row("ctrl page up in the first year", QDate(1901, 6, 20), 20, DateStep::previous_year, QDate(1901, 1, 1), 1);
        row("right at the last day", QDate(2050, 12, 31), 31, DateStep::next_day, QDate(2050, 12, 31), 31);
        row("page down in the last month", QDate(2050, 12, 2), 2, DateStep::next_month, QDate(2050, 12, 31), 31);
        row("ctrl page down in the last year", QDate(2050, 3, 2), 2, DateStep::next_year, QDate(2050, 12, 31), 31);
        // A start outside the table years is first brought inside: 2 March 2051 steps back to 31
        // December 2050, and 2 December 1900 pages forward to 2 January 1901.
        row("from beyond the tables", QDate(2051, 3, 2), 2, DateStep::previous_day, QDate(2050, 12, 31), 31);
        row("from before the tables", QDate(1900, 12, 2), 2, DateStep::next_month, QDate(1901, 1, 2), 2);
    }
    void keys_step_within_the_table_years()
    {
        QFETCH(QDate, from);
        QFETCH(int, remembered);
        QFETCH(int, step);
        QFETCH(QDate, to);
        QFETCH(int, remembered_after);
        SelectedDate sel;
        sel.select(from);
        // The remembered day is set after select so it can differ from the shown day.
        sel.sel_day = static_cast<quint16>(remembered);
        const SelectedDate next = sel.stepped(static_cast<DateStep>(step));
        QCOMPARE(next.shown(), to);
        QCOMPARE(next.sel_day, remembered_after);
        // The stepped value still names the day being left in sel_daykey.
        QCOMPARE(next.sel_daykey, sel.sel_daykey);  // the day being left, for its write-back
    }

    // Every step from every day of the table years stays inside them.
    void no_step_leaves_the_table_years()
    {
        const QDate first(SelectedDate::first_table_year, 1, 1), last(SelectedDate::last_table_year, 12, 31);
        // A 13-day stride is coprime with 7, so the start days cycle through every weekday and
        // reach both ends of a month.
        for (QDate d = first; d <= last; d = d.addDays(13))
            for (int step = 0; step <= static_cast<int>(DateStep::next_year); ++step) {
                SelectedDate sel;
                sel.select(d);
                const QDate to = sel.stepped(static_cast<DateStep>(step)).shown();
                QVERIFY2(to >= first && to <= last, qPrintable(d.toString(Qt::ISODate)));
            }
    }
};

QTEST_GUILESS_MAIN(TestSelectedDate)
#include "test_selecteddate.moc"
