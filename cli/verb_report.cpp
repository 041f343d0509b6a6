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

// The run lambda checks REPORT, --pdf and --disk before opening the catalogue read-only, prepares
// either the cover or the list of disks, writes the prepared pages to the PDF and prints its
// absolute path with the number of pages.
Register report({.name = "report",
                 .summary = "write the cover of a disk (an A4 landscape sleeve) or the list of all disks (A4 "
                            "portrait pages) as a PDF file, dated today in the user's short date format",
                 .args = {{"REPORT", "cover (the cover of the disk named with --disk) or disks (the list of all disks)"},
                          {"CATALOGUE", kCatalogueHelp}},
                 .options = {{"disk", "ID", "the disk of the cover"},
                             {"pdf", "FILE", "the PDF file to write (needed)"},
                             {"json", {}, "print the file and its number of pages as a JSON object"}},
                 .run = [](const Args& args, Io& io) {
                     const bool json = args.isSet("json");
                     const bool byDisk = args.isSet("disk");
                     const QString disk = args.value("disk");
                     const QString pdf = args.value("pdf");
                     const QString kind = args.positional(0);
                     // REPORT is compared exactly, so anything other than "cover" or "disks" is
                     // refused.
                     const bool cover = kind == QLatin1String("cover");
                     if (!cover && kind != QLatin1String("disks"))
                         args.fail(QStringLiteral("unknown report \"%1\" (cover, disks)").arg(terminalSafe(kind, Shown::Message)));
                     if (pdf.isEmpty())
                         args.fail(QStringLiteral("name the file with --pdf FILE"));
                     // One comparison covers both mismatches: "cover" without --disk, and "disks"
                     // with --disk, where cover is false and byDisk is true and the second message
                     // is used.
                     if (cover != byDisk)
                         args.fail(cover ? QStringLiteral("the cover needs --disk ID")
                                         : QStringLiteral("the list of disks takes no --disk"));
                     TdmSource dm;
                     dm.openCatalogue(cataloguePath(args.positional(1)), TOpenFor::Reading);
                     TPreparedReport prepared;
                     if (cover) {
                         requireDisk(dm, disk);
                         // PrepareCover gets the Id from the disks table's current record, read
                         // right after requireDisk, so the two steps keep this order.
                         prepared = PrepareCover(dm, dm.tbDisks->fieldValue(QStringLiteral("Id")));
                     } else {
                         prepared = PrepareReportDisks(dm);
                     }
                     // The absolute path is used both for writing and for the output, so a
                     // relative --pdf is shown in full.
                     const QString file = QFileInfo(pdf).absoluteFilePath();
                     prepared.writePdf(file, cover ? QStringLiteral("Cover") : QStringLiteral("LIST DISKS"));
                     if (json) {
                         printJson(QJsonDocument(QJsonObject{{QStringLiteral("file"), file},
                                                             {QStringLiteral("pages"), prepared.pageCount()}}),
                                   io);
                     } else {
                         // Only exactly one page takes the singular; zero pages print "0 pages".
                         io.out << terminalSafe(file, Shown::Cell) << ": " << prepared.pageCount()
                                << (prepared.pageCount() == 1 ? " page\n" : " pages\n");
                     }
                     return 0;
                 },
                 .drawsPages = true});

} // namespace
} // namespace reelnook::cli
