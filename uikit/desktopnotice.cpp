#include "uikit/desktopnotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace uikit {

namespace {

class SessionBusNotifier final : public DesktopNotifier {
public:
    SessionBusNotifier(QString app_name, QString icon_path)
        : app_name_(std::move(app_name)), icon_path_(std::move(icon_path))
    {
    }

    // The call is queued and its answer, an error among them, dropped: a
    // missing or hanging service never holds up the window.
    void notify(const QString& summary, const QString& body) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        constexpr int server_default_timeout = -1;
        QVariantMap hints;
        if (!QGuiApplication::desktopFileName().isEmpty())
            hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
        call << app_name_ << 0u << icon_path_ << summary << body << QStringList() << hints << server_default_timeout;
        call.setAutoStartService(false);
        bus.asyncCall(call);
    }

private:
    QString app_name_;
    QString icon_path_;
};

std::unique_ptr<DesktopNotifier>& notifier_in_place()
{
    static std::unique_ptr<DesktopNotifier> notifier;
    return notifier;
}

}  // namespace

std::unique_ptr<DesktopNotifier> session_bus_notifier(const QString& app_name, const QString& icon_path)
{
    return std::make_unique<SessionBusNotifier>(app_name, icon_path);
}

void set_desktop_notifier(std::unique_ptr<DesktopNotifier> notifier) { notifier_in_place() = std::move(notifier); }

void notify_desktop(const QString& summary, const QString& body)
{
    if (DesktopNotifier* notifier = notifier_in_place().get())
        notifier->notify(summary, body);
}

}  // namespace uikit
