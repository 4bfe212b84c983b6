// The tasks' times and alarms in the data file: which alarm a write leaves
// pending, the alarm kept across a day written back, snoozed, rung or
// finished; the next alarm and the due ones; and the upgrade of a file of
// an earlier format, once, after a copy of it.
#include <QDir>
#include <QTest>
#include <filesystem>

#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/formats.h"
#include "storage/search.h"
#include "program_folder_fixture.h"

using daydata::Task;

namespace {

TSQLiteDatabase& db() { return *app_database; }

constexpr daydata::Stamp now = 202612131400;  // 13 December 2026, 14:00
const std::string today = "20261213";

Task timed(const std::string& text, const std::string& time, int alarm, const std::string& state = "进行中")
{
    Task t{"A", state, text, time, alarm};
    return t;
}

// The pending alarm of the day's task `text`; 0 for none.
daydata::Stamp pending_of(const std::string& text)
{
    const TSQLiteTable t = db().query("SELECT coalesce(nAlarmAt, 0) FROM vk_schedule WHERE sItem = ?", {text});
    return std::stoll(t.field_text(0));
}

std::string uid_of(const std::string& text)
{
    return db().query("SELECT sUid FROM vk_schedule WHERE sItem = ?", {text}).field_text(0);
}

// The file as the program wrote it before times and alarms: the schema of
// format version 2, rows in it.
void write_old_file(const std::string& path)
{
    TSQLiteDatabase old(path);
    old.execute("CREATE TABLE vk_config ([ID] INTEGER PRIMARY KEY,[Code] INTEGER NULL,[Name] VARCHAR (255),"
                "[Desc] VARCHAR (255) COLLATE NOCASE)");
    old.execute("INSERT INTO vk_config(Code,Name,Desc) VALUES (1,'1','数据库版本')");
    old.execute("CREATE TABLE vk_schedule ([ID] INTEGER PRIMARY KEY,[sDate] VARCHAR (8),[lb] VARCHAR (1),"
                "[sState] VARCHAR (10),[sItem] VARCHAR (255),[beizhu1] VARCHAR (10) NULL,[beizhu2] VARCHAR (30) "
                "NULL,[beizhu3] INTEGER NULL COLLATE NOCASE)");
    old.execute("CREATE INDEX schedule_date ON [vk_schedule]([sDate])");
    old.execute("CREATE TABLE vk_note ([ID] INTEGER PRIMARY KEY,[sDate] VARCHAR (8),[sNote] VARCHAR (2000),"
                "[beizhu1] VARCHAR (10) NULL,[beizhu2] VARCHAR (30) NULL,[beizhu3] INTEGER NULL COLLATE NOCASE)");
    old.execute("CREATE TABLE vk_jnr ([ID] INTEGER PRIMARY KEY,[sDate] VARCHAR (10),[sourcebz] VARCHAR (1),"
                "[txDays] VARCHAR (2),[sState] VARCHAR (4),[Desc] VARCHAR (255),[beizhu1] VARCHAR (10) NULL,"
                "[beizhu2] VARCHAR (30) NULL,[beizhu3] INTEGER NULL COLLATE NOCASE)");
    old.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem) VALUES ('20240210','A','进行中','写周报')");
    old.execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem) VALUES ('20240210','B','已完成','拜年')");
    old.execute("INSERT INTO vk_note(sDate,sNote) VALUES ('20240210','春节')");
    daysearch::build_search_index(old);
}

int copies_in(const std::string& folder)
{
    return static_cast<int>(QDir(QString::fromStdString(folder)).entryList({"velkin-*.db"}, QDir::Files).size());
}

}  // namespace

class TestAlarms : public QObject {
    Q_OBJECT

    DataFileFixture folder_;

private slots:
    void init() { folder_.enter(); }
    void cleanup() { folder_.leave(); }

    // What a task written at 14:00 on 13 December leaves pending.
    void a_new_task_rings_at_its_moment_if_that_is_ahead_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("alarm");
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint64>("pending");
        QTest::newRow("15:00, 10 minutes ahead") << "20261213"
                                                 << "15:00" << 10 << "进行中" << qint64{202612131450};
        QTest::newRow("a day ahead, tomorrow") << "20261214"
                                               << "15:00" << 1440 << "进行中" << qint64{202612131500};
        QTest::newRow("a day ahead, passed") << "20261214"
                                             << "09:00" << 1440 << "进行中" << qint64{0};
        QTest::newRow("its moment past") << "20261213"
                                         << "14:05" << 10 << "进行中" << qint64{0};
        QTest::newRow("at the minute written") << "20261213"
                                               << "14:00" << 0 << "进行中" << qint64{0};
        QTest::newRow("no alarm") << "20261213"
                                  << "15:00" << -1 << "进行中" << qint64{0};
        QTest::newRow("all day") << "20261213"
                                 << "" << 10 << "进行中" << qint64{0};
        QTest::newRow("finished") << "20261213"
                                  << "15:00" << 10 << "已完成" << qint64{0};
        QTest::newRow("a day that is no date") << "20261332"
                                               << "15:00" << 10 << "进行中" << qint64{0};
    }
    void a_new_task_rings_at_its_moment_if_that_is_ahead()
    {
        QFETCH(QString, day);
        QFETCH(QString, time);
        QFETCH(int, alarm);
        QFETCH(QString, state);
        QFETCH(qint64, pending);
        daydata::replace_tasks(db(), day.toStdString(), {timed("t", time.toStdString(), alarm, state.toStdString())},
                               now);
        QCOMPARE(pending_of("t"), pending);
        daydata::replace_tasks(db(), day.toStdString(), {}, now);
        daydata::append_task(db(), day.toStdString(), timed("t", time.toStdString(), alarm, state.toStdString()), now);
        QCOMPARE(pending_of("t"), pending);
    }

    // The day written back, as every change of date does: a task that says
    // the same keeps its alarm as it stood, rung, snoozed or pending.
    void writing_a_day_back_keeps_each_alarm()
    {
        daydata::replace_tasks(db(), today,
                               {timed("rung", "15:00", 10), timed("snoozed", "16:00", 0), timed("pending", "17:00", 0),
                                timed("moved", "18:00", 0)},
                               now);
        daydata::set_alarm(db(), uid_of("rung"), 0);
        daydata::set_alarm(db(), uid_of("snoozed"), 202612141600);
        std::vector<Task> list = daydata::load_tasks(db(), today);
        list[3].time = "19:00";  // a changed time rings anew
        list[0].text = "rung, with a new text";  // the text is not the alarm
        daydata::replace_tasks(db(), today, list, now);
        QCOMPARE(pending_of("rung, with a new text"), daydata::Stamp{0});
        QCOMPARE(pending_of("snoozed"), daydata::Stamp{202612141600});
        QCOMPARE(pending_of("pending"), daydata::Stamp{202612131700});
        QCOMPARE(pending_of("moved"), daydata::Stamp{202612131900});
        QCOMPARE(daydata::load_tasks(db(), today)[0].uid, list[0].uid);
    }

    // Finished, then open again: the alarm follows the state.
    void a_finished_task_rings_no_more()
    {
        daydata::replace_tasks(db(), today, {timed("t", "15:00", 10)}, now);
        QVERIFY(daydata::set_task_state(db(), uid_of("t"), "已完成"));
        QCOMPARE(pending_of("t"), daydata::Stamp{0});
        QCOMPARE(daydata::load_tasks(db(), today)[0].state, std::string("已完成"));
        std::vector<Task> list = daydata::load_tasks(db(), today);
        list[0].state = "进行中";
        daydata::replace_tasks(db(), today, list, now);
        QCOMPARE(pending_of("t"), daydata::Stamp{202612131450});
        QVERIFY(!daydata::set_task_state(db(), "no such task", "已完成"));
    }

    void the_next_and_the_due_alarms()
    {
        QCOMPARE(daydata::next_alarm(db()), std::optional<daydata::Stamp>());
        daydata::replace_tasks(db(), today, {timed("b", "16:00", 0), timed("a", "15:00", 10)}, now);
        daydata::replace_tasks(db(), "20261214", {timed("c", "14:30", 1440)}, now);
        QCOMPARE(daydata::next_alarm(db()), std::optional<daydata::Stamp>(202612131430));
        const std::vector<daydata::AlarmRow> due = daydata::alarms_due(db(), 202612131500);
        QCOMPARE(due.size(), std::size_t{2});
        QCOMPARE(due[0].task.text, std::string("c"));
        QCOMPARE(due[0].daykey, std::string("20261214"));
        QCOMPARE(due[1].stamp, daydata::Stamp{202612131450});
        daydata::mark_alarms_shown(db(), {due[0].row, due[1].row}, now);
        QCOMPARE(daydata::next_alarm(db()), std::optional<daydata::Stamp>(202612131600));
        QVERIFY(daydata::alarms_due(db(), 202612131559).empty());
    }

    // Values another program wrote: read as no alarm, never as an error.
    void foreign_values_read_as_no_alarm()
    {
        db().execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sTime,nAlarm,nAlarmAt) "
                     "VALUES ('20261213','A','进行中','x','25:99','soon','tomorrow')");
        const std::vector<Task> list = daydata::load_tasks(db(), today);
        QCOMPARE(list.size(), std::size_t{1});
        QCOMPARE(list[0].alarm, -1);
        QCOMPARE(daydata::alarms_due(db(), now).size(), std::size_t{0});
        QCOMPARE(daydata::next_alarm(db()), std::optional<daydata::Stamp>());
        daydata::replace_tasks(db(), today, list, now);
        QCOMPARE(pending_of("x"), daydata::Stamp{0});
        // A row added without an identity rings once all the same.
        db().execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem,sTime,nAlarm,nAlarmAt) "
                     "VALUES ('20261213','A','进行中','y','13:00',0,202612131300)");
        const std::vector<daydata::AlarmRow> due = daydata::alarms_due(db(), now);
        QCOMPARE(due.size(), std::size_t{1});
        QVERIFY(!due[0].task.uid.empty());
        daydata::mark_alarms_shown(db(), {due[0].row}, now);
        QVERIFY(daydata::alarms_due(db(), now).empty());
    }

    // A file of the earlier format opens as one of this format, its rows
    // whole and each with an identity, after a copy of it was written; a
    // second opening changes nothing and copies nothing.
    void an_earlier_file_is_upgraded_once_after_a_copy()
    {
        app_database.reset();
        std::filesystem::remove(data_file_path());
        write_old_file(data_file_path());
        const std::string backups = program_folder() + "backup/";
        QCOMPARE(copies_in(backups), 0);
        open_data_file();
        QCOMPARE(dataformat::version(db()), dataformat::current_version);
        QCOMPARE(copies_in(backups), 1);
        const std::vector<Task> tasks = daydata::load_tasks(db(), "20240210");
        QCOMPARE(tasks, (std::vector<Task>{{"A", "进行中", "写周报"}, {"B", "已完成", "拜年"}}));
        QVERIFY(!tasks[0].uid.empty() && tasks[0].uid != tasks[1].uid);
        QCOMPARE(tasks[0].time, std::string());
        QCOMPARE(tasks[0].alarm, -1);
        QCOMPARE(daydata::load_note(db(), "20240210"), std::optional<std::string>("春节"));
        // The copy is the file as it was: the earlier format, the same rows.
        {
            const QStringList names = QDir(QString::fromStdString(backups)).entryList({"velkin-*.db"});
            TSQLiteDatabase copy(backups + names.front().toStdString(), TSQLiteDatabase::OpenMode::ReadOnly);
            QCOMPARE(dataformat::version(copy), 2);
            QCOMPARE(copy.query("SELECT count(*) FROM vk_schedule").field_text(0), std::string("2"));
        }
        app_database.reset();
        open_data_file();
        QCOMPARE(copies_in(backups), 1);
        QCOMPARE(daydata::load_tasks(db(), "20240210")[0].uid, tasks[0].uid);
    }

    // An upgrade that fails half-way leaves the file as it was, and says so.
    void a_failed_upgrade_leaves_the_file_as_it_was()
    {
        app_database.reset();
        std::filesystem::remove(data_file_path());
        write_old_file(data_file_path());
        {
            TSQLiteDatabase file(data_file_path());
            // The index cannot be made: a table holds its name.
            file.execute("CREATE TABLE schedule_timed (x)");
        }
        try {
            open_data_file();
            QFAIL("the file opened");
        } catch (const ESQLiteException& e) {
            // The message names the step that failed: the times' and alarms' version.
            QVERIFY2(std::string(e.what()).find("format version 3:") != std::string::npos, e.what());
        }
        TSQLiteDatabase file(data_file_path());
        QVERIFY(dataformat::needs_upgrade(file));
        QCOMPARE(dataformat::version(file), 2);
    }
};

QTEST_GUILESS_MAIN(TestAlarms)
#include "test_alarms.moc"
