// Two data files synced through one Radicale on 127.0.0.1: a second file
// given only the server and the user finds the first one's calendars and
// holds the same records, text of every kind read back exactly; an
// unchanged sync costs one request per calendar; edits on each side of
// other fields and of the same text; deleted on one side and edited on the
// other, both ways; a first sync with data on both sides; series with
// their exceptions, by the week, the working days and the lunar calendar.
#include <QJsonObject>
#include <QTest>

#include "servers.h"
#include "storage/exchangerows.h"
#include "storage/series.h"
#include "syncfixture.h"

using exchange::DatedNote;
using exchange::DatedTask;
using syncstate::Kind;
using testing::Radicale;
using testing::Side;

namespace {

// Holds a comma, a semicolon, a backslash, double quotes, a line feed and an emoji, which
// iCalendar text must escape or carry as UTF-8. It is used in tasks, anniversaries and series to
// check that each reads back exactly.
const std::string hostile = "逗号,分号;反斜杠\\ \"引号\"\n第二行 🎉";

daydata::Task task(const std::string& text, const std::string& state = "进行中", const std::string& time = "",
                   int alarm = -1)
{
    return daydata::Task{"B", state, text, time, alarm};
}

daydata::Task repeating(const std::string& text, const std::string& rule, const std::string& time = "")
{
    // An alarm is set only when there is a time of day. An alarm without one would be lost on the
    // server, as the rules test shows.
    daydata::Task t{"B", "进行中", text, time, time.empty() ? -1 : 10};
    t.rule = rule;
    return t;
}

std::vector<exchangerows::DatedSeries> all_series(Side& side) { return exchangerows::series(*side); }

// Each task becomes "day text state", sorted so the comparison ignores the order each side stores
// its tasks in.
std::vector<std::string> texts(Side& side)
{
    std::vector<std::string> list;
    for (const DatedTask& t : side.tasks())
        list.push_back(t.daykey + " " + t.task.text + " " + t.task.state);
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

class TestSync : public QObject {
    Q_OBJECT

    std::unique_ptr<Radicale> radicale_;
    // Counts the users handed out, so each test or data row gets calendars of its own on the
    // shared server.
    int user_ = 0;

    // A user of the test's own: calendars of its own.
    QString next_user() { return QStringLiteral("user%1").arg(++user_); }

private slots:
    // Forty accounts, user1 to user40, all with password "secret", are made before the server
    // starts. next_user must not go past user40. If the server fails to start, its log is printed.
    void initTestCase()
    {
        QStringList users;
        for (int i = 1; i <= 40; ++i)
            users << QStringLiteral("user%1:secret").arg(i);
        radicale_ = std::make_unique<Radicale>(users);
        QVERIFY2(radicale_->start(), radicale_->log().constData());
    }

    void a_second_file_finds_the_first_ones_calendars()
    {
        const QString user = next_user();
        // Two data files on the same server and account, standing for two devices.
        Side a(radicale_->url(), user), b(radicale_->url(), user);
        daydata::replace_tasks(*a, "20240305",
                               {task("买菜"), task(hostile, "已完成"), task("开会", "进行中", "15:30", 10)});
        // (Radicale trims the blanks around a summary: those inside stay.)
        daydata::replace_tasks(*a, "20240306", {task("空格 在  中间")});
        daydata::replace_note(*a, "20240305", "第一行\r\n逗号,分号;反斜杠\\ \"引号\"\r\n🎉");
        daydata::replace_anniversaries(*a, {{"1990-09-28", "07", "开启", "妈妈生日", "2"},
                                            {"2000-02-29", "03", "关闭", hostile, "1"},
                                            {"2024-05-01", "15", "开启", "一次", "0"}});
        // Four tasks, one note and three anniversaries make 8 uploads, and 3 calendars are found.
        syncengine::Summary first = a.sync();
        QVERIFY2(first.ok(), qPrintable(testing::why(first)));
        QCOMPARE(first.uploaded, 8);
        QCOMPARE(first.found.size(), std::size_t{3});
        QCOMPARE(testing::items_on_server(radicale_->collections(user)).size(), 8);

        // Given only the server and the user, b finds the calendars a made and downloads all 8
        // items.
        syncengine::Summary second = b.sync();
        QVERIFY2(second.ok(), qPrintable(testing::why(second)));
        QCOMPARE(second.downloaded, 8);
        QCOMPARE(second.counts_text(), QStringLiteral("上传 0，下载 8，合并 0，冲突 0"));
        QCOMPARE(b.settings.sync_tasks, a.settings.sync_tasks);
        // A day's tasks come in the server's order.
        auto in_order = [](std::vector<DatedTask> list) {
            // Sorting by day, then text, makes the comparison ignore the server's order.
            std::sort(list.begin(), list.end(), [](const DatedTask& x, const DatedTask& y) {
                return std::tie(x.daykey, x.task.text) < std::tie(y.daykey, y.task.text);
            });
            return list;
        };
        QCOMPARE(in_order(b.tasks()), in_order(a.tasks()));
        QCOMPARE(b.notes(), a.notes());
        auto by_date = [](std::vector<daydata::Anniversary> list) {
            std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.date < y.date; });
            return list;
        };
        QCOMPARE(by_date(b.anniversaries()), by_date(a.anniversaries()));
        // The task keeps its identity, and its alarm rings on the other side too.
        QCOMPARE(in_order(b.tasks())[1].task.uid, in_order(a.tasks())[1].task.uid);
        // Only whether a next alarm exists is compared, not its time.
        QVERIFY(daydata::next_alarm(*b).has_value() == daydata::next_alarm(*a).has_value());

        // Unchanged: one request per calendar, on either side.
        for (Side* side : {&a, &b}) {
            // One sync first to settle anything left after the download; the second one is the one
            // measured.
            side->sync();
            const syncengine::Summary quiet = side->sync();
            QVERIFY(quiet.ok());
            // A quiet sync sends only REPORT requests, exactly one for each of the 3 calendars.
            QCOMPARE(quiet.requests.value("REPORT"), 3);
            QCOMPARE(quiet.requests.size(), 1);
            QCOMPARE(quiet.counts_text(), QStringLiteral("上传 0，下载 0，合并 0，冲突 0"));
        }
    }

    // An edit on each side between two syncs.
    void edits_on_both_sides_data()
    {
        // "here" is applied to a and "there" to b. Each is "text:X", "state:X" or "delete". Merged
        // and conflicts are read from a's sync, which runs after b has uploaded.
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("there");
        QTest::addColumn<QStringList>("tasks");
        QTest::addColumn<int>("merged");
        QTest::addColumn<int>("conflicts");
        QTest::newRow("other fields") << "text:本机改"
                                      << "state:已完成" << QStringList{"20240305 本机改 已完成"} << 1 << 0;
        QTest::newRow("the same text") << "text:本机改"
                                       << "text:手机改"
                                       << QStringList{"20240305 手机改 进行中", "20240305 本机改（冲突副本） 进行中"}
                                       << 0 << 1;
        QTest::newRow("deleted here, edited there") << "delete"
                                                    << "text:手机改" << QStringList{"20240305 手机改 进行中"} << 0 << 0;
        QTest::newRow("edited here, deleted there") << "text:本机改"
                                                    << "delete" << QStringList{"20240305 本机改 进行中"} << 0 << 0;
        QTest::newRow("deleted on both sides") << "delete"
                                               << "delete" << QStringList{} << 0 << 0;
    }
    void edits_on_both_sides()
    {
        QFETCH(QString, here);
        QFETCH(QString, there);
        QFETCH(QStringList, tasks);
        const QString user = next_user();
        Side a(radicale_->url(), user), b(radicale_->url(), user);
        // Only "原文" is edited. "另一项" is the control that must reach both sides unchanged.
        daydata::replace_tasks(*a, "20240305", {task("原文"), task("另一项")});
        QVERIFY(a.sync().ok());
        QVERIFY(b.sync().ok());
        auto edit = [](Side& side, const QString& how) {
            std::vector<daydata::Task> day;
            daydata::Task changed;
            // The conditional assignment sends "原文" into changed and copies every other task into
            // a new slot of day.
            for (const DatedTask& t : side.tasks())
                (t.task.text == "原文" ? changed : day.emplace_back()) = t.task;
            // Deletion is done by leaving "原文" out of the day. Otherwise the value after the colon
            // sets the text or the state, and the task goes back first in the day.
            if (how != "delete") {
                const QString value = how.section(':', 1);
                (how.startsWith("text") ? changed.text : changed.state) = value.toStdString();
                day.insert(day.begin(), changed);
            }
            daydata::replace_tasks(*side, "20240305", day);
        };
        edit(a, here);
        edit(b, there);
        // b uploads its edit first, so a's sync sees both edits and reports the merge or conflict.
        // b then syncs again to fetch the result.
        QVERIFY(b.sync().ok());
        const syncengine::Summary s = a.sync();
        QVERIFY2(s.ok(), qPrintable(testing::why(s)));
        QTEST(s.merged, "merged");
        QTEST(s.conflicts, "conflicts");
        QVERIFY(b.sync().ok());
        tasks << "20240305 另一项 进行中";
        std::vector<std::string> expected;
        for (const QString& t : tasks)
            expected.push_back(t.toStdString());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(texts(a), expected);
        QCOMPARE(texts(b), expected);
        // The server holds exactly one item per expected task, so no copy was doubled or left
        // behind.
        QCOMPARE(testing::items_on_server(radicale_->collections(user)).size(), static_cast<int>(expected.size()));
        // Settled: nothing more to send either way.
        for (Side* side : {&a, &b}) {
            // After the three syncs both sides are settled, so another sync moves nothing.
            const syncengine::Summary quiet = side->sync();
            QCOMPARE(quiet.uploaded + quiet.downloaded, 0);
        }
    }

    void notes_edited_on_both_sides_keep_both_texts()
    {
        const QString user = next_user();
        Side a(radicale_->url(), user), b(radicale_->url(), user);
        daydata::replace_note(*a, "20240305", "原文");
        QVERIFY(a.sync().ok());
        QVERIFY(b.sync().ok());
        daydata::replace_note(*a, "20240305", "本机");
        daydata::replace_note(*b, "20240305", "手机");
        QVERIFY(b.sync().ok());
        const syncengine::Summary s = a.sync();
        QCOMPARE(s.conflicts, 1);
        QVERIFY(b.sync().ok());
        // a syncs second, so b's "手机" is the server's text and comes first, then the separator
        // line, then a's "本机".
        const std::string both = "手机\r\n——本机修改——\r\n本机";
        QCOMPARE(daydata::load_note(*a, "20240305"), std::optional<std::string>(both));
        QCOMPARE(daydata::load_note(*b, "20240305"), std::optional<std::string>(both));
    }

    // Both files held data before their first sync: the same task and
    // anniversary are linked, not doubled; the day's two notes become one.
    void a_first_sync_with_data_on_both_sides()
    {
        const QString user = next_user();
        Side a(radicale_->url(), user), b(radicale_->url(), user);
        for (Side* side : {&a, &b}) {
            daydata::replace_tasks(**side, "20240305", {task("同一项")});
            daydata::replace_anniversaries(**side, {{"1990-09-28", "07", "开启", "生日", "1"}});
        }
        daydata::append_task(*b, "20240306", task("只在这边"));
        daydata::replace_note(*a, "20240305", "这边");
        daydata::replace_note(*b, "20240305", "那边");
        QVERIFY(a.sync().ok());
        const syncengine::Summary s = b.sync();
        QVERIFY2(s.ok(), qPrintable(testing::why(s)));
        QCOMPARE(s.uploaded, 2);  // the task only there, and the note of both texts
        QVERIFY(a.sync().ok());
        QCOMPARE(a.tasks().size(), std::size_t{2});
        QCOMPARE(b.tasks().size(), std::size_t{2});
        QCOMPARE(a.anniversaries().size(), std::size_t{1});
        // One shared task, b's extra task, the anniversary and the joined note make 4 items.
        QCOMPARE(testing::items_on_server(radicale_->collections(user)).size(), 4);
        QCOMPARE(a.notes(), b.notes());
        // a uploads first, so in b's sync a's "这边" is the server's text and comes before b's "那边".
        QCOMPARE(a.notes().at(0).text, std::string("这边\r\n——本机修改——\r\n那边"));
    }

    // A series travels as one item with its changed and deleted
    // occurrences; an edit of it on one side, and its deletion, reach the
    // other; the rules no other program reads come back as themselves.
    void series_travel_with_their_exceptions_data()
    {
        // Columns hold the rule, the first day, the day of the occurrence that gets changed, and
        // the day of the occurrence that gets deleted.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("deleted");
        QTest::newRow("weekly, timed") << "FREQ=WEEKLY;BYDAY=MO,TH"
                                       << "20260105"
                                       << "20260112"
                                       << "20260115";
        QTest::newRow("every legal working day") << "WORKDAY;COUNT=60"
                                                 << "20260105"
                                                 << "20260106"
                                                 << "20260107";
        QTest::newRow("lunar 初一 and 十五") << "LUNAR-MONTHLY;DAYS=1,15"
                                             << "20260103"
                                             << "20260119"
                                             << "20260202";
    }
    void series_travel_with_their_exceptions()
    {
        QFETCH(QString, rule);
        QFETCH(QString, first);
        QFETCH(QString, changed);
        QFETCH(QString, deleted);
        const QString user = next_user();
        Side a(radicale_->url(), user), b(radicale_->url(), user);
        const daydata::Stamp now = 202601010800;
        // The series text adds the hostile characters after a full-width semicolon, and add
        // returns the uid the later steps use.
        const std::string uid =
            series::add(*a, first.toStdString(), repeating("周会；" + hostile, rule.toStdString(), "09:30"), now);
        // The changed occurrence stays on its own day, with a new priority, state, text, time and
        // alarm.
        series::write_exception(*a, uid, changed.toStdString(), changed.toStdString(),
                                daydata::Task{"A", "已完成", "改过的一次", "14:00", 0}, 0, now);
        series::remove_occurrence(*a, uid, deleted.toStdString(), now);
        daydata::append_task(*a, first.toStdString(), task("一次的"));
        const syncengine::Summary up = a.sync();
        QVERIFY2(up.ok(), qPrintable(testing::why(up)));
        // The series with both exceptions goes up as one item, and the one-off task as the second,
        // so the server holds 2 items.
        QCOMPARE(up.uploaded, 2);
        QCOMPARE(testing::items_on_server(radicale_->collections(user)).size(), 2);
        const syncengine::Summary got = b.sync();
        QVERIFY2(got.ok() && got.reports.empty(), qPrintable(testing::why(got)));
        QCOMPARE(all_series(b).size(), all_series(a).size());
        QCOMPARE(all_series(a).size(), std::size_t{1});
        QCOMPARE(all_series(b), all_series(a));
        QCOMPARE(all_series(b).at(0).series.task.uid, uid);
        QCOMPARE(b.tasks(), a.tasks());

        // Editing every occurrence on b must leave the two exceptions made on a in place, as
        // checked below.
        series::edit_all(*b, uid, repeating("周会（改）", rule.toStdString(), "10:00"), now);
        QVERIFY(b.sync().ok());
        const syncengine::Summary down = a.sync();
        QVERIFY2(down.ok(), qPrintable(testing::why(down)));
        QCOMPARE(down.downloaded, 1);
        QCOMPARE(all_series(a), all_series(b));
        QCOMPARE(all_series(a).at(0).series.task.text, std::string("周会（改）"));
        QCOMPARE(all_series(a).at(0).exceptions.size(), std::size_t{2});
        const syncengine::Summary quiet = a.sync();
        // Right after a download, a quiet sync still uses only one kind of request and moves
        // nothing.
        QCOMPARE(quiet.requests.size(), 1);
        QCOMPARE(quiet.uploaded + quiet.downloaded, 0);

        // Removing the whole series on a must delete it on b too. One row remains in vk_schedule,
        // matching the one item left on the server.
        series::remove_all(*a, uid);
        QVERIFY(a.sync().ok());
        QVERIFY(b.sync().ok());
        QVERIFY(all_series(b).empty());
        QCOMPARE(b.db->query("SELECT count(*) FROM vk_schedule").field_text(0), std::string("1"));
        QCOMPARE(testing::items_on_server(radicale_->collections(user)).size(), 1);
    }

    // A series no object can be made of (a rule another program wrote,
    // which reads as none) is reported and stays here; the rest goes up.
    void a_series_of_no_days_stays_here()
    {
        const QString user = next_user();
        Side a(radicale_->url(), user);
        const std::string uid = series::add(*a, "20260105", repeating("周会", "FREQ=WEEKLY;BYDAY=MO"), 0);
        // The rule is overwritten in the data file with one that gives no days, so the series
        // cannot be turned into a server object.
        a.db->execute("UPDATE vk_schedule SET sRule = 'FREQ=SOMETIMES' WHERE sUid = ?", {uid});
        daydata::append_task(*a, "20260105", task("一次的"));
        const syncengine::Summary s = a.sync();
        QVERIFY2(s.ok(), qPrintable(testing::why(s)));
        // Only the one-off task goes up, and one report names the series that stayed.
        QCOMPARE(s.uploaded, 1);
        QCOMPARE(s.reports.size(), std::size_t{1});
        QVERIFY(s.reports[0].starts_with("未上传 重复任务 20260105 “周会”"));
        QCOMPARE(all_series(a).size(), std::size_t{1});
        // The series is not retried as an upload on the next sync.
        QCOMPARE(a.sync().uploaded, 0);
    }

    void an_edited_anniversary_keeps_its_identity()
    {
        const QString user = next_user();
        Side a(radicale_->url(), user), b(radicale_->url(), user);
        daydata::replace_anniversaries(*a, {{"1990-09-28", "07", "开启", "生日", "1"}});
        QVERIFY(a.sync().ok());
        QVERIFY(b.sync().ok());
        std::vector<daydata::Anniversary> list = a.anniversaries();
        // The text and the kind change, while the date and the uid stay.
        list[0].description = "改过的生日";
        list[0].kind = "2";
        daydata::replace_anniversaries(*a, list);
        QVERIFY(a.sync().ok());
        const syncengine::Summary s = b.sync();
        // b downloads the one edited item, not a new one, and the server still holds a single
        // item.
        QCOMPARE(s.downloaded, 1);
        QCOMPARE(b.anniversaries(), a.anniversaries());
        QCOMPARE(b.anniversaries()[0].uid, list[0].uid);
        QCOMPARE(testing::items_on_server(radicale_->collections(user)).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSync)
#include "test_sync.moc"
