// The sync in the running program, against Radicale on 127.0.0.1: the
// status line through a sync, the day on show written back first and
// shown anew after; a change here sent 5 s later; offline with the count
// of changes waiting; a wrong password that waits for the user; the
// question when the server deleted too many items, after the sync; the
// options dialog's page "同步" finding the calendars; an anniversary's
// identity kept by its window.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../mainwindow/windowfixture.h"
#include "anniversaries/datehint.h"
#include "modal_answer.h"
#include "modal_window.h"
#include "options/autorun.h"
#include "options/option.h"
#include "servers.h"
#include "sync/password.h"
#include "sync/syncroom.h"
#include "syncfixture.h"
#include "tasks/taskflags.h"
#include "tasks/taskgrid.h"

using testing::Radicale;
using testing::Side;

namespace {

// A store of the test's own in place of the desktop's.
struct MemoryStore : syncpassword::Store {
    std::map<QString, QString> kept;
    void read(const QString& key, std::function<void(std::optional<QString>)> done) override
    {
        const auto found = kept.find(key);
        done(found == kept.end() ? std::nullopt : std::optional<QString>(found->second));
    }
    void write(const QString& key, const QString& password, std::function<void(bool)> done) override
    {
        kept[key] = password;
        done(true);
    }
};

QString status(QWidget* w) { return child<QLabel>(w, "l_sync")->text(); }

// Runs "立即同步" and waits for the status line to say how it ended.
QString sync_now(QWidget* w, const QString& ending = QStringLiteral("已同步"))
{
    child<QMenu>(w, "pm_menu")->findChild<QAction*>("N_sync_now")->trigger();
    if (!QTest::qWaitFor([&] { return status(w).startsWith(ending); }, 60000))
        qWarning("status: %s", qPrintable(status(w)));
    return status(w);
}

QStringList day_list(QWidget* w)
{
    QStringList texts;
    for (const tasks::TaskRow& t : child<tasks::TaskGrid>(w, "sg_mon_log")->tasks())
        texts << t.text;
    return texts;
}

}  // namespace

class TestSyncRoom : public QObject {
    Q_OBJECT

    std::unique_ptr<Radicale> radicale_;
    int user_ = 0;
    MemoryStore* store_ = nullptr;

    QString next_user() { return QStringLiteral("user%1").arg(++user_); }

    std::unique_ptr<TFRM_Date> open_synced(WindowFixture& f, const QString& user)
    {
        f.write_settings_file(QStringLiteral("[option]\r\nsync_url=%1\r\nsync_user=%2\r\n")
                                  .arg(radicale_->url().toString(), user)
                                  .toUtf8());
        return f.open_window(QDate(2024, 3, 5));
    }

private slots:
    void initTestCase()
    {
        QStringList users;
        for (int i = 1; i <= 20; ++i)
            users << QStringLiteral("user%1:secret").arg(i);
        radicale_ = std::make_unique<Radicale>(users);
        QVERIFY2(radicale_->start(), radicale_->log().constData());
        auto store = std::make_unique<MemoryStore>();
        store_ = store.get();
        syncpassword::set_store(std::move(store));
        // Asked of the user nowhere: a test that wants a password sets one.
        syncroom::SyncRoom::set_password_asker([](QWidget*, const QString&) { return std::nullopt; });
    }
    void init() { qputenv("VELKIN_SYNC_PASSWORD", "secret"); }

    // The status line through a sync; the found calendars kept in the
    // settings file; what the server brought shown on the day's page; the
    // task typed into the day on show sent with it.
    void the_status_line_and_the_day_on_show()
    {
        WindowFixture f;
        const QString user = next_user();
        auto w = open_synced(f, user);
        QVERIFY(child<QLabel>(w.get(), "l_sync")->isVisible());
        QCOMPARE(status(w.get()), QStringLiteral("尚未同步"));
        QVERIFY(sync_now(w.get()).startsWith("已同步 "));
        QVERIFY(read_settings(f.file("vkset.vki").toStdString()).sync_tasks.find(user.toStdString()) !=
                std::string::npos);

        Side phone(radicale_->url(), user);
        daydata::append_task(*phone, "20240305", {"A", "进行中", "手机上加的"});
        QVERIFY(phone.sync().ok());
        // Typed into the day's list, not yet written.
        auto* grid = child<tasks::TaskGrid>(w.get(), "sg_mon_log");
        grid->append_task({QStringLiteral("A"), QStringLiteral("进行中"), QStringLiteral("刚输入的")});
        tasks::schedule_changed = true;
        QVERIFY(sync_now(w.get()).startsWith("已同步 "));
        QCOMPARE(day_list(w.get()), (QStringList{"刚输入的", "手机上加的"}));
        QVERIFY(mark_shown(w.get(), "task", 5));
        QVERIFY(phone.sync().ok());
        QCOMPARE(phone.tasks().size(), std::size_t{2});
    }

    // A write here starts the timer of the sync after a change; the sync
    // it starts sends the change.  Offline, the status counts what waits.
    void a_change_here_is_sent_and_waits_while_offline()
    {
        WindowFixture f;
        const QString user = next_user();
        auto w = open_synced(f, user);
        QVERIFY(sync_now(w.get()).startsWith("已同步"));
        daydata::append_task(*app_database, "20240306", {"B", "进行中", "这边加的"});
        w->redraw_selected_month();
        auto* after_change = w->findChild<QTimer*>("Timer_sync_change");
        QVERIFY(after_change->isActive());
        QCOMPARE(after_change->interval(), syncroom::SyncRoom::after_change_ms);
        after_change->start(0);
        QVERIFY(
            QTest::qWaitFor([&] { return testing::items_on_server(radicale_->collections(user)).size() == 1; }, 30000));

        w.reset();  // one window, one data file at a time
        WindowFixture g;
        g.write_settings_file(
            QStringLiteral("[option]\r\nsync_url=http://127.0.0.1:1/\r\nsync_user=%1\r\n").arg(user).toUtf8());
        auto offline = g.open_window(QDate(2024, 3, 5));
        daydata::append_task(*app_database, "20240306", {"B", "进行中", "离线时加的"});
        QCOMPARE(sync_now(offline.get(), "离线"), QStringLiteral("离线：1 项更改待同步"));
        QVERIFY(offline->findChild<QTimer*>("Timer_sync_retry")->isActive());
    }

    void a_wrong_password_waits_for_the_user()
    {
        WindowFixture f;
        auto w = open_synced(f, next_user());
        qputenv("VELKIN_SYNC_PASSWORD", "wrong");
        QCOMPARE(sync_now(w.get(), "同步出错"), QStringLiteral("同步出错：用户名或密码不对"));
        QVERIFY(!w->findChild<QTimer*>("Timer_sync_retry")->isActive());
        QVERIFY(f.messages.isEmpty());
    }

    // Asked after the sync, never in its middle; the answer is carried out
    // by the next sync, at once.
    void too_many_deletions_are_asked_about_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<int>("kept_here");
        QTest::newRow("deleted here too") << QMessageBox::Yes << 0;
        QTest::newRow("put back on the server") << QMessageBox::No << 2;
    }
    void too_many_deletions_are_asked_about()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(int, kept_here);
        WindowFixture f;
        const QString user = next_user();
        auto w = open_synced(f, user);
        daydata::replace_tasks(*app_database, "20240305", {{"A", "进行中", "一"}, {"A", "进行中", "二"}});
        w->show_data_anew();
        QVERIFY(sync_now(w.get()).startsWith("已同步"));
        Side phone(radicale_->url(), user);
        QVERIFY(phone.sync().ok());
        daydata::replace_tasks(*phone, "20240305", {});
        QVERIFY(phone.sync().ok());
        QStringList asked;
        uikit::set_message_box_hook([&](const uikit::MessageBoxRequest& r) {
            asked << r.text;
            return answer;
        });
        auto* room = w->findChild<syncroom::SyncRoom*>();
        int syncs = 0;
        connect(room, &syncroom::SyncRoom::finished, [&] { ++syncs; });
        child<QMenu>(w.get(), "pm_menu")->findChild<QAction*>("N_sync_now")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return syncs == 2; }, 60000));
        uikit::set_message_box_hook({});
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(QStringLiteral("“Velkin 任务”一次少了 2 项（共 2 项）")), qPrintable(asked[0]));
        QCOMPARE(static_cast<int>(daydata::load_tasks(*app_database, "20240305").size()), kept_here);
        QCOMPARE(day_list(w.get()).size(), kept_here);
    }

    // The page "同步": the calendars found with what each holds, chosen
    // for each kind; the password goes to the store, not the settings.
    void the_options_page_finds_the_calendars()
    {
        WindowFixture f;
        const QString user = next_user();
        auto w = open_synced(f, user);
        QVERIFY(sync_now(w.get()).startsWith("已同步"));
        const std::string tasks_calendar = app_settings.sync_tasks;
        qunsetenv("VELKIN_SYNC_PASSWORD");
        app_settings.sync_tasks.clear();
        options::set_vk_reg_start_hook([] {});
        testing::with_modal_window(
            [&] { w->findChild<syncroom::SyncRoom*>()->settings_requested(); },
            [&](QDialog& d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("同步设置"));
                QCOMPARE(testing::controls_without_accessible_name(&d), QStringList());
                child<QLineEdit>(&d, "Edit_sync_password")->setText("secret");
                QTest::mouseClick(child<QPushButton>(&d, "bt_sync_test"), Qt::LeftButton);
                auto* result = child<QLabel>(&d, "Label_sync_result");
                QVERIFY(QTest::qWaitFor([&] { return result->text().startsWith("连接成功"); }, 30000));
                QCOMPARE(result->text(), QStringLiteral("连接成功，找到 3 个日历"));
                auto* tasks = child<QComboBox>(&d, "cmb_sync_tasks");
                tasks->setCurrentIndex(tasks->findText("Velkin 任务"));
                auto* where = child<QLabel>(&d, "Label_sync_notes_where");
                auto* notes = child<QComboBox>(&d, "cmb_sync_notes");
                QCOMPARE(where->text(), QStringLiteral("记事保存为日志（VJOURNAL）。"));
                notes->setCurrentIndex(notes->findData("-"));
                QCOMPARE(where->text(), QStringLiteral("记事只保存在本机。"));
                notes->setCurrentIndex(notes->findText("Velkin 记事"));
                QCOMPARE(where->text(), QStringLiteral("记事保存为日志（VJOURNAL）。"));
                QTest::mouseClick(child<QPushButton>(&d, "Button1"), Qt::LeftButton);
            });
        options::set_vk_reg_start_hook({});
        QCOMPARE(app_settings.sync_tasks, tasks_calendar);
        QCOMPARE(store_->kept.size(), std::size_t{1});
        QFile settings(f.file("vkset.vki"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray written = settings.readAll();
        QVERIFY(written.contains("sync_tasks=" + QByteArray::fromStdString(tasks_calendar)));
        QVERIFY(!written.contains("secret"));
        // The password of the session: no need to set it again.
        QVERIFY(sync_now(w.get()).startsWith("已同步"));
    }

    // The window keeps each entry's identity through an edit, so the
    // server's copy is changed, not doubled; a new entry gets one of its own.
    void an_anniversary_keeps_its_identity_through_its_window()
    {
        WindowFixture f;
        auto w = f.open_window(QDate(2024, 3, 5));
        daydata::replace_anniversaries(*app_database, {{"1990-09-28", "07", "开启", "生日", "1", "kept-uid"}});
        testing::with_modal_window([&] { anniversaries::show_datehint(w.get(), QDate(2024, 3, 5)); },
                                   [&](QDialog& d) {
                                       child<QPlainTextEdit>(&d, "RzMemo1")->setPlainText("生日（改）");
                                       QTest::mouseClick(child<QPushButton>(&d, "bt_edit"), Qt::LeftButton);
                                       child<QPlainTextEdit>(&d, "RzMemo1")->setPlainText("新的");
                                       QTest::mouseClick(child<QPushButton>(&d, "Button3"), Qt::LeftButton);
                                       QTest::mouseClick(child<QPushButton>(&d, "Button1"), Qt::LeftButton);
                                   });
        const std::vector<daydata::Anniversary> list = daydata::load_anniversaries(*app_database);
        QCOMPARE(list.size(), std::size_t{2});
        QCOMPARE(list[0].description, std::string("生日（改）"));
        QCOMPARE(list[0].uid, std::string("kept-uid"));
        QVERIFY(!list[1].uid.empty() && list[1].uid != "kept-uid");
    }
};

QTEST_MAIN(TestSyncRoom)
#include "test_syncroom.moc"
