// The answers of a WebDAV server read: a 207 multistatus (RFC 4918) with
// the properties a CalDAV client asks for, and the conditions an error
// body names.  Elements are matched by namespace and local name, whatever
// prefixes the server chose.  QtCore only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace dav {

inline const QString ns_dav = QStringLiteral("DAV:");
inline const QString ns_caldav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
inline const QString ns_calendarserver = QStringLiteral("http://calendarserver.org/ns/");

// The path of an href as the server wrote it (a path or a whole address),
// percent-decoded: the key items and calendars are known by.
QString path_of_href(const QString& href);

// One <response>.
struct Response {
    QString path;  // path_of_href of its href
    int status = 0;  // its own <status> (sync-collection's 404 for a removed member); 0 when none
    // The properties that came back with 200.
    QString etag;
    QByteArray calendar_data;
    bool has_calendar_data = false;
    bool is_collection = false;
    bool is_calendar = false;
    QString display_name;
    QStringList components;  // supported-calendar-component-set
    bool has_components = false;
    QString sync_token;
    QString ctag;
    QString principal;  // current-user-principal, as a path
    QStringList calendar_homes;  // calendar-home-set, as paths
    QStringList privileges;  // current-user-privilege-set, local names
    bool has_privileges = false;
    QStringList reports;  // supported-report-set, local names
    bool has_reports = false;
};

struct Multistatus {
    std::vector<Response> responses;
    QString sync_token;  // the answer's own <sync-token>, from sync-collection
};

// The multistatus of a 207 body; nothing, with `error` telling why, when
// the body is no well-formed multistatus.
std::optional<Multistatus> read_multistatus(const QByteArray& body, QString* error = nullptr);

// The preconditions and postconditions a DAV <error> body names
// ("valid-sync-token", "no-uid-conflict"), by local name; none for a body
// that is no such element.
QStringList error_conditions(const QByteArray& body);

}  // namespace dav
