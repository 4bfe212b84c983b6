// What changed on the server in one calendar: the changes since the
// calendar's sync token (RFC 6578), or where the server offers none its
// tag and then the ETags of every item; then the items that changed,
// fetched a hundred at a time.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "sync/apply.h"
#include "sync/davclient.h"

namespace syncengine {

struct PullResult {
    bool ok = false;
    dav::Reply failure;  // the answer that stopped it, when not ok
    QString error;  // why, for the user
    Listing listing;
    std::vector<std::string> reports;  // items that could not be read
    bool no_sync_collection = false;  // the server refused the report: its tag from now on
};

struct PullRequest {
    QUrl calendar;
    syncstate::Calendar state;
    Kind kind = Kind::Tasks;
    std::map<std::string, std::string> known;  // the ETag of every item, by path
    std::set<std::string> also_fetch;  // paths fetched whatever their ETag
};

// The items a multiget asks for at most.
inline constexpr int multiget_batch = 100;
// The token that stands for "this server offers no sync-collection".
inline constexpr const char* no_token = "-";

void pull(dav::Client& client, PullRequest request, std::function<void(PullResult)> done);

}  // namespace syncengine
