/*
 * Keeps the sync password in the desktop keychain through qtkeychain, behind the Store interface.
 * The current store is a function-local static created on first use; set_store swaps it, and
 * passing null restores the keychain store. Reads and writes are asynchronous: each starts a job
 * that deletes itself and reports to done from its finished signal. Entries are filed under the
 * service name and a "user@server" key, and from_environment can supply the password instead.
 */
#include "sync/password.h"

#include <qt6keychain/keychain.h>

namespace syncpassword {

namespace {

constexpr const char* service = "Velkin";

// qtkeychain: the Secret Service or KWallet on Linux; no file fallback.
class DesktopStore : public Store {
public:
    void read(const QString& key, std::function<void(std::optional<QString>)> done) override
    {
        auto* job = new QKeychain::ReadPasswordJob(QLatin1String(service));
        job->setAutoDelete(true);
        // With no keychain available, nothing falls back to a plain file; the job fails instead.
        job->setInsecureFallback(false);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
            auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
            // Any error, including a missing entry, gives nullopt, so a caller cannot tell absent
            // from failed.
            done(read->error() == QKeychain::NoError ? std::optional<QString>(read->textData()) : std::nullopt);
        });
        job->start();
    }
    void write(const QString& key, const QString& password, std::function<void(bool)> done) override
    {
        auto* job = new QKeychain::WritePasswordJob(QLatin1String(service));
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(password);
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
            done(finished->error() == QKeychain::NoError);
        });
        job->start();
    }
};

// Returning the owning pointer by reference lets set_store replace the store in place. A reference
// from store() taken earlier then refers to the destroyed store.
std::unique_ptr<Store>& current()
{
    static std::unique_ptr<Store> store = std::make_unique<DesktopStore>();
    return store;
}

}  // namespace

std::optional<QString> from_environment()
{
    // Checking presence separately means a variable set to an empty value returns an empty
    // password, not nullopt.
    if (!qEnvironmentVariableIsSet("VELKIN_SYNC_PASSWORD"))
        return std::nullopt;
    return qEnvironmentVariable("VELKIN_SYNC_PASSWORD");
}

// User "u" and server "s" give the key "u@s".
QString key_of(const QString& server, const QString& user) { return user + QLatin1Char('@') + server; }

Store& store() { return *current(); }

void set_store(std::unique_ptr<Store> replacement)
{
    current() = replacement ? std::move(replacement) : std::make_unique<DesktopStore>();
}

}  // namespace syncpassword
