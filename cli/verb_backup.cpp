// Verbs on the safety of catalogue files: check, back up, list the backups, restore one.
#include "common.h"
#include "verbs.h"

#include "catalogue/backups.h"
#include "catalogue/paths.h"
#include "catalogue/settings.h"
#include "common/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reelnook::cli {
namespace {

// The number of backups kept: --keep N, else the program's setting.
int keepOption(QStringList& args)
{
    bool given = false;
    const QString keep = takeOption(args, QStringLiteral("--keep"), &given);
    if (given) {
        const int n = toInt(keep, QStringLiteral("--keep"));
        if (n < 1)
            throw Error(QStringLiteral("--keep needs 1 or more"));
        return n;
    }
    TSettings settings;
    settings.load(AppPaths::settingsFile());
    return Backups::keepCount(settings);
}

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
    if (arg.contains(QLatin1Char('/')) || QFileInfo::exists(arg))
        return QFileInfo(arg).absoluteFilePath();
    return folder + arg;
}

Register check({QStringLiteral("check"), QStringLiteral("CATALOGUE [--full]"),
                QStringLiteral("check the catalogue file (PRAGMA quick_check, or integrity_check with --full): "
                               "prints \"ok\", or what is wrong with exit code 1"),
                [](const QStringList& a, Io& io) {
                    QStringList args = a;
                    const bool full = takeFlag(args, QStringLiteral("--full"));
                    expectArgs(args, 1, 1, QStringLiteral("check CATALOGUE [--full]"));
                    const QString path = existingCatalogue(args[0]);
                    const QString problems = Backups::check(path, full);
                    if (!problems.isEmpty())
                        throw Error(QStringLiteral("the catalogue %1 is damaged:\n%2").arg(path, problems));
                    io.out << "ok\n";
                    return 0;
                }});

Register backup({QStringLiteral("backup"), QStringLiteral("CATALOGUE [--keep N] [--folder DIR]"),
                 QStringLiteral("copy the catalogue into its Backups folder (or DIR) through SQLite's backup "
                                "interface, check the copy, keep the newest N backups (the setting Backups\\Keep, "
                                "10 unless set); prints the backup's path"),
                 [](const QStringList& a, Io& io) {
                     QStringList args = a;
                     const int keep = keepOption(args);
                     const QString folder = takeOption(args, QStringLiteral("--folder"));
                     expectArgs(args, 1, 1, QStringLiteral("backup CATALOGUE [--keep N] [--folder DIR]"));
                     const QString path = existingCatalogue(args[0]);
                     io.out << terminalSafe(Backups::take(path, keep, folder), Shown::Cell) << '\n';
                     return 0;
                 }});

Register backups({QStringLiteral("backups"), QStringLiteral("CATALOGUE [--folder DIR] [--json]"),
                  QStringLiteral("list the backups of the catalogue, newest first: file, date, size in bytes, "
                                 "disks and movies (-1 when the backup cannot be read), and \"ok\" or why it cannot "
                                 "be restored (each is checked in full)"),
                  [](const QStringList& a, Io& io) {
                      QStringList args = a;
                      const bool json = takeFlag(args, QStringLiteral("--json"));
                      const QString folder = takeOption(args, QStringLiteral("--folder"));
                      expectArgs(args, 1, 1, QStringLiteral("backups CATALOGUE [--folder DIR] [--json]"));
                      const QString path = cataloguePath(args[0]);
                      const QList<Backups::Entry> entries = Backups::list(path, folder);
                      if (json) {
                          QJsonArray rows;
                          for (const Backups::Entry& e : entries) {
                              QJsonObject o;
                              o.insert(QStringLiteral("file"), e.path);
                              o.insert(QStringLiteral("taken"), e.taken.toString(Qt::ISODate));
                              o.insert(QStringLiteral("size"), e.size);
                              o.insert(QStringLiteral("disks"), e.disks);
                              o.insert(QStringLiteral("movies"), e.movies);
                              o.insert(QStringLiteral("problems"), e.problems);
                              rows.append(o);
                          }
                          printJson(QJsonDocument(rows), io);
                          return 0;
                      }
                      io.out << "file\ttaken\tsize\tdisks\tmovies\tcheck\n";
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

Register restore({QStringLiteral("restore"), QStringLiteral("CATALOGUE BACKUP [--keep N] [--folder DIR]"),
                  QStringLiteral("put the contents of BACKUP (a path, or a file of the Backups folder) into the "
                                 "catalogue; the catalogue as it was is kept as a backup first, so the restore can "
                                 "be undone; prints that backup's path. A BACKUP that is no catalogue of a version "
                                 "this program reads, or fails the full integrity check, is refused (exit code 1) "
                                 "and nothing is changed"),
                  [](const QStringList& a, Io& io) {
                      QStringList args = a;
                      const int keep = keepOption(args);
                      QString folder = takeOption(args, QStringLiteral("--folder"));
                      expectArgs(args, 2, 2, QStringLiteral("restore CATALOGUE BACKUP [--keep N] [--folder DIR]"));
                      const QString path = existingCatalogue(args[0]);
                      if (folder.isEmpty())
                          folder = Backups::folderFor(path);
                      else if (!folder.endsWith(QLatin1Char('/')))
                          folder += QLatin1Char('/');
                      const QString kept = Backups::restore(path, backupPath(args[1], folder), keep, folder);
                      io.out << terminalSafe(kept, Shown::Cell) << '\n';
                      return 0;
                  }});

} // namespace
} // namespace reelnook::cli
