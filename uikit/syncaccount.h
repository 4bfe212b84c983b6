// The narrow way in which the options dialog's page "同步" reaches the
// sync: the account as the page holds it, and what a test of the
// connection found.  The sync implements it; the options never depend on
// the sync itself.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace uikit {

struct SyncAccount {
    QString server;
    QString user;
    QString password;
    bool allow_plain_http = false;
    QStringList accepted_certificates;  // "host:port=sha256 hex"
};

struct SyncCalendar {
    QString address;
    QString name;
    QStringList components;  // empty: every kind
    bool read_only = false;
};

struct SyncCalendarsFound {
    bool ok = false;
    QString error;  // why not, for the user
    // A certificate the system does not trust: what the user may accept.
    QString certificate_key;
    QString fingerprint;
    QList<SyncCalendar> calendars;
};

// Tests the connection of `account` and lists its calendars; `done` gets
// what was found, from the event loop.
using FindSyncCalendars =
    std::function<void(const SyncAccount& account, std::function<void(const SyncCalendarsFound&)> done)>;

}  // namespace uikit
