/*
 * Keeps the proxy password in the desktop's secret store through QtKeychain, falling back to a
 * copy held only for this run. Reads and writes go through a replaceable Backend of two functions,
 * which defaults to the keychain jobs. Each keychain job runs in a local event loop that gives up
 * after a timeout. When a write fails, the password lives in sessionPassword, which read prefers
 * over the store, and the user is told once per run.
 */
#include "app/webinfo/proxysecret.h"

#include "common/i18n.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace reelnook::proxysecret {

namespace {

// Service and key together name the stored entry; changing either loses access to passwords
// already stored.
const QString kService = QStringLiteral("Reelnook Keeper");
const QString kKey = QStringLiteral("proxy-password");
// A store that does not answer within this time counts as none.
constexpr int kWaitMs = 5000;

// Runs a keychain job while the event loop turns; false when it failed or did not end in time.
bool runJob(QKeychain::Job* job)
{
    // A nested event loop makes the asynchronous job blocking. The timer is bound to the loop, so
    // it cannot quit a later loop.
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    job->start();
    // The job may finish during start(); entering the loop then would wait for the full timeout.
    if (!finished)
        loop.exec();
    return finished;
}

std::optional<QString> keychainRead()
{
    QKeychain::ReadPasswordJob job(kService);
    // The job lives on the stack, so it must not delete itself.
    job.setAutoDelete(false);
    job.setKey(kKey);
    if (!runJob(&job))
        return std::nullopt;
    // A missing entry counts as an empty password, while nullopt means the store failed or timed
    // out.
    if (job.error() == QKeychain::EntryNotFound)
        return QString();
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool keychainWrite(const QString& password)
{
    // An empty password deletes the entry; an entry that was already missing counts as success.
    if (password.isEmpty()) {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(kKey);
        return runJob(&job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
    }
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(kKey);
    job.setTextData(password);
    return runJob(&job) && job.error() == QKeychain::NoError;
}

Backend& backend()
{
    static Backend b{keychainRead, keychainWrite};
    return b;
}

// The password of this run, when no store took it.
std::optional<QString>& sessionPassword()
{
    static std::optional<QString> p;
    return p;
}

bool& told()
{
    static bool t = false;
    return t;
}

} // namespace

void setBackend(Backend b)
{
    // A backend without a read function falls back to the keychain, and the session copy and
    // notice flag start over.
    backend() = b.read ? std::move(b) : Backend{keychainRead, keychainWrite};
    sessionPassword().reset();
    told() = false;
}

QString read()
{
    if (sessionPassword())
        return *sessionPassword();
    // A failed store read yields an empty password.
    return backend().read().value_or(QString());
}

void write(const QString& password, const std::function<void(const QString& message)>& tell)
{
    // On success, the session copy is dropped so that later reads come from the store.
    if (backend().write(password)) {
        sessionPassword().reset();
        return;
    }
    // An empty password is kept too, so read returns empty rather than the store's old value. Only
    // a non-empty one triggers the single notice.
    sessionPassword() = password;
    if (!told() && !password.isEmpty()) {
        told() = true;
        if (tell)
            tell(TR("No secret store of the desktop answered, so the proxy password is kept "
                                         "only until the program ends; it is not written to the settings file."));
    }
}

} // namespace reelnook::proxysecret
