// The sync's password: VELKIN_SYNC_PASSWORD where it is set (for
// scripts), else the desktop's secret store (qtkeychain), never a file
// and never a log.  Where the desktop has no store the caller asks the
// user and keeps the answer in memory for the session.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace syncpassword {

// The environment's password, if it names one.
std::optional<QString> from_environment();

// What the password of `user` at `server` is kept under.
QString key_of(const QString& server, const QString& user);

// The desktop's secret store, behind an interface tests replace.
class Store {
public:
    virtual ~Store() = default;
    // `done` gets the password kept under `key`; nothing when there is none
    // or no store.
    virtual void read(const QString& key, std::function<void(std::optional<QString>)> done) = 0;
    // Keeps `password` under `key`; `done` learns whether it was kept.
    virtual void write(const QString& key, const QString& password, std::function<void(bool)> done) = 0;
};

// The store in use: the desktop's, unless a test set another.
Store& store();
// Replaces the store (null: the desktop's again).
void set_store(std::unique_ptr<Store> replacement);

}  // namespace syncpassword
