// Reminders sent to the desktop as well: the freedesktop.org notification
// service (org.freedesktop.Notifications) on the session bus.  A reminder
// window hands its caption and message to the notifier in place, if any;
// none is in place until the program puts one there.
#pragma once

#include <QString>
#include <memory>

namespace uikit {

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Sends without waiting: no service, or one that refuses, is no error.
    virtual void notify(const QString& summary, const QString& body) = 0;
};

// The notification service of the session bus, for the program named
// `app_name` with the icon `icon` (a file, a name of the icon theme, or
// empty for none), naming the desktop entry where the program has one.
std::unique_ptr<DesktopNotifier> session_bus_notifier(const QString& app_name, const QString& icon);

// The notifier the reminder windows use; null switches the notices off.
void set_desktop_notifier(std::unique_ptr<DesktopNotifier> notifier);
// Hands `summary` and `body` to the notifier in place, if any.
void notify_desktop(const QString& summary, const QString& body);

}  // namespace uikit
