// A data file of its own for each side of a sync test, the engine run on
// it with a deadline, and the items a user holds on the Radicale server.
#pragma once

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "storage/datafile.h"
#include "storage/daydata.h"
#include "storage/settings.h"
#include "sync/engine.h"

namespace testing {

struct Side {
    explicit Side(const QUrl& server, const QString& user)
    {
        if (!folder.isValid())
            qFatal("no temporary folder");
        path = folder.filePath(QStringLiteral("velkin.db")).toStdString();
        create_data_file(path);
        db = open_data_file_at(path);
        settings.sync_url = server.toString().toStdString();
        settings.sync_user = user.toStdString();
    }
    TSQLiteDatabase& operator*() { return *db; }

    // One sync; the addresses it found go into the settings, as the
    // program and velkin_sync keep them.
    syncengine::Summary sync(int timeout_ms = 0, std::map<syncstate::Kind, syncengine::Deletions> deletions = {})
    {
        syncengine::Engine engine(*db, path, settings, password);
        if (timeout_ms > 0)
            engine.set_timeout(timeout_ms);
        for (const auto& [kind, answer] : deletions)
            engine.set_deletions(kind, answer);
        std::optional<syncengine::Summary> summary;
        QObject::connect(&engine, &syncengine::Engine::finished, [&](const syncengine::Summary& s) { summary = s; });
        engine.start();
        if (!QTest::qWaitFor([&] { return summary.has_value(); }, 120000))
            qFatal("no end of the sync within 120 s");
        for (const auto& [kind, address] : summary->found)
            (kind == syncstate::Kind::Tasks   ? settings.sync_tasks
             : kind == syncstate::Kind::Notes ? settings.sync_notes
                                              : settings.sync_anniversaries) = address;
        return *summary;
    }

    std::vector<exchange::DatedTask> tasks() { return exchangerows::tasks(*db); }
    std::vector<exchange::DatedNote> notes() { return exchangerows::notes(*db); }
    std::vector<daydata::Anniversary> anniversaries() { return daydata::load_anniversaries(*db); }

    QTemporaryDir folder;
    std::string path;
    std::unique_ptr<TSQLiteDatabase> db;
    Settings settings;
    QString password = QStringLiteral("secret");
};

// The items (files) in the calendars of `user` under `collections`.
inline QStringList items_on_server(const QString& collections)
{
    QStringList files;
    QDirIterator it(collections, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

inline QString why(const syncengine::Summary& s)
{
    QString text = s.error;
    for (const std::string& r : s.reports)
        text += QStringLiteral("\n") + QString::fromStdString(r);
    return text;
}

}  // namespace testing
