#pragma once

#include <QByteArray>

#include <memory>

namespace reelnook {

class TSettings;
class TSite;

// The two movie sites and their addresses. The sites' hosts are not the program's to assume: each address
// is a value of the settings file, section [WebInfo], with a default.
enum class TSiteKind { VideoGuide, Sharereactor };

namespace sites {

inline const char* const kSection = "WebInfo";
inline const char* const kVideoGuideKey = "VideoGuideAddress";
inline const char* const kSharereactorKey = "SharereactorAddress";
inline const char* const kVideoGuideDefault = "http://www.videoguide.ru/";
inline const char* const kSharereactorDefault = "http://www.sharereactor.ru";

// The first site's base address ("http://host/", with the final "/") and the second site's address
// ("http://host", without it), from the settings or their defaults.
QByteArray VideoGuideAddress(const TSettings& settings);
QByteArray SharereactorAddress(const TSettings& settings);
// The address the site dialog shows for a site.
QByteArray SiteAddress(TSiteKind kind, const TSettings& settings);

// A reader of the site on the addresses of the settings.
std::unique_ptr<TSite> MakeSite(TSiteKind kind, const TSettings& settings);

// The title as it goes into the search address: its Windows-1251 bytes, each space made "%20" and nothing
// else changed.
QByteArray SearchTitle(const QString& title);

} // namespace sites

} // namespace reelnook
