// Verbs on the safety of catalogue files: check, back up, list the backups, restore one.
#include "common.h"
#include "verbs.h"

#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/paths.h"
#include "catalogue/settings.h"
#include "common/errors.h"
#include "media/pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reelnook::cli {
namespace {

// The number of backups kept: --keep N, else the program's setting.
int keepOption(const Args& args)
{
    // The --keep option wins over the stored setting, and the settings file is loaded only when
    // the option is absent.
    if (args.isSet("keep")) {
        const int n = toInt(args.value("keep"), QStringLiteral("--keep"));
        // toInt reports text that is not a number and names --keep. This check adds the lower
        // bound, so 0 or a negative count is refused before any catalogue is touched.
        if (n < 1)
            throw Error(QStringLiteral("--keep needs 1 or more"));
        return n;
    }
    // A fresh TSettings is loaded from the program's settings file, and Backups::keepCount turns
    // it into the count. The option's help text gives that count as 10 when nothing is set.
    TSettings settings;
    settings.load(AppPaths::settingsFile());
    return Backups::keepCount(settings);
}

// Both backup and restore take this option and read it through keepOption, so the two verbs
// describe and check it the same way.
const Option kKeep{"keep", "N", "keep the newest N backups (the setting Backups\\Keep, 10 unless set)"};
// When --folder is not given, the verbs pass an empty string on. restore then asks
// Backups::folderFor for the folder, and backup leaves the choice to Backups::take.
const Option kFolder{"folder", "DIR", "the folder of the backups instead of Backups beside the catalogue"};

// Shared by check, backup and restore. It resolves the argument through cataloguePath and accepts
// it only if a regular file exists at that path. The error quotes the argument as typed, not the
// resolved path.
QString existingCatalogue(const QString& arg)
{
    const QString path = cataloguePath(arg);
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("no such catalogue: %1").arg(terminalSafe(arg, Shown::Message)));
    return path;
}

// A backup argument: a path, or a file name in the catalogue's Backups folder.
QString backupPath(const QString& arg, const QString& folder)
{
    // An argument that holds a slash, or that exists relative to the working directory, is taken
    // as a path. For example, "old.db" present in the current directory is used from there, while
    // an absent "x.db" becomes folder + "x.db". That is why the folder must end in '/'.
    if (arg.contains(QLatin1Char('/')) || QFileInfo::exists(arg))
        return QFileInfo(arg).absoluteFilePath();
    return folder + arg;
}

// The check verb ends with exit code 1 in two cases. One is a damaged catalogue, through the
// thrown Error. The other is, after "ok", any orphan picture that could not be removed.
Register check({.name = "check",
                .summary = "check the catalogue file (PRAGMA quick_check, or integrity_check with --full): "
                           "prints \"ok\", or what is wrong with exit code 1",
                .args = {{"CATALOGUE", kCatalogueHelp}},
                .options = {{"full", {}, "the full integrity check, which also compares every index with its table"},
                            {"pictures", {}, "also list the picture files of the pictures folder that no catalogue of the "
                                             "Base folder (nor this one) names, nor any of their kept backups"},
                            {"remove-orphan-pictures", {}, "remove the picture files that --pictures lists"}},
                .run = [](const Args& args, Io& io) {
                    const QString path = existingCatalogue(args.positional(0));
                    // An empty string means the catalogue passed the check. Any text is the list
                    // of problems, and it is thrown with the path in front of it.
                    const QString problems = Backups::check(path, args.isSet("full"));
                    if (!problems.isEmpty())
                        throw Error(QStringLiteral("the catalogue %1 is damaged:\n%2").arg(path, problems));
                    io.out << "ok\n";
                    // --remove-orphan-pictures alone also runs the orphan search, with no need for
                    // --pictures. --pictures alone only lists the orphans.
                    const bool remove = args.isSet("remove-orphan-pictures");
                    if (!args.isSet("pictures") && !remove)
                        return 0;
                    // The pictures folder is shared by the catalogues of the Base folder: a file is an
                    // orphan only when none of them, and none of their backups, names it.
                    QStringList catalogues{path};
                    // The given catalogue comes first. Each catalogue of the Base folder is added
                    // unless its path string equals one already in the list, so a catalogue
                    // checked from the Base folder is not counted twice.
                    const QString base = AppPaths::baseFolder();
                    for (const QString& name : Catalogues::list(base))
                        if (!catalogues.contains(base + name))
                            catalogues << base + name;
                    const QString images = AppPaths::imagesFolder();
                    int failed = 0;
                    // The names returned are relative to the pictures folder, which is why removal
                    // joins them to it with QDir::filePath.
                    for (const QString& file : pictures::OrphanPictures(images, catalogues)) {
                        if (!remove) {
                            io.out << "orphan picture: " << terminalSafe(file, Shown::Cell) << '\n';
                        } else if (QFile::remove(QDir(images).filePath(file))) {
                            io.out << "removed: " << terminalSafe(file, Shown::Cell) << '\n';
                        } else {
                            io.err << "not removed: " << terminalSafe(file, Shown::Message) << '\n';
                            ++failed;
                        }
                    }
                    // This gives exit code 1 when at least one removal failed, even though the
                    // catalogue itself printed "ok".
                    return failed > 0 ? 1 : 0;
                }});

Register backup({.name = "backup",
                 .summary = "copy the catalogue into its Backups folder (or DIR) through SQLite's backup "
                            "interface, check the copy, keep the newest N backups (the setting Backups\\Keep, "
                            "10 unless set); prints the backup's path",
                 .args = {{"CATALOGUE", kCatalogueHelp}},
                 .options = {kKeep, kFolder},
                 .run = [](const Args& args, Io& io) {
                     // keepOption runs before the catalogue is checked, so a bad --keep is
                     // reported even when the catalogue is missing too.
                     const int keep = keepOption(args);
                     const QString path = existingCatalogue(args.positional(0));
                     // An empty --folder value is passed on as it is. The path Backups::take
                     // returns is the only output.
                     io.out << terminalSafe(Backups::take(path, keep, args.value("folder")), Shown::Cell) << '\n';
                     return 0;
                 }});

Register backups({.name = "backups",
                  .summary = "list the backups of the catalogue, newest first: file, date, size in bytes, "
                             "disks and movies (-1 when the backup cannot be read), and \"ok\" or why it cannot "
                             "be restored (each is checked in full)",
                  .args = {{"CATALOGUE", kCatalogueHelp}},
                  .options = {kFolder, {"json", {}, "print a JSON array of objects"}},
                  .run = [](const Args& args, Io& io) {
                      // Unlike check, backup and restore, this verb does not require the catalogue
                      // file to exist; cataloguePath only resolves the name.
                      const QString path = cataloguePath(args.positional(0));
                      const QList<Backups::Entry> entries = Backups::list(path, args.value("folder"));
                      if (args.isSet("json")) {
                          QJsonArray rows;
                          for (const Backups::Entry& e : entries) {
                              QJsonObject o;
                              o.insert(QStringLiteral("file"), e.path);
                              // JSON gets the date in ISO form, while the table below uses
                              // "yyyy-MM-dd HH:mm:ss".
                              o.insert(QStringLiteral("taken"), e.taken.toString(Qt::ISODate));
                              o.insert(QStringLiteral("size"), e.size);
                              o.insert(QStringLiteral("disks"), e.disks);
                              o.insert(QStringLiteral("movies"), e.movies);
                              // JSON keeps the full problems text, with every line of it, and the
                              // full path. The table shows only the file name and the first line
                              // of the problems.
                              o.insert(QStringLiteral("problems"), e.problems);
                              rows.append(o);
                          }
                          printJson(QJsonDocument(rows), io);
                          return 0;
                      }
                      io.out << "file\ttaken\tsize\tdisks\tmovies\tcheck\n";
                      // An entry with empty problems reads "ok". Otherwise only the text before
                      // the first newline is shown, so each backup stays on one tab-separated row.
                      for (const Backups::Entry& e : entries)
                          io.out << terminalSafe(QFileInfo(e.path).fileName(), Shown::Cell) << '\t'
                                 << e.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t' << e.size << '\t'
                                 << e.disks << '\t' << e.movies << '\t'
                                 << (e.problems.isEmpty() ? QStringLiteral("ok")
                                                          : terminalSafe(e.problems.section(QLatin1Char('\n'), 0, 0),
                                                                         Shown::Cell))
                                 << '\n';
                      return 0;
                  }});

Register restore({.name = "restore",
                  .summary = "put the contents of BACKUP (a path, or a file of the Backups folder) into the "
                             "catalogue; the catalogue as it was is kept as a backup first, so the restore can "
                             "be undone; prints that backup's path. A BACKUP that is no catalogue of a version "
                             "this program reads, or fails the full integrity check, is refused (exit code 1) "
                             "and nothing is changed",
                  .args = {{"CATALOGUE", kCatalogueHelp}, {"BACKUP", "a backup file: a path, or a file name of the Backups folder"}},
                  .options = {kKeep, kFolder},
                  .run = [](const Args& args, Io& io) {
                      // The keep count and the catalogue are checked before the restore starts, so
                      // a bad option changes nothing.
                      const int keep = keepOption(args);
                      QString folder = args.value("folder");
                      const QString path = existingCatalogue(args.positional(0));
                      // A given folder gets a trailing '/' so that backupPath can append a file
                      // name. For example, "--folder /tmp/b" with BACKUP "x.db" becomes
                      // "/tmp/b/x.db".
                      if (folder.isEmpty())
                          folder = Backups::folderFor(path);
                      else if (!folder.endsWith(QLatin1Char('/')))
                          folder += QLatin1Char('/');
                      // The same folder serves both to find BACKUP by name and for
                      // Backups::restore's folder argument. The path printed is the one restore
                      // returns.
                      const QString kept = Backups::restore(path, backupPath(args.positional(1), folder), keep, folder);
                      io.out << terminalSafe(kept, Shown::Cell) << '\n';
                      return 0;
                  }});

} // namespace
} // namespace reelnook::cli
