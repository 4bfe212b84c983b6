/*
 * Fetches the holiday arrangement files for this year and the next, at most once a day. The timer
 * or a direct call reaches ask_if_due, and ask records the day's ask in the settings, loads the
 * update state and sends one conditional GET per year. answer_arrived and take_answer sort each
 * reply into the answered_, refused_ and changed_ flags. When no reply is pending, finish folds
 * the flags into the state, writes the state only if it changed, and reloads the holidays and
 * emits arrangements_changed when a file was taken.
 */
#include "holidays/updater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <exception>

#include "storage/holidayfiles.h"
#include "storage/holidayupdate.h"
#include "storage/settings.h"

namespace holidays {

namespace {

// The format of holiday_checked, and also of the time on each log line, so ask_if_due parses
// exactly what ask wrote.
constexpr const char* checked_format = "yyyy-MM-dd HH:mm:ss";

std::string file_name(int year) { return std::to_string(year) + ".json"; }

}  // namespace

ArrangementUpdater::ArrangementUpdater(Clock now, QObject* parent)
    : QObject(parent),
      now_(std::move(now)),
      Timer_holidayupdate(new QTimer(this)),
      state_(std::make_unique<HolidayUpdateState>()),
      state_before_(std::make_unique<HolidayUpdateState>())
{
    Timer_holidayupdate->setObjectName(QStringLiteral("Timer_holidayupdate"));
    Timer_holidayupdate->setInterval(first_look_ms);
    connect(Timer_holidayupdate, &QTimer::timeout, this, [this] {
        Timer_holidayupdate->setInterval(look_ms);
        ask_if_due();
    });
    Timer_holidayupdate->start();
}

ArrangementUpdater::~ArrangementUpdater() = default;

// Every "{year}" in the trimmed pattern is replaced: "holidays/{year}.json" with 2025 gives
// "holidays/2025.json".
QString ArrangementUpdater::address_of(const QString& pattern, int year)
{
    QString address = pattern.trimmed();
    return address.replace(QStringLiteral("{year}"), QString::number(year));
}

// Once a day: an ask dated today, by this run or an earlier one, is the
// day's ask.  A date ahead of the clock (the clock was set back) is none.
void ArrangementUpdater::ask_if_due()
{
    if (app_settings.holiday_update != "1" || asking())
        return;
    const QDateTime last =
        QDateTime::fromString(QString::fromStdString(app_settings.holiday_checked), QLatin1String(checked_format));
    // An empty or unparsable holiday_checked gives an invalid time, so the first run asks.
    if (last.isValid() && last.date() == now_().date())
        return;
    ask();
}

void ArrangementUpdater::ask()
{
    if (asking())
        return;
    const QDateTime now = now_();
    today_ = now.date().toString(Qt::ISODate);
    // Kept at once, so that a restart or a crash does not ask again today.
    app_settings.holiday_checked = now.toString(QLatin1String(checked_format)).toStdString();
    try {
        write_setting_values(settings_file_path(), {{"holiday_checked", app_settings.holiday_checked}});
    } catch (const std::exception&) {
        // A settings file that takes no writes only asks again at the next start.
    }
    *state_ = read_holiday_update_state();
    *state_before_ = *state_;
    // The flags describe only this ask, so those of an earlier ask are cleared before any reply
    // comes in.
    answered_ = refused_ = changed_ = false;
    reason_.clear();
    for (const int year : {now.date().year(), now.date().year() + 1})
        request(year);
    // When no request went out (an invalid address skips both years), no reply will arrive to end
    // the ask, so it ends here.
    if (!asking())
        finish();
}

void ArrangementUpdater::request(int year)
{
    const QUrl url(address_of(QString::fromStdString(app_settings.holiday_url), year), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        log("地址无效：" + app_settings.holiday_url);
        return;
    }
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(transfer_timeout_ms);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Velkin"));
    // The validators kept for the year's last file let the server answer 304 when nothing changed.
    const Validators sent = validators_for(*state_, year);
    if (!sent.etag.empty())
        request.setRawHeader("If-None-Match", QByteArray::fromStdString(sent.etag));
    if (!sent.last_modified.empty())
        request.setRawHeader("If-Modified-Since", QByteArray::fromStdString(sent.last_modified));
    QNetworkReply* reply = network_->get(request);
    pending_.insert(reply, {year, false});
    // A file of a year is a few kilobytes; an answer far larger is none.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        const auto it = pending_.find(reply);
        // Either the bytes received so far or the announced total being over largest_file aborts
        // the reply; the flag lets answer_arrived treat the abort as a refusal rather than
        // silence.
        if (it != pending_.end() && (received > largest_file || total > largest_file)) {
            it->too_large = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answer_arrived(reply); });
}

void ArrangementUpdater::answer_arrived(QNetworkReply* reply)
{
    reply->deleteLater();
    // Taking the entry out of pending_ before the asking() check below means the last reply to
    // arrive is the one that calls finish.
    const Pending pending = pending_.take(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The size check comes first because an aborted reply carries no usable status.
    if (pending.too_large)
        refuse(pending.year, "文件大于 " + std::to_string(largest_file / 1024) + " KB");
    else if (status == 304)
        answered_ = true;
    else if (status == 200 && reply->error() == QNetworkReply::NoError)
        take_answer(pending.year, reply->readAll(), *reply);
    // Anything else (no network, a timeout, a year not published yet) is
    // silence: the next day asks again.
    if (!asking())
        finish();
}

void ArrangementUpdater::take_answer(int year, const QByteArray& body, const QNetworkReply& reply)
{
    // The answer's ETag and Last-Modified are handed on with the body so that later asks can send
    // them.
    const Validators answer{reply.rawHeader("ETag").toStdString(), reply.rawHeader("Last-Modified").toStdString()};
    FetchResult result;
    try {
        result = take_fetched_file(*state_, year, std::string_view(body.constData(), body.size()), answer,
                                   today_.toStdString());
    } catch (const std::exception&) {
        // A failure to write the file counts as a refusal, with the folder given as the reason.
        result = {FetchOutcome::refused, "无法写入文件夹 " + holidays_folder()};
    }
    switch (result.outcome) {
    case FetchOutcome::taken:
        answered_ = changed_ = true;
        log(file_name(year) + " 已更新");
        break;
    case FetchOutcome::kept_by_hand:
        answered_ = true;
        log(file_name(year) + " 未采用：holidays 文件夹中手动放入的同一年的文件不比它旧");
        break;
    case FetchOutcome::unchanged: answered_ = true; break;
    case FetchOutcome::refused: refuse(year, result.reason); break;
    // A year not published yet sets no flag, so on its own it ends the ask as neither answered nor
    // refused.
    case FetchOutcome::not_published: break;
    }
}

void ArrangementUpdater::refuse(int year, const std::string& reason)
{
    refused_ = true;
    reason_ = file_name(year) + "：" + reason;
    log(file_name(year) + " 未采用：" + reason);
}

// The failed days in a row are counted, and a file taken is read at once.
void ArrangementUpdater::finish()
{
    finish_ask(*state_, today_.toStdString(), refused_, answered_, reason_);
    // Comparing with the copy taken in ask avoids writing the state file when the ask changed
    // nothing.
    if (*state_ != *state_before_) {
        try {
            write_holiday_update_state(*state_);
        } catch (const std::exception&) {
            log("无法写入 " + holiday_update_state_path());
        }
    }
    if (changed_) {
        // The holidays are reloaded before the signal goes out, so receivers that redraw or reset
        // alarms see the new files.
        load_app_holidays();
        emit arrangements_changed();
    }
    emit ask_finished();
}

void ArrangementUpdater::log(const std::string& line) const
{
    log_holiday_update(now_().toString(QLatin1String(checked_format)).toStdString(), line);
}

}  // namespace holidays
