// What a day cell says: the parts of its name, in their order, for days
// inside and outside the lunar tables.
#include <QtTest>

#include "mainwindow/daycell.h"

// Tests day_cell_name, weekday_name and month_grid_name as plain functions of their inputs, with
// no window opened.
class TestDayCell : public QObject {
    Q_OBJECT

private slots:
    void name_joins_the_parts_that_apply_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("lunar_month");
        QTest::addColumn<QString>("lunar_day");
        QTest::addColumn<QString>("calendar_text");
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<int>("flags");  // 1 tasks, 2 note, 4 selected
        QTest::addColumn<QString>("name");
        QTest::newRow("festival") << QDate(2024, 2, 10) << "正月"
                                  << "初一"
                                  << "春节" << QStringList() << 0 << "2024年2月10日 星期六 农历正月初一 春节";
        // Flags 7 sets all three bits, which adds 有任务, 有便笺 and 已选中 in that order after the
        // descriptions.
        QTest::newRow("everything") << QDate(2024, 2, 10) << "正月"
                                    << "初一"
                                    << "春节" << QStringList{"休"} << 7
                                    << "2024年2月10日 星期六 农历正月初一 春节 休 有任务 有便笺 已选中";
        QTest::newRow("plain day") << QDate(2024, 3, 6) << "正月"
                                   << "廿六"
                                   << "" << QStringList() << 2 << "2024年3月6日 星期三 农历正月廿六 有便笺";
        // The month text "闰六" comes out as "闰六月": 月 is appended to whatever month text is given.
        QTest::newRow("leap month") << QDate(2025, 7, 25) << "闰六"
                                    << "初一"
                                    << "" << QStringList() << 4 << "2025年7月25日 星期五 农历闰六月初一 已选中";
        // With an empty lunar month and day the whole 农历 part is left out, while the calendar text
        // stays.
        QTest::newRow("outside the tables") << QDate(2051, 1, 1) << ""
                                            << ""
                                            << "元旦节" << QStringList() << 1 << "2051年1月1日 星期日 元旦节 有任务";
        // The empty description is skipped, so no double space appears before 纪念.
        QTest::newRow("blank descriptions")
            << QDate(1901, 1, 1) << "冬月"
            << "十一"
            << "" << QStringList{"", "纪念"} << 0 << "1901年1月1日 星期二 农历冬月十一 纪念";
    }
    void name_joins_the_parts_that_apply()
    {
        QFETCH(QDate, date);
        QFETCH(QString, lunar_month);
        QFETCH(QString, lunar_day);
        QFETCH(QString, calendar_text);
        QFETCH(QStringList, descriptions);
        QFETCH(int, flags);
        QFETCH(QString, name);
        // The flags are split bit by bit, so for example 5 means tasks and selected but no note.
        DayCellFacts facts{date,         lunar_month,      lunar_day,        calendar_text,
                           descriptions, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
        QCOMPARE(day_cell_name(facts), name);
    }

    void every_weekday_has_its_name()
    {
        QStringList names;
        for (int d = 1; d <= 7; ++d)
            names << weekday_name(QDate(2024, 2, 4 + d).dayOfWeek());  // Monday 5 Feb 2024 on
        QCOMPARE(names, (QStringList{"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"}));
        // The month grid's name has the year and month only, with no day.
        QCOMPARE(month_grid_name(QDate(2024, 2, 1)), QStringLiteral("2024年2月"));
    }
};

// A GUI-less main is enough, because none of these tests creates a widget.
QTEST_GUILESS_MAIN(TestDayCell)
#include "test_daycell.moc"
