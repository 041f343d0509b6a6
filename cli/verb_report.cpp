// Verb on printouts: the cover of a disk or the list of all disks, written as a PDF file with the same
// pages the print preview shows.
#include "common.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "print/reports.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace reelnook::cli {
namespace {

const QString kUsage = QStringLiteral("report (cover CATALOGUE --disk ID | disks CATALOGUE) --pdf FILE [--json]");

Register report({QStringLiteral("report"),
                 QStringLiteral("(cover CATALOGUE --disk ID | disks CATALOGUE) --pdf FILE [--json]"),
                 QStringLiteral("write the cover of a disk (an A4 landscape sleeve) or the list of all disks (A4 "
                                "portrait pages) as a PDF file, dated today in the user's short date format"),
                 [](const QStringList& a, Io& io) {
                     QStringList args = a;
                     const bool json = takeFlag(args, QStringLiteral("--json"));
                     bool byDisk = false, toPdf = false;
                     const QString disk = takeOption(args, QStringLiteral("--disk"), &byDisk);
                     const QString pdf = takeOption(args, QStringLiteral("--pdf"), &toPdf);
                     expectArgs(args, 2, 2, kUsage);
                     const QString kind = args[0];
                     const bool cover = kind == QLatin1String("cover");
                     if (!cover && kind != QLatin1String("disks"))
                         throw Error(QStringLiteral("unknown report \"%1\" (cover, disks)\nusage: %2")
                                         .arg(terminalSafe(kind, Shown::Message), kUsage));
                     if (!toPdf || pdf.isEmpty())
                         throw Error(QStringLiteral("name the file with --pdf FILE\nusage: %1").arg(kUsage));
                     if (cover != byDisk)
                         throw Error((cover ? QStringLiteral("the cover needs --disk ID\nusage: %1")
                                            : QStringLiteral("the list of disks takes no --disk\nusage: %1"))
                                         .arg(kUsage));
                     TdmSource dm;
                     dm.openCatalogue(cataloguePath(args[1]));
                     TPreparedReport prepared;
                     if (cover) {
                         requireDisk(dm, disk);
                         prepared = PrepareCover(dm, dm.tbDisks->fieldValue(QStringLiteral("Id")));
                     } else {
                         prepared = PrepareReportDisks(dm);
                     }
                     const QString file = QFileInfo(pdf).absoluteFilePath();
                     prepared.writePdf(file, cover ? QStringLiteral("Cover") : QStringLiteral("LIST DISKS"));
                     if (json) {
                         printJson(QJsonDocument(QJsonObject{{QStringLiteral("file"), file},
                                                             {QStringLiteral("pages"), prepared.pageCount()}}),
                                   io);
                     } else {
                         io.out << terminalSafe(file, Shown::Cell) << ": " << prepared.pageCount()
                                << (prepared.pageCount() == 1 ? " page\n" : " pages\n");
                     }
                     return 0;
                 },
                 true});

} // namespace
} // namespace reelnook::cli
