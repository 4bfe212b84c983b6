// Reminders sent to the desktop as well: the freedesktop.org notification
// service (org.freedesktop.Notifications) on the session bus.  A reminder
// window hands its caption and message to the notifier in place, if any;
// none is in place until the program puts one there.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace uikit {

// A button of a notification: what it says, and the key it answers with.
struct NoticeAction {
    QString key;
    QString label;
};
// The key of a click on the notification itself.
inline const QString default_action = QStringLiteral("default");
using ActionInvoked = std::function<void(const QString& key)>;

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Sends without waiting: no service, or one that refuses, is no error.
    virtual void notify(const QString& summary, const QString& body) = 0;
    // The same with `actions`, shown where the service offers actions (its
    // capabilities say so); `invoked` gets the key of the one chosen, or
    // default_action for a click on the notification.  A notifier without
    // actions sends the notification alone.
    virtual void notify(const QString& summary, const QString& body, const QList<NoticeAction>& actions,
                        ActionInvoked invoked)
    {
        (void)actions;
        (void)invoked;
        notify(summary, body);
    }
};

// The notification service of the session bus, for the program named
// `app_name` with the icon `icon` (a file, a name of the icon theme, or
// empty for none), naming the desktop entry where the program has one.
std::unique_ptr<DesktopNotifier> session_bus_notifier(const QString& app_name, const QString& icon);

// The notifier the reminder windows use; null switches the notices off.
void set_desktop_notifier(std::unique_ptr<DesktopNotifier> notifier);
// Hands `summary` and `body` to the notifier in place, if any.
void notify_desktop(const QString& summary, const QString& body);
void notify_desktop(const QString& summary, const QString& body, const QList<NoticeAction>& actions,
                    ActionInvoked invoked);

}  // namespace uikit
