// The 休 and 班 badges of the month view offscreen: which days carry them,
// the tooltips, where the badge sits in its cell, a newer arrangement
// beside the data file, a broken one, the months without data and the
// switch.
#include <QDir>
#include <QToolButton>
#include <QtTest>

#include "files.h"
#include "mainwindow/holidaybadge.h"
#include "mainwindow/monthview.h"
#include "storage/settings.h"
#include "windowfixture.h"

namespace {

HolidayBadge* badge(QWidget* w, int cell)
{
    return child<HolidayBadge>(w, QStringLiteral("holiday_badges_%1").arg(cell));
}
QLabel* day_label(QWidget* w, int cell) { return child<QLabel>(w, QStringLiteral("day_labels_%1").arg(cell)); }
QLabel* lunar_label(QWidget* w, int cell) { return child<QLabel>(w, QStringLiteral("lunar_labels_%1").arg(cell)); }

// The month on show as one text, a character a day: 休, 班 or ".".
QString month_marks(QWidget* w, int days)
{
    QString marks;
    for (int day = 1; day <= days; ++day) {
        HolidayBadge* b = badge(w, cell_of(w, day));
        const bool shown = b->isVisibleTo(w);
        marks += !shown                                     ? QStringLiteral(".")
                 : b->mark() == holidays::Mark::day_off     ? QStringLiteral("休")
                 : b->mark() == holidays::Mark::working_day ? QStringLiteral("班")
                                                            : QStringLiteral("?");
    }
    return marks;
}

void write_holiday_file(const WindowFixture& f, const QString& name, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(f.file("holidays")));
    testing::write_file(f.file("holidays/" + name), text);
}

}  // namespace

class TestHolidayMarks : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { app_settings = Settings{}; }

    void months_as_marked_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("marks");
        QTest::newRow("February 2024") << QDate(2024, 2, 1) << "...班.....休休休休休休休休班...........";

        QTest::newRow("a year without data") << QDate(2030, 10, 1) << QString(31, '.');
        QTest::newRow("outside the lunar tables") << QDate(2060, 1, 1) << QString(31, '.');
    }
    void months_as_marked()
    {
        QFETCH(QDate, month);
        QFETCH(QString, marks);
        WindowFixture f;
        auto w = f.open_window(month);
        QCOMPARE(month_marks(w.get(), month.daysInMonth()), marks);
        QVERIFY(f.messages.isEmpty());
    }

    // The holiday is in both labels' tooltips and the cell's name; the
    // calendar text stays.
    void tooltips_and_texts()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 2, 10));
        const int festival = cell_of(w.get(), 10);
        QCOMPARE(lunar_label(w.get(), festival)->toolTip(), QStringLiteral("春节 放假"));
        QCOMPARE(lunar_label(w.get(), festival)->text(), QStringLiteral("春节"));
        QCOMPARE(day_label(w.get(), cell_of(w.get(), 4))->toolTip(), QStringLiteral("春节 调休上班"));
        QCOMPARE(day_label(w.get(), cell_of(w.get(), 5))->toolTip(), QString());
        QCOMPARE(MonthView::holiday_text(QDate(2024, 2, 18)), QStringLiteral("春节 调休上班"));
        // The cell's name has it too, the name said once.
        const auto name = [&](int day) {
            return child<QWidget>(w.get(), QStringLiteral("day_cells_%1").arg(cell_of(w.get(), day)))->accessibleName();
        };
        QCOMPARE(name(11), QStringLiteral("2024年2月11日 星期日 农历正月初二 春节 放假"));
        QCOMPARE(name(10), QStringLiteral("2024年2月10日 星期六 农历正月初一 春节 放假 已选中"));
    }

    // With every badge hidden, its place shows only the panel's white: no
    // stroke of a day number, a calendar text or a mark reaches it.
    void badges_stay_clear_of_the_cell()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 3, 1));  // the 1st is selected: its frame lies under the badge
        auto* panel = child<QWidget>(w.get(), "Panel1");
        for (int cell = 1; cell <= TFRM_Date::cell_count; ++cell)
            child<QWidget>(w.get(), QStringLiteral("task_marks_%1").arg(cell))->show();
        for (int day = 2; day <= 31; ++day) {
            HolidayBadge* b = badge(w.get(), cell_of(w.get(), day));
            b->hide();
            const QImage image = panel->grab(b->geometry()).toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    QVERIFY2(QColor(image.pixel(x, y)) == QColor(Qt::white),
                             qPrintable(QStringLiteral("day %1 reaches the badge at %2,%3").arg(day).arg(x).arg(y)));
        }
    }

    // A newer file beside the data file marks its year from the start; a
    // broken one is named once, and its year keeps the shipped marks.
    void files_beside_the_data_file()
    {
        WindowFixture f;
        write_holiday_file(f, "2027.json",
                           R"({"year": 2027, "days": [{"name": "元旦", "date": "2027-01-01", "isOffDay": true}]})");
        write_holiday_file(f, "2024.json", R"({"year": 2024, "days": [)");
        auto w = f.open_window(QDate(2027, 1, 1));
        QCOMPARE(month_marks(w.get(), 5), QStringLiteral("休休休.."));
        QCOMPARE(day_label(w.get(), cell_of(w.get(), 2))->toolTip(), QStringLiteral("元旦 放假"));
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(f.file("holidays/2024.json")) && f.messages[0].contains("不是有效的 JSON"),
                 qPrintable(f.messages[0]));
        for (int i = 0; i < 35; ++i)  // back to February 2024
            child<QToolButton>(w.get(), "sb_date_left")->click();
        QCOMPARE(month_marks(w.get(), 29), QStringLiteral("...班.....休休休休休休休休班..........."));
        QCOMPARE(f.messages.size(), 1);
    }

    void switched_off()
    {
        WindowFixture f;
        f.write_settings_file("[option]\r\nholiday_marks=0\r\n");
        auto w = f.open_window(QDate(2024, 2, 10));
        QCOMPARE(month_marks(w.get(), 29), QString(29, QLatin1Char('.')));
        QCOMPARE(day_label(w.get(), cell_of(w.get(), 10))->toolTip(), QString());
        QCOMPARE(MonthView::holiday_text(QDate(2024, 2, 10)), QString());
    }
};

QTEST_MAIN(TestHolidayMarks)
#include "test_holidaymarks.moc"
