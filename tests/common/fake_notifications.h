// The desktop's notification service as the tests stand it in: a private
// session bus of the test's own (dbus-daemon) and, on a connection of its
// own, a fake org.freedesktop.Notifications that records each notification
// and can answer with an action as a click would.
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

namespace testing {

class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Received {
        QString app_name;
        QString icon;
        QString summary;
        QString body;
        QString desktop_entry;
        QStringList actions;  // key, label, key, label ...
        uint id = 0;
    };
    QList<Received> received;
    bool refuse = false;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

    // The service's answer to a click on `key` of the notification `id`.
    static void invoke(QDBusConnection& service_side, uint id, const QString& key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << key;
        service_side.send(signal);
    }

public slots:
    uint Notify(const QString& app_name, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        const uint id = uint(received.size() + 1);
        received << Received{app_name, icon, summary, body, hints.value(QStringLiteral("desktop-entry")).toString(),
                             actions,  id};
        if (refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not now"));
        return id;
    }
    QStringList GetCapabilities() { return capabilities; }
};

// dbus-daemon for this test alone; DBUS_SESSION_BUS_ADDRESS points at it
// once started.
class PrivateSessionBus {
public:
    ~PrivateSessionBus()
    {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    // The bus's address, or an empty text when it did not start.
    QByteArray start()
    {
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000))
            return {};
        QByteArray address;
        QDeadlineTimer deadline(10000);
        while (!address.contains('\n') && !deadline.hasExpired() &&
               daemon_.waitForReadyRead(int(deadline.remainingTime())))
            address += daemon_.readAllStandardOutput();
        address = address.trimmed();
        if (!address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return address;
    }

private:
    QProcess daemon_;
};

}  // namespace testing
