// The servers a sync test runs against, each a process of its own on
// 127.0.0.1 that ends with the test: Radicale (the Debian package) with its
// collections on /dev/shm where there is one, and the tests' own fault
// proxy in front of it.  Every wait has a deadline.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

namespace testing {

// The folder a server keeps its files in: memory where there is /dev/shm.
inline std::unique_ptr<QTemporaryDir> server_folder()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/velkin-sync-XXXXXX"));
    if (!dir->isValid())
        qFatal("no temporary folder in %s", qPrintable(base));
    return dir;
}

// Reads the process's output until a line matches `pattern`; its first
// capture, or "" when the deadline passed or the process ended first.
inline QString wait_for_line(QProcess& process, const QRegularExpression& pattern, QByteArray& seen, int ms = 30000)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            seen += line;
            const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(line));
            if (m.hasMatch())
                return m.captured(1).isEmpty() ? QStringLiteral("-") : m.captured(1);
        }
        if (process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return {};
}

class Radicale {
public:
    // `users` ("alice:secret"): passwords are checked; none: any name passes.
    explicit Radicale(QStringList users = {}) : folder_(server_folder()), users_(std::move(users)) { }
    ~Radicale() { kill(); }

    // Starts it on a port of its own choosing; false when it does not come
    // up within the deadline.
    bool start()
    {
        QFile config(folder_->filePath(QStringLiteral("config")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        QByteArray text = "[server]\nhosts = 127.0.0.1:0\n[rights]\ntype = owner_only\n[web]\ntype = none\n"
                          "[logging]\nlevel = info\n[storage]\nfilesystem_folder = " +
                          folder_->filePath(QStringLiteral("collections")).toUtf8() + "\n";
        if (users_.isEmpty()) {
            text += "[auth]\ntype = none\n";
        } else {
            QFile users(folder_->filePath(QStringLiteral("users")));
            if (!users.open(QIODevice::WriteOnly))
                return false;
            users.write(users_.join(QLatin1Char('\n')).toUtf8() + "\n");
            text += "[auth]\ntype = htpasswd\nhtpasswd_filename = " + users.fileName().toUtf8() +
                    "\nhtpasswd_encryption = plain\n";
        }
        config.write(text);
        config.close();
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folder_->path());
        process_->setProcessEnvironment(env);
        process_->start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("radicale"),
                                                             QStringLiteral("--config"), config.fileName()});
        const QString port =
            wait_for_line(*process_, QRegularExpression(QStringLiteral("Listening on '\\[127.0.0.1\\]:(\\d+)'")), log_);
        if (port.isEmpty() ||
            wait_for_line(*process_, QRegularExpression(QStringLiteral("server ready()")), log_).isEmpty())
            return false;
        port_ = port.toInt();
        return true;
    }

    // Ends it at once, as a crash would.
    void kill()
    {
        if (!process_)
            return;
        process_->kill();
        process_->waitForFinished(10000);
        process_.reset();
    }

    int port() const { return port_; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_)); }
    // Where a user's collections lie.
    QString collections(const QString& user) const
    {
        return folder_->filePath(QStringLiteral("collections/collection-root/") + user);
    }
    QByteArray log() const { return log_; }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QStringList users_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    QByteArray log_;
};

class FaultProxy {
public:
    ~FaultProxy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    bool start(int upstream)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELKIN_FAULT_PROXY)});
        const QString port = wait_for_line(process_, QRegularExpression(QStringLiteral("^port (\\d+)")), seen_);
        port_ = port.toInt();
        return port_ > 0 && command(QJsonObject{{"upstream", upstream}}) == "ok";
    }

    // Sends one command; its answer line.
    QByteArray command(const QJsonObject& command)
    {
        process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n");
        const QString line = wait_for_line(process_, QRegularExpression(QStringLiteral("^(.+)$")), seen_, 10000);
        return line.trimmed().toUtf8();
    }
    void rule(const QJsonObject& rule) { QCOMPARE(command({{"rule", rule}}), QByteArray("ok")); }
    void upstream(int port) { QCOMPARE(command({{"upstream", port}}), QByteArray("ok")); }
    void clear() { QCOMPARE(command({{"clear", true}}), QByteArray("ok")); }
    // The requests since the last look, by method.
    QJsonObject counts() { return QJsonDocument::fromJson(command({{"counts", true}})).object(); }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_)); }

private:
    QProcess process_;
    int port_ = 0;
    QByteArray seen_;
};

}  // namespace testing
