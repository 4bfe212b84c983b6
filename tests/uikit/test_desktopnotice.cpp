// The reminder windows sent to the desktop's notification service, on a
// private session bus of the test's own: a fake service that takes the call,
// one that refuses it, and none at all.  The window shows in every case and
// nothing is reported.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QLabel>
#include <QProcess>
#include <QtTest>

#include "fake_notifications.h"
#include "uikit/desktopnotice.h"
#include "uikit/hintmessage.h"
#include "uikit/messagebox.h"

namespace {

const QString service_name = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

class TestDesktopNotice : public QObject {
    Q_OBJECT

    testing::PrivateSessionBus bus_;
    testing::FakeNotifications fake_;
    QStringList messages_;

    QDBusConnection service_side() { return QDBusConnection(QStringLiteral("fake-service")); }

    // A reminder window shown as the reminders show theirs.
    void show_reminder(const QString& text)
    {
        auto* w = new uikit::HintMessage(QStringLiteral("frm_test"), QStringLiteral("纪念日提醒"), text);
        w->show_centred();
        QVERIFY(w->isVisible());
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("RzLabel1"))->text(), text);
        delete w;
    }

private slots:
    // The bus is the test's own before anything asks for the session bus.
    void initTestCase()
    {
        const QByteArray address = bus_.start();
        QVERIFY2(!address.isEmpty(), "dbus-daemon did not start; scripts/install-deps installs it");
        QDBusConnection fake =
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake-service"));
        QVERIFY(fake.isConnected());
        QVERIFY(fake.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake_,
                                    QDBusConnection::ExportAllSlots));
        QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Test"));
        uikit::set_message_box_hook([this](const uikit::MessageBoxRequest& r) {
            messages_ << r.text;
            return QMessageBox::Ok;
        });
    }
    void cleanupTestCase()
    {
        uikit::set_desktop_notifier(nullptr);
        uikit::set_message_box_hook({});
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-service"));
    }
    void init()
    {
        fake_.received.clear();
        fake_.refuse = false;
        messages_.clear();
        uikit::set_desktop_notifier(
            uikit::session_bus_notifier(QStringLiteral("Velkin"), QStringLiteral("/x/velkin.png")));
    }

    void the_window_reaches_the_service_data();
    void the_window_reaches_the_service();
    void actions_where_the_service_offers_them_data();
    void actions_where_the_service_offers_them();
};

void TestDesktopNotice::actions_where_the_service_offers_them_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("offered") << QStringList{"actions", "body"}
                             << QStringList{"snooze", "稍后提醒", "done", "完成", "default", "查看"};
    QTest::newRow("not offered") << QStringList{"body"} << QStringList{"default", "查看"};
}

// The buttons go where the service shows them, and its answer, a button or
// a click on the notification, reaches the one who asked.
void TestDesktopNotice::actions_where_the_service_offers_them()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QStringList, sent);
    fake_.capabilities = capabilities;
    QVERIFY(service_side().interface()->registerService(service_name).isValid());
    QStringList answers;
    uikit::notify_desktop(QStringLiteral("任务提醒"), QStringLiteral("15:00 开会"),
                          {{"snooze", "稍后提醒"}, {"done", "完成"}, {uikit::default_action, "查看"}},
                          [&](const QString& key) { answers << key; });
    QTRY_COMPARE_WITH_TIMEOUT(fake_.received.size(), 1, 10000);
    QCOMPARE(fake_.received[0].actions, sent);
    QDBusConnection service = service_side();
    testing::FakeNotifications::invoke(service, fake_.received[0].id, sent.front());
    testing::FakeNotifications::invoke(service, fake_.received[0].id + 100, QStringLiteral("done"));  // another's
    QTRY_COMPARE_WITH_TIMEOUT(answers, QStringList{sent.front()}, 10000);
}

void TestDesktopNotice::the_window_reaches_the_service_data()
{
    QTest::addColumn<QString>("service");  // "running", "refusing", "absent" or "off" (no notifier)
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("received");
    const QString two_lines = QStringLiteral("今天是【妈妈生日】！\n2026-08-27，农历 丙午年七月十五，第36周年");
    QTest::newRow("running") << "running" << QStringLiteral("今天尚有【2】项任务未完成；已完成【1】项任务。") << 1;
    QTest::newRow("running, two lines") << "running" << two_lines << 1;
    QTest::newRow("refusing") << "refusing" << two_lines << 1;
    QTest::newRow("absent") << "absent" << two_lines << 0;
    QTest::newRow("switched off") << "off" << two_lines << 0;
}

// The window shows in every case, nothing is reported, and a notice sent
// afterwards still goes through: it is the last the service sees.
void TestDesktopNotice::the_window_reaches_the_service()
{
    QFETCH(QString, service);
    QFETCH(QString, text);
    QFETCH(int, received);
    fake_.refuse = service == QLatin1String("refusing");
    if (service == QLatin1String("absent"))
        service_side().interface()->unregisterService(service_name);
    else
        QVERIFY(service_side().interface()->registerService(service_name).isValid());
    if (service == QLatin1String("off"))
        uikit::set_desktop_notifier(nullptr);
    show_reminder(text);

    fake_.refuse = false;
    QVERIFY(service_side().interface()->registerService(service_name).isValid());
    uikit::set_desktop_notifier(uikit::session_bus_notifier(QStringLiteral("Velkin"), QStringLiteral("/x/velkin.png")));
    uikit::notify_desktop(QStringLiteral("任务提醒"), QStringLiteral("之后的"));
    QTRY_VERIFY_WITH_TIMEOUT(!fake_.received.isEmpty() && fake_.received.last().body == QStringLiteral("之后的"),
                             10000);
    QCOMPARE(fake_.received.size(), received + 1);
    if (received) {
        const testing::FakeNotifications::Received r = fake_.received.first();
        QCOMPARE(r.app_name, QStringLiteral("Velkin"));
        QCOMPARE(r.icon, QStringLiteral("/x/velkin.png"));
        QCOMPARE(r.summary, QStringLiteral("纪念日提醒"));
        QCOMPARE(r.body, text);
        QCOMPARE(r.desktop_entry, QStringLiteral("org.example.Test"));
    }
    QVERIFY(messages_.isEmpty());
}

QTEST_MAIN(TestDesktopNotice)
#include "test_desktopnotice.moc"
