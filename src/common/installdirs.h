#pragma once

#include <QString>

namespace reelnook::InstallDirs {

// Where the files installed with the program are found. Each folder is taken relative to the running
// program, so that an install under any prefix (/usr, /usr/local, an unpacked package in a scratch
// folder) finds its own files; the prefix the build was configured for is the last resort.

// The folder of the running program (from /proc/self/exe while there is no application object).
QString programFolder();
// <prefix>/share/reelnook: the catalogue template.
QString dataFolder();
// <prefix>/share/locale: the compiled message catalogues.
QString localeFolder();
// <prefix>/share/icons: the program's icon in the hicolor theme.
QString iconsFolder();
// <prefix>/libexec/reelnook: the reader worker.
QString libexecFolder();

} // namespace reelnook::InstallDirs
