// One sync of a data file with its calendar server, in the background on
// the event loop: the calendars of the three kinds found or made (and
// their addresses handed back for the settings), then for each, up to
// three rounds of: the server's changes fetched and applied in one
// transaction, the changes here sent.  The program's room and velkin_sync
// run the same engine.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/settings.h"
#include "storage/sqlite.h"
#include "storage/syncstate.h"
#include "sync/apply.h"
#include "sync/pull.h"
#include "sync/push.h"

namespace syncengine {

// Why a sync ended without completing.
enum class Failure {
    None,
    Busy,  // another sync of the file runs
    NotSet,  // no server set
    Password,  // the user name or password was refused: no retry until the user acts
    Offline,  // no connection, a timeout, a server error: tried again later
    Full,  // the server's space is full: uploads stop until the user acts
    Refused,  // the server refused something else, or gave answers that cannot be read
    Local,  // the data file could not be written
};

// What the user must decide: the server deleted too many items of a
// calendar at once.
struct HeldDeletions {
    Kind kind = Kind::Tasks;
    QString calendar;  // its name
    int deleted = 0;
    int linked = 0;
};

struct Summary {
    Failure failure = Failure::None;
    QString error;  // why, for the user
    int uploaded = 0;
    int downloaded = 0;
    int merged = 0;
    int conflicts = 0;
    bool local_changed = false;
    std::vector<std::string> reports;  // items skipped, and why
    std::vector<HeldDeletions> held;
    // The addresses of calendars found or made: for the settings.
    std::map<Kind, std::string> found;
    // The requests sent, by method.
    QHash<QByteArray, int> requests;
    // The processor time the data file's writes took, in seconds.
    double apply_cpu_seconds = 0;
    bool ok() const { return failure == Failure::None; }
    // "上传 3，下载 5，合并 1，冲突 0"
    QString counts_text() const;
};

struct Hooks {
    // Before the data file is written: false when it may not be now (the
    // day on show could not be written back first).
    std::function<bool()> before_local_write;
    // After: whether the records changed.
    std::function<void(bool changed)> after_local_write;
};

// The names the calendars are found and made by.
QString calendar_name(Kind kind);
// The settings key of a kind's calendar, and its value in `settings`.
const char* address_key(Kind kind);
std::string address_of(const Settings& settings, Kind kind);

class Engine : public QObject {
    Q_OBJECT

public:
    // `data_file` is the path of the file behind `db`: its lock file lies
    // beside it.  `settings` hold the server, user and calendars.
    Engine(TSQLiteDatabase& db, std::string data_file, Settings settings, QString password, Hooks hooks = {},
           QObject* parent = nullptr);
    ~Engine() override;

    // The inactivity timeout of each request.
    void set_timeout(int ms);
    // The user's word on held deletions, for the next start.
    void set_deletions(Kind kind, Deletions deletions) { deletions_[kind] = deletions; }

    // Runs the sync; `finished` follows once, from the event loop.
    void start();
    bool running() const { return started_ && !ended_; }

    // The lock file beside a data file.
    static std::string lock_path(const std::string& data_file) { return data_file + ".sync-lock"; }
    // Rounds of pull, apply and push for one calendar in one sync.
    static constexpr int max_rounds = 3;
    // Uploads under way at once.
    static constexpr int uploads_at_once = 4;

signals:
    void finished(const syncengine::Summary& summary);

private:
    struct Run;
    void bind_next();
    void bind_found(Kind kind);
    void describe(Kind kind, const std::string& address);
    void bound(Kind kind, const std::string& address, const std::string& component, bool read_only);
    void next_calendar();
    void round();
    void pulled(PullResult result);
    void push();
    void send_next();
    void sent(const Upload& upload, const dav::Reply& reply);
    void pushed();
    void flush_uploads();
    void stop(Failure failure, const QString& error);
    void end(Failure failure = Failure::None, const QString& error = {});
    bool write_locally(const std::function<bool()>& write);

    TSQLiteDatabase& db_;
    std::string data_file_;
    Settings settings_;
    QString password_;
    Hooks hooks_;
    std::unique_ptr<dav::Client> client_;
    int timeout_ms_ = 0;
    std::intptr_t lock_ = -1;
    Summary summary_;
    std::map<Kind, Deletions> deletions_;
    std::unique_ptr<Run> run_;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace syncengine

Q_DECLARE_METATYPE(syncengine::Summary)
