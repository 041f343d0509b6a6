#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace reelnook {

class TSettings;
class TSite;

// The movie sites and their addresses: the two sites of web pages and The Movie Database's JSON service.
// The hosts are not the program's to assume: each address is a value of the settings file, section
// [WebInfo], with a default.
enum class TSiteKind { VideoGuide, Sharereactor, Tmdb };

namespace sites {

inline const char* const kSection = "WebInfo";
inline const char* const kVideoGuideKey = "VideoGuideAddress";
inline const char* const kSharereactorKey = "SharereactorAddress";
inline const char* const kVideoGuideDefault = "http://www.videoguide.ru/";
inline const char* const kSharereactorDefault = "http://www.sharereactor.ru";
inline const char* const kTimeLimitKey = "RequestTimeLimit";
inline const char* const kTmdbApiKey = "TmdbApiAddress";
inline const char* const kTmdbImageKey = "TmdbImageAddress";
inline const char* const kTmdbApiDefault = "https://api.themoviedb.org";
inline const char* const kTmdbImageDefault = "https://image.tmdb.org/t/p";
// The environment variable the command-line tool reads the service's key from.
inline const char* const kTmdbKeyVariable = "REELNOOK_TMDB_TOKEN";

// The service's addresses, without a final "/".
QByteArray TmdbApiAddress(const TSettings& settings);
QByteArray TmdbImageAddress(const TSettings& settings);
// The reader's name as the site dialog and the command line know it ("videoguide", "sharereactor", "tmdb").
QString SiteName(TSiteKind kind);

// The first site's base address ("http://host/", with the final "/") and the second site's address
// ("http://host", without it), from the settings or their defaults.
QByteArray VideoGuideAddress(const TSettings& settings);
QByteArray SharereactorAddress(const TSettings& settings);
// The address the site dialog shows for a site.
QByteArray SiteAddress(TSiteKind kind, const TSettings& settings);

// The longest one request of a fetch may take, in milliseconds: "RequestTimeLimit" of [WebInfo] in seconds,
// 1 to 3600; THttpClient::kTimeLimitMs (2 minutes) when missing or out of that range.
int RequestTimeLimit(const TSettings& settings);

// A reader of the site on the addresses of the settings. The Movie Database's reader also takes the user's
// key and the interface language ("en", "ru", "ua"; empty: the current one).
std::unique_ptr<TSite> MakeSite(TSiteKind kind, const TSettings& settings, const QString& tmdbKey = {},
                                const QString& language = {});

// The title as it goes into the search address: its Windows-1251 bytes, each byte other than a letter,
// a digit or one of "-._~" percent-encoded exactly once ("100% Love & C#x" gives
// "100%25%20Love%20%26%20C%23x"), so that no character of the title splits or ends the query.
QByteArray SearchTitle(const QString& title);

} // namespace sites

} // namespace reelnook
