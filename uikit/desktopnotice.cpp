/*
 * Sends notifications over the session D-Bus without blocking, keeping in one process-wide slot
 * the notifier that `notify_desktop` forwards to. Asking for action buttons first runs
 * GetCapabilities, whose answer is cached once it arrives; a service without actions keeps only
 * the default action. A Notify call with a callback waits for the returned notification id and
 * maps it to the callback. ActionInvoked signals then reach the callback by that id, and
 * NotificationClosed removes the entry. With no session bus connected, nothing is sent.
 */
#include "uikit/desktopnotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace uikit {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage service_call(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, method);
    // A Notify or GetCapabilities call does not start the notification service when it is not
    // already running.
    call.setAutoStartService(false);
    return call;
}

// Calls are queued and their answers, errors among them, taken when they
// come: a missing or hanging service never holds up a window.  The
// service's answers to actions come as signals, to this object.
class SessionBusNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    SessionBusNotifier(QString app_name, QString icon_path)
        : app_name_(std::move(app_name)), icon_path_(std::move(icon_path))
    {
    }

    // Empty actions and no callback: the reply is never awaited and no entry is kept.
    void notify(const QString& summary, const QString& body) override { send(summary, body, {}, {}); }

    void notify(const QString& summary, const QString& body, const QList<NoticeAction>& actions,
                ActionInvoked invoked) override
    {
        // Without buttons or a callback there is nothing to wait for, so the plain send is used.
        if (actions.isEmpty() || !invoked) {
            notify(summary, body);
            return;
        }
        with_capabilities([this, summary, body, actions, invoked](bool offers_actions) {
            QStringList flat;
            for (const NoticeAction& a : actions)
                if (offers_actions || a.key == default_action)
                    flat << a.key << a.label;
            send(summary, body, flat, invoked);
        });
    }

private slots:
    void on_action_invoked(uint id, const QString& key)
    {
        // The answer may close the notification and so end its entry.
        if (const ActionInvoked invoked = waiting_.value(id))
            invoked(key);
    }
    void on_notification_closed(uint id, uint) { waiting_.remove(id); }

private:
    // The service's capabilities, asked once; `then` runs when they are known.
    void with_capabilities(std::function<void(bool offers_actions)> then)
    {
        // Set only after a successful reply; before that, each call with actions asks the service
        // again.
        if (offers_actions_) {
            then(*offers_actions_);
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus `then` is never run, so the notification with actions is not sent
        // at all.
        if (!bus.isConnected())
            return;
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(service_call(QStringLiteral("GetCapabilities"))), this);
        // `this` is the watcher's parent, so the watcher and its callback go away with the
        // notifier.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, then](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<QStringList> reply = *w;
            w->deleteLater();
            // A service that cannot tell is asked again next time, and
            // meanwhile gets the notification without its buttons.
            if (reply.isError()) {
                then(false);
                return;
            }
            offers_actions_ = reply.value().contains(QStringLiteral("actions"));
            then(*offers_actions_);
        });
    }

    void send(const QString& summary, const QString& body, const QStringList& actions, ActionInvoked invoked)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // The signal connections are made before the first Notify, so the service's answers to it
        // are not missed.
        listen(bus);
        QDBusMessage call = service_call(QStringLiteral("Notify"));
        // An expire timeout of -1 leaves the notification's lifetime to the server.
        constexpr int server_default_timeout = -1;
        QVariantMap hints;
        if (!QGuiApplication::desktopFileName().isEmpty())
            hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
        // The argument order is app name, id to replace (0 for a new notification), icon, summary,
        // body, flat key/label action list, hints and timeout.
        call << app_name_ << 0u << icon_path_ << summary << body << actions << hints << server_default_timeout;
        if (!invoked) {
            bus.asyncCall(call);
            return;
        }
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, invoked](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> reply = *w;
            w->deleteLater();
            // The reply carries the id the service gave this notification; ActionInvoked and
            // NotificationClosed name it.
            if (!reply.isError())
                waiting_.insert(reply.value(), invoked);
        });
    }

    void listen(QDBusConnection& bus)
    {
        if (listening_)
            return;
        // True only when both signal connections succeed; otherwise the next send tries again.
        listening_ = bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                                 SLOT(on_action_invoked(uint, QString))) &&
                     bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this,
                                 SLOT(on_notification_closed(uint, uint)));
    }

    QString app_name_;
    QString icon_path_;
    // Empty until GetCapabilities first answers without error.
    std::optional<bool> offers_actions_;
    bool listening_ = false;
    // Callbacks by notification id, kept from the Notify reply until NotificationClosed for that
    // id.
    QHash<uint, ActionInvoked> waiting_;
};

std::unique_ptr<DesktopNotifier>& notifier_in_place()
{
    // A single process-wide notifier, created empty on first use, which `set_desktop_notifier`
    // replaces.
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
    // With no notifier in place the notice is simply dropped.
    if (DesktopNotifier* notifier = notifier_in_place().get())
        notifier->notify(summary, body);
}

void notify_desktop(const QString& summary, const QString& body, const QList<NoticeAction>& actions,
                    ActionInvoked invoked)
{
    if (DesktopNotifier* notifier = notifier_in_place().get())
        notifier->notify(summary, body, actions, std::move(invoked));
}

}  // namespace uikit

#include "desktopnotice.moc"
