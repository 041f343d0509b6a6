// Verbs on the reference lists of a catalogue: friends, manufacturers, types, categories, genres,
// codecs, quality grades and actors.
#include "common.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "catalogue/referencelists.h"
#include "common/errors.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace reelnook::cli {

namespace {

// Joins the keys of the reference lists with '|', in ReferenceLists() order, for the LIST help
// text.
QString listKeys()
{
    QStringList keys;
    for (const TReferenceList& list : ReferenceLists())
        keys << QLatin1String(list.key);
    return keys.join(QLatin1Char('|'));
}

// LIST: the key of a reference list.
Positional listArgument()
{
    // The help text is built each time this function is called, once for each verb that registers
    // it.
    return {"LIST", QStringLiteral("a reference list: %1").arg(listKeys())};
}

// Prints the values of a list, one per line, or as a JSON array of strings. The catalogue is
// opened for reading only.
Register values({.name = "values",
                 .summary = "list the values of a reference list",
                 .args = {{"CATALOGUE", kCatalogueHelp}, listArgument()},
                 .options = {{"json", {}, "print a JSON array of the values"}},
                 .run = [](const Args& args, Io& io) {
                     // The list is looked up by its key before the catalogue is opened.
                     const TReferenceList& list = ReferenceListByKey(args.positional(1));
                     TdmSource dm;
                     dm.openCatalogue(cataloguePath(args.positional(0)), TOpenFor::Reading);
                     // The names are printed in the order ReferenceValues returns them.
                     const QStringList names = ReferenceValues(dm, list);
                     if (args.isSet("json")) {
                         printJson(QJsonDocument(QJsonArray::fromStringList(names)), io);
                     } else {
                         for (const QString& n : names)
                             io.out << terminalSafe(n, Shown::Cell) << '\n';
                     }
                     return 0;
                 }});

Register addValue({.name = "add-value",
                   .summary = "add a value to a reference list",
                   .args = {{"CATALOGUE", kCatalogueHelp}, listArgument(), {"VALUE", "the new value"}},
                   .run = [](const Args& args, Io&) {
                       // The positionals arrive in the order CATALOGUE, LIST, VALUE.
                       const QStringList& a = args.positionals();
                       const TReferenceList& list = ReferenceListByKey(a[1]);
                       TdmSource dm;
                       dm.openCatalogue(cataloguePath(a[0]));
                       // The new value is checked by checkTypedText, with the list's key in the
                       // place of the field name, before AddReferenceValue stores it.
                       TDataSet::checkTypedText(a[1], a[2]);
                       AddReferenceValue(dm, list, a[2]);
                       return 0;
                   }});

Register renameValue({.name = "rename-value",
                      .summary = "rename a value of a reference list and in every disk, movie and role that holds it",
                      .args = {{"CATALOGUE", kCatalogueHelp}, listArgument(), {"OLD", "the value as it is"},
                               {"NEW", "its new text"}},
                      .run = [](const Args& args, Io&) {
                          // The positionals arrive in the order CATALOGUE, LIST, OLD, NEW.
                          const QStringList& a = args.positionals();
                          const TReferenceList& list = ReferenceListByKey(a[1]);
                          TdmSource dm;
                          dm.openCatalogue(cataloguePath(a[0]));
                          // Only NEW goes through the text check. OLD is passed to
                          // RenameReferenceValue exactly as given.
                          TDataSet::checkTypedText(a[1], a[3]);
                          RenameReferenceValue(dm, list, a[2], a[3]);
                          return 0;
                      }});

Register deleteValue({.name = "delete-value",
                      .summary = "delete a value of a reference list (disks and movies keep their text)",
                      .args = {{"CATALOGUE", kCatalogueHelp}, listArgument(), {"VALUE", "the value to delete"}},
                      .run = [](const Args& args, Io&) {
                          const QStringList& a = args.positionals();
                          const TReferenceList& list = ReferenceListByKey(a[1]);
                          TdmSource dm;
                          dm.openCatalogue(cataloguePath(a[0]));
                          // No text check runs here. The value is passed straight to
                          // DeleteReferenceValue.
                          DeleteReferenceValue(dm, list, a[2]);
                          return 0;
                      }});

} // namespace

} // namespace reelnook::cli
