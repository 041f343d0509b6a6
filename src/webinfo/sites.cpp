/*
 * Turns the [WebInfo] settings into the base addresses, request time limit and reader objects of
 * the three movie sources. Each address is read by one helper that falls back to a compiled-in
 * default. The public functions then trim or add a final "/" to suit the reader that uses it, and
 * MakeSite passes those addresses to the chosen reader's constructor.
 */
#include "webinfo/sites.h"

#include "catalogue/settings.h"
#include "text/cp1251.h"
#include "webinfo/httpclient.h"
#include "webinfo/sitesharereactor.h"
#include "webinfo/sitetmdb.h"
#include "common/i18n.h"
#include "webinfo/sitevideoguide.h"

namespace reelnook::sites {

namespace {

// A value that is missing or only whitespace trims to empty and yields the fallback; any other
// value is converted to Windows-1251 bytes.
QByteArray address(const TSettings& settings, const char* key, const char* fallback)
{
    const QString value = settings.readString(QString::fromLatin1(kSection), QString::fromLatin1(key)).trimmed();
    return value.isEmpty() ? QByteArray(fallback) : cp1251::fromUnicode(value);
}

} // namespace

QByteArray VideoGuideAddress(const TSettings& settings)
{
    QByteArray a = address(settings, kVideoGuideKey, kVideoGuideDefault);
    if (!a.endsWith('/'))
        a += '/';
    return a;
}

QByteArray SharereactorAddress(const TSettings& settings)
{
    QByteArray a = address(settings, kSharereactorKey, kSharereactorDefault);
    while (a.endsWith('/'))
        a.chop(1);
    return a;
}

namespace {
QByteArray withoutFinalSlash(QByteArray a)
{
    while (a.endsWith('/'))
        a.chop(1);
    return a;
}
} // namespace

QByteArray TmdbApiAddress(const TSettings& settings)
{
    return withoutFinalSlash(address(settings, kTmdbApiKey, kTmdbApiDefault));
}

QByteArray TmdbImageAddress(const TSettings& settings)
{
    return withoutFinalSlash(address(settings, kTmdbImageKey, kTmdbImageDefault));
}

QString SiteName(TSiteKind kind)
{
    switch (kind) {
    case TSiteKind::VideoGuide:
        return QStringLiteral("videoguide");
    case TSiteKind::Sharereactor:
        return QStringLiteral("sharereactor");
    case TSiteKind::Tmdb:
        return QStringLiteral("tmdb");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

QByteArray SiteAddress(TSiteKind kind, const TSettings& settings)
{
    switch (kind) {
    case TSiteKind::VideoGuide:
        return VideoGuideAddress(settings);
    case TSiteKind::Sharereactor:
        return SharereactorAddress(settings);
    case TSiteKind::Tmdb:
        return TmdbApiAddress(settings);
    }
    return {};
}

int RequestTimeLimit(const TSettings& settings)
{
    const int seconds = settings.readInteger(QString::fromLatin1(kSection), QString::fromLatin1(kTimeLimitKey), 0);
    // 30 gives 30000 ms; a missing key reads as 0 and, like 7200, falls back to the client's
    // default.
    return seconds >= 1 && seconds <= 3600 ? seconds * 1000 : THttpClient::kTimeLimitMs;
}

std::unique_ptr<TSite> MakeSite(TSiteKind kind, const TSettings& settings, const QString& tmdbKey, const QString& language)
{
    if (kind == TSiteKind::Tmdb)
        return std::make_unique<TSiteTmdb>(TmdbApiAddress(settings), TmdbImageAddress(settings),
                                           language.isEmpty() ? Language::current() : language, tmdbKey);
    if (kind == TSiteKind::VideoGuide)
        return std::make_unique<TSiteVideoGuide>(VideoGuideAddress(settings));
    // Every kind other than the two above gets the Sharereactor reader.
    return std::make_unique<TSiteSharereactor>(SharereactorAddress(settings));
}

QByteArray SearchTitle(const QString& title)
{
    // Letters, digits and "-._~" stand for themselves in a query; every other byte ("%", "&", "#", "+",
    // a space, a Cyrillic letter) is written as its escape, once.
    return cp1251::fromUnicode(title).toPercentEncoding();
}

} // namespace reelnook::sites
