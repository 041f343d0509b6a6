// write-nfo: the movies of a disk as the media centres' .nfo files.

#include "common.h"
#include "progress.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/progress.h"
#include "media/nfo.h"

#include <QFileInfo>

namespace reelnook::cli {
namespace {

// The run lambda checks --disk before the catalogue is opened, finds the disk, then hands its Id,
// the absolute FOLDER, the catalogue's images folder and the --overwrite choice to
// nfo::WriteNfoFiles and prints the summary it returns. Unlike the read-only verbs, it opens the
// catalogue without TOpenFor::Reading.
Register writeNfo({.name = "write-nfo",
                   .summary = "write a <video name>.nfo file into FOLDER for every movie of a disk, with the movie's "
                              "picture as <video name>-poster.<ext>; an existing file is left alone unless "
                              "--overwrite; prints what was written and every file left alone with its reason",
                   .args = {{"CATALOGUE", kCatalogueHelp}, {"FOLDER", "the folder the files are written into"}},
                   .options = {{"disk", "ID", "the disk whose movies are written"},
                               {"overwrite", {}, "replace files of the same name"}},
                   .run = [](const Args& args, Io& io) {
                       if (!args.isSet("disk"))
                           args.fail(QStringLiteral("name the disk with --disk ID"));
                       TdmSource dm;
                       dm.openCatalogue(cataloguePath(args.positional(0)));
                       // The Id below is read from the disks table's current record right after
                       // requireDisk, so these two lines must stay in this order.
                       requireDisk(dm, args.value("disk"));
                       const qint64 diskId = dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong();
                       // A relative FOLDER is made absolute against the current working directory;
                       // it is not checked here for existence.
                       const QString folder = QFileInfo(args.positional(1)).absoluteFilePath();
                       TTerminalProgress progress;
                       const nfo::TNfoWriteSummary s = nfo::WriteNfoFiles(
                           dm.database(), diskId, folder, dm.ImagesFolder(), args.isSet("overwrite"), progress);
                       io.out << "movies: " << s.movies << '\n';
                       io.out << ".nfo files written: " << s.written << '\n';
                       io.out << "pictures written: " << s.pictures << '\n';
                       io.out << "left alone: " << s.skipped.size() << '\n';
                       for (const auto& f : s.skipped)
                           io.out << "  " << terminalSafe(f.path, Shown::Cell) << ": "
                                  << terminalSafe(f.reason, Shown::Cell) << '\n';
                       // Skipped files are only reported, while failures also decide the exit
                       // code, so an existing file left alone without --overwrite still gives 0.
                       io.out << "failed: " << s.failed.size() << '\n';
                       for (const auto& f : s.failed)
                           io.out << "  " << terminalSafe(f.path, Shown::Cell) << ": "
                                  << terminalSafe(f.reason, Shown::Cell) << '\n';
                       // A write that failed is no success.
                       return s.failed.isEmpty() ? 0 : 1;
                   }});

} // namespace
} // namespace reelnook::cli
