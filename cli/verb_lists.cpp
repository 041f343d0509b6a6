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

QString listKeys()
{
    QStringList keys;
    for (const TReferenceList& list : ReferenceLists())
        keys << QLatin1String(list.key);
    return keys.join(QLatin1Char('|'));
}

Register values({QStringLiteral("values"), QStringLiteral("CATALOGUE LIST [--json]"),
                 QStringLiteral("list the values of a reference list (LIST: %1)").arg(listKeys()),
                 [](const QStringList& a, Io& io) {
                     QStringList args = a;
                     const bool json = takeFlag(args, QStringLiteral("--json"));
                     expectArgs(args, 2, 2, QStringLiteral("values CATALOGUE LIST [--json]"));
                     const TReferenceList& list = ReferenceListByKey(args[1]);
                     TdmSource dm;
                     dm.openCatalogue(cataloguePath(args[0]));
                     const QStringList names = ReferenceValues(dm, list);
                     if (json) {
                         printJson(QJsonDocument(QJsonArray::fromStringList(names)), io);
                     } else {
                         for (const QString& n : names)
                             io.out << terminalSafe(n, Shown::Cell) << '\n';
                     }
                     return 0;
                 }});

Register addValue({QStringLiteral("add-value"), QStringLiteral("CATALOGUE LIST VALUE"),
                   QStringLiteral("add a value to a reference list"), [](const QStringList& a, Io&) {
                       expectArgs(a, 3, 3, QStringLiteral("add-value CATALOGUE LIST VALUE"));
                       const TReferenceList& list = ReferenceListByKey(a[1]);
                       TdmSource dm;
                       dm.openCatalogue(cataloguePath(a[0]));
                       TDataSet::checkTypedText(a[1], a[2]);
                       AddReferenceValue(dm, list, a[2]);
                       return 0;
                   }});

Register renameValue({QStringLiteral("rename-value"), QStringLiteral("CATALOGUE LIST OLD NEW"),
                      QStringLiteral("rename a value of a reference list and in every disk, movie and role that holds it"),
                      [](const QStringList& a, Io&) {
                          expectArgs(a, 4, 4, QStringLiteral("rename-value CATALOGUE LIST OLD NEW"));
                          const TReferenceList& list = ReferenceListByKey(a[1]);
                          TdmSource dm;
                          dm.openCatalogue(cataloguePath(a[0]));
                          TDataSet::checkTypedText(a[1], a[3]);
                          RenameReferenceValue(dm, list, a[2], a[3]);
                          return 0;
                      }});

Register deleteValue({QStringLiteral("delete-value"), QStringLiteral("CATALOGUE LIST VALUE"),
                      QStringLiteral("delete a value of a reference list (disks and movies keep their text)"),
                      [](const QStringList& a, Io&) {
                          expectArgs(a, 3, 3, QStringLiteral("delete-value CATALOGUE LIST VALUE"));
                          const TReferenceList& list = ReferenceListByKey(a[1]);
                          TdmSource dm;
                          dm.openCatalogue(cataloguePath(a[0]));
                          DeleteReferenceValue(dm, list, a[2]);
                          return 0;
                      }});

} // namespace

} // namespace reelnook::cli
