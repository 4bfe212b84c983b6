/*
 * Finds the calendars of the client's account through a chain of PROPFIND requests, and reads or
 * makes a single calendar. discover creates a Finder that only its pending callbacks hold; start
 * orders the candidate addresses, try_principal asks each one for the current user's principal,
 * find_home asks the principal for its calendar home, and list_home lists the home's children at
 * depth 1. Each step calls the next from its callback, and the chain ends by calling done_, either
 * with the calendars or through fail. describe_calendar and make_calendar are single requests
 * whose callbacks turn the answer into a CalendarInfo.
 */
#include "sync/discovery.h"

#include <QUuid>
#include <memory>

#include "sync/multistatus.h"

namespace dav {

namespace {

const QByteArray principal_body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                  "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:current-user-principal/>"
                                  "<d:resourcetype/></d:prop></d:propfind>";
const QByteArray home_body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
                             "<d:prop><c:calendar-home-set/></d:prop></d:propfind>";

QUrl at_path(const QUrl& base, const QString& path)
{
    QUrl url = base;
    url.setPath(path, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

CalendarInfo info_of(const Response& r, const QUrl& base)
{
    CalendarInfo info;
    // The href is resolved against the address that answered, after any redirects.
    info.url = at_path(base, with_slash(r.path));
    info.name = r.display_name;
    if (r.has_components)
        info.components = r.components;
    static const QStringList writing{QStringLiteral("write"), QStringLiteral("write-content"), QStringLiteral("all")};
    // Read-only only when the server listed privileges and none of them grants writing; without a
    // privilege set the calendar counts as writable.
    info.read_only = r.has_privileges && std::none_of(writing.begin(), writing.end(),
                                                      [&](const QString& p) { return r.privileges.contains(p); });
    // Without a supported-report set, sync-collection is assumed.
    info.sync_collection = !r.has_reports || r.reports.contains(QStringLiteral("sync-collection"));
    info.sync_token = r.sync_token;
    info.ctag = r.ctag;
    return info;
}

// The steps of a discovery, kept alive by the answers it waits for.
class Finder : public std::enable_shared_from_this<Finder> {
public:
    Finder(Client& client, std::function<void(const Discovery&)> done) : client_(client), done_(std::move(done)) { }

    // Candidates are tried in order; the account's server address is fixed for the Finder's whole
    // life.
    void start()
    {
        const QUrl server = client_.account().server;
        const QUrl well_known = at_path(server, QStringLiteral("/.well-known/caldav"));
        // An address without a path is the server's; one with a path may
        // be the principal or the home itself.
        if (server.path().isEmpty() || server.path() == QLatin1String("/"))
            candidates_ = {well_known, server};
        else
            candidates_ = {server, well_known};
        try_principal();
    }

private:
    void fail(const Reply& reply)
    {
        Discovery d;
        d.failure = reply;
        d.error = failure_text(reply);
        done_(d);
    }

    void try_principal()
    {
        // Every candidate answered without a principal, so the account's own address is listed as
        // the home.
        if (candidates_.isEmpty()) {
            // No principal named: the address given is taken as the home.
            list_home(client_.account().server);
            return;
        }
        const QUrl url = candidates_.takeFirst();
        // self keeps the Finder alive until the callback runs, since nothing else owns it.
        auto self = shared_from_this();
        client_.send("PROPFIND", url, principal_body, xml_headers("0"), [self, url](const Reply& reply) {
            // These failures would repeat at every candidate, so they end discovery at once.
            if (reply.status == 401 || reply.failure == Failure::Certificate || reply.failure == Failure::PlainHttp) {
                self->fail(reply);
                return;
            }
            // Only a 207 is parsed; any other answer counts as naming no principal. When several
            // responses name one, the last wins.
            const std::optional<Multistatus> answer = reply.status == 207 ? read_multistatus(reply.body) : std::nullopt;
            QString principal;
            if (answer)
                for (const Response& r : answer->responses)
                    if (!r.principal.isEmpty())
                        principal = r.principal;
            if (principal.isEmpty()) {
                // An attempt with no HTTP answer at all (network, timeout, refused redirect) ends
                // discovery only when it was the last candidate. One with a status such as 404
                // just moves on, so a 404 on the last candidate leads to listing the server
                // address as home.
                if (reply.failure != Failure::None && self->candidates_.isEmpty()) {
                    self->fail(reply);
                    return;
                }
                self->try_principal();
                return;
            }
            // The principal href resolves against the address that answered, so a redirect to
            // another host is followed there.
            self->find_home(at_path(reply.url, principal));
        });
    }

    void find_home(const QUrl& principal)
    {
        auto self = shared_from_this();
        client_.send("PROPFIND", principal, home_body, xml_headers("0"), [self, principal](const Reply& reply) {
            // Any answer but 207 ends discovery, including a 404 for the principal.
            if (reply.status != 207) {
                self->fail(reply);
                return;
            }
            QString home;
            if (const std::optional<Multistatus> answer = read_multistatus(reply.body))
                for (const Response& r : answer->responses)
                    if (!r.calendar_homes.isEmpty())
                        home = r.calendar_homes.first();
            // The first home of the last response naming one is used; with none named, the
            // principal itself is listed as the home.
            self->list_home(home.isEmpty() ? principal : at_path(reply.url, with_slash(home)));
        });
    }

    void list_home(const QUrl& home)
    {
        auto self = shared_from_this();
        // Depth 1 returns the home and its direct children with every property
        // calendar_properties_body asks for.
        client_.send("PROPFIND", home, calendar_properties_body(), xml_headers("1"), [self, home](const Reply& reply) {
            QString why;
            const std::optional<Multistatus> answer =
                reply.status == 207 ? read_multistatus(reply.body, &why) : std::nullopt;
            if (!answer) {
                Reply failed = reply;
                // A 207 that could not be parsed gets its own message; other answers keep the
                // reply as it is, and failure_text explains their status.
                if (reply.status == 207)
                    failed.error = QStringLiteral("服务器返回了无法识别的响应：%1").arg(why);
                self->fail(failed);
                return;
            }
            Discovery d;
            d.ok = true;
            d.home = home;
            const QString home_path = with_slash(home.path());
            // The home appears among its own depth-1 responses; comparing paths with a trailing
            // slash skips it whether the server writes /cal or /cal/.
            for (const Response& r : answer->responses)
                if (r.is_calendar && with_slash(r.path) != home_path)
                    d.calendars << info_of(r, reply.url);
            self->done_(d);
        });
    }

    Client& client_;
    std::function<void(const Discovery&)> done_;
    QList<QUrl> candidates_;
};

}  // namespace

// Depth "0" asks about the resource alone, "1" adds its direct children.
Headers xml_headers(const QByteArray& depth)
{
    return {{"Depth", depth}, {"Content-Type", "application/xml; charset=utf-8"}};
}

QByteArray calendar_properties_body()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
           "xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop><d:resourcetype/><d:displayname/>"
           "<c:supported-calendar-component-set/><d:current-user-privilege-set/><d:supported-report-set/>"
           "<cs:getctag/><d:sync-token/></d:prop></d:propfind>";
}

// No status: the client's message, or a generic one. A status with an error text keeps that text.
// Otherwise 401, 403, 404 and 507 get their own texts, other 5xx codes a server message with the
// code, and the rest the code and address.
QString failure_text(const Reply& reply)
{
    if (reply.status == 0)
        return reply.error.isEmpty() ? QStringLiteral("连不上服务器") : reply.error;
    if (!reply.error.isEmpty())
        return reply.error;
    switch (reply.status) {
    case 401: return QStringLiteral("用户名或密码不对");
    case 403: return QStringLiteral("服务器拒绝了这个操作（403）");
    case 404: return QStringLiteral("服务器上没有这个地址：%1").arg(reply.url.toDisplayString());
    case 507: return QStringLiteral("服务器空间已满");
    default: break;
    }
    if (reply.status >= 500)
        return QStringLiteral("服务器出错（%1）").arg(reply.status);
    return QStringLiteral("服务器回答 %1：%2").arg(reply.status).arg(reply.url.toDisplayString());
}

void discover(Client& client, std::function<void(const Discovery&)> done)
{
    // The Finder lives only as long as the shared_ptrs captured in its pending callbacks.
    std::make_shared<Finder>(client, std::move(done))->start();
}

void describe_calendar(Client& client, const QUrl& url, std::function<void(const CalendarInfo&, const Reply&)> done)
{
    client.send("PROPFIND", url, calendar_properties_body(), xml_headers("0"),
                [url, done = std::move(done)](const Reply& reply) {
                    QString why;
                    const std::optional<Multistatus> answer =
                        reply.status == 207 ? read_multistatus(reply.body, &why) : std::nullopt;
                    // The first response is taken as the one for url; in a parsed 207 where it is
                    // not a calendar, the error says so.
                    if (!answer || answer->responses.empty() || !answer->responses.front().is_calendar) {
                        Reply failed = reply;
                        if (reply.status == 207)
                            failed.error = answer ? QStringLiteral("%1 不是日历").arg(url.toDisplayString())
                                                  : QStringLiteral("服务器返回了无法识别的响应：%1").arg(why);
                        done(CalendarInfo{}, failed);
                        return;
                    }
                    CalendarInfo info = info_of(answer->responses.front(), reply.url);
                    // The address asked for replaces the href the server returned.
                    info.url = url;
                    done(info, reply);
                });
}

void make_calendar(Client& client, const QUrl& home, const QString& name, const QStringList& components,
                   std::function<void(const CalendarInfo&, const Reply&)> done)
{
    // The display name is XML-escaped; component names are written into the attribute as given.
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                      "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
                      "<d:displayname>" +
                      name.toHtmlEscaped().toUtf8() + "</d:displayname><c:supported-calendar-component-set>";
    for (const QString& component : components)
        body += "<c:comp name=\"" + component.toLatin1() + "\"/>";
    body += "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
    // The new calendar goes under the home with a fresh UUID as its last segment, so repeated
    // calls ask for distinct addresses.
    const QUrl url =
        at_path(home, with_slash(home.path()) + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/'));
    client.send("MKCALENDAR", url, body, {{"Content-Type", "application/xml; charset=utf-8"}},
                [url, name, components, done = std::move(done)](const Reply& reply) {
                    CalendarInfo info;
                    // Only a 2xx fills info; on failure its url stays empty and invalid.
                    if (reply.ok()) {
                        info.url = url;
                        info.name = name;
                        info.components = components;
                    }
                    done(info, reply);
                });
}

// "/cal" gives "/cal/", "/cal/" stays, and "" gives "/".
QString with_slash(QString path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }

}  // namespace dav
