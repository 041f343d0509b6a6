// Scanning a tree of many small video files into a new disk of a fresh catalogue, beside a loop that
// only reads each file with ReadInfoAvi on one thread.
//
//   bench_scan [FILES] [WORKERS] [FIXTURE_FOLDER]
//
// Hard-links the video fixtures into 100 folders, FILES files in all (default 5000), then times:
// the loop that reads every file in this process, one after the other; the add-disk wizard over the
// tree with the default reader (WORKERS files at once, 0: one per core), with the share of it that looking
// for .nfo description files takes when there are none; and the same wizard reading in process. Prints the times and how many times faster than the loop each scan is.
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/progress.h"
#include "media/infoavi.h"
#include "media/nfo.h"
#include "media/scan.h"
#include "videotree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <thread>
#include <unistd.h>

using namespace reelnook;

namespace {

QTextStream out(stdout);

void report(const QString& what, qint64 files, qint64 ns, qint64 loopNs)
{
    out << QStringLiteral("%1  %2 files in %3 s").arg(what, -40).arg(files).arg(bench::seconds(ns), 0, 'f', 3);
    if (loopNs > 0 && ns > 0)
        out << QStringLiteral("  %1x the read loop").arg(double(loopNs) / double(ns), 0, 'f', 2);
    out << '\n';
    out.flush();
}

// Runs the wizard over root into a new catalogue; its time in nanoseconds.
qint64 timeWizard(const QString& templatePath, const QString& root, const TScanSettings& settings, int expected)
{
    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("bench.rnk"));
    if (!QFile::copy(templatePath, catalogue))
        throw Error(QStringLiteral("cannot copy the template %1").arg(templatePath));
    TdmSource dm;
    dm.openCatalogue(catalogue);
    TScanOptions options;
    options.Avi = options.Mpg = options.Mp4 = options.SubDirs = true;
    TNullProgress progress;
    TScanSummary summary;
    QElapsedTimer timer;
    timer.start();
    AddDiskWizard(dm, root, options, progress, summary, settings);
    const qint64 ns = timer.nsecsElapsed();
    if (summary.added != expected)
        throw Error(QStringLiteral("the scan added %1 movies of %2").arg(summary.added).arg(expected));
    return ns;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 5000;
    const int workers = args.size() > 2 ? args[2].toInt() : 0;
    const QString fixtures = args.size() > 3 ? args[3] : bench::videoFixtures();
    const QString templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/Empty.rnk");

    QStringList sources;
    for (const char* name : {"xvid-mp3.avi", "h264-aac.mp4", "mpeg2-mp2.mpg", "two-audio.avi", "no-audio.avi"}) {
        const QString path = fixtures + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(path))
            sources << path;
    }
    if (sources.isEmpty() || count <= 0) {
        QTextStream(stderr) << "usage: bench_scan [FILES] [WORKERS] [FIXTURE_FOLDER]\n(no fixtures in " << fixtures
                            << ")\n";
        return 2;
    }
    QTemporaryDir tree;
    const QStringList files = bench::makeVideoTree(tree.path(), sources, count);
    out << QStringLiteral("%1 files in 100 folders, %2 processor cores, workers %3\n")
               .arg(files.size())
               .arg(std::thread::hardware_concurrency())
               .arg(workers == 0 ? QStringLiteral("one per core") : QString::number(workers));

    try {
        QElapsedTimer timer;
        timer.start();
        qint64 failed = 0;
        for (const QString& f : files)
            failed += ReadInfoAvi(f).Failed ? 1 : 0;
        const qint64 loop = timer.nsecsElapsed();
        report(QStringLiteral("ReadInfoAvi loop, one thread"), files.size(), loop, 0);

        timer.restart();
        int read = 0;
        defaultReader(workers)(
            files, [&](int, const TReadResult&) { ++read; }, nullptr);
        report(QStringLiteral("default reader only, nothing stored"), read, timer.nsecsElapsed(), loop);

        TScanSettings pooled;
        pooled.reader = defaultReader(workers);
        const qint64 wizard = timeWizard(templatePath, tree.path(), pooled, int(files.size()));
        report(QStringLiteral("wizard, default reader"), files.size(), wizard, loop);

        // What looking for a description file beside each video adds to that scan when there is none:
        // the look the scan makes for every file, alone.
        timer.restart();
        int described = 0;
        for (const QString& f : files)
            described += nfo::FindNfoFile(f, false).isEmpty() ? 0 : 1;
        const qint64 look = timer.nsecsElapsed();
        out << QStringLiteral("%1  %2 files in %3 s  %4 % of the wizard (goal: at most 10 %)\n")
                   .arg(QStringLiteral("looking for .nfo files (none there)"), -40)
                   .arg(files.size())
                   .arg(bench::seconds(look), 0, 'f', 3)
                   .arg(100.0 * double(look) / double(wizard), 0, 'f', 2);
        if (described != 0)
            throw Error(QStringLiteral("%1 description files found where there are none").arg(described));

        // The storing alone: every file's data read beforehand and handed over at once.
        QList<TReadResult> results(files.size());
        defaultReader(workers)(
            files, [&](int i, const TReadResult& r) { results[i] = r; }, nullptr);
        TScanSettings stored;
        stored.reader = [&](const QStringList& paths, const std::function<void(int, const TReadResult&)>& done,
                            TProgress*) {
            for (int i = 0; i < paths.size(); ++i)
                done(i, results.value(files.indexOf(paths[i])));
        };
        report(QStringLiteral("wizard, data read beforehand"), files.size(),
               timeWizard(templatePath, tree.path(), stored, int(files.size())), loop);

        TScanSettings inProcess;
        inProcess.reader = inProcessReader();
        report(QStringLiteral("wizard, reading in process"), files.size(),
               timeWizard(templatePath, tree.path(), inProcess, int(files.size())), loop);
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_scan: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
