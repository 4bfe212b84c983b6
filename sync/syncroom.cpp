#include "sync/syncroom.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QNetworkInformation>
#include <QTimer>
#include <algorithm>

#include "storage/datafile.h"
#include "storage/settings.h"
#include "sync/password.h"
#include "sync/push.h"
#include "uikit/dayhost.h"
#include "uikit/messagebox.h"
#include "uikit/style.h"

namespace syncroom {

std::optional<QString> ask_password(QWidget* owner, const QString& user);

namespace {

SyncRoom::PasswordAsker& asker()
{
    static SyncRoom::PasswordAsker ask = ask_password;
    return ask;
}

QString server_of() { return QString::fromStdString(app_settings.sync_url); }
QString user_of() { return QString::fromStdString(app_settings.sync_user); }

}  // namespace

void SyncRoom::set_password_asker(PasswordAsker replacement)
{
    asker() = replacement ? std::move(replacement) : PasswordAsker(ask_password);
}

SyncRoom::SyncRoom(uikit::DayHost& host, QWidget* status_parent, QMenu* menu, QAction* before, bool automatic,
                   QObject* parent)
    : QObject(parent),
      host_(host),
      automatic_(automatic),
      status_(new QLabel(status_parent)),
      N_sync_now_(new QAction(QStringLiteral("立即同步"), menu)),
      N_sync_settings_(new QAction(QStringLiteral("同步设置…"), menu)),
      Timer_sync_(new QTimer(this)),
      Timer_sync_change_(new QTimer(this)),
      Timer_sync_retry_(new QTimer(this))
{
    status_->setObjectName(QStringLiteral("l_sync"));
    status_->setGeometry(122, 7, 200, 17);
    status_->setFont(uikit::point_font("微软雅黑", 9));
    uikit::set_text_colour(status_, uikit::colour::window_text);
    N_sync_now_->setObjectName(QStringLiteral("N_sync_now"));
    N_sync_settings_->setObjectName(QStringLiteral("N_sync_settings"));
    menu->insertAction(before, N_sync_now_);
    menu->insertAction(before, N_sync_settings_);
    connect(N_sync_now_, &QAction::triggered, this, &SyncRoom::sync_now);
    connect(N_sync_settings_, &QAction::triggered, this, &SyncRoom::settings_requested);

    Timer_sync_->setObjectName(QStringLiteral("Timer_sync"));
    Timer_sync_change_->setObjectName(QStringLiteral("Timer_sync_change"));
    Timer_sync_retry_->setObjectName(QStringLiteral("Timer_sync_retry"));
    Timer_sync_change_->setSingleShot(true);
    Timer_sync_change_->setInterval(after_change_ms);
    Timer_sync_retry_->setSingleShot(true);
    for (QTimer* timer : {Timer_sync_, Timer_sync_change_, Timer_sync_retry_})
        connect(timer, &QTimer::timeout, this, [this] {
            if (!waiting_for_user_)
                start_sync();
        });
    settings_changed();
    if (automatic_) {
        watch_network();
        if (configured())
            QTimer::singleShot(first_sync_ms, this, &SyncRoom::start_sync);
    }
}

SyncRoom::~SyncRoom() = default;

bool SyncRoom::configured() const { return !app_settings.sync_url.empty() && !app_settings.sync_user.empty(); }

void SyncRoom::settings_changed()
{
    status_->setVisible(configured());
    N_sync_now_->setEnabled(configured());
    if (status_->text().isEmpty())
        show_status(QStringLiteral("尚未同步"));
    Timer_sync_->setInterval(std::max(1, app_settings.sync_interval) * 60'000);
    if (automatic_ && configured())
        Timer_sync_->start();
    else
        Timer_sync_->stop();
    // A new account or password: what failed may work now.
    waiting_for_user_ = false;
    failures_ = 0;
    if (automatic_ && configured() && !running())
        Timer_sync_change_->start();
}

void SyncRoom::look_for_changes()
{
    if (!automatic_ || !configured() || !app_database)
        return;
    const qint64 now = app_database->total_changes();
    if (seen_changes_ < 0 || running()) {
        seen_changes_ = now;
        return;
    }
    if (now != seen_changes_) {
        seen_changes_ = now;
        Timer_sync_change_->start();
    }
}

void SyncRoom::sync_now()
{
    waiting_for_user_ = false;
    failures_ = 0;
    failing_since_ = {};
    start_sync();
}

void SyncRoom::stop()
{
    for (QTimer* timer : {Timer_sync_, Timer_sync_change_, Timer_sync_retry_})
        timer->stop();
    automatic_ = false;
    stopped_ = true;
    delete engine_;
    engine_ = nullptr;
}

void SyncRoom::remember_password(const QString& password)
{
    if (password.isEmpty())
        return;
    password_ = password;
    syncpassword::store().write(syncpassword::key_of(server_of(), user_of()), password, [](bool) {});
}

void SyncRoom::test_account(uikit::SyncAccount account, std::function<void(const uikit::SyncCalendarsFound&)> done)
{
    if (!account.password.isEmpty())
        return find_calendars(account, std::move(done));
    if (std::optional<QString> known = syncpassword::from_environment().value_or(password_.value_or(QString()));
        known && !known->isEmpty()) {
        account.password = *known;
        return find_calendars(account, std::move(done));
    }
    syncpassword::store().read(syncpassword::key_of(account.server, account.user),
                               [account, done = std::move(done)](std::optional<QString> kept) mutable {
                                   account.password = kept.value_or(QString());
                                   find_calendars(account, std::move(done));
                               });
}

void SyncRoom::watch_network()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability r) {
                if (r == QNetworkInformation::Reachability::Online && configured() && failures_ > 0 &&
                    !waiting_for_user_)
                    start_sync();
            });
}

// ---------------------------------------------------------------- a sync

void SyncRoom::start_sync()
{
    if (!configured() || stopped_)
        return;
    if (running()) {
        again_ = true;
        return;
    }
    // A window open over the main one may hold what a sync would write
    // under it: a little later.
    if (QApplication::activeModalWidget()) {
        Timer_sync_retry_->start(retry_when_busy_ms);
        return;
    }
    Timer_sync_change_->stop();
    Timer_sync_retry_->stop();
    show_status(QStringLiteral("同步中…"));
    with_password([this](std::optional<QString> password) {
        if (!password) {
            waiting_for_user_ = true;
            show_status(QStringLiteral("同步出错：没有密码"));
            return;
        }
        run_engine(*password);
    });
}

// From the environment, this session's memory, the desktop's secret store,
// or else the user, once a session.
void SyncRoom::with_password(std::function<void(std::optional<QString>)> then)
{
    if (std::optional<QString> set = syncpassword::from_environment())
        return then(set);
    if (password_)
        return then(password_);
    syncpassword::store().read(syncpassword::key_of(server_of(), user_of()),
                               [this, then = std::move(then)](std::optional<QString> kept) {
                                   if (!kept)
                                       kept = asker()(host_.host_window(), user_of());
                                   if (kept)
                                       password_ = kept;
                                   then(kept);
                               });
}

void SyncRoom::run_engine(const QString& password)
{
    if (running() || !app_database)
        return;
    // What the task list on show holds goes first, so it goes up too.
    if (!host_.write_back_day()) {
        show_status(QStringLiteral("同步出错：本机的任务列表无法保存"));
        return;
    }
    syncengine::Hooks hooks;
    hooks.before_local_write = [this] {
        postponed_ = QApplication::activeModalWidget() != nullptr;
        return !postponed_ && host_.write_back_day();
    };
    hooks.after_local_write = [this](bool changed) {
        if (changed)
            host_.show_data_anew();
    };
    engine_ = new syncengine::Engine(*app_database, data_file_path(), app_settings, password, std::move(hooks), this);
    if (timeout_ms_ > 0)
        engine_->set_timeout(timeout_ms_);
    for (const auto& [kind, answer] : answers_)
        engine_->set_deletions(kind, answer);
    answers_.clear();
    connect(engine_, &syncengine::Engine::finished, this, &SyncRoom::ended);
    postponed_ = false;
    engine_->start();
}

void SyncRoom::ended(const syncengine::Summary& summary)
{
    engine_->deleteLater();
    engine_ = nullptr;
    seen_changes_ = app_database ? app_database->total_changes() : -1;
    keep_found_addresses(summary);
    QString details;
    for (const std::string& report : summary.reports)
        details += QString::fromStdString(report) + QLatin1Char('\n');
    using syncengine::Failure;
    if (summary.ok() || summary.failure == Failure::Busy) {
        failures_ = 0;
        failing_since_ = {};
        if (summary.ok())
            show_status(QStringLiteral("已同步 %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))),
                        summary.counts_text() + QLatin1Char('\n') + details);
        else
            Timer_sync_retry_->start(retry_when_busy_ms);
    } else if (summary.failure == Failure::Local && postponed_) {
        Timer_sync_retry_->start(retry_when_busy_ms);
    } else {
        if (summary.failure == Failure::Password)
            password_.reset();  // asked again when the user acts
        if (failures_++ == 0)
            failing_since_ = QDateTime::currentDateTime();
        const bool long_failing = failing_since_.secsTo(QDateTime::currentDateTime()) >= stop_after_failing_s;
        if (summary.failure == Failure::Offline && !long_failing)
            show_status(QStringLiteral("离线：%1 项更改待同步").arg(pending_changes()), summary.error);
        else
            show_status((long_failing ? QStringLiteral("同步已停止：") : QStringLiteral("同步出错：")) + summary.error,
                        details);
        // A wrong password, or a day of failures: no retry until the user acts.
        waiting_for_user_ = summary.failure == Failure::Password || long_failing;
        if (!waiting_for_user_)
            schedule_retry();
    }
    emit finished(summary);
    ask_about_deletions(summary);
    if (again_) {
        again_ = false;
        QTimer::singleShot(0, this, &SyncRoom::start_sync);
    }
}

// After the sync, never in its middle: the user says what becomes of
// the items the server deleted, and the next sync does it.
void SyncRoom::ask_about_deletions(const syncengine::Summary& summary)
{
    for (const syncengine::HeldDeletions& held : summary.held) {
        const QMessageBox::StandardButton answer =
            uikit::message_box(host_.host_window(),
                               QStringLiteral("服务器上的日历“%1”一次少了 %2 项（共 %3 项）。\n\n"
                                              "在本机也删除这些项吗？选“否”则把本机的这些项放回服务器。")
                                   .arg(held.calendar)
                                   .arg(held.deleted)
                                   .arg(held.linked),
                               QStringLiteral("同步"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        answers_[held.kind] =
            answer == QMessageBox::Yes ? syncengine::Deletions::Apply : syncengine::Deletions::Restore;
    }
    if (!answers_.empty())
        QTimer::singleShot(0, this, &SyncRoom::start_sync);
}

// The calendars the first sync found or made, for the next one and for
// a second computer's settings.
void SyncRoom::keep_found_addresses(const syncengine::Summary& summary)
{
    if (summary.found.empty())
        return;
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [kind, address] : summary.found) {
        (kind == syncstate::Kind::Tasks   ? app_settings.sync_tasks
         : kind == syncstate::Kind::Notes ? app_settings.sync_notes
                                          : app_settings.sync_anniversaries) = address;
        values.emplace_back(syncengine::address_key(kind), address);
    }
    try {
        write_setting_values(settings_file_path(), values);
    } catch (const std::exception&) {
        // Kept in memory and written at shutdown; the next start finds them by name.
    }
}

// 1, 2, 4 … up to 60 minutes.
void SyncRoom::schedule_retry()
{
    const int minutes = std::min(longest_backoff_minutes, 1 << std::min(failures_ - 1, 6));
    Timer_sync_retry_->start(minutes * 60'000);
}

int SyncRoom::pending_changes() const
{
    if (!app_database)
        return 0;
    int count = 0;
    try {
        for (syncstate::Kind kind : syncstate::all_kinds) {
            if (syncengine::address_of(app_settings, kind) == "-")
                continue;
            // Never synced yet: every record waits.
            const std::optional<syncstate::Calendar> c = syncstate::calendar(*app_database, kind);
            if (!c || !c->read_only)
                count += syncengine::pending_count(*app_database, kind,
                                                   syncengine::note_form(c ? c->component : std::string()));
        }
    } catch (const std::exception&) {
    }
    return count;
}

void SyncRoom::show_status(const QString& text, const QString& details)
{
    status_->setText(text);
    status_->setToolTip(details.trimmed());
}

}  // namespace syncroom
