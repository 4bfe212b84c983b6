// The week's first day, Sunday or Monday, offscreen: over every month of
// 1901–2050 each day is in the 37 cells, in the column of its day of the
// week under that day's name, the weekend in red; the marks and the names
// of the cells go with their days.
#include <QtTest>

#include "mainwindow/daycell.h"
#include "mainwindow/holidaybadge.h"
#include "windowfixture.h"

namespace {

// The names over the columns, by Qt's day of the week (1 Monday … 7 Sunday).
const char* const weekday_labels[] = {"Label3", "Label4", "Label6", "Label5", "Label8", "Label7", "Label2"};

}  // namespace

class TestWeekStart : public QObject {
    Q_OBJECT
private slots:
    void every_month_fits_data()
    {
        QTest::addColumn<int>("week_start");
        QTest::addColumn<int>("first_weekday");
        QTest::newRow("Sunday first") << 0 << 7;
        QTest::newRow("Monday first") << 1 << 1;
    }
    void every_month_fits()
    {
        QFETCH(int, week_start);
        QFETCH(int, first_weekday);
        WindowFixture f;
        f.write_settings_file("[option]\r\nweek_start=" + QByteArray::number(week_start) + "\r\n");
        auto w = f.open_window(QDate(2024, 2, 10));
        QList<QLabel*> days;
        for (int cell = 1; cell <= TFRM_Date::cell_count; ++cell)
            days << child<QLabel>(w.get(), QStringLiteral("day_labels_%1").arg(cell));
        const auto column_of = [&](int day_of_week) { return (day_of_week - first_weekday + 7) % 7; };
        for (int day_of_week = 1; day_of_week <= 7; ++day_of_week) {
            auto* name = child<QLabel>(w.get(), weekday_labels[day_of_week - 1]);
            QCOMPARE(name->text(), weekday_name(day_of_week));
            QCOMPARE(name->x(), 19 + 40 * column_of(day_of_week));
        }
        for (QDate month(1901, 1, 1); month.year() <= 2050; month = month.addMonths(1)) {
            w->redraw_month(month);
            int shown = 0;
            for (int cell = 0; cell < days.size(); ++cell) {
                if (!days[cell]->isVisibleTo(w.get()))
                    continue;
                ++shown;
                const QDate date(month.year(), month.month(), days[cell]->text().toInt());
                const bool weekend = date.dayOfWeek() >= 6;
                if (cell != column_of(month.dayOfWeek()) + date.day() - 1 ||
                    text_colour_of(days[cell]) != (weekend ? QColor(Qt::red) : QColor(Qt::black)))
                    QFAIL(qPrintable(QStringLiteral("%1 in cell %2").arg(date.toString(Qt::ISODate)).arg(cell + 1)));
            }
            if (shown != month.daysInMonth())
                QFAIL(qPrintable(month.toString("yyyy-MM") + " does not fit"));
        }
    }

    // February 2024 from Monday: the 1st, a Thursday, in the fourth cell;
    // the mark and the name of the working Sunday in its cell, the last.
    void the_cells_go_with_their_days()
    {
        WindowFixture f;
        f.write_settings_file("[option]\r\nweek_start=1\r\n");
        auto w = f.open_window(QDate(2024, 2, 10));
        QCOMPARE(cell_of(w.get(), 1), 4);
        QCOMPARE(cell_of(w.get(), 4), 7);
        QCOMPARE(child<HolidayBadge>(w.get(), "holiday_badges_7")->mark(), holidays::Mark::working_day);
        QCOMPARE(child<QWidget>(w.get(), "day_cells_7")->accessibleName(),
                 QStringLiteral("2024年2月4日 星期日 农历腊月廿五 立春 春节 调休上班"));
    }
};

QTEST_MAIN(TestWeekStart)
#include "test_weekstart.moc"
