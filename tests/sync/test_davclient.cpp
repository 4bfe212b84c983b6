// The requests and the discovery against a real Radicale on 127.0.0.1 and
// the tests' fault proxy: the calendars found from the server's address
// alone, through Radicale's redirect of the well-known address, and one of
// the proxy's, with the method kept; a wrong password told once; a server
// that stalls past the timeout; redirects without end; plain HTTP only to
// this machine.
#include <QJsonObject>
#include <QTest>
#include <optional>

#include "servers.h"
#include "sync/davclient.h"
#include "sync/discovery.h"

using testing::FaultProxy;
using testing::Radicale;

namespace {

dav::Discovery discover(dav::Client& client)
{
    std::optional<dav::Discovery> found;
    dav::discover(client, [&](const dav::Discovery& d) { found = d; });
    if (!QTest::qWaitFor([&] { return found.has_value(); }, 30000))
        qFatal("no discovery within 30 s");
    return *found;
}

dav::Reply send(dav::Client& client, const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                const dav::Headers& headers = {})
{
    std::optional<dav::Reply> got;
    client.send(method, url, body, headers, [&](const dav::Reply& r) { got = r; });
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 30000))
        qFatal("no answer within 30 s");
    return *got;
}

dav::CalendarInfo make(dav::Client& client, const QUrl& home, const QString& name, const QStringList& components)
{
    std::optional<dav::CalendarInfo> made;
    dav::make_calendar(client, home, name, components, [&](const dav::CalendarInfo& info, const dav::Reply& r) {
        QVERIFY2(r.ok(), qPrintable(dav::failure_text(r)));
        made = info;
    });
    if (!QTest::qWaitFor([&] { return made.has_value(); }, 30000))
        qFatal("no calendar made within 30 s");
    return *made;
}

dav::Account account(const QUrl& server, const QString& user = QStringLiteral("alice"),
                     const QString& password = QStringLiteral("secret"))
{
    return dav::Account{server, user, password, false, {}};
}

}  // namespace

class TestDavClient : public QObject {
    Q_OBJECT

    std::unique_ptr<Radicale> radicale_;
    std::unique_ptr<FaultProxy> proxy_;

private slots:
    void initTestCase()
    {
        radicale_ = std::make_unique<Radicale>(QStringList{"alice:secret", "bob:其他"});
        QVERIFY2(radicale_->start(), radicale_->log().constData());
        proxy_ = std::make_unique<FaultProxy>();
        QVERIFY(proxy_->start(radicale_->port()));
    }
    void init()
    {
        proxy_->clear();
        proxy_->counts();
    }

    // From the server's address alone: the well-known address, which
    // Radicale redirects, then the principal and the home; each calendar
    // with the kinds it holds.  The redirect is followed as a PROPFIND.
    void calendars_are_found_from_the_server_alone()
    {
        dav::Client client(account(proxy_->url()));
        dav::Discovery first = discover(client);
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(first.home.path(), QStringLiteral("/alice/"));
        const dav::CalendarInfo tasks = make(client, first.home, QStringLiteral("Velkin 任务"), {"VTODO"});
        make(client, first.home, QStringLiteral("Velkin 记事"), {"VJOURNAL"});
        proxy_->counts();
        const dav::Discovery found = discover(client);
        QVERIFY(found.ok);
        QCOMPARE(found.calendars.size(), 2);
        for (const dav::CalendarInfo& c : found.calendars) {
            QVERIFY(!c.read_only);
            QVERIFY(c.sync_collection);
            if (c.name == QStringLiteral("Velkin 任务")) {
                QCOMPARE(c.url, tasks.url);
                QVERIFY(c.holds("VTODO") && !c.holds("VJOURNAL"));
            } else {
                QCOMPARE(c.name, QStringLiteral("Velkin 记事"));
                QVERIFY(c.holds("VJOURNAL"));
            }
        }
        const QJsonObject counts = proxy_->counts();
        QVERIFY2(!counts.contains("GET"), QJsonDocument(counts).toJson().constData());
        QCOMPARE(counts.value("PROPFIND").toInt(), 4);  // the redirect re-sends the first
    }

    // A redirect of the proxy's own, with each status that may carry one,
    // keeps the method and the body.
    void a_redirect_keeps_the_method_and_body_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {301, 302, 307, 308})
            QTest::addRow("%d", status) << status;
    }
    void a_redirect_keeps_the_method_and_body()
    {
        QFETCH(int, status);
        proxy_->rule({{"method", "PROPFIND"}, {"path", "/moved/"}, {"redirect", status}, {"to", "/alice/"}});
        dav::Client client(account(proxy_->url().resolved(QUrl("/moved/"))));
        const dav::Discovery found = discover(client);
        QVERIFY2(found.ok, qPrintable(found.error));
        QCOMPARE(found.home.path(), QStringLiteral("/alice/"));
        QVERIFY(!proxy_->counts().contains("GET"));
    }

    void redirects_without_end_stop()
    {
        proxy_->rule({{"path", "/loop/"}, {"redirect", 308}, {"to", "/loop/"}, {"times", -1}});
        dav::Client client(account(proxy_->url()));
        const dav::Reply r = send(client, "PROPFIND", proxy_->url().resolved(QUrl("/loop/")));
        QCOMPARE(r.failure, dav::Failure::Redirect);
        QCOMPARE(proxy_->counts().value("PROPFIND").toInt(), dav::Client::max_redirects + 1);
    }

    // The user is told, and the request is not repeated in a loop.
    void a_wrong_password_is_told_once()
    {
        dav::Client client(account(proxy_->url(), "alice", "wrong"));
        const dav::Discovery found = discover(client);
        QVERIFY(!found.ok);
        QCOMPARE(found.failure.status, 401);
        QCOMPARE(found.error, QStringLiteral("用户名或密码不对"));
        // The well-known address's redirect, then the refusal (which Qt
        // sends once more by itself).
        QVERIFY(proxy_->counts().value("PROPFIND").toInt() <= 3);
    }

    void text_of_other_scripts_in_names_and_passwords()
    {
        dav::Client client(account(radicale_->url(), "bob", "其他"));
        const dav::Discovery found = discover(client);
        QVERIFY2(found.ok, qPrintable(found.error));
        QCOMPARE(found.home.path(), QStringLiteral("/bob/"));
    }

    void a_stalled_answer_times_out()
    {
        proxy_->rule({{"method", "PROPFIND"}, {"stall", true}});
        dav::Client client(account(proxy_->url()));
        client.set_timeout(300);
        const dav::Reply r =
            send(client, "PROPFIND", proxy_->url().resolved(QUrl("/alice/")), {}, dav::xml_headers("0"));
        QCOMPARE(r.failure, dav::Failure::Timeout);
        QCOMPARE(r.status, 0);
        QVERIFY(!r.error.isEmpty());
    }

    void a_dropped_connection_is_no_answer()
    {
        // Qt tries a closed connection once more by itself.
        proxy_->rule({{"method", "PROPFIND"}, {"drop", "before"}, {"times", -1}});
        dav::Client client(account(proxy_->url()));
        const dav::Reply r =
            send(client, "PROPFIND", proxy_->url().resolved(QUrl("/alice/")), {}, dav::xml_headers("0"));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.failure, dav::Failure::Network);
    }

    void plain_http_only_to_this_machine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("reached");
        QTest::newRow("https") << "https://dav.example/" << false << true;
        QTest::newRow("loopback address") << "http://127.0.0.1:5232/" << false << true;
        QTest::newRow("loopback, IPv6") << "http://[::1]:5232/" << false << true;
        QTest::newRow("localhost") << "http://LOCALHOST/" << false << true;
        QTest::newRow("another machine") << "http://192.168.1.2/" << false << false;
        QTest::newRow("a name that ends like one") << "http://localhost.example/" << false << false;
        QTest::newRow("another machine, allowed") << "http://192.168.1.2/" << true << true;
        QTest::newRow("no web address") << "ftp://127.0.0.1/" << true << false;
    }
    void plain_http_only_to_this_machine()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QFETCH(bool, reached);
        QCOMPARE(dav::Client::may_reach(QUrl(url), allowed), reached);
    }

    // Refused before anything is sent: the password never goes out plain.
    void plain_http_elsewhere_sends_nothing()
    {
        dav::Client client(account(QUrl("http://192.0.2.1/")));
        const dav::Reply r = send(client, "PROPFIND", QUrl("http://192.0.2.1/"));
        QCOMPARE(r.failure, dav::Failure::PlainHttp);
    }
};

QTEST_GUILESS_MAIN(TestDavClient)
#include "test_davclient.moc"
