#include "common/installdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// RN_BIN_TO_DATA, RN_BIN_TO_LOCALE, RN_BIN_TO_ICONS and RN_BIN_TO_LIBEXEC are the paths from the installed programs'
// folder to the other install folders; RN_DATADIR, RN_LOCALEDIR, RN_ICONSDIR and
// RN_LIBEXECDIR the configured ones.

namespace reelnook::InstallDirs {

namespace {
QString relativeOrConfigured(const char* relative, const char* configured)
{
    const QString folder = QDir::cleanPath(programFolder() + QLatin1Char('/') + QString::fromUtf8(relative));
    if (QFileInfo(folder).isDir())
        return folder;
    return QString::fromUtf8(configured);
}
} // namespace

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString dataFolder()
{
    return relativeOrConfigured(RN_BIN_TO_DATA, RN_DATADIR);
}

QString localeFolder()
{
    return relativeOrConfigured(RN_BIN_TO_LOCALE, RN_LOCALEDIR);
}

QString iconsFolder()
{
    return relativeOrConfigured(RN_BIN_TO_ICONS, RN_ICONSDIR);
}

QString libexecFolder()
{
    return relativeOrConfigured(RN_BIN_TO_LIBEXEC, RN_LIBEXECDIR);
}

} // namespace reelnook::InstallDirs
