/*
 * Runs one sync between the local database and the CalDAV server as a chain of asynchronous steps
 * driven by client callbacks. start takes a lock on the data file and builds the client; bind_next
 * then binds each enabled kind to a calendar, by its stored address, by describing a named
 * address, or through discovery and creation. Once all are bound, next_calendar works through them
 * in order: round pulls the listing, pulled applies it locally, push uploads local changes a few
 * at a time, and pushed starts another round, moves on, or ends. Progress lives in Run and
 * summary_; end runs once, releases the lock and emits finished from the event loop.
 */
#include "sync/engine.h"

#include <QTimer>
#include <ctime>
#include <deque>
#include <exception>

#include "platform/platform.h"
#include "sync/davclient.h"
#include "sync/discovery.h"
#include "sync/localrecords.h"
#include "sync/multistatus.h"

namespace syncengine {

namespace {

QString text_of(const std::string& s) { return QString::fromStdString(s); }

std::string path_of(const QUrl& url) { return dav::with_slash(url.path(QUrl::FullyDecoded)).toStdString(); }

// Stored as one string split by ';': "a:443=x;b:443=y" gives two keys, and empty pieces are
// dropped.
QStringList accepted_certificates(const Settings& s)
{
    return QString::fromStdString(s.sync_certificates).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// No answer at all (0), 408, 423, 429 and any 5xx may succeed on a later try.
bool retry_later(int status) { return status == 0 || status == 408 || status == 423 || status == 429 || status >= 500; }

// What an answer that is no success means for the whole sync.
Failure failure_of(const dav::Reply& reply)
{
    // 401 points at the password; a refused certificate, plain HTTP or redirect cannot improve by
    // waiting; among the rest, statuses worth retrying mean Offline and all others Refused.
    if (reply.status == 401)
        return Failure::Password;
    if (reply.failure == dav::Failure::Certificate || reply.failure == dav::Failure::PlainHttp ||
        reply.failure == dav::Failure::Redirect)
        return Failure::Refused;
    return retry_later(reply.status) ? Failure::Offline : Failure::Refused;
}

}  // namespace

QString Summary::counts_text() const
{
    return QStringLiteral("上传 %1，下载 %2，合并 %3，冲突 %4")
        .arg(uploaded)
        .arg(downloaded)
        .arg(merged)
        .arg(conflicts);
}

QString calendar_name(Kind kind)
{
    // bind_found matches discovered calendars by exactly this display name, and make_calendar
    // gives it to the calendars it makes.
    switch (kind) {
    case Kind::Tasks: return QStringLiteral("Velkin 任务");
    case Kind::Notes: return QStringLiteral("Velkin 记事");
    case Kind::Anniversaries: break;
    }
    return QStringLiteral("Velkin 纪念日");
}

const char* address_key(Kind kind)
{
    switch (kind) {
    case Kind::Tasks: return "sync_tasks";
    case Kind::Notes: return "sync_notes";
    case Kind::Anniversaries: break;
    }
    return "sync_anniversaries";
}

// An empty address means find or make a calendar; "-" means the kind is not synced, and start
// leaves it out.
std::string address_of(const Settings& s, Kind kind)
{
    switch (kind) {
    case Kind::Tasks: return s.sync_tasks;
    case Kind::Notes: return s.sync_notes;
    case Kind::Anniversaries: break;
    }
    return s.sync_anniversaries;
}

// A calendar bound for this sync.
struct Bound {
    Kind kind;
    QUrl url;
    QString name;
    bool read_only = false;
};

// One sync's progress; made fresh in start and read by every step after it.
struct Engine::Run {
    // Kinds still to bind, taken from the front in the order of syncstate::all_kinds.
    std::deque<Kind> to_bind;
    std::optional<dav::Discovery> discovery;
    std::vector<Bound> calendars;
    // Index into calendars of the calendar being synced.
    std::size_t current = 0;
    // Rounds done for the current calendar; pushed allows up to max_rounds.
    int round = 0;
    // Hrefs the next pull fetches in full: creations that collided and changes with no known ETag.
    std::set<std::string> also_fetch;
    // Set when the current calendar needs another round.
    bool again = false;
    std::vector<Upload> uploads;
    // Index of the next upload to send; moved to the end to skip the rest.
    std::size_t next_upload = 0;
    int in_flight = 0;
    // Uploads the server confirmed, with their new ETags, not yet recorded locally; flushed in
    // batches.
    std::vector<std::pair<Upload, std::string>> done_uploads;
    bool uploads_stopped = false;  // the server's space is full
    bool stopping = false;  // a failure ends the sync once the answers under way are in
    Failure stop_failure = Failure::None;
    QString stop_error;
    Failure soft_failure = Failure::None;  // a calendar skipped; the others went on
    QString soft_error;
};

Engine::Engine(TSQLiteDatabase& db, std::string data_file, Settings settings, QString password, Hooks hooks,
               QObject* parent)
    : QObject(parent),
      db_(db),
      data_file_(std::move(data_file)),
      settings_(std::move(settings)),
      password_(std::move(password)),
      hooks_(std::move(hooks))
{
    // Lets Summary travel through queued signal connections.
    qRegisterMetaType<syncengine::Summary>();
}

// Releases the lock if end has not already; end sets lock_ to -1 after releasing it.
Engine::~Engine() { platform::unlock_file(lock_); }

void Engine::set_timeout(int ms) { timeout_ms_ = ms; }

void Engine::start()
{
    // A second call does nothing, so an engine syncs at most once.
    if (started_)
        return;
    started_ = true;
    if (settings_.sync_url.empty()) {
        end(Failure::NotSet, QStringLiteral("没有设置同步服务器"));
        return;
    }
    // The lock belongs to the data file, so two engines on one file exclude each other; -1 means
    // it is held elsewhere.
    lock_ = platform::try_lock_file(lock_path(data_file_));
    if (lock_ == -1) {
        end(Failure::Busy, QStringLiteral("另一个同步正在进行"));
        return;
    }
    const QUrl server = QUrl::fromUserInput(QString::fromStdString(settings_.sync_url));
    client_ =
        std::make_unique<dav::Client>(dav::Account{server, QString::fromStdString(settings_.sync_user), password_,
                                                   settings_.sync_plain_http == "1", accepted_certificates(settings_)});
    // Zero or less keeps the client's default timeout.
    if (timeout_ms_ > 0)
        client_->set_timeout(timeout_ms_);
    run_ = std::make_unique<Run>();
    for (Kind kind : syncstate::all_kinds)
        if (address_of(settings_, kind) != "-")
            run_->to_bind.push_back(kind);
    bind_next();
}

// ---------------------------------------------------------------- calendars

// A calendar named: taken as it is when it was synced before, read when
// it is new to this file.  None named: found in the calendar home by its
// name, or made.
void Engine::bind_next()
{
    // All kinds bound: calendars are processed from the first.
    if (run_->to_bind.empty()) {
        run_->current = 0;
        next_calendar();
        return;
    }
    const Kind kind = run_->to_bind.front();
    run_->to_bind.pop_front();
    const std::string address = address_of(settings_, kind);
    if (!address.empty()) {
        std::optional<syncstate::Calendar> known;
        try {
            known = syncstate::calendar(db_, kind);
        } catch (const std::exception& e) {
            end(Failure::Local, QString::fromUtf8(e.what()));
            return;
        }
        // The same href as stored needs no request and keeps the stored component and read-only
        // flag; a different one is described, which rebinds the kind.
        if (known && known->href == address)
            bound(kind, address, known->component, known->read_only);
        else
            describe(kind, address);
        return;
    }
    // Discovery runs at most once per sync and serves every kind without an address.
    if (run_->discovery) {
        bind_found(kind);
        return;
    }
    dav::discover(*client_, [this, kind](const dav::Discovery& d) {
        if (!d.ok) {
            // stop records the failure and end follows at once, since no other request is under
            // way.
            stop(failure_of(d.failure), d.error);
            end(run_->stop_failure, run_->stop_error);
            return;
        }
        run_->discovery = d;
        bind_found(kind);
    });
}

void Engine::bind_found(Kind kind)
{
    const QString component = QString::fromLatin1(component_of(kind));
    for (const dav::CalendarInfo& c : run_->discovery->calendars)
        if (c.name == calendar_name(kind) && (c.holds(component) || (kind == Kind::Notes && c.holds("VEVENT")))) {
            summary_.found[kind] = c.url.toString().toStdString();
            describe(kind, summary_.found[kind]);
            return;
        }
    // Made with its kind named; a server that keeps no journals gets the
    // notes' calendar for all-day events.
    auto make = [this, kind](const QStringList& components, auto&& retry) -> void {
        dav::make_calendar(
            *client_, run_->discovery->home, calendar_name(kind), components,
            [this, kind, components, retry](const dav::CalendarInfo& made, const dav::Reply& reply) {
                if (reply.ok()) {
                    summary_.found[kind] = made.url.toString().toStdString();
                    describe(kind, summary_.found[kind]);
                } else if (kind == Kind::Notes && components.contains("VJOURNAL") && !retry_later(reply.status) &&
                           reply.status != 401) {
                    retry(QStringList{QStringLiteral("VEVENT")}, retry);
                } else {
                    stop(failure_of(reply),
                         QStringLiteral("无法建立日历“%1”：%2").arg(calendar_name(kind), dav::failure_text(reply)));
                    end(run_->stop_failure, run_->stop_error);
                }
            });
    };
    make(QStringList{component}, make);
}

void Engine::describe(Kind kind, const std::string& address)
{
    dav::describe_calendar(
        *client_, QUrl(text_of(address)), [this, kind, address](const dav::CalendarInfo& info, const dav::Reply& r) {
            // An invalid url marks a failed read, so the whole sync stops.
            if (!info.url.isValid()) {
                stop(failure_of(r), QStringLiteral("日历“%1”：%2").arg(text_of(address), dav::failure_text(r)));
                end(run_->stop_failure, run_->stop_error);
                return;
            }
            std::string component = component_of(kind);
            // Notes go as VEVENT into a calendar without journals: a calendar holding only VEVENT
            // gives component VEVENT, and the check below passes.
            if (kind == Kind::Notes && !info.holds("VJOURNAL"))
                component = "VEVENT";
            // A calendar that cannot hold the kind is reported and skipped, and binding goes on
            // with the next kind.
            if (!info.holds(text_of(component))) {
                summary_.reports.push_back("日历 " + address + " 不保存" +
                                           (kind == Kind::Notes ? "记事，记事只保存在本机" : " " + component));
                bind_next();
                return;
            }
            // Another calendar than the one synced before: every record is
            // linked to it afresh.
            const bool written = write_locally([&] {
                syncstate::forget_calendar(db_, kind);
                syncstate::set_calendar(db_, kind, {address, "", "", component, info.read_only});
                return false;
            });
            // When the write failed, end has already run.
            if (written)
                bound(kind, address, component, info.read_only);
        });
}

void Engine::bound(Kind kind, const std::string& address, const std::string&, bool read_only)
{
    // Calendars are synced in the order they were bound.
    run_->calendars.push_back({kind, QUrl(text_of(address)), calendar_name(kind), read_only});
    bind_next();
}

// ---------------------------------------------------------------- rounds

void Engine::next_calendar()
{
    // After the last calendar, the failure of a skipped calendar, if any, becomes the result.
    if (run_->current >= run_->calendars.size()) {
        end(run_->soft_failure, run_->soft_error);
        return;
    }
    // Round count and pending fetches start afresh for each calendar.
    run_->round = 0;
    run_->also_fetch.clear();
    round();
}

void Engine::round()
{
    ++run_->round;
    run_->again = false;
    const Bound& b = run_->calendars[run_->current];
    PullRequest request;
    request.calendar = b.url;
    request.kind = b.kind;
    // Moved into the request, then cleared so it is empty and ready for what this round's uploads
    // add for the next.
    request.also_fetch = std::move(run_->also_fetch);
    run_->also_fetch.clear();
    try {
        request.state = syncstate::calendar(db_, b.kind).value_or(syncstate::Calendar{});
        for (const syncstate::Item& item : syncstate::items(db_, b.kind))
            request.known[item.href] = item.etag;
    } catch (const std::exception& e) {
        end(Failure::Local, QString::fromUtf8(e.what()));
        return;
    }
    pull(*client_, std::move(request), [this](PullResult result) { pulled(std::move(result)); });
}

void Engine::pulled(PullResult result)
{
    Bound& b = run_->calendars[run_->current];
    summary_.reports.insert(summary_.reports.end(), result.reports.begin(), result.reports.end());
    if (!result.ok) {
        // Only a Refused pull is kept to its calendar; a bad password, being offline or any other
        // failure ends the whole sync.
        if (const Failure failure = failure_of(result.failure); failure != Failure::Refused) {
            end(failure, result.error);
            return;
        }
        // This calendar waits for the next sync; the others go on.
        run_->soft_failure = Failure::Refused;
        run_->soft_error = QStringLiteral("日历“%1”：%2").arg(b.name, result.error);
        ++run_->current;
        next_calendar();
        return;
    }
    Applied applied;
    const bool written = write_locally([&] {
        syncstate::Calendar state = syncstate::calendar(db_, b.kind).value_or(syncstate::Calendar{});
        // A server without sync-collection gets the marker token, so the next listing is made
        // without one.
        if (result.no_sync_collection)
            state.token = no_token;
        const auto answer = deletions_.find(b.kind);
        applied = apply_listing(db_, b.kind, state, result.listing,
                                answer == deletions_.end() ? Deletions::Hold : answer->second);
        return applied.local_changed;
    });
    // When the write failed, end has already run.
    if (!written)
        return;
    summary_.downloaded += applied.downloaded;
    summary_.merged += applied.merged;
    summary_.conflicts += applied.conflicts;
    summary_.local_changed |= applied.local_changed;
    summary_.reports.insert(summary_.reports.end(), applied.reports.begin(), applied.reports.end());
    if (applied.held > 0)
        summary_.held.push_back({b.kind, b.name, applied.held, applied.linked});
    push();
}

// ---------------------------------------------------------------- uploads

void Engine::push()
{
    const Bound& b = run_->calendars[run_->current];
    run_->uploads.clear();
    run_->next_upload = 0;
    // Nothing is uploaded, but pushed still decides whether another round is needed.
    if (b.read_only || run_->uploads_stopped) {
        pushed();
        return;
    }
    try {
        const syncstate::Calendar state = syncstate::calendar(db_, b.kind).value_or(syncstate::Calendar{});
        for (Upload& u : pending_uploads(db_, b.kind, path_of(b.url), note_form(state.component))) {
            // An item that could not be turned into an upload is reported and stays unsent.
            if (!u.unmade.empty()) {
                summary_.reports.push_back("未上传 " + u.what + "：" + u.unmade);
                continue;
            }
            // A change goes only against a known ETag: one not known is
            // fetched first.
            if (u.op == Upload::Op::Change && u.etag.empty()) {
                run_->also_fetch.insert(u.path);
                run_->again = true;
                continue;
            }
            run_->uploads.push_back(std::move(u));
        }
    } catch (const std::exception& e) {
        end(Failure::Local, QString::fromUtf8(e.what()));
        return;
    }
    if (run_->uploads.empty()) {
        pushed();
        return;
    }
    // Starts up to uploads_at_once chains, each sending the next upload when its previous one
    // finishes; a chain with nothing to send returns, and only the call that sees in_flight at 0
    // calls pushed, so pushed runs once.
    for (int i = 0; i < uploads_at_once; ++i)
        send_next();
}

void Engine::send_next()
{
    // Once stopping, no new upload goes out; the last answer in flight still calls pushed.
    if (run_->stopping || run_->next_upload >= run_->uploads.size()) {
        if (run_->in_flight == 0)
            pushed();
        return;
    }
    // uploads is not changed until pushed, so the index stays valid for the callback.
    const Upload& u = run_->uploads[run_->next_upload++];
    QUrl url = run_->calendars[run_->current].url;
    url.setPath(text_of(u.path), QUrl::DecodedMode);
    dav::Headers headers;
    QByteArray method = "PUT";
    if (u.op == Upload::Op::Remove)
        method = "DELETE";
    else
        headers.emplaceBack("Content-Type", "text/calendar; charset=utf-8");
    // A creation succeeds only if nothing is there yet; a change or removal goes against the known
    // ETag, so a change made there meanwhile gives 412.
    if (u.op == Upload::Op::Create)
        headers.emplaceBack("If-None-Match", "*");
    else if (!u.etag.empty())
        headers.emplaceBack("If-Match", QByteArray::fromStdString(u.etag));
    ++run_->in_flight;
    const std::size_t index = run_->next_upload - 1;
    client_->send(method, url, QByteArray::fromStdString(u.body), headers, [this, index](const dav::Reply& reply) {
        --run_->in_flight;
        sent(run_->uploads[index], reply);
        send_next();
    });
}

void Engine::sent(const Upload& u, const dav::Reply& reply)
{
    const Bound& b = run_->calendars[run_->current];
    // A removal answered 404 or 410 is already gone, which counts as done.
    if (reply.ok() || (u.op == Upload::Op::Remove && (reply.status == 404 || reply.status == 410))) {
        run_->done_uploads.emplace_back(u, reply.etag.toStdString());
        ++summary_.uploaded;
        // Recorded every multiget_batch confirmations, so a later failure loses few.
        if (run_->done_uploads.size() >= static_cast<std::size_t>(multiget_batch))
            flush_uploads();
        return;
    }
    switch (reply.status) {
    case 412:
    case 409:
        // Changed there meanwhile, or already there (a reply lost on the
        // way): the next round fetches it and merges.
        if (u.op == Upload::Op::Create)
            run_->also_fetch.insert(u.path);
        // The token is cleared, unless it is the marker for no sync-collection, so the next round
        // lists every item anew.
        if (reply.status == 409 && dav::error_conditions(reply.body).contains(QStringLiteral("no-uid-conflict")))
            write_locally([&] {
                syncstate::Calendar state = syncstate::calendar(db_, b.kind).value_or(syncstate::Calendar{});
                if (state.token != no_token)
                    state.token.clear();  // the UID lies elsewhere: every item listed anew
                syncstate::set_calendar(db_, b.kind, state);
                return false;
            });
        run_->again = true;
        return;
    case 403:
        // Marked read-only both for this run and in the stored state; remaining uploads are
        // skipped, while those already sent still finish.
        run_->calendars[run_->current].read_only = true;
        write_locally([&] {
            syncstate::Calendar state = syncstate::calendar(db_, b.kind).value_or(syncstate::Calendar{});
            state.read_only = true;
            syncstate::set_calendar(db_, b.kind, state);
            return false;
        });
        summary_.reports.push_back("日历“" + b.name.toStdString() + "”是只读的：本机的更改没有上传");
        run_->next_upload = run_->uploads.size();
        return;
    case 507:
        // uploads_stopped lasts for the whole run, so later calendars upload nothing either, but
        // the sync goes on and ends with Full unless a later failure replaces it.
        run_->uploads_stopped = true;
        run_->next_upload = run_->uploads.size();
        run_->soft_failure = Failure::Full;
        run_->soft_error = QStringLiteral("服务器空间已满");
        return;
    default: break;
    }
    // No answer, or a failure beyond this item, stops the sync once the answers in flight are in;
    // a plain refusal such as 400 only reports this item.
    if (const Failure failure = failure_of(reply); failure != Failure::Refused || reply.status == 0) {
        stop(failure, dav::failure_text(reply));
    } else {
        summary_.reports.push_back("服务器拒绝了 " + u.what + "：" + dav::failure_text(reply).toStdString());
    }
}

void Engine::flush_uploads()
{
    if (run_->done_uploads.empty())
        return;
    const Kind kind = run_->calendars[run_->current].kind;
    std::vector<std::pair<Upload, std::string>> done;
    // Swapped out first, so the run's list is empty even if recording throws.
    done.swap(run_->done_uploads);
    try {
        // The whole batch is recorded in one transaction, or none of it.
        SqlTransaction transaction(db_);
        for (const auto& [upload, etag] : done)
            record_upload(db_, kind, upload, etag);
        transaction.commit();
    } catch (const std::exception& e) {
        stop(Failure::Local, QString::fromUtf8(e.what()));
    }
}

void Engine::pushed()
{
    // Confirmed uploads are recorded before stopping or moving on.
    flush_uploads();
    if (run_->stopping) {
        end(run_->stop_failure, run_->stop_error);
        return;
    }
    // Another round when a fetch or merge is needed, up to max_rounds per calendar; past that,
    // next_calendar drops what remains to fetch.
    if (run_->again && run_->round < max_rounds) {
        round();
        return;
    }
    ++run_->current;
    next_calendar();
}

// ---------------------------------------------------------------- the end

void Engine::stop(Failure failure, const QString& error)
{
    // The first failure wins; later ones are ignored.
    if (run_->stopping)
        return;
    run_->stopping = true;
    run_->stop_failure = failure;
    run_->stop_error = error;
}

bool Engine::write_locally(const std::function<bool()>& write)
{
    // The hook may refuse, for example when unsaved edits cannot be saved; the sync then ends
    // without writing.
    if (hooks_.before_local_write && !hooks_.before_local_write()) {
        end(Failure::Local, QStringLiteral("本机正在编辑的内容无法先保存"));
        return false;
    }
    bool changed = false;
    bool ok = true;
    // Processor time, not wall time, spent on local writes is added to the summary.
    const std::clock_t began = std::clock();
    try {
        changed = write();
        summary_.apply_cpu_seconds += static_cast<double>(std::clock() - began) / CLOCKS_PER_SEC;
    } catch (const std::exception& e) {
        ok = false;
        end(Failure::Local, QStringLiteral("无法写入数据文件：%1").arg(QString::fromUtf8(e.what())));
    }
    // The after hook runs even when the write threw, with changed left false.
    if (hooks_.after_local_write)
        hooks_.after_local_write(changed);
    return ok;
}

void Engine::end(Failure failure, const QString& error)
{
    // Only the first end counts; later calls change nothing.
    if (ended_)
        return;
    ended_ = true;
    platform::unlock_file(lock_);
    lock_ = -1;
    summary_.failure = failure;
    summary_.error = error;
    // Request counts exist only once the client was made, which a failure before that skips.
    if (client_)
        summary_.requests = client_->counts();
    // Told from the event loop, so that the receiver may delete the engine.
    QTimer::singleShot(0, this, [this] { emit finished(summary_); });
}

}  // namespace syncengine
