// The sync's part of the main window: when it runs (a few seconds after
// the start, 5 s after the last change here, every sync_interval minutes,
// when the network comes back, on "立即同步"), in the background on the
// event loop; the status line l_sync ("已同步 14:03", "同步中…",
// "离线：3 项更改待同步", "同步出错：…"), the menu's "立即同步" and
// "同步设置…", the password asked once a session where the desktop keeps
// none, and the question when the server deleted too many items at once.
// The main window makes it and redraws through DayHost.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "sync/engine.h"
#include "uikit/syncaccount.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QWidget;

namespace uikit {
class DayHost;
}

namespace syncroom {

class SyncRoom : public QObject {
    Q_OBJECT

public:
    static constexpr int first_sync_ms = 3'000;
    static constexpr int after_change_ms = 5'000;
    static constexpr int retry_when_busy_ms = 30'000;
    static constexpr int longest_backoff_minutes = 60;
    static constexpr qint64 stop_after_failing_s = 24 * 3600;

    // The status line goes into `status_parent`; "立即同步" and
    // "同步设置…" into `menu`, before `before`.  Without `automatic`
    // (tests and tools that are not about it) nothing runs by itself.
    SyncRoom(uikit::DayHost& host, QWidget* status_parent, QMenu* menu, QAction* before, bool automatic,
             QObject* parent);
    ~SyncRoom() override;

    // After anything may have been written here: a sync 5 s after the last change.
    void look_for_changes();
    // After the options dialog: the account or the interval may be new.
    void settings_changed();
    // "立即同步": at once, whatever failed before.
    void sync_now();
    // Before the data file closes: a sync under way ends where it is, its
    // answers unheard; what it did not finish goes at the next start.
    void stop();
    // The options page's password, for this session and the secret store.
    void remember_password(const QString& password);
    // The options page's "测试连接": without a password typed there, with
    // the one known.
    void test_account(uikit::SyncAccount account, std::function<void(const uikit::SyncCalendarsFound&)> done);
    static void find_calendars(const uikit::SyncAccount& account,
                               std::function<void(const uikit::SyncCalendarsFound&)> done);

    QLabel* status_label() const { return status_; }
    bool running() const { return engine_ != nullptr; }
    // The inactivity timeout of each request (tests).
    void set_timeout(int ms) { timeout_ms_ = ms; }
    // How the room asks the user for the password where none is kept;
    // nothing: not given (tests replace it).
    using PasswordAsker = std::function<std::optional<QString>(QWidget* owner, const QString& user)>;
    static void set_password_asker(PasswordAsker asker);

signals:
    // "同步设置…": the options dialog, on its page "同步".
    void settings_requested();
    // A sync ended (for tests).
    void finished(const syncengine::Summary& summary);

private:
    bool configured() const;
    void start_sync();
    void with_password(std::function<void(std::optional<QString>)> then);
    void run_engine(const QString& password);
    void ended(const syncengine::Summary& summary);
    void ask_about_deletions(const syncengine::Summary& summary);
    void keep_found_addresses(const syncengine::Summary& summary);
    void schedule_retry();
    void show_status(const QString& text, const QString& details = {});
    int pending_changes() const;
    void watch_network();

    uikit::DayHost& host_;
    bool automatic_;
    QLabel* status_;
    QAction* N_sync_now_;
    QAction* N_sync_settings_;
    QTimer* Timer_sync_;  // the interval
    QTimer* Timer_sync_change_;  // 5 s after the last change
    QTimer* Timer_sync_retry_;  // the back-off after a failure
    syncengine::Engine* engine_ = nullptr;
    std::optional<QString> password_;  // this session's, when asked
    bool again_ = false;  // asked for while one ran
    bool waiting_for_user_ = false;  // no automatic sync until the user acts
    bool postponed_ = false;  // a window was open when the data file was to be written
    bool stopped_ = false;  // the data file is closing
    int failures_ = 0;
    QDateTime failing_since_;
    qint64 seen_changes_ = -1;
    int timeout_ms_ = 0;
    std::map<syncstate::Kind, syncengine::Deletions> answers_;
};

}  // namespace syncroom
