// The requests of a CalDAV client on QtNetwork, in the background: any
// method with its body, redirects followed with the same method and body
// (Qt's own policy would turn a PROPFIND into a GET), an inactivity
// timeout, Basic authentication sent with the first request (and a digest
// challenge answered once), plain HTTP only to this machine unless the
// user allows it, and a certificate the system does not trust accepted
// only by the fingerprint the user accepted for that server.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace dav {

struct Account {
    QUrl server;  // the address the user gave
    QString user;
    QString password;
    bool allow_plain_http = false;
    // Certificates accepted by the user: "host:port=sha256 hex", as the
    // settings keep them.
    QStringList accepted_certificates;
};

// Why a request got no answer.
enum class Failure {
    None,  // an answer came, whatever its status
    Network,  // no connection, or it broke
    Timeout,  // nothing came for the inactivity timeout
    Certificate,  // a certificate the system does not trust, not accepted
    PlainHttp,  // plain HTTP to another machine, not allowed
    Redirect,  // too many redirects, or one from HTTPS to HTTP
};

struct Reply {
    int status = 0;  // the HTTP status; 0 without an answer
    Failure failure = Failure::None;
    QString error;  // what went wrong, for the user, without an answer
    QByteArray body;
    QByteArray etag;  // the ETag header, as sent
    QUrl url;  // the address that answered, after redirects
    QString fingerprint;  // the refused certificate's SHA-256, as hex pairs
    QString certificate_key;  // "host:port=sha256 hex", to accept it
    bool ok() const { return status >= 200 && status < 300; }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

class Client : public QObject {
    Q_OBJECT

public:
    static constexpr int default_timeout_ms = 60'000;
    static constexpr int max_redirects = 5;

    explicit Client(Account account, QObject* parent = nullptr);
    ~Client() override;

    const Account& account() const { return account_; }
    // The inactivity timeout of every request from now on.
    void set_timeout(int ms) { timeout_ms_ = ms; }

    // Sends `method` to `url` with `body` and `headers`; `done` gets the
    // answer, once, from the event loop.
    void send(const QByteArray& method, const QUrl& url, const QByteArray& body, const Headers& headers,
              std::function<void(const Reply&)> done);

    // The requests sent, by method (a redirect counts once more).
    const QHash<QByteArray, int>& counts() const { return counts_; }

    // Whether plain HTTP may go to `url`: HTTPS always; HTTP to a loopback
    // address, or anywhere once the user allowed it.
    static bool may_reach(const QUrl& url, bool allow_plain_http);

private:
    struct Pending;
    void issue(std::shared_ptr<Pending> pending);
    void finished(QNetworkReply* reply, std::shared_ptr<Pending> pending);
    bool accepted(const QString& key) const;

    Account account_;
    QNetworkAccessManager* network_;
    int timeout_ms_ = default_timeout_ms;
    QHash<QByteArray, int> counts_;
};

}  // namespace dav
