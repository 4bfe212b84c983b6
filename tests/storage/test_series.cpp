// Tasks that repeat in the data file: the days each series lies on (the
// working days of the shipped arrangement, lunar days, Fridays), an
// occurrence finished, changed, moved or deleted on its own, "此次及以后"
// splitting a series with its exceptions kept, and an alarm for each
// occurrence.
#include <QTest>
#include <algorithm>

#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/holidayfiles.h"
#include "storage/series.h"
#include "program_folder_fixture.h"

using daydata::Task;

namespace {

TSQLiteDatabase& db() { return *app_database; }
constexpr daydata::Stamp now = 202609010800;

Task repeating(const std::string& text, const std::string& rule, const std::string& time = "", int alarm = -1)
{
    Task t{"A", "进行中", text, time, alarm};
    t.rule = rule;
    return t;
}

// The texts of the day's tasks, as its list shows them.
QStringList texts_on(const std::string& day)
{
    QStringList texts;
    for (const Task& t : daydata::load_tasks(db(), day))
        texts << QString::fromStdString(t.text + (t.state == "已完成" ? "✓" : ""));
    return texts;
}

// The days from `first` to `last` the month view marks for series.
QStringList marked(const std::string& first, const std::string& last)
{
    QStringList days;
    const DateCn::Date from = *daydata::date_of(first);
    const std::vector<series::DayOccurrences> list = series::occurrence_days(db(), from, *daydata::date_of(last));
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].any)
            days << QString::fromStdString(
                daydata::daykey_of(DateCn::Date{std::chrono::sys_days{from} + std::chrono::days{static_cast<int>(i)}}));
    return days;
}

Task occurrence_on(const std::string& day, const std::string& text)
{
    for (const Task& t : daydata::load_tasks(db(), day))
        if (t.text == text)
            return t;
    return {};
}

}  // namespace

class TestSeries : public QObject {
    Q_OBJECT

    DataFileFixture folder_;

private slots:
    void initTestCase() { load_app_holidays(); }
    void init() { folder_.enter(); }
    void cleanup() { folder_.leave(); }

    // "晨会" every working day: on Saturday 10 October 2026, a 班 day, and
    // on none of the National Day holidays; "周报" every Friday; "上香" on
    // the first and fifteenth lunar days.
    void the_days_a_series_lies_on_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("days");
        QTest::newRow("working days around National Day")
            << "WORKDAY"
            << "20260928"
            << "20261011" << QStringList{"20260928", "20260929", "20260930", "20261008", "20261009", "20261010"};
        QTest::newRow("every Friday") << "FREQ=WEEKLY;BYDAY=FR"
                                      << "20261201"
                                      << "20261231" << QStringList{"20261204", "20261211", "20261218", "20261225"};
        QTest::newRow("初一 and 十五 in the first months of 2027")
            << "LUNAR-MONTHLY;DAYS=1,15"
            << "20270101"
            << "20270331" << QStringList{"20270108", "20270122", "20270206", "20270220", "20270308", "20270322"};
    }
    void the_days_a_series_lies_on()
    {
        QFETCH(QString, rule);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, days);
        series::add(db(), "20260901", repeating("x", rule.toStdString()), now);
        QCOMPARE(marked(first.toStdString(), last.toStdString()), days);
        for (const QString& day : days)
            QCOMPARE(texts_on(day.toStdString()), QStringList{"x"});
        // Its first day holds it only where the rule falls on it.
        QCOMPARE(daydata::day_marks(db(), "20260901").tasks, false);
    }

    // The list of a day written back as it was loaded writes nothing for
    // an occurrence; one finished there is kept on its own, the others
    // stay open.
    void one_occurrence_finished()
    {
        series::add(db(), "20261201", repeating("周报", "FREQ=WEEKLY;BYDAY=FR"), now);
        std::vector<Task> list = daydata::load_tasks(db(), "20261211");
        daydata::replace_tasks(db(), "20261211", list, now);
        QCOMPARE(db().query("SELECT count(*) FROM vk_schedule").field_text(0), std::string("1"));
        list[0].state = "已完成";
        daydata::replace_tasks(db(), "20261211", list, now);
        QCOMPARE(texts_on("20261211"), QStringList{"周报✓"});
        QCOMPARE(texts_on("20261204"), QStringList{"周报"});
        QCOMPARE(texts_on("20261218"), QStringList{"周报"});
        // Written back again, it stays one row of its own.
        daydata::replace_tasks(db(), "20261211", daydata::load_tasks(db(), "20261211"), now);
        QCOMPARE(db().query("SELECT count(*) FROM vk_schedule WHERE sSeries IS NOT NULL").field_text(0),
                 std::string("1"));
    }

    void one_occurrence_changed_moved_or_deleted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("on_11th");
        QTest::addColumn<QStringList>("on_14th");
        QTest::newRow("changed") << "changed" << QStringList{"周报（改）"} << QStringList{};
        QTest::newRow("moved to Monday") << "moved" << QStringList{} << QStringList{"周报"};
        QTest::newRow("deleted") << "deleted" << QStringList{} << QStringList{};
    }
    void one_occurrence_changed_moved_or_deleted()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, on_11th);
        QFETCH(QStringList, on_14th);
        const std::string uid = series::add(db(), "20261201", repeating("周报", "FREQ=WEEKLY;BYDAY=FR"), now);
        Task t = occurrence_on("20261211", "周报");
        if (how == "changed") {
            t.text = "周报（改）";
            series::write_exception(db(), uid, "20261211", "20261211", t, 0, now);
        } else if (how == "moved") {
            t.rule.clear();
            series::write_exception(db(), uid, "20261211", "20261214", t, 0, now);
        } else {
            series::remove_occurrence(db(), uid, "20261211", now);
        }
        QCOMPARE(texts_on("20261211"), on_11th);
        QCOMPARE(texts_on("20261214"), on_14th);
        QCOMPARE(texts_on("20261218"), QStringList{"周报"});
        QCOMPARE(marked("20261211", "20261211"), QStringList{});
        // A deleted occurrence keeps no text to be found.
        QCOMPARE(db().query("SELECT count(*) FROM vk_schedule WHERE sItem = '周报'").field_text(0),
                 std::string(how == "moved" ? "2" : "1"));
    }

    // "此次及以后" from the 18th: the series ends before it, a new one says
    // the new text from it on, and the occurrences that were rows of their
    // own stay, those from the 18th on with the new series.
    void following_occurrences_split_the_series()
    {
        const std::string uid = series::add(db(), "20261201", repeating("周报", "FREQ=WEEKLY;BYDAY=FR"), now);
        Task done = occurrence_on("20261211", "周报");
        done.state = "已完成";
        series::write_exception(db(), uid, "20261211", "20261211", done, 0, now);
        Task moved = occurrence_on("20261225", "周报");
        moved.rule.clear();
        series::write_exception(db(), uid, "20261225", "20261224", moved, 0, now);

        const std::string split =
            series::edit_following(db(), uid, "20261218", repeating("周报（新）", "FREQ=WEEKLY;BYDAY=FR"), now);
        QVERIFY(!split.empty() && split != uid);
        QCOMPARE(texts_on("20261204"), QStringList{"周报"});
        QCOMPARE(texts_on("20261211"), QStringList{"周报✓"});
        QCOMPARE(texts_on("20261218"), QStringList{"周报（新）"});
        QCOMPARE(texts_on("20261224"), QStringList{"周报"});
        QCOMPARE(texts_on("20261225"), QStringList{});
        QCOMPARE(texts_on("20270101"), QStringList{"周报（新）"});
        QCOMPARE(series::find(db(), uid)->rule.end, repeat::End::until_date);
        QCOMPARE(db().query("SELECT sSeries FROM vk_schedule WHERE sOccurrence = '20261225'").field_text(0), split);
        // "全部" of the new series keeps its exceptions.
        series::edit_all(db(), split, repeating("周报（全）", "FREQ=WEEKLY;BYDAY=FR"), now);
        QCOMPARE(texts_on("20261224"), QStringList{"周报"});
        QCOMPARE(texts_on("20270108"), QStringList{"周报（全）"});
        // From the first day on it is all of it.
        QCOMPARE(series::edit_following(db(), split, "20261218", repeating("只有", "FREQ=WEEKLY;BYDAY=FR"), now),
                 split);
        QCOMPARE(texts_on("20261218"), QStringList{"只有"});
    }

    void deleting_following_and_all()
    {
        const std::string uid = series::add(db(), "20261201", repeating("日报", "FREQ=DAILY"), now);
        Task done = occurrence_on("20261210", "日报");
        done.state = "已完成";
        series::write_exception(db(), uid, "20261210", "20261210", done, 0, now);
        series::remove_following(db(), uid, "20261208", now);
        QCOMPARE(texts_on("20261207"), QStringList{"日报"});
        QCOMPARE(texts_on("20261208"), QStringList{});
        QCOMPARE(texts_on("20261210"), QStringList{});
        series::remove_all(db(), uid);
        QCOMPARE(texts_on("20261201"), QStringList{});
        QCOMPARE(db().query("SELECT count(*) FROM vk_schedule").field_text(0), std::string("0"));
    }

    // 09:00 every working day, ten minutes ahead: the next alarm is the
    // next working day's; once it rang, the one after; an occurrence
    // snoozed rings on its own and the series passes it over.
    void an_alarm_for_each_occurrence()
    {
        const std::string uid = series::add(db(), "20261008", repeating("晨会", "WORKDAY", "09:00", 10), now);
        QCOMPARE(daydata::next_alarm(db()), std::optional<daydata::Stamp>(202610080850));
        const std::vector<daydata::AlarmRow> due = daydata::alarms_due(db(), 202610080850);
        QCOMPARE(due.size(), std::size_t{1});
        QCOMPARE(due[0].daykey, std::string("20261008"));
        QCOMPARE(due[0].task.series, uid);
        daydata::mark_alarms_shown(db(), {due[0].row}, 202610080850);
        // Friday the 9th, then the 班 Saturday the 10th.
        QCOMPARE(daydata::next_alarm(db()), std::optional<daydata::Stamp>(202610090850));
        Task snoozed = occurrence_on("20261009", "晨会");
        series::write_exception(db(), uid, "20261009", "20261009", snoozed, 202610090900, 202610090850);
        QCOMPARE(daydata::alarms_due(db(), 202610090900).size(), std::size_t{1});
        QCOMPARE(db().query("SELECT nAlarmAt FROM vk_schedule WHERE sUid = ?", {uid}).field_text(0),
                 std::string("202610100850"));
    }
};

QTEST_GUILESS_MAIN(TestSeries)
#include "test_series.moc"
