#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace reelnook::proxysecret {

// The proxy password of the site dialog. It never goes into the settings file: it is kept in the
// desktop's secret store (QtKeychain: the Secret Service or KWallet), under the service "Reelnook Keeper"
// and the key "proxy-password". Where no secret store answers, it is kept for the running program only,
// and the user is told so once.

// Where the password goes; the secret store unless a test puts its own here.
struct Backend
{
    // The stored password (empty when none is stored), or nothing when no store answered.
    std::function<std::optional<QString>()> read;
    // True when the store took the password (an empty one removes it).
    std::function<bool(const QString& password)> write;
};
void setBackend(Backend backend);

// The password: from the store, else the one kept for this run.
QString read();
// Keeps the password; when no store answers it is kept for this run only, and the first time that
// happens tell is called with the sentence that says so.
void write(const QString& password, const std::function<void(const QString& message)>& tell);

} // namespace reelnook::proxysecret

namespace reelnook::tmdbsecret {

// The key of The Movie Database (an API read access token or an API key), kept as the proxy password is:
// in the desktop's secret store under the key "tmdb-key", else for the running program only; never in the
// settings file.
void setBackend(proxysecret::Backend backend);
QString read();
void write(const QString& key, const std::function<void(const QString& message)>& tell);

} // namespace reelnook::tmdbsecret
