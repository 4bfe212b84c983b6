// An HTTP server in the test's own process, on 127.0.0.1 and a port the
// system picks: GET by path from a table the test fills (404 for any other
// path), 304 when If-None-Match is the answer's ETag; every request is
// remembered.  One request per connection.
#pragma once

#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class TestHttpServer : public QObject {
    Q_OBJECT

public:
    struct Answer {
        int status = 404;
        QByteArray body;
        QByteArray etag;
    };
    struct Request {
        QByteArray path;
        QByteArray if_none_match;
        int status = 0;  // what it was answered
    };
    QHash<QByteArray, Answer> answers;  // by path, "/2027.json"
    QList<Request> requests;

    TestHttpServer()
    {
        if (!server_.listen(QHostAddress::LocalHost, 0))
            qFatal("no port on 127.0.0.1");
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
    }
    // The pattern of `holiday_url`.
    QString url_pattern() const { return QStringLiteral("http://127.0.0.1:%1/{year}.json").arg(server_.serverPort()); }
    // From now on a connection is refused.
    void close() { server_.close(); }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& text = pending_[socket];
        text += socket->readAll();
        if (!text.contains("\r\n\r\n"))
            return;
        Request request;
        for (const QByteArray& line : pending_.take(socket).split('\n')) {
            if (line.startsWith("GET "))
                request.path = line.split(' ').value(1);
            else if (line.toLower().startsWith("if-none-match:"))
                request.if_none_match = line.mid(line.indexOf(':') + 1).trimmed();
        }
        const Answer a = answers.value(request.path);
        request.status = !a.etag.isEmpty() && request.if_none_match == a.etag ? 304 : a.status;
        const QByteArray body = request.status == 200 ? a.body : QByteArray();
        requests << request;
        socket->write("HTTP/1.1 " + QByteArray::number(request.status) + " -\r\nETag: " + a.etag +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                      body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};
