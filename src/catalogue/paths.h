#pragma once

#include <QString>

namespace reelnook {

// Where the program keeps its files. Normally the settings file lives in $XDG_CONFIG_HOME/reelnook and
// the Base and Images folders in $XDG_DATA_HOME/reelnook; a program folder that holds its own
// reelnook.ini is a portable install and keeps all three beside the program.
class AppPaths
{
public:
    static bool isPortable();
    static QString settingsFile();
    // Folder paths end with "/". Both folders are created when missing.
    static QString baseFolder();
    static QString imagesFolder();
    // The empty catalogue copied by "New": beside the program (build tree, portable install), else the
    // installed data folder.
    static QString templateFile();
    // Tests and the command-line tool may point the template elsewhere.
    static void setTemplateFile(const QString& path);

private:
    static QString dataFolder();
};

} // namespace reelnook
