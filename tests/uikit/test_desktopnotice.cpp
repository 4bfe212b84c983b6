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

#include "uikit/desktopnotice.h"
#include "uikit/hintmessage.h"
#include "uikit/messagebox.h"

namespace {

const QString service_name = QStringLiteral("org.freedesktop.Notifications");

struct Received {
    QString app_name;
    QString icon;
    QString summary;
    QString body;
    QString desktop_entry;
};

// What a notification daemon offers: Notify, which here records the call,
// or refuses it.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Received> received;
    bool refuse = false;

public slots:
    uint Notify(const QString& app_name, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int)
    {
        received << Received{app_name, icon, summary, body, hints.value(QStringLiteral("desktop-entry")).toString()};
        if (refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not now"));
        return uint(received.size());
    }
};

}  // namespace

class TestDesktopNotice : public QObject {
    Q_OBJECT

    QProcess bus_;
    FakeNotifications fake_;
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
        bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY2(bus_.waitForStarted(5000), "dbus-daemon did not start; scripts/install-deps installs it");
        QByteArray address;
        QDeadlineTimer deadline(10000);
        while (!address.contains('\n') && !deadline.hasExpired() &&
               bus_.waitForReadyRead(int(deadline.remainingTime())))
            address += bus_.readAllStandardOutput();
        QVERIFY2(address.contains('\n'), "dbus-daemon gave no address");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
        QDBusConnection fake =
            QDBusConnection::connectToBus(QString::fromUtf8(address.trimmed()), QStringLiteral("fake-service"));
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
        bus_.kill();
        bus_.waitForFinished(5000);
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
};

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
        const Received r = fake_.received.first();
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
