// Reading the technical data of many small video files, beside merely walking the same folder tree.
//
//   bench_infoavi [FILES] [FIXTURE_FOLDER]
//
// Copies the video fixtures into a tree of FILES files (default 3000) in a temporary folder, then
// times a walk that only takes each file's size, ReadInfoAvi on every file in one thread, the
// same split over two threads, and the reader pool (worker processes) with one and with two workers.
#include "media/infoavi.h"
#include "media/readerpool.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <thread>
#include <vector>

using namespace reelnook;

namespace {

// Copies fixture videos into a generated folder tree and times five passes over it, each reported
// by report(). Only fixtures for which ReadInfoAvi yields a non-empty video codec are used. The
// pool passes read one file first so that starting the worker process falls outside the timing.
QTextStream out(stdout);

QString defaultFixtures()
{
    // Resolves the folder from the source file's path at compile time, so the default works only
    // where the source tree is present.
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tests/data/video");
}

// Puts 25 files in a folder and 10 folders in a disk. For i = 537 this gives Disk 2 (537 / 250),
// Folder 1 (537 / 25 = 21, then 21 % 10), and "Movie 537". Each folder is created only at its
// first file. Failed copies are left out of the list, so it can be shorter than count.
QStringList makeTree(const QString& root, const QStringList& sources, int count)
{
    QStringList files;
    constexpr int perFolder = 25;
    for (int i = 0; i < count; ++i) {
        const QString folder =
            QStringLiteral("%1/Disk %2/Folder %3").arg(root).arg(i / (perFolder * 10)).arg(i / perFolder % 10);
        if (i % perFolder == 0)
            QDir().mkpath(folder);
        const QString source = sources[i % sources.size()];
        const QString path = QStringLiteral("%1/Movie %2.%3").arg(folder).arg(i).arg(QFileInfo(source).suffix());
        if (QFile::copy(source, path))
            files << path;
    }
    return files;
}

void report(const char* what, qint64 files, qint64 ns)
{
    // An elapsed time of zero gives a rate of 0 instead of a division by zero.
    const double seconds = double(ns) / 1e9;
    out << QStringLiteral("%1  %2 files in %3 s  %4 files/s\n")
               .arg(QLatin1String(what), -28)
               .arg(files)
               .arg(seconds, 0, 'f', 3)
               .arg(seconds > 0 ? double(files) / seconds : 0.0, 0, 'f', 0);
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int count = args.size() > 0 ? args[0].toInt() : 3000;
    const QString fixtures = args.size() > 1 ? args[1] : defaultFixtures();

    QStringList sources;
    for (const QFileInfo& f : QDir(fixtures).entryInfoList(QDir::Files, QDir::Name))
        if (ReadInfoAvi(f.absoluteFilePath()).CodecVideo.size() > 0)
            sources << f.absoluteFilePath();
    // Exits with status 1 when no fixture qualifies or the file count is not positive.
    if (sources.isEmpty() || count <= 0) {
        QTextStream(stderr) << "bench_infoavi: no video files in " << fixtures << '\n';
        return 1;
    }

    QTemporaryDir dir;
    const QStringList files = makeTree(dir.path(), sources, count);
    out << "video kinds: " << sources.size() << ", files in the tree: " << files.size() << '\n';

    QElapsedTimer timer;
    timer.start();
    qint64 walked = 0;
    qint64 bytes = 0;
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
        ++walked;
    }
    report("walk and stat", walked, timer.nsecsElapsed());

    timer.restart();
    int failed = 0;
    for (const QString& f : files)
        failed += ReadInfoAvi(f).Failed ? 1 : 0;
    report("ReadInfoAvi, 1 thread", files.size(), timer.nsecsElapsed());

    timer.restart();
    // The shared atomic counter hands out indexes; each thread takes next++ until it passes the
    // end, so every file is read exactly once. Failures are not counted in this pass.
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < files.size(); i = next++)
                ReadInfoAvi(files[i]);
        });
    for (auto& t : threads)
        t.join();
    report("ReadInfoAvi, 2 threads", files.size(), timer.nsecsElapsed());

    for (int workers : {1, 2}) {
        TReaderPool::Options options;
        options.workers = workers;
        TReaderPool pool(options);
        pool.readOne(files.first()); // the worker's start is not counted
        timer.restart();
        int stopped = 0;
        // Only readers that stopped are counted here; other statuses are ignored.
        pool.read(files, [&](int, const TReadResult& r) {
            stopped += r.status == TReadResult::Status::ReaderStopped ? 1 : 0;
        });
        report(workers == 1 ? "reader pool, 1 worker" : "reader pool, 2 workers", files.size(), timer.nsecsElapsed());
        if (stopped > 0)
            out << "reader stopped on " << stopped << " files\n";
    }

    // The failure count comes from the single-thread pass alone.
    out << "Failed records: " << failed << " of " << files.size() << " (" << bytes / 1024 << " KiB in the tree)\n";
    return 0;
}
