/*
 * Works out where the program's files live. A reelnook.ini in the program folder marks a portable
 * install; otherwise the XDG variables are used, with folders under home as the fallback. The Base
 * and Images folders are created on request and returned with a trailing slash. The template path
 * can be set through a file-level override.
 */
#include "catalogue/paths.h"

#include "common/installdirs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace reelnook {

namespace {
// When this is empty, templateFile searches the candidate paths; setting it back to empty restores
// that search.
QString g_templateOverride;

QString programFolder()
{
    return InstallDirs::programFolder();
}

QString envFolder(const char* name, const QString& fallbackBelowHome)
{
    QString v = qEnvironmentVariable(name);
    // An unset or relative value is ignored; for example, with XDG_DATA_HOME unset the data folder
    // is $HOME/.local/share/reelnook.
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return v;
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

QString ensureFolder(const QString& path)
{
    // The result of mkpath is not checked: the path is returned even when the folder could not be
    // made.
    QDir().mkpath(path);
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}
} // namespace

bool AppPaths::isPortable()
{
    // The file system is checked on each call, so the answer follows the file appearing or going
    // away while the program runs.
    return QFileInfo::exists(programFolder() + QStringLiteral("/reelnook.ini"));
}

QString AppPaths::settingsFile()
{
    if (isPortable())
        return programFolder() + QStringLiteral("/reelnook.ini");
    return envFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/reelnook/reelnook.ini");
}

QString AppPaths::dataFolder()
{
    if (isPortable())
        return programFolder();
    return envFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/reelnook");
}

QString AppPaths::baseFolder()
{
    return ensureFolder(dataFolder() + QStringLiteral("/Base"));
}

QString AppPaths::imagesFolder()
{
    return ensureFolder(dataFolder() + QStringLiteral("/Images"));
}

QString AppPaths::templateFile()
{
    if (!g_templateOverride.isEmpty())
        return g_templateOverride;
    const QString candidates[] = {
        programFolder() + QStringLiteral("/Empty.rnk"),
        InstallDirs::dataFolder() + QStringLiteral("/Empty.rnk"),
    };
    for (const QString& c : candidates)
        if (QFileInfo::exists(c))
            return QDir::cleanPath(c);
    // When no candidate exists, the path beside the program is returned as it stands, not cleaned,
    // so the caller finds a missing file there.
    return candidates[0];
}

void AppPaths::setTemplateFile(const QString& path)
{
    g_templateOverride = path;
}

} // namespace reelnook
