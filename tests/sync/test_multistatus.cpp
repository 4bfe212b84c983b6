// The reader of a server's multistatus answers: what Radicale, Nextcloud
// and others write (any prefixes, whole addresses, several hrefs, a 404
// among the properties), and broken answers, each refused with a reason
// rather than read as an empty one.
#include <QTest>

#include "sync/multistatus.h"

namespace {

// Two responses in the default DAV namespace: the first has a percent-escaped space in its href
// and an etag in a 200 propstat. The second has only a response-level 404 status and no propstat.
// The sync token comes after both responses. The "cut after the last response" row below depends
// on that order.
const QByteArray radicale_sync =
    "<?xml version='1.0' encoding='utf-8'?>\n"
    "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
    "<response><href>/alice/tasks/a%20b.ics</href><propstat><prop><getetag>\"e1\"</getetag></prop>"
    "<status>HTTP/1.1 200 OK</status></propstat></response>"
    "<response><href>/alice/tasks/%E4%B8%AD.ics</href><status>HTTP/1.1 404 Not Found</status></response>"
    "<sync-token>http://radicale.org/ns/sync/abc</sync-token></multistatus>";

// Every element carries the "d:" prefix, and the href is a whole address. Its second propstat
// returns the sync token as 404. The test expects the reader to keep only the path, to take
// properties only from the 200 propstat, and to upper-case the lowercase "vevent" component name.
const QByteArray nextcloud_calendars =
    "<?xml version=\"1.0\"?>"
    "<d:multistatus xmlns:d=\"DAV:\" xmlns:cal=\"urn:ietf:params:xml:ns:caldav\" "
    "xmlns:cs=\"http://calendarserver.org/ns/\"><d:response>"
    "<d:href>https://cloud.example/remote.php/dav/calendars/alice/personal/</d:href>"
    "<d:propstat><d:prop><d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>"
    "<d:displayname>Velkin 任务</d:displayname><cal:supported-calendar-component-set><cal:comp name=\"VTODO\"/>"
    "<cal:comp name=\"vevent\"/></cal:supported-calendar-component-set><cs:getctag>ct-9</cs:getctag>"
    "<d:current-user-privilege-set><d:privilege><d:read/></d:privilege></d:current-user-privilege-set>"
    "<d:supported-report-set><d:supported-report><d:report><d:sync-collection/></d:report></d:supported-report>"
    "</d:supported-report-set></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
    "<d:propstat><d:prop><d:sync-token/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>"
    "</d:response></d:multistatus>";

// One response carries two hrefs and one shared propstat. The calendar data sits in CDATA, so its
// "<&>" stays literal text, and it has CRLF line ends.
const QByteArray multiget =
    "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/c/1.ics</D:href><D:href>/c/2.ics</D:href>"
    "<D:propstat><D:prop><D:getetag>\"x\"</D:getetag><C:calendar-data xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
    "<![CDATA[BEGIN:VCALENDAR\r\nX:<&>\r\nEND:VCALENDAR\r\n]]></C:calendar-data></D:prop>"
    "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>";

}  // namespace

class TestMultistatus : public QObject {
    Q_OBJECT

private slots:
    void answers_of_real_servers()
    {
        const std::optional<dav::Multistatus> sync = dav::read_multistatus(radicale_sync);
        QVERIFY(sync);
        QCOMPARE(sync->sync_token, QStringLiteral("http://radicale.org/ns/sync/abc"));
        // The 404 response still counts as a response: it is reported with its status, not
        // dropped.
        QCOMPARE(sync->responses.size(), std::size_t{2});
        // Hrefs are percent-decoded as UTF-8: "%20" becomes a space here, and the three escaped
        // bytes on the second href become the one character checked below.
        QCOMPARE(sync->responses[0].path, QStringLiteral("/alice/tasks/a b.ics"));
        QCOMPARE(sync->responses[0].etag, QStringLiteral("\"e1\""));
        QCOMPARE(sync->responses[1].path, QStringLiteral("/alice/tasks/中.ics"));
        QCOMPARE(sync->responses[1].status, 404);

        const std::optional<dav::Multistatus> list = dav::read_multistatus(nextcloud_calendars);
        QVERIFY(list);
        const dav::Response& c = list->responses.at(0);
        // The scheme and host are dropped, leaving only the path of the whole address.
        QCOMPARE(c.path, QStringLiteral("/remote.php/dav/calendars/alice/personal/"));
        QVERIFY(c.is_calendar && c.is_collection);
        QCOMPARE(c.display_name, QStringLiteral("Velkin 任务"));
        // Component names come back upper-cased, in the order the server listed them.
        QCOMPARE(c.components, (QStringList{"VTODO", "VEVENT"}));
        QCOMPARE(c.ctag, QStringLiteral("ct-9"));
        // Privileges and reports are listed by local name, without prefix or namespace.
        QCOMPARE(c.privileges, QStringList{"read"});
        QCOMPARE(c.reports, QStringList{"sync-collection"});
        QVERIFY(c.sync_token.isEmpty());  // it came back 404

        const std::optional<dav::Multistatus> items = dav::read_multistatus(multiget);
        QVERIFY(items);
        // Each href of a response becomes its own response, and each one carries the shared
        // propstat's etag and data.
        QCOMPARE(items->responses.size(), std::size_t{2});
        QCOMPARE(items->responses[1].path, QStringLiteral("/c/2.ics"));
        // XML ends every line with a line feed alone; libical reads either.
        QCOMPARE(items->responses[1].calendar_data, QByteArray("BEGIN:VCALENDAR\nX:<&>\nEND:VCALENDAR\n"));
    }

    // Each row is a body the reader must refuse with a reason. None of them may be read as a
    // multistatus with no responses.
    void broken_answers_are_refused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("an HTML page, as a GET after a redirect gives")
            << QByteArray("<html><body>Radicale works!</body></html>");
        QTest::newRow("cut in the middle") << radicale_sync.left(radicale_sync.size() / 2);
        // All responses are complete and only the sync token and closing tag are missing. The
        // reader must still refuse the body rather than return what it has read so far.
        QTest::newRow("cut after the last response") << radicale_sync.left(radicale_sync.indexOf("<sync-token>"));
        // Elements are matched by namespace, so a multistatus with no DAV namespace declared is
        // not a DAV multistatus.
        QTest::newRow("no namespace") << QByteArray("<multistatus><response><href>/a</href></response></multistatus>");
        QTest::newRow("an error, not a multistatus")
            << QByteArray("<D:error xmlns:D=\"DAV:\"><D:valid-sync-token/></D:error>");
        QTest::newRow("text after the root") << radicale_sync + "<response/>";
        QTest::newRow("mismatched tags") << QByteArray(
            "<multistatus xmlns=\"DAV:\"><response></propstat></multistatus>");
        QTest::newRow("undeclared prefix") << QByteArray("<d:multistatus><d:response/></d:multistatus>");
        QTest::newRow("not UTF-8") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><multistatus xmlns=\"DAV:\">\xff\xfe</multistatus>");
        // Each entity is ten of the one before: a is 10 characters, b 100, c 1,000, d 10,000 and e
        // 100,000. The href would expand to 500,000 characters. The document is otherwise
        // well-formed, so the refusal here comes from its DTD entities alone.
        QTest::newRow("entities that double a thousand times")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;"
                          "&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;"
                          "&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                          "<multistatus xmlns=\"DAV:\"><response><href>&e;&e;&e;&e;&e;</href></response>"
                          "</multistatus>");
    }
    void broken_answers_are_refused()
    {
        QFETCH(QByteArray, body);
        QString why;
        // Called with an out-parameter, a refusal must return no value and still fill in why.
        QVERIFY(!dav::read_multistatus(body, &why));
        QVERIFY(!why.isEmpty());
    }

    // Error conditions are the local names of the error root's children, whatever their prefix or
    // namespace. A body that is not an error, or is broken, yields an empty list rather than a
    // failure.
    void error_conditions_by_local_name_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("conditions");
        QTest::newRow("Radicale's token refusal")
            << QByteArray("<?xml version='1.0'?>\n<error xmlns=\"DAV:\"><valid-sync-token /></error>")
            << QStringList{"valid-sync-token"};
        // The condition is in the CalDAV namespace under a DAV error. Its nested href is not
        // listed, so only the root's direct children count.
        QTest::newRow("a UID taken, in another prefix")
            << QByteArray("<x:error xmlns:x=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><c:no-uid-conflict>"
                          "<x:href>/c/1.ics</x:href></c:no-uid-conflict></x:error>")
            << QStringList{"no-uid-conflict"};
        QTest::newRow("a page") << QByteArray("<html>Forbidden</html>") << QStringList{};
        // The condition element is opened but never closed. The broken body gives no conditions at
        // all, not a partial list.
        QTest::newRow("broken") << QByteArray("<error xmlns=\"DAV:\"><valid-sync-token>") << QStringList{};
    }
    void error_conditions_by_local_name()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, conditions);
        QCOMPARE(dav::error_conditions(body), conditions);
    }
};

QTEST_GUILESS_MAIN(TestMultistatus)
#include "test_multistatus.moc"
