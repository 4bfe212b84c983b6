// Finding a user's calendars from the server's address alone (RFC 6764's
// well-known address, the current user's principal, its calendar home,
// RFC 4791) and making a new calendar for one kind of item.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "sync/davclient.h"

namespace dav {

struct CalendarInfo {
    QUrl url;  // the calendar's address
    QString name;  // its display name
    QStringList components;  // the kinds of item it holds; empty when the server does not say (every kind)
    bool read_only = false;  // the user may not change its items
    bool sync_collection = true;  // it offers the changes since a token (RFC 6578)
    QString sync_token;
    QString ctag;
    // Whether it holds items of `component` ("VTODO").
    bool holds(const QString& component) const { return components.isEmpty() || components.contains(component); }
};

struct Discovery {
    bool ok = false;
    Reply failure;  // the answer that ended it, when not ok
    QString error;  // why, for the user
    QUrl home;  // the calendar home
    QList<CalendarInfo> calendars;
};

// What the user is told of an answer that is no success.
QString failure_text(const Reply& reply);

// Finds the calendar home of the client's account and the calendars in it.
void discover(Client& client, std::function<void(const Discovery&)> done);

// Reads the properties of the calendar at `url`; `done` gets them, or the
// failed answer.
void describe_calendar(Client& client, const QUrl& url, std::function<void(const CalendarInfo&, const Reply&)> done);

// Makes a calendar named `name` for items of `components` under `home`
// (MKCALENDAR with the set given explicitly); `done` gets the new
// calendar, or the failed answer.
void make_calendar(Client& client, const QUrl& home, const QString& name, const QStringList& components,
                   std::function<void(const CalendarInfo&, const Reply&)> done);

// The bodies and headers of the requests, for the engine too.
Headers xml_headers(const QByteArray& depth);
QByteArray calendar_properties_body();

// `path` as a collection's: ending in '/'.
QString with_slash(QString path);

}  // namespace dav
