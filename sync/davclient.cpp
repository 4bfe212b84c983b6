/*
 * Sends WebDAV requests through one QNetworkAccessManager and hands each answer to a callback as a
 * Reply. send wraps the request in a shared Pending record. issue checks the scheme, builds the
 * request with Basic credentials and manual redirects, and attaches handlers for certificate
 * errors and completion. finished turns the network reply into a Reply, or on a redirect calls
 * issue again with the same Pending, whose redirect count, challenge flag and refused-certificate
 * details carry across these calls. A pointer to a heap-held shared_ptr rides on each reply so the
 * authentication handler can reach its Pending.
 */
#include "sync/davclient.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <memory>

namespace dav {

// Everything needed to send the request again after a redirect, plus what its handlers learn on
// the way; shared by issue, the sslErrors and finished handlers, and the reply's property.
struct Client::Pending {
    QByteArray method;
    QUrl url;
    QByteArray body;
    Headers headers;
    std::function<void(const Reply&)> done;
    // Redirects followed so far; finished stops following at max_redirects.
    int redirects = 0;
    bool challenged = false;  // credentials given to a challenge once
    // Both set only by the sslErrors handler when the certificate was not accepted; finished reads
    // a non-empty fingerprint as a certificate failure.
    QString fingerprint;
    QString certificate_key;
};

namespace {

// Upper-case hex with a colon between bytes: bytes 0xab 0x01 give "AB:01", the form shown to the
// user.
QString hex_pairs(const QByteArray& digest) { return QString::fromLatin1(digest.toHex(':')).toUpper(); }

bool is_loopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The explicit port, else 443 for https and 80 for any other scheme, so "h" and "h:443" give the
// same certificate key.
int port_of(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

// Only these codes are followed; 300 and 304 reach the caller as answers.
bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Client::Client(Account account, QObject* parent)
    : QObject(parent), account_(std::move(account)), network_(new QNetworkAccessManager(this))
{
    // A digest challenge is answered once; a second one for the same
    // request means the name or password is wrong, and the 401 stays.
    connect(network_, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                // The property holds a pointer to the heap-held shared_ptr made in issue; a reply
                // without it gives null and is left alone.
                auto* pending = static_cast<std::shared_ptr<Pending>*>(reply->property("pending").value<void*>());
                // Basic went with the request already: the same again is no
                // use.  A digest challenge brings a nonce.
                const bool digest = authenticator->options().contains(QStringLiteral("nonce"));
                // Returning without setting credentials lets the request end with its 401.
                if (!pending || (*pending)->challenged || !digest)
                    return;
                (*pending)->challenged = true;
                authenticator->setUser(account_.user);
                authenticator->setPassword(account_.password);
            });
}

Client::~Client()
{
    // Answers still under way are abandoned without a word.
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
        // Disconnecting first keeps the finished signal that abort raises from reaching this
        // object, so no done callback runs; the destroyed handler in issue has no receiver, stays
        // connected, and still frees the carried pointer.
        reply->disconnect(this);
        reply->abort();
    }
}

bool Client::may_reach(const QUrl& url, bool allow_plain_http)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && (allow_plain_http || is_loopback(url));
}

bool Client::accepted(const QString& key) const { return account_.accepted_certificates.contains(key); }

void Client::send(const QByteArray& method, const QUrl& url, const QByteArray& body, const Headers& headers,
                  std::function<void(const Reply&)> done)
{
    // A fresh Pending starts with no redirects followed and no challenge answered.
    auto pending = std::make_shared<Pending>();
    pending->method = method;
    pending->url = url;
    pending->body = body;
    pending->headers = headers;
    pending->done = std::move(done);
    issue(std::move(pending));
}

void Client::issue(std::shared_ptr<Pending> pending)
{
    // A refusal is also delivered from the event loop, so callers never see done run inside send.
    if (!may_reach(pending->url, account_.allow_plain_http)) {
        Reply refused;
        refused.failure = Failure::PlainHttp;
        refused.url = pending->url;
        refused.error = QStringLiteral("不加密的连接只允许连到本机（可在同步设置中允许不加密的连接）：%1")
                            .arg(pending->url.toDisplayString());
        QMetaObject::invokeMethod(
            this, [pending, refused] { pending->done(refused); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(pending->url);
    // Manual redirects let finished resend with the same method and body.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The transfer timeout ends a request that goes quiet; Qt reports it as
    // OperationCanceledError, which finished maps to Failure::Timeout.
    request.setTransferTimeout(timeout_ms_);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Velkin"));
    // Credentials go with every attempt, redirects included, so a Basic server needs no challenge
    // round trip.
    if (!account_.user.isEmpty())
        request.setRawHeader("Authorization",
                             "Basic " + (account_.user + QLatin1Char(':') + account_.password).toUtf8().toBase64());
    // Caller headers are set after Authorization and can replace it, since setRawHeader overwrites
    // a header of the same name.
    for (const auto& [name, value] : pending->headers)
        request.setRawHeader(name, value);
    // Counted per attempt: a request redirected twice adds three.
    ++counts_[pending->method];
    QNetworkReply* reply = network_->sendCustomRequest(request, pending->method, pending->body);
    // The reply carries its request for the challenge handler above.
    auto* carried = new std::shared_ptr<Pending>(pending);
    reply->setProperty("pending", QVariant::fromValue(static_cast<void*>(carried)));
    connect(reply, &QObject::destroyed, [carried] { delete carried; });
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply, pending](const QList<QSslError>& errors) {
        const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
        const QString fingerprint = hex_pairs(certificate.digest(QCryptographicHash::Sha256));
        // The same "host:port=hex" form as Account::accepted_certificates, with lower-case hex and
        // no colons, so a stored entry matches directly.
        const QString key = QStringLiteral("%1:%2=%3")
                                .arg(pending->url.host())
                                .arg(port_of(pending->url))
                                .arg(QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex()));
        // Only an accepted certificate lets the connection go on; otherwise the errors stand, the
        // reply ends without a status, and the fingerprint stored below marks it as a certificate
        // failure.
        if (!certificate.isNull() && accepted(key)) {
            reply->ignoreSslErrors(errors);
            return;
        }
        pending->fingerprint = fingerprint;
        pending->certificate_key = key;
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, pending] { finished(reply, pending); });
}

void Client::finished(QNetworkReply* reply, std::shared_ptr<Pending> pending)
{
    // deleteLater defers deletion to the event loop, so the reply is still readable below.
    reply->deleteLater();
    Reply answer;
    answer.url = pending->url;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came at all.
    if (answer.status == 0) {
        const QNetworkReply::NetworkError error = reply->error();
        // Cancellation is taken as the timeout; a recorded fingerprint means a refused
        // certificate; anything else is a network failure carrying Qt's own text.
        answer.failure = error == QNetworkReply::OperationCanceledError ? Failure::Timeout
                         : !pending->fingerprint.isEmpty()              ? Failure::Certificate
                                                                        : Failure::Network;
        answer.fingerprint = pending->fingerprint;
        answer.certificate_key = pending->certificate_key;
        answer.error = answer.failure == Failure::Timeout ? QStringLiteral("服务器在 %1 秒内没有回应：%2")
                                                                .arg(timeout_ms_ / 1000.0)
                                                                .arg(pending->url.toDisplayString())
                       : answer.failure == Failure::Certificate
                           ? QStringLiteral("服务器的证书不受信任（SHA-256 指纹 %1）").arg(answer.fingerprint)
                           : reply->errorString();
        pending->done(answer);
        return;
    }
    if (is_redirect(answer.status)) {
        // Qt's parsed header drops a relative address, as Radicale sends.
        const QByteArray location = reply->rawHeader("Location");
        const QUrl target = location.isEmpty() ? QUrl() : pending->url.resolved(QUrl::fromEncoded(location));
        const bool downgrade =
            pending->url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
        // The same Pending goes again with its method, body, headers and counts; Reply::url then
        // shows the final address.
        if (target.isValid() && !downgrade && pending->redirects < max_redirects) {
            ++pending->redirects;
            pending->url = target;
            issue(pending);
            return;
        }
        answer.failure = Failure::Redirect;
        answer.error = downgrade
                           ? QStringLiteral("服务器把加密的连接转到了不加密的地址：%1").arg(target.toDisplayString())
                           : QStringLiteral("服务器的转址太多：%1").arg(pending->url.toDisplayString());
        // Cleared so that a refused redirect looks to callers like any other failure without an
        // answer.
        answer.status = 0;
        pending->done(answer);
        return;
    }
    // Read only for real answers; the ETag is passed on byte for byte, quotes included.
    answer.body = reply->readAll();
    answer.etag = reply->rawHeader("ETag");
    pending->done(answer);
}

}  // namespace dav
