// Rescanning an unchanged disk beside scanning it, in a catalogue of 100 disks.
//
//   bench_rescan [FILES] [OTHER_MOVIES_PER_DISK] [WORKERS]
//
// Hard-links the video fixtures into 100 folders, FILES files in all (default 5000), makes a catalogue
// of 100 disks whose 99 other disks hold OTHER_MOVIES_PER_DISK movies each (default 5000), then times
// the scan of the tree into the hundredth disk (WORKERS reader processes, 0: one per core) and a rescan
// of the unchanged tree. Prints both times, their ratio, how many files the rescan gave the reader (0
// when nothing changed) and how the rescan reads the disk's movies.
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "media/rescan.h"
#include "media/scan.h"
#include "videotree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

using namespace reelnook;

namespace {

QTextStream out(stdout);

} // namespace

int main(int argc, char** argv)
{
    // Any argument that is not a number reads as 0 through toInt: 0 files or a negative movie
    // count is refused below, and 0 workers means one reader per core.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 5000;
    const int others = args.size() > 2 ? args[2].toInt() : 5000;
    const int workers = args.size() > 3 ? args[3].toInt() : 0;
    // Each catalogue starts as a copy of the empty template that lies beside the executable, so
    // the template itself is never changed.
    const QString templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/Empty.rnk");
    QStringList sources;
    // Fixtures that are missing are skipped, so the tree repeats only the ones present, and none
    // at all is a usage error.
    for (const char* name : {"xvid-mp3.avi", "h264-aac.mp4", "mpeg2-mp2.mpg", "two-audio.avi", "no-audio.avi"}) {
        const QString path = bench::videoFixtures() + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(path))
            sources << path;
    }
    if (sources.isEmpty() || count <= 0 || others < 0) {
        QTextStream(stderr) << "usage: bench_rescan [FILES] [OTHER_MOVIES_PER_DISK] [WORKERS]\n";
        return 2;
    }
    try {
        QTemporaryDir tree;
        // The tree lives in its own temporary folder, apart from the catalogue's, so scanning it
        // never meets the catalogue file.
        const QStringList files = bench::makeVideoTree(tree.path(), sources, count);
        QTemporaryDir dir;
        const QString catalogue = dir.filePath(QStringLiteral("bench.rnk"));
        if (!QFile::copy(templatePath, catalogue))
            throw Error(QStringLiteral("cannot copy the template %1").arg(templatePath));
        {
            Database db;
            db.open(catalogue);
            // One transaction holds both inserts, and the braces end db's life before dm opens the
            // same file.
            db.transaction([&] {
                // The recursive count runs from 1 to 100, so each disk has equal Id and Number,
                // from 1 to 100.
                db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                                       "INSERT INTO Disks (Id, Number, Name) SELECT i, i, 'Disk ' || i FROM n"));
                // With i running from 0 to others*99-1 and IdDisk = 1 + i % 99, disks 1 to 99 get
                // others movies each and disk 100 gets none: for others = 5000 that is 495000
                // rows, with i = 98 on disk 99 and i = 99 back on disk 1. The count is taken in 64
                // bits so that large values do not overflow int.
                db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO Films (IdDisk, NameMain, PathFile, FileName, FileSize) "
                                       "SELECT 1 + i % 99, 'Movie ' || i, '/media/disk/Folder ' || (i % 100) || '/', "
                                       "'Movie ' || i || '.avi', 700 FROM n")
                            .arg(qint64(others) * 99 - 1));
            });
        }
        TdmSource dm;
        dm.setAutomaticBackups(false);
        dm.openCatalogue(catalogue);
        // Disk 100, the empty one, is moved to before the scan.
        if (!dm.tbDisks->locate(QStringLiteral("Id"), 100))
            throw Error(QStringLiteral("no disk 100"));
        out << QStringLiteral("%1 files in 100 folders; a catalogue of 100 disks, %2 movies on the 99 others\n")
                   .arg(files.size())
                   .arg(qint64(others) * 99);
        out.flush();

        TScanOptions options;
        options.Avi = options.Mpg = options.Mp4 = options.SubDirs = true;
        TNullProgress progress;
        TScanSummary summary;
        TScanSettings scanning;
        scanning.reader = defaultReader(workers);
        QElapsedTimer timer;
        timer.start();
        ScanDisk(dm, tree.path(), options, progress, summary, scanning);
        const qint64 scan = timer.nsecsElapsed();
        // A scan that adds a different count from the tree's files would make both timings
        // meaningless, so it stops the run.
        if (summary.added != files.size())
            throw Error(QStringLiteral("the scan added %1 movies of %2").arg(summary.added).arg(files.size()));
        out << QStringLiteral("scan into disk 100                 %1 s\n").arg(bench::seconds(scan), 0, 'f', 3);
        out.flush();

        // The rescan's reader counts what it is given; an unchanged disk gives it nothing.
        qint64 given = 0;
        TScanSettings rescanning;
        const TScanReader pool = defaultReader(workers);
        // The wrapper counts paths before passing them to the same kind of reader, so given sums
        // all three rescans; it captures given and pool by reference, and both outlive the loop.
        rescanning.reader = [&](const QStringList& paths, const std::function<void(int, const TReadResult&)>& done,
                                TProgress* p) {
            given += paths.size();
            pool(paths, done, p);
        };
        qint64 best = 0;
        TRescan r;
        // The first run sets best, and later runs keep the smaller time; r ends as the third run's
        // result.
        for (int run = 0; run < 3; ++run) {
            timer.restart();
            r = RescanDisk(dm, tree.path(), options, progress, rescanning);
            const qint64 ns = timer.nsecsElapsed();
            best = run == 0 ? ns : qMin(best, ns);
        }
        out << QStringLiteral("rescan of the unchanged disk       %1 s (best of 3), %2 unchanged, %3 files given to "
                              "the reader\n")
                   .arg(bench::seconds(best), 0, 'f', 3)
                   .arg(r.count(TRescanEntry::Kind::Unchanged))
                   .arg(given);
        // The ratio prints as a fraction of the scan: a 12 s scan with a 0.4 s rescan prints
        // 1/30.0.
        out << QStringLiteral("the rescan takes 1/%1 of the scan\n").arg(double(scan) / double(best), 0, 'f', 1);
        // SQLite's EXPLAIN QUERY PLAN gives one row per step, and its fourth column (index 3) is
        // the step's text, telling whether Films is searched by an index on IdDisk or scanned
        // whole.
        Statement plan = dm.database().prepare(
            QStringLiteral("EXPLAIN QUERY PLAN SELECT Id, PathFile, FileName, FileSize, NameMain FROM Films WHERE "
                           "IdDisk = ? ORDER BY Id"),
            false);
        plan.bind(1, 100);
        while (plan.step())
            out << QStringLiteral("the disk's movies are read by: %1\n").arg(plan.text(3));
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_rescan: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
