// Verbs on the rows of a catalogue: list, add, lend and take back disks; list and add movies.
#include "common.h"
#include "verbs.h"

#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "browse/diskfilter.h"
#include "catalogue/movieops.h"
#include "catalogue/paths.h"
#include "common/errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

namespace reelnook::cli {

namespace {

const QStringList kDiskFields = {QStringLiteral("Id"),       QStringLiteral("Number"),   QStringLiteral("Name"),
                                 QStringLiteral("Firm"),     QStringLiteral("TypeDisk"), QStringLiteral("Category"),
                                 QStringLiteral("Family"),   QStringLiteral("Label"),    QStringLiteral("DateOfLoan")};

Register listCatalogues({QStringLiteral("catalogues"), QStringLiteral("[--json]"),
                         QStringLiteral("list the catalogues of the Base folder"), [](const QStringList& a, Io& io) {
                             QStringList args = a;
                             bool json = takeFlag(args, QStringLiteral("--json"));
                             expectArgs(args, 0, 0, QStringLiteral("catalogues [--json]"));
                             const QStringList names = Catalogues::list(AppPaths::baseFolder());
                             if (json) {
                                 QJsonArray arr;
                                 for (const QString& n : names)
                                     arr.append(QJsonObject{{QStringLiteral("name"), n.chopped(4)},
                                                            {QStringLiteral("file"), AppPaths::baseFolder() + n}});
                                 printJson(QJsonDocument(arr), io);
                             } else {
                                 for (const QString& n : names)
                                     io.out << terminalSafe(n.chopped(4), Shown::Cell) << '\t'
                                            << terminalSafe(AppPaths::baseFolder() + n, Shown::Cell) << '\n';
                             }
                             return 0;
                         }});

Register create({QStringLiteral("create"), QStringLiteral("NAME"),
                 QStringLiteral("create a new catalogue NAME in the Base folder from the template"),
                 [](const QStringList& a, Io& io) {
                     QStringList args = a;
                     expectArgs(args, 1, 1, QStringLiteral("create NAME"));
                     io.out << terminalSafe(Catalogues::createFromTemplate(AppPaths::baseFolder(), args[0],
                                                                           AppPaths::templateFile()),
                                            Shown::Cell)
                            << '\n';
                     return 0;
                 }});

Register disks({QStringLiteral("disks"),
                QStringLiteral("CATALOGUE [--category NAME] [--type NAME] [--given-out|--on-hand] [--json]"),
                QStringLiteral("list the disks, optionally through the disk filter"), [](const QStringList& a, Io& io) {
                    QStringList args = a;
                    bool json = takeFlag(args, QStringLiteral("--json"));
                    DiskFilterState st;
                    st.category = takeOption(args, QStringLiteral("--category"), &st.byCategory);
                    st.type = takeOption(args, QStringLiteral("--type"), &st.byType);
                    bool out = takeFlag(args, QStringLiteral("--given-out"));
                    bool home = takeFlag(args, QStringLiteral("--on-hand"));
                    if (out && home)
                        throw Error(QStringLiteral("--given-out and --on-hand exclude each other"));
                    st.byPresence = out || home;
                    st.givenOut = out;
                    expectArgs(args, 1, 1, QStringLiteral("disks CATALOGUE [options]"));
                    TdmSource dm;
                    dm.openCatalogue(cataloguePath(args[0]));
                    dm.tbDisks->setFilterText(BuildDiskFilter(st, QStringLiteral("=")));
                    printRows(dm.tbDisks, kDiskFields, json, io);
                    return 0;
                }});

Register movies({QStringLiteral("movies"), QStringLiteral("CATALOGUE [--disk ID] [--json]"),
                 QStringLiteral("list the movies of one disk, or of every disk"), [](const QStringList& a, Io& io) {
                     QStringList args = a;
                     bool json = takeFlag(args, QStringLiteral("--json"));
                     bool byDisk = false;
                     QString disk = takeOption(args, QStringLiteral("--disk"), &byDisk);
                     expectArgs(args, 1, 1, QStringLiteral("movies CATALOGUE [--disk ID] [--json]"));
                     TdmSource dm;
                     dm.openCatalogue(cataloguePath(args[0]));
                     if (byDisk) {
                         requireDisk(dm, disk);
                         printRows(dm.tbMovies, storedFields(dm.tbMovies), json, io);
                         return 0;
                     }
                     // every movie: the movies table without its link to the current disk
                     dm.tbMovies->clearMasterLink();
                     dm.tbMovies->refresh();
                     printRows(dm.tbMovies, storedFields(dm.tbMovies), json, io);
                     return 0;
                 }});

Register addDisk({QStringLiteral("add-disk"), QStringLiteral("CATALOGUE [--Number N] [--Name TEXT] [--Column VALUE]..."),
                  QStringLiteral("add a disk; prints its Id"), [](const QStringList& a, Io& io) {
                      QStringList args = a;
                      if (args.isEmpty())
                          throw Error(QStringLiteral("usage: add-disk CATALOGUE [--Column VALUE]..."));
                      TdmSource dm;
                      dm.openCatalogue(cataloguePath(args.takeFirst()));
                      dm.tbDisks->insert();
                      applyFieldOptions(dm.tbDisks, args);
                      expectArgs(args, 0, 0, QStringLiteral("add-disk CATALOGUE [--Column VALUE]..."));
                      dm.tbDisks->post();
                      io.out << dm.tbDisks->fieldText(QStringLiteral("Id")) << '\n';
                      return 0;
                  }});

Register addMovie({QStringLiteral("add-movie"),
                   QStringLiteral("CATALOGUE [--disk ID] [--NameMain TEXT] [--Column VALUE]..."),
                   QStringLiteral("add a movie to a disk (the first disk, or a new disk 0 when there is none); prints "
                                  "its Id"),
                   [](const QStringList& a, Io& io) {
                       QStringList args = a;
                       if (args.isEmpty())
                           throw Error(QStringLiteral("usage: add-movie CATALOGUE [--disk ID] [--Column VALUE]..."));
                       TdmSource dm;
                       dm.openCatalogue(cataloguePath(args.takeFirst()));
                       bool byDisk = false;
                       QString disk = takeOption(args, QStringLiteral("--disk"), &byDisk);
                       if (byDisk)
                           requireDisk(dm, disk);
                       // One transaction: a refused value also takes back the disk made for a first movie.
                       dm.database().transaction([&] {
                           dm.tbMovies->insert();
                           applyFieldOptions(dm.tbMovies, args);
                           expectArgs(args, 0, 0,
                                      QStringLiteral("add-movie CATALOGUE [--disk ID] [--Column VALUE]..."));
                           dm.tbMovies->post();
                       });
                       io.out << dm.tbMovies->fieldText(QStringLiteral("Id")) << '\n';
                       return 0;
                   }});

Register lend({QStringLiteral("lend"), QStringLiteral("CATALOGUE DISK-ID FRIEND"),
               QStringLiteral("lend a disk to a friend (the loan date becomes now)"), [](const QStringList& a, Io& io) {
                   QStringList args = a;
                   expectArgs(args, 3, 3, QStringLiteral("lend CATALOGUE DISK-ID FRIEND"));
                   TdmSource dm;
                   dm.openCatalogue(cataloguePath(args[0]));
                   requireDisk(dm, args[1]);
                   if (!dm.RecordExists(QStringLiteral("Friends"), QStringLiteral("FIO"), args[2]))
                       io.err << "note: \"" << terminalSafe(args[2], Shown::Message)
                              << "\" is not in the Friends list\n";
                   dm.tbDisks->checkTyped(QStringLiteral("Family"), args[2]);
                   dm.tbDisks->edit();
                   dm.tbDisks->setFieldValue(QStringLiteral("Family"), args[2]);
                   dm.tbDisks->post();
                   printRows(dm.tbDisks, kDiskFields, false, io);
                   return 0;
               }});

Register giveBack({QStringLiteral("return"), QStringLiteral("CATALOGUE DISK-ID"),
                   QStringLiteral("the disk is back: clear its borrower and loan date"), [](const QStringList& a, Io&) {
                       QStringList args = a;
                       expectArgs(args, 2, 2, QStringLiteral("return CATALOGUE DISK-ID"));
                       TdmSource dm;
                       dm.openCatalogue(cataloguePath(args[0]));
                       requireDisk(dm, args[1]);
                       if (dm.tbDisks->fieldText(QStringLiteral("Family")).isEmpty())
                           throw Error(QStringLiteral("disk %1 is not lent out").arg(args[1]));
                       ReturnDisk(dm);
                       return 0;
                   }});

} // namespace
} // namespace reelnook::cli
