/*
 * Keeps two secrets, the proxy password and the key of The Movie Database, each in a program-wide
 * Entry that passes reads and writes to a Backend. By default that Backend is a pair of QtKeychain
 * jobs under one service name; a caller can put its own pair in through setBackend. Each keychain
 * job runs to its end while a local event loop turns, for at most kWaitMs. When a write is
 * refused, the value stays in the Entry's session slot, which read prefers over the store, and
 * tell gets the notice once per Entry until its next reset.
 */
#include "webinfo/secretstore.h"

#include "common/i18n.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace reelnook::proxysecret {

namespace {

const QString kService = QStringLiteral("Reelnook Keeper");
const QString kKey = QStringLiteral("proxy-password");
const QString kTmdbKey = QStringLiteral("tmdb-key");
// A store that does not answer within this time counts as none.
constexpr int kWaitMs = 5000;

// Runs a keychain job while the event loop turns; false when it failed or did not end in time.
bool runJob(QKeychain::Job* job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The timer ends the loop after 5000 ms even when the job never finishes; finished then stays
    // false, and callers treat that as no store.
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    job->start();
    // Skipped when start() already reported the end, so the call does not sit out the whole
    // timeout.
    if (!finished)
        loop.exec();
    return finished;
}

std::optional<QString> keychainRead(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    // The jobs live on the stack, so they must not delete themselves when they end.
    job.setAutoDelete(false);
    job.setKey(key);
    if (!runJob(&job))
        return std::nullopt;
    // A missing entry is a stored empty value, not a store that failed to answer.
    if (job.error() == QKeychain::EntryNotFound)
        return QString();
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool keychainWrite(const QString& key, const QString& password)
{
    // An empty value deletes the entry; deleting an entry that was never stored still counts as
    // taken.
    if (password.isEmpty()) {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        return runJob(&job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
    }
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(password);
    return runJob(&job) && job.error() == QKeychain::NoError;
}

// One entry of the store, with what is kept for this run when no store took it.
struct Entry
{
    QString key;
    Backend backend;
    std::optional<QString> session;
    bool told = false;

    // An empty Backend has no read function, so reset installs the keychain pair for this entry's
    // key.
    explicit Entry(const QString& k) : key(k) { reset({}); }
    void reset(Backend b)
    {
        // Any reset also drops the session value and the told flag, so the notice can be given
        // again.
        if (b.read) {
            backend = std::move(b);
        } else {
            const QString name = key;
            backend = {[name] { return keychainRead(name); }, [name](const QString& v) { return keychainWrite(name, v); }};
        }
        session.reset();
        told = false;
    }
    QString read() const
    {
        if (session)
            return *session;
        // A store that did not answer reads as empty.
        return backend.read().value_or(QString());
    }
    void write(const QString& value, const QString& notice, const std::function<void(const QString& message)>& tell)
    {
        // Once the store takes a value, the session copy is dropped, so later reads go to the
        // store.
        if (backend.write(value)) {
            session.reset();
            return;
        }
        session = value;
        // An empty value never brings the notice, and told limits it to one notice per Entry until
        // a reset.
        if (!told && !value.isEmpty()) {
            told = true;
            if (tell)
                tell(notice);
        }
    }
};

Entry& proxyEntry()
{
    // Built on first use and shared by every caller for the rest of the run.
    static Entry e(kKey);
    return e;
}

Entry& tmdbEntry()
{
    static Entry e(kTmdbKey);
    return e;
}

} // namespace

void setBackend(Backend b)
{
    proxyEntry().reset(std::move(b));
}

QString read()
{
    return proxyEntry().read();
}

void write(const QString& password, const std::function<void(const QString& message)>& tell)
{
    proxyEntry().write(password,
                       TR("No secret store of the desktop answered, so the proxy password is kept "
                          "only until the program ends; it is not written to the settings file."),
                       tell);
}

} // namespace reelnook::proxysecret

namespace reelnook::tmdbsecret {

void setBackend(proxysecret::Backend b)
{
    proxysecret::tmdbEntry().reset(std::move(b));
}

QString read()
{
    return proxysecret::tmdbEntry().read();
}

void write(const QString& key, const std::function<void(const QString& message)>& tell)
{
    proxysecret::tmdbEntry().write(key,
                                   TR("No secret store of the desktop answered, so the key of The Movie Database is "
                                      "kept only until the program ends; it is not written to the settings file."),
                                   tell);
}

} // namespace reelnook::tmdbsecret
