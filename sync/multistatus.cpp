/*
 * Parses WebDAV XML answers in one forward pass of QXmlStreamReader. read_multistatus walks the
 * root's responses, read_response walks each response's hrefs and propstats, and read_property
 * fills one Response field per known property. Properties gathered in a propstat go into a scratch
 * Response. They are merged into the response only when that propstat's status is 200, so
 * properties reported with 404 or 403 leave fields empty. A response with several hrefs is copied
 * once for each href. error_conditions reads only the child names of a DAV error root.
 */
#include "sync/multistatus.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace dav {

namespace {

// Compares the namespace URI, not the prefix, so "D:href" and "d:href" both match.
bool is(const QXmlStreamReader& xml, const QString& ns, QLatin1StringView name)
{
    return xml.namespaceUri() == ns && xml.name() == name;
}

// "HTTP/1.1 404 Not Found" gives 404; 0 for a line that is no status line.
int status_code(const QString& line)
{
    // simplified collapses runs of whitespace: "HTTP/1.1  404 Not Found" splits into "HTTP/1.1",
    // "404", "Not", "Found" and gives 404.
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    if (words.size() < 2 || !words[0].startsWith(QLatin1String("HTTP/")))
        return 0;
    bool ok = false;
    const int code = words[1].toInt(&ok);
    // A non-number or a value outside 100 to 999 gives 0, which read_propstat treats as a failed
    // status.
    return ok && code >= 100 && code <= 999 ? code : 0;
}

// SkipChildElements drops nested elements and keeps only their parent's own text.
QString text_of(QXmlStreamReader& xml) { return xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed(); }

// The hrefs among the children of the current element.
QStringList hrefs_in(QXmlStreamReader& xml)
{
    QStringList paths;
    // readNextStartElement returns false at the current element's end tag, so the loop consumes
    // exactly this element's children.
    while (xml.readNextStartElement()) {
        if (is(xml, ns_dav, QLatin1StringView("href")))
            paths << path_of_href(text_of(xml));
        else
            xml.skipCurrentElement();
    }
    return paths;
}

// The local names of the children of the current element's children
// (<privilege><write/></privilege>, <supported-report><report><x/></report>).
QStringList grandchild_names(QXmlStreamReader& xml, int depth)
{
    QStringList names;
    while (xml.readNextStartElement()) {
        // Depth 2 reads privilege/write, giving "write". Depth 3 reads
        // supported-report/report/sync-collection, giving "sync-collection".
        if (depth > 1) {
            names << grandchild_names(xml, depth - 1);
        } else {
            names << xml.name().toString();
            xml.skipCurrentElement();
        }
    }
    return names;
}

void read_resource_type(QXmlStreamReader& xml, Response& r)
{
    while (xml.readNextStartElement()) {
        if (is(xml, ns_dav, QLatin1StringView("collection")))
            r.is_collection = true;
        else if (is(xml, ns_caldav, QLatin1StringView("calendar")))
            r.is_calendar = true;
        // Every child is skipped after the check, so any content inside a marker element is
        // ignored.
        xml.skipCurrentElement();
    }
}

void read_components(QXmlStreamReader& xml, Response& r)
{
    // Set even when no comp follows, which tells an empty set apart from a set the server never
    // sent.
    r.has_components = true;
    while (xml.readNextStartElement()) {
        if (is(xml, ns_caldav, QLatin1StringView("comp")))
            r.components << xml.attributes().value(QLatin1String("name")).toString().toUpper();
        xml.skipCurrentElement();
    }
}

// One property of a <prop>, into `r`; an element it does not know is skipped.
void read_property(QXmlStreamReader& xml, Response& r)
{
    if (is(xml, ns_dav, QLatin1StringView("getetag"))) {
        r.etag = text_of(xml);
    } else if (is(xml, ns_caldav, QLatin1StringView("calendar-data"))) {
        // Calendar data is not trimmed, unlike the other text properties, and is kept as UTF-8
        // bytes for the iCalendar parser.
        r.calendar_data = xml.readElementText(QXmlStreamReader::SkipChildElements).toUtf8();
        r.has_calendar_data = true;
    } else if (is(xml, ns_dav, QLatin1StringView("resourcetype"))) {
        read_resource_type(xml, r);
    } else if (is(xml, ns_dav, QLatin1StringView("displayname"))) {
        r.display_name = text_of(xml);
    } else if (is(xml, ns_caldav, QLatin1StringView("supported-calendar-component-set"))) {
        read_components(xml, r);
    } else if (is(xml, ns_dav, QLatin1StringView("sync-token"))) {
        r.sync_token = text_of(xml);
    } else if (is(xml, ns_calendarserver, QLatin1StringView("getctag"))) {
        r.ctag = text_of(xml);
    } else if (is(xml, ns_dav, QLatin1StringView("current-user-principal"))) {
        // value(0) gives an empty string when no href is present.
        r.principal = hrefs_in(xml).value(0);
    } else if (is(xml, ns_caldav, QLatin1StringView("calendar-home-set"))) {
        r.calendar_homes = hrefs_in(xml);
    } else if (is(xml, ns_dav, QLatin1StringView("current-user-privilege-set"))) {
        r.privileges = grandchild_names(xml, 2);
        r.has_privileges = true;
    } else if (is(xml, ns_dav, QLatin1StringView("supported-report-set"))) {
        r.reports = grandchild_names(xml, 3);
        r.has_reports = true;
    } else {
        xml.skipCurrentElement();
    }
}

// The properties found in one propstat, over those of an earlier one.
void take_properties(Response& r, Response&& found)
{
    // The value is moved only when the later propstat actually carried it. The has_ flags are
    // OR'd, so a property once seen stays seen.
    auto take = [](auto& into, auto& from, bool present) {
        if (present)
            into = std::move(from);
    };
    // For string properties, present means non-empty, so an empty etag in a second propstat does
    // not erase one taken earlier.
    take(r.etag, found.etag, !found.etag.isEmpty());
    take(r.calendar_data, found.calendar_data, found.has_calendar_data);
    r.has_calendar_data |= found.has_calendar_data;
    r.is_collection |= found.is_collection;
    r.is_calendar |= found.is_calendar;
    take(r.display_name, found.display_name, !found.display_name.isEmpty());
    take(r.components, found.components, found.has_components);
    r.has_components |= found.has_components;
    take(r.sync_token, found.sync_token, !found.sync_token.isEmpty());
    take(r.ctag, found.ctag, !found.ctag.isEmpty());
    take(r.principal, found.principal, !found.principal.isEmpty());
    take(r.calendar_homes, found.calendar_homes, !found.calendar_homes.isEmpty());
    take(r.privileges, found.privileges, found.has_privileges);
    r.has_privileges |= found.has_privileges;
    take(r.reports, found.reports, found.has_reports);
    r.has_reports |= found.has_reports;
}

// A <propstat>: its properties count when its status is 200.
void read_propstat(QXmlStreamReader& xml, Response& r)
{
    // A scratch response, so a propstat with a failing status leaves the real response untouched.
    Response found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (is(xml, ns_dav, QLatin1StringView("prop"))) {
            while (xml.readNextStartElement())
                read_property(xml, found);
        } else if (is(xml, ns_dav, QLatin1StringView("status"))) {
            status = status_code(text_of(xml));
        } else {
            xml.skipCurrentElement();
        }
    }
    // A missing status leaves 0, so its properties are dropped too.
    if (status == 200)
        take_properties(r, std::move(found));
}

// A <response>; one with several hrefs (a status for many) gives one each.
void read_response(QXmlStreamReader& xml, std::vector<Response>& out)
{
    Response r;
    QStringList paths;
    while (xml.readNextStartElement()) {
        if (is(xml, ns_dav, QLatin1StringView("href")))
            paths << path_of_href(text_of(xml));
        else if (is(xml, ns_dav, QLatin1StringView("status")))
            r.status = status_code(text_of(xml));
        else if (is(xml, ns_dav, QLatin1StringView("propstat")))
            read_propstat(xml, r);
        else
            xml.skipCurrentElement();
    }
    // A response with no href adds nothing. With two hrefs it adds two copies that differ only in
    // path.
    for (const QString& path : paths) {
        out.push_back(r);
        out.back().path = path;
    }
}

}  // namespace

QString path_of_href(const QString& href)
{
    const QString trimmed = href.trimmed();
    QString path = trimmed;
    if (trimmed.contains(QLatin1String("://"))) {
        const QUrl url(trimmed);
        path = url.isValid() ? url.path(QUrl::FullyEncoded) : trimmed;
    }
    return QUrl::fromPercentEncoding(path.toUtf8());
}

std::optional<Multistatus> read_multistatus(const QByteArray& body, QString* error)
{
    QXmlStreamReader xml(body);
    Multistatus answer;
    auto fail = [&](const QString& why) -> std::optional<Multistatus> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // An empty body has no start element and no XML error, so it gets its own message.
    if (!xml.readNextStartElement())
        return fail(xml.hasError() ? xml.errorString() : QStringLiteral("空的回答"));
    if (!is(xml, ns_dav, QLatin1StringView("multistatus")))
        return fail(QStringLiteral("回答的根元素是 %1，不是 DAV:multistatus").arg(xml.qualifiedName()));
    while (xml.readNextStartElement()) {
        if (is(xml, ns_dav, QLatin1StringView("response")))
            read_response(xml, answer.responses);
        else if (is(xml, ns_dav, QLatin1StringView("sync-token")))
            answer.sync_token = text_of(xml);
        else
            xml.skipCurrentElement();
    }
    // What follows the root must be nothing but the end of the document.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        return fail(QStringLiteral("XML 第 %1 行：%2").arg(xml.lineNumber()).arg(xml.errorString()));
    return answer;
}

QStringList error_conditions(const QByteArray& body)
{
    QXmlStreamReader xml(body);
    // Any root other than DAV:error gives no conditions.
    if (!xml.readNextStartElement() || !is(xml, ns_dav, QLatin1StringView("error")))
        return {};
    QStringList names;
    while (xml.readNextStartElement()) {
        names << xml.name().toString();
        xml.skipCurrentElement();
    }
    // A body that breaks off midway gives no conditions rather than a partial list.
    return xml.hasError() ? QStringList() : names;
}

}  // namespace dav
