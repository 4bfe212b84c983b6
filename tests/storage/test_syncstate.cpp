// What the sync keeps in the data file and the single records it writes:
// a file of format version 3 brought up to 5 with an identity for every
// anniversary; the items of a calendar kept by address and by record; a
// task put by its uid onto another day keeping its alarm only where the
// moment stays; an anniversary's identity kept through a rewrite of the list.
#include <QTest>
#include <filesystem>

#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/formats.h"
#include "storage/syncstate.h"
#include "program_folder_fixture.h"

using daydata::Anniversary;
using daydata::Task;
using syncstate::Item;
using syncstate::Kind;

namespace {

TSQLiteDatabase& db() { return *app_database; }

constexpr daydata::Stamp now = 202612131400;

std::string field(const std::string& sql, const SqlParams& params = {})
{
    return db().query(sql, params).field_text(0);
}

}  // namespace

class TestSyncState : public QObject {
    Q_OBJECT

    DataFileFixture folder_;

private slots:
    void init() { folder_.enter(); }
    void cleanup() { folder_.leave(); }

    // A file at version 3 (the sync's tables and the anniversaries'
    // identities missing) opens at version 5, each anniversary with an
    // identity of its own.
    void a_version_3_file_gets_the_sync_tables_and_identities()
    {
        db().execute("DROP TABLE vk_sync_item");
        db().execute("DROP TABLE vk_sync_calendar");
        db().execute("ALTER TABLE vk_jnr DROP COLUMN sUid");
        db().execute("UPDATE vk_config SET Code = 3");
        for (const char* text : {"生日", "生日"})
            db().execute(
                "INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc) VALUES ('2000-01-02','1','03','开启',?)",
                {std::string(text)});
        QVERIFY(dataformat::needs_upgrade(db()));
        app_database.reset();
        open_data_file();
        QCOMPARE(dataformat::version(db()), 5);
        const std::vector<Anniversary> list = daydata::load_anniversaries(db());
        QCOMPARE(list.size(), std::size_t{2});
        QVERIFY(!list[0].uid.empty() && list[0].uid != list[1].uid);
        QVERIFY(syncstate::items(db(), Kind::Tasks).empty());
    }

    // The list window writes the whole list back: identities stay, a new
    // entry gets one of its own.
    void anniversaries_keep_their_identity_through_a_rewrite()
    {
        daydata::replace_anniversaries(db(), {{"2000-01-02", "03", "开启", "甲"}, {"2001-02-03", "05", "关闭", "乙"}});
        std::vector<Anniversary> list = daydata::load_anniversaries(db());
        std::reverse(list.begin(), list.end());
        list.push_back({"2002-03-04", "07", "开启", "丙"});
        daydata::replace_anniversaries(db(), list);
        const std::vector<Anniversary> after = daydata::load_anniversaries(db());
        QCOMPARE(after[0].uid, list[0].uid);
        QCOMPARE(after[1].uid, list[1].uid);
        QVERIFY(!after[2].uid.empty() && after[2].uid != after[0].uid && after[2].uid != after[1].uid);
    }

    void items_are_kept_by_address_and_by_record()
    {
        const Item a{"k1", "u1", "/c/1.ics", "\"e1\"", "BEGIN:VCALENDAR", "f1"};
        syncstate::put_item(db(), Kind::Tasks, a);
        // The same record under another address: one item.
        Item moved = a;
        moved.href = "/c/2.ics";
        syncstate::put_item(db(), Kind::Tasks, moved);
        QCOMPARE(syncstate::items(db(), Kind::Tasks), std::vector<Item>{moved});
        // Items that stand for no record coexist; kinds are apart.
        syncstate::put_item(db(), Kind::Tasks, {"", "x", "/c/x.ics", "", "", ""});
        syncstate::put_item(db(), Kind::Tasks, {"", "y", "/c/y.ics", "", "", ""});
        syncstate::put_item(db(), Kind::Notes, {"k1", "n", "/n/1.ics", "", "", ""});
        QCOMPARE(syncstate::items(db(), Kind::Tasks).size(), std::size_t{3});
        syncstate::drop_item(db(), Kind::Tasks, "/c/x.ics");
        QCOMPARE(syncstate::items(db(), Kind::Tasks).size(), std::size_t{2});

        syncstate::set_calendar(db(), Kind::Tasks, {"/c/", "token-1", "", "VTODO", false});
        syncstate::set_calendar(db(), Kind::Tasks, {"/c/", "token-2", "ctag", "VTODO", true});
        QCOMPARE(syncstate::calendar(db(), Kind::Tasks),
                 std::optional<syncstate::Calendar>({"/c/", "token-2", "ctag", "VTODO", true}));
        syncstate::forget_calendar(db(), Kind::Tasks);
        QVERIFY(!syncstate::calendar(db(), Kind::Tasks));
        QVERIFY(syncstate::items(db(), Kind::Tasks).empty());
        QCOMPARE(syncstate::items(db(), Kind::Notes).size(), std::size_t{1});
    }

    // The alarm of a task put in place of its row: kept when its moment
    // stays, new when the day, time or lead changes, none once finished.
    void a_put_task_keeps_its_alarm_only_where_the_moment_stays_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("alarm");
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint64>("pending");
        QTest::newRow("text only changed: the snoozed alarm stays")
            << "20261214"
            << "09:00" << 10 << "进行中" << qint64{202612140905};
        QTest::newRow("another time") << "20261214"
                                      << "10:00" << 10 << "进行中" << qint64{202612140950};
        QTest::newRow("another day") << "20261215"
                                     << "09:00" << 10 << "进行中" << qint64{202612150850};
        QTest::newRow("finished") << "20261214"
                                  << "09:00" << 10 << "已完成" << qint64{0};
        QTest::newRow("a day gone by") << "20261201"
                                       << "09:00" << 10 << "进行中" << qint64{0};
    }
    void a_put_task_keeps_its_alarm_only_where_the_moment_stays()
    {
        QFETCH(QString, day);
        QFETCH(QString, time);
        QFETCH(int, alarm);
        QFETCH(QString, state);
        QFETCH(qint64, pending);
        Task task{"A", "进行中", "开会", "09:00", 10, "uid-1"};
        daydata::replace_tasks(db(), "20261214", {{"B", "进行中", "before"}, task}, now);
        daydata::set_alarm(db(), "uid-1", 202612140905);  // snoozed
        task = Task{"C", state.toStdString(), "开会（改）", time.toStdString(), alarm, "uid-1"};
        {
            SqlTransaction transaction(db());
            daydata::put_task(db(), day.toStdString(), task, now);
            transaction.commit();
        }
        QCOMPARE(field("SELECT count(*) FROM vk_schedule WHERE sUid = 'uid-1'"), std::string("1"));
        QCOMPARE(daydata::load_tasks(db(), day.toStdString()).back(), task);
        QCOMPARE(field("SELECT coalesce(nAlarmAt, 0) FROM vk_schedule WHERE sUid = 'uid-1'"), std::to_string(pending));
        QCOMPARE(daydata::load_tasks(db(), "20261214").front().text, std::string("before"));
    }

    void single_records_are_put_and_removed_by_identity()
    {
        SqlTransaction transaction(db());
        daydata::put_task(db(), "20261214", {"A", "进行中", "new", "", -1, "t-1"}, now);
        daydata::put_note(db(), "20261214", "第一行\r\n第二行");
        daydata::put_note(db(), "20261215", "");
        daydata::put_anniversary(db(), {"2000-01-02", "03", "开启", "甲", "1", "a-1"});
        daydata::put_anniversary(db(), {"2000-01-02", "05", "关闭", "甲改", "2", "a-1"});
        transaction.commit();
        QCOMPARE(daydata::load_tasks(db(), "20261214").size(), std::size_t{1});
        QCOMPARE(daydata::load_note(db(), "20261214"), std::optional<std::string>("第一行\r\n第二行"));
        QVERIFY(!daydata::load_note(db(), "20261215"));
        QCOMPARE(daydata::load_anniversaries(db()),
                 (std::vector<Anniversary>{{"2000-01-02", "05", "关闭", "甲改", "2", "a-1"}}));
        QVERIFY(daydata::remove_task(db(), "t-1"));
        QVERIFY(!daydata::remove_task(db(), "t-1"));
        QVERIFY(daydata::remove_anniversary(db(), "a-1"));
        QVERIFY(daydata::load_anniversaries(db()).empty());
    }

    // Rows another program added get an identity before the sync links them.
    void rows_without_identity_get_one()
    {
        db().execute("INSERT INTO vk_schedule(sDate,lb,sState,sItem) VALUES ('20261214','A','进行中','x')");
        db().execute("INSERT INTO vk_jnr(sDate,sourcebz,txDays,sState,Desc) VALUES ('2000-01-02','0','03','开启','y')");
        daydata::give_identities(db());
        QCOMPARE(field("SELECT count(*) FROM vk_schedule WHERE length(sUid) = 32"), std::string("1"));
        QCOMPARE(field("SELECT count(*) FROM vk_jnr WHERE length(sUid) = 32"), std::string("1"));
    }
};

QTEST_GUILESS_MAIN(TestSyncState)
#include "test_syncstate.moc"
