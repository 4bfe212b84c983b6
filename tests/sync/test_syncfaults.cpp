// The sync when things go wrong, through the tests' fault proxy in front
// of Radicale: the server killed in the middle of the uploads and started
// again, a reply lost after the server took the item, a 412, the sync
// token gone from the server, a calendar emptied there, an answer that is
// no XML and an item without a UID, a server slower than the timeout, a
// wrong password, a full server, a calendar that takes no changes, and a
// second sync of the same file.  Nothing here is lost or doubled.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "platform/platform.h"
#include "servers.h"
#include "syncfixture.h"

using syncengine::Deletions;
using syncengine::Failure;
using syncstate::Kind;
using testing::FaultProxy;
using testing::Radicale;
using testing::Side;

Q_DECLARE_METATYPE(Deletions)

namespace {

daydata::Task task(const std::string& text, const std::string& uid = {})
{
    return daydata::Task{"B", "进行中", text, "", -1, uid};
}

std::vector<daydata::Task> many(int n, const std::string& prefix)
{
    std::vector<daydata::Task> list;
    for (int i = 0; i < n; ++i)
        list.push_back(task(prefix + std::to_string(i)));
    return list;
}

// Tasks only: the other kinds stay here.
void tasks_only(Side& side)
{
    side.settings.sync_notes = "-";
    side.settings.sync_anniversaries = "-";
}

}  // namespace

class TestSyncFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<Radicale> radicale_;
    std::unique_ptr<FaultProxy> proxy_;
    int user_ = 0;

    QString next_user() { return QStringLiteral("user%1").arg(++user_); }
    int on_server(const QString& user) { return testing::items_on_server(radicale_->collections(user)).size(); }

    // Two sides of a new user through the proxy, tasks only, both synced
    // once with `tasks` on the first.
    std::pair<std::unique_ptr<Side>, std::unique_ptr<Side>> linked_pair(const QString& user,
                                                                        const std::vector<daydata::Task>& tasks)
    {
        auto a = std::make_unique<Side>(proxy_->url(), user);
        auto b = std::make_unique<Side>(proxy_->url(), user);
        tasks_only(*a);
        tasks_only(*b);
        daydata::replace_tasks(**a, "20240305", tasks);
        if (!a->sync().ok() || !b->sync().ok())
            qFatal("the first syncs failed");
        return {std::move(a), std::move(b)};
    }

private slots:
    void initTestCase()
    {
        QStringList users;
        for (int i = 1; i <= 40; ++i)
            users << QStringLiteral("user%1:secret").arg(i);
        radicale_ = std::make_unique<Radicale>(users);
        QVERIFY2(radicale_->start(), radicale_->log().constData());
        proxy_ = std::make_unique<FaultProxy>();
        QVERIFY(proxy_->start(radicale_->port()));
    }
    void init() { proxy_->clear(); }

    // Killed while the uploads run (one is held back, so the sync cannot
    // end first); started again, the next sync completes: every task on
    // the server once, and once on the other side.
    void the_server_killed_in_the_middle_and_started_again()
    {
        const QString user = next_user();
        Side a(proxy_->url(), user);
        tasks_only(a);
        daydata::replace_tasks(*a, "20240305", many(40, "任务"));
        QVERIFY(a.sync().ok());  // the calendar made, the tasks up
        daydata::replace_tasks(*a, "20240306", many(40, "第二天"));
        proxy_->rule({{"method", "PUT"}, {"skip", 10}, {"stall", true}});
        syncengine::Engine engine(*a, a.path, a.settings, a.password);
        engine.set_timeout(2000);
        std::optional<syncengine::Summary> cut;
        connect(&engine, &syncengine::Engine::finished, [&](const syncengine::Summary& s) { cut = s; });
        engine.start();
        QVERIFY(QTest::qWaitFor([&] { return on_server(user) >= 50; }, 30000));
        radicale_->kill();
        QVERIFY(QTest::qWaitFor([&] { return cut.has_value(); }, 30000));
        QCOMPARE(cut->failure, Failure::Offline);
        QVERIFY(cut->uploaded < 40);

        QVERIFY2(radicale_->start(), radicale_->log().constData());
        proxy_->upstream(radicale_->port());
        proxy_->clear();
        const syncengine::Summary again = a.sync();
        QVERIFY2(again.ok(), qPrintable(testing::why(again)));
        QCOMPARE(on_server(user), 80);
        Side b(proxy_->url(), user);
        tasks_only(b);
        QVERIFY(b.sync().ok());
        QCOMPARE(b.tasks().size(), std::size_t{80});
        QCOMPARE(a.tasks().size(), std::size_t{80});
    }

    // The server took the item but its answer never came: the next sync
    // finds the item and links it instead of sending a second one.
    void a_lost_reply_doubles_nothing()
    {
        const QString user = next_user();
        Side a(proxy_->url(), user);
        tasks_only(a);
        QVERIFY(a.sync().ok());
        daydata::replace_tasks(*a, "20240305", {task("一项")});
        proxy_->rule({{"method", "PUT"}, {"drop", "after"}, {"times", -1}});
        const syncengine::Summary lost = a.sync(2000);
        QCOMPARE(lost.failure, Failure::Offline);
        proxy_->clear();
        const syncengine::Summary again = a.sync();
        QVERIFY2(again.ok(), qPrintable(testing::why(again)));
        QCOMPARE(on_server(user), 1);
        QCOMPARE(a.tasks().size(), std::size_t{1});
        QCOMPARE(a.sync().uploaded, 0);
    }

    void a_412_on_put_is_merged_in_the_next_round()
    {
        const QString user = next_user();
        auto [a, b] = linked_pair(user, {task("原文")});
        std::vector<daydata::Task> day = daydata::load_tasks(**a, "20240305");
        day[0].state = "已完成";
        daydata::replace_tasks(**a, "20240305", day);
        proxy_->rule({{"method", "PUT"}, {"status", 412}});
        const syncengine::Summary s = a->sync();
        QVERIFY2(s.ok(), qPrintable(testing::why(s)));
        QCOMPARE(s.uploaded, 1);
        QVERIFY(b->sync().ok());
        QCOMPARE(b->tasks().at(0).task.state, std::string("已完成"));
    }

    // The server lost its sync tokens: one listing of everything, the
    // change made meanwhile taken, nothing doubled.
    void the_sync_token_removed_on_the_server()
    {
        const QString user = next_user();
        auto [a, b] = linked_pair(user, many(5, "项"));
        daydata::append_task(**b, "20240307", task("新的"));
        QVERIFY(b->sync().ok());
        for (const QString& cache : QDir(radicale_->collections(user)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY(
                QDir(radicale_->collections(user) + "/" + cache + "/.Radicale.cache/sync-token").removeRecursively());
        const syncengine::Summary s = a->sync();
        QVERIFY2(s.ok(), qPrintable(testing::why(s)));
        QCOMPARE(s.requests.value("REPORT"), 3);  // refused, listed anew, the new task fetched
        QCOMPARE(a->tasks().size(), std::size_t{6});
        QCOMPARE(on_server(user), 6);
        QCOMPARE(a->sync().requests.value("REPORT"), 1);
    }

    // Emptied on the server: nothing deleted here without the user's word;
    // then as the user says.
    void a_calendar_emptied_on_the_server_data()
    {
        QTest::addColumn<Deletions>("answer");
        QTest::addColumn<int>("kept_here");
        QTest::addColumn<int>("on_server");
        QTest::newRow("deleted here too") << Deletions::Apply << 0 << 0;
        QTest::newRow("put back on the server") << Deletions::Restore << 4 << 4;
    }
    void a_calendar_emptied_on_the_server()
    {
        QFETCH(Deletions, answer);
        const QString user = next_user();
        auto [a, b] = linked_pair(user, many(4, "项"));
        daydata::replace_tasks(**b, "20240305", {});
        QVERIFY(b->sync().ok());
        QCOMPARE(on_server(user), 0);
        const syncengine::Summary held = a->sync();
        QVERIFY(held.ok());
        QCOMPARE(held.held.size(), std::size_t{1});
        QCOMPARE(held.held[0].deleted, 4);
        QCOMPARE(held.held[0].linked, 4);
        QCOMPARE(a->tasks().size(), std::size_t{4});
        QCOMPARE(a->sync().held.size(), std::size_t{1});  // asked again until answered
        const syncengine::Summary answered = a->sync(0, {{Kind::Tasks, answer}});
        QVERIFY2(answered.ok(), qPrintable(testing::why(answered)));
        QVERIFY(answered.held.empty());
        QTEST(static_cast<int>(a->tasks().size()), "kept_here");
        QTEST(on_server(user), "on_server");
        QVERIFY(a->sync().held.empty());
    }

    // An answer that is no XML skips its calendar for this sync (its
    // token stays, nothing here changes); an item without a UID is
    // skipped and named, and the token stays until it can be read.
    void answers_and_items_that_cannot_be_read()
    {
        const QString user = next_user();
        auto [a, b] = linked_pair(user, {task("甲"), task("乙", "bad-item")});
        std::vector<daydata::Task> day = daydata::load_tasks(**b, "20240305");
        for (daydata::Task& t : day)
            t.text += "（改）";
        daydata::replace_tasks(**b, "20240305", day);
        QVERIFY(b->sync().ok());

        proxy_->rule({{"method", "REPORT"}, {"body_as", "<multistatus xmlns=\"DAV:\"><response>"}});
        const syncengine::Summary broken = a->sync();
        QCOMPARE(broken.failure, Failure::Refused);
        QVERIFY2(broken.error.contains(QStringLiteral("无法识别")), qPrintable(broken.error));
        QCOMPARE(broken.downloaded, 0);

        proxy_->rule(
            {{"method", "REPORT"}, {"replace", QJsonArray{"UID:bad-item", "X-NO-UID:bad-item"}}, {"times", -1}});
        const syncengine::Summary skipped = a->sync();
        QVERIFY(skipped.ok());
        QCOMPARE(skipped.downloaded, 1);
        QVERIFY2(testing::why(skipped).contains(QStringLiteral("没有 UID")), qPrintable(testing::why(skipped)));
        proxy_->clear();
        // The token stayed: the item comes again, readable now.
        const syncengine::Summary whole = a->sync();
        QCOMPARE(whole.downloaded, 1);
        QCOMPARE(a->tasks().size(), std::size_t{2});
        for (const exchange::DatedTask& t : a->tasks())
            QVERIFY(t.task.text.ends_with("（改）"));
    }

    void a_server_slower_than_the_timeout()
    {
        const QString user = next_user();
        auto [a, b] = linked_pair(user, {task("甲")});
        daydata::append_task(**a, "20240306", task("乙"));
        proxy_->rule({{"method", "REPORT"}, {"stall", true}});
        const syncengine::Summary slow = a->sync(300);
        QCOMPARE(slow.failure, Failure::Offline);
        QVERIFY(!slow.error.isEmpty());
        proxy_->clear();
        QCOMPARE(a->sync().uploaded, 1);  // what waited goes now
    }

    void a_wrong_password_stops_the_sync()
    {
        Side a(proxy_->url(), next_user());
        a.password = QStringLiteral("wrong");
        daydata::append_task(*a, "20240306", task("乙"));
        const syncengine::Summary s = a.sync();
        QCOMPARE(s.failure, Failure::Password);
        QCOMPARE(s.error, QStringLiteral("用户名或密码不对"));
    }

    // A full server and a calendar that takes no changes: nothing goes up,
    // nothing here is changed for it, and the changes wait.
    void refusals_keep_the_changes_here_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("failure");
        QTest::newRow("full") << 507 << static_cast<int>(Failure::Full);
        QTest::newRow("read-only") << 403 << static_cast<int>(Failure::None);
    }
    void refusals_keep_the_changes_here()
    {
        QFETCH(int, status);
        QFETCH(int, failure);
        const QString user = next_user();
        auto [a, b] = linked_pair(user, {task("甲"), task("乙")});
        daydata::append_task(**b, "20240306", task("那边新的"));
        QVERIFY(b->sync().ok());
        daydata::replace_tasks(**a, "20240305", {task("这边新的")});
        proxy_->rule({{"method", "PUT"}, {"status", status}, {"times", -1}});
        proxy_->rule({{"method", "DELETE"}, {"status", status}, {"times", -1}});
        const syncengine::Summary s = a->sync();
        QCOMPARE(static_cast<int>(s.failure), failure);
        QCOMPARE(s.uploaded, 0);
        QCOMPARE(s.downloaded, 1);
        QCOMPARE(a->tasks().size(), std::size_t{2});  // 这边新的 and 那边新的
        QCOMPARE(on_server(user), 3);
    }

    void one_sync_of_a_file_at_a_time()
    {
        Side a(proxy_->url(), next_user());
        const std::intptr_t held = platform::try_lock_file(syncengine::Engine::lock_path(a.path));
        QVERIFY(held != -1);
        QCOMPARE(a.sync().failure, Failure::Busy);
        platform::unlock_file(held);
        QVERIFY(a.sync().ok());
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "test_syncfaults.moc"
