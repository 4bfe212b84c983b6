// A task's alarm on a real desktop (Xvfb with openbox) and the real clock:
// a task due a minute ahead rings at its minute as the window "任务提醒",
// on top, and as a notification with its actions on a session bus of the
// test's own; "完成" chosen in the notification marks the task done in the
// data file and in the day list at once.
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "fake_notifications.h"
#include "storage/daydata.h"
#include "tasks/alarmwindow.h"
#include "tasks/taskgrid.h"
#include "windowfixture.h"
#include "x11_main.h"

namespace {

// A minute-long wait at most, and the notification's round trip after it.
constexpr int ring_deadline_ms = 100 * 1000;

tasks::AlarmWindow* alarm_window()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* alarm = qobject_cast<tasks::AlarmWindow*>(w); alarm && alarm->isVisible())
            return alarm;
    return nullptr;
}

}  // namespace

class TestAlarmX11 : public QObject {
    Q_OBJECT

    testing::FakeNotifications fake_;
    QByteArray bus_address_;

public:
    explicit TestAlarmX11(QByteArray bus_address) : bus_address_(std::move(bus_address)) { }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        QVERIFY2(!bus_address_.isEmpty(), "dbus-daemon did not start");
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(bus_address_), "fake-service");
        QVERIFY(service.isConnected());
        QVERIFY(service.registerObject("/org/freedesktop/Notifications", &fake_, QDBusConnection::ExportAllSlots));
        QVERIFY(service.interface()->registerService("org.freedesktop.Notifications").isValid());
    }

    void a_task_a_minute_ahead_rings_and_is_finished_from_its_notification()
    {
        // The next minute that is at least 20 seconds away.
        QDateTime due = QDateTime::currentDateTime().addSecs(60);
        due.setTime(QTime(due.time().hour(), due.time().minute()));
        if (QDateTime::currentDateTime().secsTo(due) < 20)
            due = due.addSecs(60);
        const std::string day = due.date().toString("yyyyMMdd").toStdString();

        WindowFixture f;
        f.write_settings_file("[option]\r\ndesktop_notify=1\r\n");
        {
            auto db = f.prepared_data_file();
            daydata::replace_tasks(
                *db, day,
                {{"A", "进行中", "全天的事"}, {"B", "进行中", "开会", due.toString("HH:mm").toStdString(), 0}});
        }
        auto w = f.open_window(due.date());
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(!alarm_window());

        QTRY_VERIFY_WITH_TIMEOUT(alarm_window(), ring_deadline_ms);
        QVERIFY(QDateTime::currentDateTime() >= due.addSecs(-1));
        tasks::AlarmWindow* window = alarm_window();
        QCOMPARE(window->windowTitle(), QStringLiteral("任务提醒"));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->findChildren<QWidget*>("alarm_line").size(), 1);
        QCOMPARE(window->findChild<QLabel*>("l_text")->text(), QStringLiteral("开会"));

        QTRY_COMPARE_WITH_TIMEOUT(fake_.received.size(), 1, 10000);
        const testing::FakeNotifications::Received n = fake_.received[0];
        QCOMPARE(n.summary, QStringLiteral("任务提醒"));
        QVERIFY2(n.body.contains(due.toString("HH:mm") + " 开会"), qPrintable(n.body));
        QCOMPARE(n.actions, (QStringList{"snooze", "稍后提醒", "done", "完成", "default", "查看"}));

        QDBusConnection service("fake-service");
        testing::FakeNotifications::invoke(service, n.id, "done");
        QTRY_COMPARE_WITH_TIMEOUT(
            app_database->query("SELECT sState FROM vk_schedule WHERE sItem = '开会'").field_text(0),
            std::string("已完成"), 10000);
        auto* list = child<tasks::TaskGrid>(w.get(), "sg_mon_log");
        QCOMPARE(list->task(1).text, QStringLiteral("开会"));
        QCOMPARE(list->task(1).state, QStringLiteral("已完成"));
        QCOMPARE(list->task(0).state, QStringLiteral("进行中"));
        // Its line goes with it, and with the last line the window.
        QTRY_VERIFY_WITH_TIMEOUT(!alarm_window(), 10000);
    }
};

int main(int argc, char** argv)
{
    testing::PrivateSessionBus bus;
    TestAlarmX11 test(bus.start());
    return exec_on_virtual_display(test, argc, argv, {1280, 1024}, "openbox");
}

#include "test_alarm_x11.moc"
