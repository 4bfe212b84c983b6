/*
 * Learns what changed on the server in one calendar and fetches those items. A Puller is owned
 * only through the shared_ptr copies its pending reply callbacks hold. It starts one of two ways.
 * With a stored token, it sends a sync-collection REPORT. With the token no_token, it sends a
 * PROPFIND of the calendar's tag, then a Depth 1 PROPFIND of every ETag. Either way, each listed
 * item goes through listed(), which gathers the paths to fetch. fetch() then sends
 * calendar-multiget REPORTs of up to multiget_batch paths, two in flight, and result_ reaches
 * done_ through finish() or fail().
 */
#include "sync/pull.h"

#include <memory>

#include "sync/discovery.h"
#include "sync/localrecords.h"
#include "sync/multistatus.h"

namespace syncengine {

namespace {

// How many multiget REPORTs are in flight together: fetch() starts this many, and each reply
// starts the next batch.
constexpr int multigets_at_once = 2;

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// An empty token asks for the initial listing of every item. Sync-level 1 keeps to the calendar's
// own members, and only ETags come back, since the data is fetched by multiget later.
QByteArray sync_collection_body(const std::string& token)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" +
           escaped(QString::fromStdString(token)) +
           "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
}

// The fallback listing, sent with Depth 1: each member's ETag and resource type.
const QByteArray etags_body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\"><d:prop>"
                              "<d:getetag/><d:resourcetype/></d:prop></d:propfind>";

// Percent-encodes a decoded path for an href, so "/cal/a b.ics" becomes "/cal/a%20b.ics".
QByteArray encoded_path(const std::string& path)
{
    QUrl url;
    url.setPath(QString::fromStdString(path), QUrl::DecodedMode);
    return url.path(QUrl::FullyEncoded).toUtf8();
}

// One pull. Each request captures shared_from_this(), so the Puller lives while a reply is pending
// and needs no other owner.
class Puller : public std::enable_shared_from_this<Puller> {
public:
    // calendar_path_ is read from request_, which works because request_ is declared, and so
    // built, before it.
    Puller(dav::Client& client, PullRequest request, std::function<void(PullResult)> done)
        : client_(client),
          request_(std::move(request)),
          done_(std::move(done)),
          calendar_path_(dav::with_slash(request_.calendar.path(QUrl::FullyDecoded)))
    {
    }

    void start()
    {
        // A stored no_token marks a server already found to lack sync-collection; an empty token
        // asks for a full listing.
        if (request_.state.token == no_token) {
            result_.no_sync_collection = true;
            ask_tag();
        } else {
            ask_changes(request_.state.token, request_.state.token.empty());
        }
    }

private:
    void fail(const dav::Reply& reply, const QString& why = {})
    {
        result_.ok = false;
        result_.failure = reply;
        result_.error = why.isEmpty() ? dav::failure_text(reply) : why;
        done_(std::move(result_));
    }
    void unreadable(const dav::Reply& reply, const QString& why)
    {
        fail(reply, QStringLiteral("服务器返回了无法识别的响应（%1）").arg(why));
    }

    // A response is an item unless it is the calendar itself (with or without its trailing slash)
    // or ends in '/'. With calendar_path_ "/cal/", both "/cal" and "/cal/sub/" are skipped, while
    // "/cal/x.ics" is an item.
    bool is_item(const QString& path) const
    {
        return path != calendar_path_ && dav::with_slash(path) != calendar_path_ && !path.endsWith(QLatin1Char('/'));
    }

    // One item listed with its ETag: fetched unless known as it is.
    void listed(const std::string& path, const std::string& etag)
    {
        // Only a full listing names every item, so only then is each path recorded as present.
        Listing& l = result_.listing;
        if (l.full)
            l.present.insert(path);
        const auto known = request_.known.find(path);
        // An item is fetched when it is unknown, known without an ETag, or known under another
        // ETag.
        if (known == request_.known.end() || known->second.empty() || known->second != etag)
            to_fetch_.insert(path);
    }

    void ask_changes(const std::string& token, bool full)
    {
        result_.listing.full = full;
        auto self = shared_from_this();
        client_.send("REPORT", request_.calendar, sync_collection_body(token), dav::xml_headers("0"),
                     [self, token, full](const dav::Reply& reply) { self->changes_arrived(reply, token, full); });
    }

    void changes_arrived(const dav::Reply& reply, const std::string& token, bool full)
    {
        // A 403 or 409 naming valid-sync-token restarts from an empty token, unless the token sent
        // was already empty. Otherwise 400, 403, 405 and 501 mean no sync-collection, and the pull
        // falls back to the tag. A 409 on an empty token is in neither list, so it fails.
        if (reply.status != 207) {
            const QStringList conditions = dav::error_conditions(reply.body);
            if ((reply.status == 403 || reply.status == 409) &&
                conditions.contains(QStringLiteral("valid-sync-token")) && !token.empty()) {
                // The token is gone (expired, or the server lost it): every item listed anew.
                ask_changes({}, true);
            } else if (reply.status == 400 || reply.status == 403 || reply.status == 405 || reply.status == 501) {
                result_.no_sync_collection = true;
                ask_tag();
            } else {
                fail(reply);
            }
            return;
        }
        QString why;
        const std::optional<dav::Multistatus> answer = dav::read_multistatus(reply.body, &why);
        if (!answer) {
            unreadable(reply, why);
            return;
        }
        // A 507 on a non-item response, the calendar's own, marks the listing as cut short.
        bool truncated = false;
        for (const dav::Response& r : answer->responses) {
            if (!is_item(r.path)) {
                truncated |= r.status == 507;
                continue;
            }
            // A removed item also leaves to_fetch_, where an earlier part may have put it. A
            // response with neither a removal status nor an ETag is skipped.
            if (r.status == 404 || r.status == 410) {
                result_.listing.removed.push_back(r.path.toStdString());
                to_fetch_.erase(r.path.toStdString());
            } else if (!r.etag.isEmpty()) {
                listed(r.path.toStdString(), r.etag.toStdString());
            }
        }
        result_.listing.token = answer->sync_token.toStdString();
        // A long list comes in parts: the next from the token of this one.
        if (truncated && !answer->sync_token.isEmpty() && answer->sync_token.toStdString() != token) {
            // Going on needs a new, non-empty token, so a server repeating the same token cannot
            // loop. `full` is carried over so present keeps growing across parts.
            ask_changes(answer->sync_token.toStdString(), full);
            return;
        }
        fetch();
    }

    void ask_tag()
    {
        auto self = shared_from_this();
        client_.send("PROPFIND", request_.calendar, dav::calendar_properties_body(), dav::xml_headers("0"),
                     [self](const dav::Reply& reply) {
                         const std::optional<dav::Multistatus> answer =
                             reply.status == 207 ? dav::read_multistatus(reply.body) : std::nullopt;
                         // A 207 that cannot be parsed, or that holds no response, is unreadable;
                         // any other status fails.
                         if (!answer || answer->responses.empty()) {
                             reply.status == 207 ? self->unreadable(reply, QStringLiteral("日历属性"))
                                                 : self->fail(reply);
                             return;
                         }
                         const std::string ctag = answer->responses.front().ctag.toStdString();
                         // A move, not assign(const char*), which trips a GCC 12 -Wrestrict false alarm.
                         self->result_.listing.token = std::string(no_token);
                         self->result_.listing.ctag = ctag;
                         // An unchanged, non-empty tag with nothing forced to fetch ends the pull
                         // with nothing listed. An empty tag never counts as unchanged.
                         if (!ctag.empty() && ctag == self->request_.state.ctag && self->request_.also_fetch.empty()) {
                             self->finish();
                             return;
                         }
                         self->list_etags();
                     });
    }

    void list_etags()
    {
        result_.listing.full = true;
        auto self = shared_from_this();
        client_.send("PROPFIND", request_.calendar, etags_body, dav::xml_headers("1"), [self](const dav::Reply& reply) {
            QString why;
            const std::optional<dav::Multistatus> answer =
                reply.status == 207 ? dav::read_multistatus(reply.body, &why) : std::nullopt;
            if (!answer) {
                reply.status == 207 ? self->unreadable(reply, why) : self->fail(reply);
                return;
            }
            // Items without an ETag are left out of the listing and are not fetched.
            for (const dav::Response& r : answer->responses)
                if (self->is_item(r.path) && !r.etag.isEmpty())
                    self->listed(r.path.toStdString(), r.etag.toStdString());
            self->fetch();
        });
    }

    void fetch()
    {
        // also_fetch joins the paths the listing found; the set merges duplicates and keeps them
        // sorted.
        for (const std::string& path : request_.also_fetch)
            to_fetch_.insert(path);
        queue_.assign(to_fetch_.begin(), to_fetch_.end());
        next_ = 0;
        if (queue_.empty()) {
            finish();
            return;
        }
        // With 150 paths, the first call sends paths 0 to 99 and the second sends 100 to 149.
        for (int i = 0; i < multigets_at_once; ++i)
            fetch_next();
    }

    void fetch_next()
    {
        // Once the queue is used up, only the reply that leaves nothing in flight finishes. With
        // two replies, the first sees in_flight_ 1 and returns, and the second sees 0. With one
        // path, the second starting call finds the queue empty but a request in flight, so it
        // returns.
        if (stopped_ || next_ >= queue_.size()) {
            if (in_flight_ == 0 && !stopped_)
                finish();
            return;
        }
        // `asked` holds this batch's paths so answers can be crossed off and unanswered paths
        // reported.
        const std::size_t end = std::min(queue_.size(), next_ + multiget_batch);
        std::set<std::string> asked(queue_.begin() + static_cast<std::ptrdiff_t>(next_),
                                    queue_.begin() + static_cast<std::ptrdiff_t>(end));
        next_ = end;
        QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><c:calendar-multiget xmlns:d=\"DAV:\" "
                          "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop><d:getetag/><c:calendar-data/></d:prop>";
        for (const std::string& path : asked)
            body += "<d:href>" + escaped(QString::fromUtf8(encoded_path(path))) + "</d:href>";
        body += "</c:calendar-multiget>";
        ++in_flight_;
        auto self = shared_from_this();
        client_.send("REPORT", request_.calendar, body, dav::xml_headers("1"),
                     [self, asked = std::move(asked)](const dav::Reply& reply) mutable {
                         // Counted back first, so fetch_next sees the true number still in flight.
                         --self->in_flight_;
                         if (!self->stopped_)
                             self->items_arrived(reply, asked);
                         if (!self->stopped_)
                             self->fetch_next();
                     });
    }

    void items_arrived(const dav::Reply& reply, std::set<std::string>& asked)
    {
        QString why;
        const std::optional<dav::Multistatus> answer =
            reply.status == 207 ? dav::read_multistatus(reply.body, &why) : std::nullopt;
        if (!answer) {
            // stopped_ is set before fail, so the other pending reply neither handles its answer
            // nor finishes.
            stopped_ = true;
            reply.status == 207 ? unreadable(reply, why) : fail(reply);
            return;
        }
        Listing& listing = result_.listing;
        for (const dav::Response& r : answer->responses) {
            const std::string path = r.path.toStdString();
            // Erasing crosses the path off, so an unasked path, or a second answer for the same
            // one, is ignored.
            if (!asked.erase(path))
                continue;  // unasked, or a second time
            // Gone on the server: a 404, a 410, or a status of 0 with no calendar data.
            if (r.status == 404 || r.status == 410 || (r.status == 0 && !r.has_calendar_data)) {
                listing.removed.push_back(path);
                listing.present.erase(path);
                continue;
            }
            Fetched f{path, r.etag.toStdString(), r.calendar_data.toStdString(), {}};
            f.object = exchange::read_object(f.text, calendar_kind(request_.kind));
            // An unreadable object is still listed as changed, but the path is reported and the
            // listing marked incomplete.
            if (f.object.status == exchange::ServerObject::Status::Unreadable) {
                result_.reports.push_back("无法读取 " + path + "：" + f.object.reason);
                listing.complete = false;
            }
            listing.changed.push_back(std::move(f));
        }
        // Paths still in `asked` got no answer.
        for (const std::string& path : asked) {
            result_.reports.push_back("服务器没有返回 " + path);
            listing.complete = false;
        }
    }

    void finish()
    {
        result_.ok = true;
        done_(std::move(result_));
    }

    dav::Client& client_;
    PullRequest request_;
    std::function<void(PullResult)> done_;
    QString calendar_path_;
    PullResult result_;
    // The paths to fetch. queue_ is the snapshot of them that fetch() takes, and next_ is the
    // first not yet asked.
    std::set<std::string> to_fetch_;
    std::vector<std::string> queue_;
    std::size_t next_ = 0;
    int in_flight_ = 0;
    // Set by a failed multiget; it stops further requests and the final finish().
    bool stopped_ = false;
};

}  // namespace

void pull(dav::Client& client, PullRequest request, std::function<void(PullResult)> done)
{
    std::make_shared<Puller>(client, std::move(request), std::move(done))->start();
}

}  // namespace syncengine
