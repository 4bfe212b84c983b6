// A small HTTP server in the test's own process, on 127.0.0.1 and a port
// the system picks: it answers GET by path from a table the test fills,
// with 304 when the request's If-None-Match is the answer's ETag, and
// remembers every request.  One request per connection.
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

    TestHttpServer()
    {
        if (!server_.listen(QHostAddress::LocalHost, 0))
            qFatal("no port on 127.0.0.1");
        connect(&server_, &QTcpServer::newConnection, this, &TestHttpServer::take_connections);
    }

    // The address pattern of `holiday_url`.
    QString url_pattern() const { return QStringLiteral("http://127.0.0.1:%1/{year}.json").arg(server_.serverPort()); }
    // No server from now on: a connection is refused.
    void close() { server_.close(); }

    QHash<QByteArray, Answer> answers;  // by path, "/2027.json"; any other is 404
    QList<Request> requests;

private:
    void take_connections()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read_request(socket); });
        }
    }

    void read_request(QTcpSocket* socket)
    {
        QByteArray& text = pending_[socket];
        text += socket->readAll();
        if (!text.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = text.left(text.indexOf("\r\n\r\n")).split('\n');
        pending_.remove(socket);
        Request request;
        request.path = lines.value(0).split(' ').value(1);
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("if-none-match:"))
                request.if_none_match = line.mid(line.indexOf(':') + 1).trimmed();
        const Answer answer = answers.value(request.path);
        request.status = !answer.etag.isEmpty() && request.if_none_match == answer.etag ? 304 : answer.status;
        const QByteArray body = request.status == 200 ? answer.body : QByteArray();
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(request.status) + " " + reason(request.status) + "\r\n";
        if (!answer.etag.isEmpty())
            reply += "ETag: " + answer.etag + "\r\n";
        reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        requests << request;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    static QByteArray reason(int status) { return status == 200 ? "OK" : status == 304 ? "Not Modified" : "Not Found"; }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};
