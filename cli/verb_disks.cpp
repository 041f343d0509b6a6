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

// The columns printed, in this order, by the disks verb and by lend after a loan.
const QStringList kDiskFields = {QStringLiteral("Id"),       QStringLiteral("Number"),   QStringLiteral("Name"),
                                 QStringLiteral("Firm"),     QStringLiteral("TypeDisk"), QStringLiteral("Category"),
                                 QStringLiteral("Family"),   QStringLiteral("Label"),    QStringLiteral("DateOfLoan")};

// Shared by catalogues, disks and movies, so --json has one meaning and help text in all three.
const Option kJson{"json", {}, "print a JSON array of objects"};

Register listCatalogues({.name = "catalogues",
                         .summary = "list the catalogues of the Base folder",
                         .options = {kJson},
                         .run = [](const Args& args, Io& io) {
                             // Names are joined to the Base folder to form each file path.
                             // chopped(4) cuts the last four characters to give the shown name;
                             // for example, a file name of ten characters gives a name of six.
                             const QStringList names = Catalogues::list(AppPaths::baseFolder());
                             if (args.isSet("json")) {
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

Register create({.name = "create",
                 .summary = "create a new catalogue NAME in the Base folder from the template",
                 .args = {{"NAME", "the name of the new catalogue"}},
                 .run = [](const Args& args, Io& io) {
                     // The printed path is the one createFromTemplate returns, built in the Base
                     // folder from the template file.
                     io.out << terminalSafe(Catalogues::createFromTemplate(AppPaths::baseFolder(), args.positional(0),
                                                                           AppPaths::templateFile()),
                                            Shown::Cell)
                            << '\n';
                     return 0;
                 }});

Register disks({.name = "disks",
                .summary = "list the disks, optionally through the disk filter",
                .args = {{"CATALOGUE", kCatalogueHelp}},
                .options = {{"category", "NAME", "only the disks of this category"},
                            {"type", "NAME", "only the disks of this type"},
                            {"given-out", {}, "only the disks lent out"},
                            {"on-hand", {}, "only the disks at home"},
                            kJson},
                .run = [](const Args& args, Io& io) {
                    // This is the same disk filter that filterOptions builds for the browse verbs.
                    // Here it is built with "=" as its comparison text instead of "is".
                    DiskFilterState st;
                    st.byCategory = args.isSet("category");
                    st.category = args.value("category");
                    st.byType = args.isSet("type");
                    st.type = args.value("type");
                    const bool out = args.isSet("given-out");
                    const bool home = args.isSet("on-hand");
                    if (out && home)
                        throw Error(QStringLiteral("--given-out and --on-hand exclude each other"));
                    st.byPresence = out || home;
                    st.givenOut = out;
                    TdmSource dm;
                    dm.openCatalogue(cataloguePath(args.positional(0)), TOpenFor::Reading);
                    // The filter text is set on tbDisks before printRows walks it, so only
                    // matching disks are listed.
                    dm.tbDisks->setFilterText(BuildDiskFilter(st, QStringLiteral("=")));
                    printRows(dm.tbDisks, kDiskFields, args.isSet("json"), io);
                    return 0;
                }});

Register movies({.name = "movies",
                 .summary = "list the movies of one disk, or of every disk",
                 .args = {{"CATALOGUE", kCatalogueHelp}},
                 .options = {{"disk", "ID", "only the movies of the disk with this Id"}, kJson},
                 .run = [](const Args& args, Io& io) {
                     const bool json = args.isSet("json");
                     TdmSource dm;
                     dm.openCatalogue(cataloguePath(args.positional(0)), TOpenFor::Reading);
                     // requireDisk is given the Id first. The rows printed are those tbMovies
                     // holds through its link to the current disk.
                     if (args.isSet("disk")) {
                         requireDisk(dm, args.value("disk"));
                         printRows(dm.tbMovies, storedFields(dm.tbMovies), json, io);
                         return 0;
                     }
                     // every movie: the movies table without its link to the current disk
                     dm.tbMovies->clearMasterLink();
                     // The table is refreshed after the link is cleared, so that it holds the
                     // movies of every disk.
                     dm.tbMovies->refresh();
                     printRows(dm.tbMovies, storedFields(dm.tbMovies), json, io);
                     return 0;
                 }});

Register addDisk({.name = "add-disk",
                  .summary = "add a disk; prints its Id",
                  .args = {{"CATALOGUE", kCatalogueHelp}},
                  .fieldsOf = "Disks",
                  .run = [](const Args& args, Io& io) {
                      TdmSource dm;
                      // The catalogue is opened without TOpenFor::Reading, unlike in the listing
                      // verbs, because this verb writes.
                      dm.openCatalogue(cataloguePath(args.positional(0)));
                      // Fields not given as options keep whatever insert() puts in them, and
                      // post() writes the row.
                      dm.tbDisks->insert();
                      applyFieldOptions(dm.tbDisks, args);
                      dm.tbDisks->post();
                      // The Id is read from the current row after post(), so it is the Id of the
                      // new disk.
                      io.out << dm.tbDisks->fieldText(QStringLiteral("Id")) << '\n';
                      return 0;
                  }});

Register addMovie({.name = "add-movie",
                   .summary = "add a movie to a disk (the first disk, or a new disk 0 when there is none); prints "
                              "its Id",
                   .args = {{"CATALOGUE", kCatalogueHelp}},
                   .options = {{"disk", "ID", "the disk with this Id instead of the first"}},
                   .fieldsOf = "Films",
                   .run = [](const Args& args, Io& io) {
                       TdmSource dm;
                       dm.openCatalogue(cataloguePath(args.positional(0)));
                       // A given Id is checked by requireDisk before the transaction begins.
                       if (args.isSet("disk"))
                           requireDisk(dm, args.value("disk"));
                       // One transaction: a refused value also takes back the disk made for a first movie.
                       dm.database().transaction([&] {
                           dm.tbMovies->insert();
                           applyFieldOptions(dm.tbMovies, args);
                           dm.tbMovies->post();
                       });
                       // The Id is read once the transaction has returned, from the current movie
                       // row.
                       io.out << dm.tbMovies->fieldText(QStringLiteral("Id")) << '\n';
                       return 0;
                   }});

Register lend({.name = "lend",
               .summary = "lend a disk to a friend (the loan date becomes now)",
               .args = {{"CATALOGUE", kCatalogueHelp}, {"DISK-ID", "the Id of the disk"},
                        {"FRIEND", "who borrows it (a name of the Friends list, or any other)"}},
               .run = [](const Args& args, Io& io) {
                   const QString friendName = args.positional(2);
                   TdmSource dm;
                   dm.openCatalogue(cataloguePath(args.positional(0)));
                   requireDisk(dm, args.positional(1));
                   // A name missing from the Friends list is only noted on stderr. The loan goes
                   // ahead with any name.
                   if (!dm.RecordExists(QStringLiteral("Friends"), QStringLiteral("FIO"), friendName))
                       io.err << "note: \"" << terminalSafe(friendName, Shown::Message)
                              << "\" is not in the Friends list\n";
                   // checkTyped sees the name before edit(), so its check comes before the row is
                   // put into editing.
                   dm.tbDisks->checkTyped(QStringLiteral("Family"), friendName);
                   dm.tbDisks->edit();
                   dm.tbDisks->setFieldValue(QStringLiteral("Family"), friendName);
                   dm.tbDisks->post();
                   // The disk's row is printed as a table after post(), even though no --json
                   // option exists here.
                   printRows(dm.tbDisks, kDiskFields, false, io);
                   return 0;
               }});

Register giveBack({.name = "return",
                   .summary = "the disk is back: clear its borrower and loan date",
                   .args = {{"CATALOGUE", kCatalogueHelp}, {"DISK-ID", "the Id of the disk"}},
                   .run = [](const Args& args, Io&) {
                       TdmSource dm;
                       dm.openCatalogue(cataloguePath(args.positional(0)));
                       requireDisk(dm, args.positional(1));
                       // An empty Family field means the disk is not lent out. Returning such a
                       // disk is an error rather than a quiet no-op.
                       if (dm.tbDisks->fieldText(QStringLiteral("Family")).isEmpty())
                           throw Error(QStringLiteral("disk %1 is not lent out").arg(args.positional(1)));
                       // ReturnDisk makes the change on the current disk, and the verb prints
                       // nothing.
                       ReturnDisk(dm);
                       return 0;
                   }});

} // namespace
} // namespace reelnook::cli
