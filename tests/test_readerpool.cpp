// Reading video files in worker processes: the same records as reading in this process, and a file
// that crashes or stalls a worker costs that file only.
#include "common/i18n.h"
#include "common/progress.h"
#include "helpers/testenv.h"
#include "media/readerpool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace reelnook;
using Status = TReadResult::Status;

Q_DECLARE_METATYPE(reelnook::TReadResult::Status)

namespace {

QString video(const QString& name)
{
    return test::testDataPath(QStringLiteral("video/") + name);
}

QString describe(const TInfoAvi& i)
{
    return QString::fromLatin1(infoavi::toBytes(i).toHex()) + QLatin1Char(' ') +
           QStringList{i.FormatFilm, i.LengthFilm, i.PathFile, i.FileName, i.CodecVideo, i.CodecAudio,
                       QString::number(i.BitRateVideo), QString::number(i.BitRateAudio), QString::number(i.CountTrack)}
               .join(QLatin1Char('|'));
}

// Writes a copy of a fixture under a name given as the bytes of the file system.
bool copyAs(const QString& fixture, const QByteArray& path)
{
    QFile in(video(fixture));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    FILE* out = std::fopen(path.constData(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(data.constData(), 1, size_t(data.size()), out) == size_t(data.size());
    return std::fclose(out) == 0 && ok;
}

// The processes whose parent is this test, zombies included.
QList<qint64> childProcesses()
{
    QList<qint64> found;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("PPid:") && line.mid(5).trimmed() == self)
                found << entry.toLongLong();
    }
    return found;
}

bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

TReaderPool::Options options(int workers, int timeLimitMs = 20000)
{
    TReaderPool::Options o;
    o.workers = workers;
    o.timeLimitMs = timeLimitMs;
    return o;
}

} // namespace

class TestReaderPool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Copies of a good fixture under the names on which the reader misbehaves in its test mode.
    QString marked(const char* marker)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(marker) + QStringLiteral(".avi"));
        if (!QFile::exists(path))
            QFile::copy(video(QStringLiteral("xvid-mp3.avi")), path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("REELNOOK_READER", RN_READER);
        qputenv("REELNOOK_READER_FAULTS", "1");
        QVERIFY(QFileInfo(TReaderPool::readerProgram()).isExecutable());
    }

    void cleanupTestCase() { QCOMPARE(childProcesses(), QList<qint64>()); }

    void sameRecordsAsInThisProcess_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Status>("status");
        QTest::newRow("xvid-mp3.avi") << QStringLiteral("xvid-mp3.avi") << Status::Read;
        QTest::newRow("h264-aac.mp4") << QStringLiteral("h264-aac.mp4") << Status::Read;
        QTest::newRow("mpeg2-mp2.mpg") << QStringLiteral("mpeg2-mp2.mpg") << Status::Read;
        QTest::newRow("two-audio.avi") << QStringLiteral("two-audio.avi") << Status::Read;
        QTest::newRow("mpeg4-aac-stats.mkv") << QStringLiteral("mpeg4-aac-stats.mkv") << Status::Read;
        QTest::newRow("mpeg4-aac.mkv") << QStringLiteral("mpeg4-aac.mkv") << Status::BitRatesUnknown;
        QTest::newRow("no-audio.avi") << QStringLiteral("no-audio.avi") << Status::BitRatesUnknown;
        QTest::newRow("not-a-video.avi") << QStringLiteral("not-a-video.avi") << Status::Unreadable;
        QTest::newRow("empty.avi") << QStringLiteral("empty.avi") << Status::Unreadable;
    }

    void sameRecordsAsInThisProcess()
    {
        QFETCH(QString, file);
        QFETCH(Status, status);
        const TInfoAvi here = ReadInfoAvi(video(file));
        TReaderPool pool(options(1));
        const TReadResult r = pool.readOne(video(file));
        QCOMPARE(r.status, status);
        QCOMPARE(ReadResultOf(here).status, status);
        QCOMPARE(describe(r.info), describe(here));
        QCOMPARE(r.reason.isEmpty(), status != Status::Unreadable);
    }

    void allFixturesAtOnce()
    {
        const QStringList names = QDir(video(QString())).entryList(QDir::Files, QDir::Name);
        QVERIFY(names.size() >= 9);
        QStringList paths;
        for (int round = 0; round < 3; ++round)
            for (const QString& n : names)
                paths << video(n);
        TReaderPool pool(options(3));
        QList<int> seen;
        pool.read(paths, [&](int index, const TReadResult& r) {
            seen << index;
            QCOMPARE(describe(r.info), describe(ReadInfoAvi(paths[index])));
        });
        std::sort(seen.begin(), seen.end());
        QList<int> all;
        for (int i = 0; i < paths.size(); ++i)
            all << i;
        QCOMPARE(seen, all);
        QVERIFY(pool.workerIds().size() <= 3);
    }

    // A file that ends its worker is ReaderStopped; the worker is ended, a new one reads the next file.
    // The file after it, already handed to the worker that stopped, is read by the new one: only the
    // file the worker stopped on is lost, also when the next one stops a worker too.
    void stoppedReaderCostsOneFile_data()
    {
        QTest::addColumn<QString>("bad");
        // Damaged copies of the fixtures (tests/data/video/damaged/make-damaged.py).
        QTest::newRow("damaged Matroska file crashes the library")
            << video(QStringLiteral("damaged/crash-mpeg4-aac-stats.mkv"));
        QTest::newRow("damaged MP4 file keeps the library busy") << video(QStringLiteral("damaged/hang-h264-aac.mp4"));
        // The reader's test mode, for each way of stopping; no damaged file was found that makes the
        // library take more than the memory limit every time.
        QTest::newRow("crash") << QStringLiteral("rn-crash");
        QTest::newRow("runs over its time") << QStringLiteral("rn-hang");
#ifndef REELNOOK_SANITIZE // the sanitizer build lifts the memory limit
        QTest::newRow("takes too much memory") << QStringLiteral("rn-hungry");
#endif
    }

    void stoppedReaderCostsOneFile()
    {
        QFETCH(QString, bad);
        if (bad.startsWith(QLatin1String("rn-")))
            bad = marked(bad.toLatin1().constData());
        const QStringList paths{video(QStringLiteral("xvid-mp3.avi")), bad, video(QStringLiteral("h264-aac.mp4")), bad,
                                bad, video(QStringLiteral("mpeg2-mp2.mpg"))};
        const QList<int> stopped{1, 3, 4};
        // Every worker the pool starts writes its process id to a log before it becomes the reader.
        const QString log = m_dir.filePath(QStringLiteral("started.log"));
        QFile::remove(log);
        const QString wrapper = m_dir.filePath(QStringLiteral("logging-reader"));
        {
            QFile script(wrapper);
            QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
            script.write("#!/bin/sh\necho $$ >>'" + QFile::encodeName(log) + "'\nexec '" + RN_READER + "' \"$@\"\n");
            script.close();
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        const auto started = [&] {
            QList<qint64> pids;
            QFile f(log);
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& line : f.readAll().split('\n'))
                    if (!line.isEmpty())
                        pids << line.toLongLong();
            return pids;
        };
        const auto ended = [&] {
            int n = 0;
            for (qint64 pid : started())
                n += processGone(pid) ? 1 : 0;
            return n;
        };
        qputenv("REELNOOK_READER", QFile::encodeName(wrapper));
        TReaderPool pool(options(1, 3000));
        QList<TReadResult> results(paths.size());
        QList<int> order;
        int stopsReported = 0;
        pool.read(paths, [&](int index, const TReadResult& r) {
            order << index;
            results[index] = r;
            QVERIFY(pool.workerIds().size() <= 1);
            // The worker that stopped is ended, and its exit taken, before its file is reported.
            if (stopped.contains(index))
                QVERIFY(ended() >= ++stopsReported);
        });
        qputenv("REELNOOK_READER", RN_READER);
        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4, 5})); // one worker: in turn
        for (int i : {0, 2, 5}) {
            QCOMPARE(results[i].status, Status::Read);
            QCOMPARE(describe(results[i].info), describe(ReadInfoAvi(paths[i])));
        }
        for (int i : stopped) {
            QCOMPARE(results[i].status, Status::ReaderStopped);
            QCOMPARE(results[i].reason, TR("the reader stopped on this file"));
            QCOMPARE(results[i].info.PathFile, QFileInfo(bad).absolutePath() + QLatin1Char('/'));
            QVERIFY(results[i].info.Failed);
        }
        // One worker at first and one new one after each stop; the ended ones are gone, the last one
        // stays for the next call.
        const QList<qint64> pids = started();
        QCOMPARE(pids.size(), 1 + stopped.size());
        for (qsizetype i = 0; i + 1 < pids.size(); ++i)
            QVERIFY(processGone(pids[i]));
        QCOMPARE(pool.workerIds(), QList<qint64>{pids.last()});
        QCOMPARE(childProcesses(), QList<qint64>{pids.last()});
    }

    // The time limit is one file's: a worker that goes on to the next file it holds starts its time
    // again. Four slow files (400 ms each) queued on one worker under a 1 s limit are all read, although
    // together they take longer than the limit.
    void timeLimitRestartsForEachFile()
    {
        QStringList paths;
        for (const char* name : {"rn-slow-1", "rn-slow-2", "rn-slow-3", "rn-slow-4"})
            paths << marked(name);
        TReaderPool pool(options(1, 1000));
        QList<TReadResult> results(paths.size());
        QList<int> order;
        pool.read(paths, [&](int index, const TReadResult& r) {
            order << index;
            results[index] = r;
        });
        QCOMPARE(order, (QList<int>{0, 1, 2, 3}));
        for (qsizetype i = 0; i < results.size(); ++i) {
            QVERIFY2(results[i].status == Status::Read, qPrintable(QString::number(i) + QLatin1Char(' ') + results[i].reason));
            QCOMPARE(results[i].info.FileName, QFileInfo(paths[i]).fileName());
        }
        QCOMPARE(pool.workerIds().size(), 1);
    }

    void readerInTestModeReadsMarkedNamesOnlyWhenAsked()
    {
        qunsetenv("REELNOOK_READER_FAULTS");
        TReaderPool pool(options(1));
        const TReadResult r = pool.readOne(marked("rn-crash"));
        qputenv("REELNOOK_READER_FAULTS", "1");
        QCOMPARE(r.status, Status::Read);
        QCOMPARE(r.info.FileName, QStringLiteral("rn-crash.avi"));
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("cancelAtOnce");
        QTest::newRow("before the first file") << true;
        QTest::newRow("while two workers hang") << false;
    }

    void cancel()
    {
        QFETCH(bool, cancelAtOnce);
        const QString good = video(QStringLiteral("xvid-mp3.avi"));
        const QStringList paths{good, marked("rn-hang"), marked("rn-hang"), good, good, good};
        // The time limit is far away: only the cancel can end the hanging workers.
        TReaderPool pool(options(3, 600000));
        TNullProgress progress;
        if (cancelAtOnce)
            progress.cancel();
        QList<int> reported;
        QList<qint64> busy;
        pool.read(
            paths,
            [&](int index, const TReadResult& r) {
                reported << index;
                QCOMPARE(r.status, Status::Read);
                busy = pool.workerIds();
                progress.cancel();
            },
            &progress);
        if (cancelAtOnce) {
            QCOMPARE(reported, QList<int>());
        } else {
            QCOMPARE(reported, QList<int>{0});
            QCOMPARE(busy.size(), 3);
            // The two that hung were ended (the one that read the first file may be ended too, when it
            // had gone on to the next); the pool reads again afterwards.
            int ended = 0;
            for (qint64 pid : busy)
                if (!pool.workerIds().contains(pid)) {
                    QVERIFY(processGone(pid));
                    ++ended;
                }
            QVERIFY(ended >= 2);
        }
        QCOMPARE(pool.readOne(good).status, Status::Read);
    }

    // A done that throws leaves the call; the next call's files get their own records, not the
    // answers the workers were still working on.
    void callEndedByAThrowingDone()
    {
        TReaderPool pool(options(3));
        struct Stop
        {
        };
        try {
            pool.read({video(QStringLiteral("xvid-mp3.avi")), video(QStringLiteral("two-audio.avi")),
                       video(QStringLiteral("mpeg4-aac.mkv"))},
                      [](int, const TReadResult&) { throw Stop(); });
            QFAIL("done did not run");
        } catch (const Stop&) {
        }
        const QStringList paths{video(QStringLiteral("h264-aac.mp4")), video(QStringLiteral("mpeg2-mp2.mpg")),
                                video(QStringLiteral("no-audio.avi"))};
        QList<int> seen;
        pool.read(paths, [&](int index, const TReadResult& r) {
            seen << index;
            QCOMPARE(describe(r.info), describe(ReadInfoAvi(paths[index])));
        });
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, (QList<int>{0, 1, 2}));
    }

    void noProcessLeftBehind()
    {
        QCOMPARE(childProcesses(), QList<qint64>());
        QList<qint64> pids;
        {
            TReaderPool pool(options(2, 2000));
            pool.read({video(QStringLiteral("xvid-mp3.avi")), marked("rn-crash"), marked("rn-hang"),
                       video(QStringLiteral("h264-aac.mp4")), video(QStringLiteral("no-audio.avi"))},
                      [&](int, const TReadResult&) {});
            // Two files at once after the stops: the pool runs two workers again.
            const QString good = video(QStringLiteral("xvid-mp3.avi"));
            pool.read({good, good, good, good}, [&](int, const TReadResult&) { pids = pool.workerIds(); });
            QVERIFY(!pids.isEmpty());
            QList<qint64> running = childProcesses();
            std::sort(running.begin(), running.end());
            std::sort(pids.begin(), pids.end());
            QCOMPARE(running, pids);
        }
        QCOMPARE(childProcesses(), QList<qint64>());
        for (qint64 pid : pids)
            QVERIFY(processGone(pid));
    }

    void pathsThatAreNoReadableFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("named pipe") << QStringLiteral("fifo");
        QTest::newRow("device") << QStringLiteral("device");
        QTest::newRow("no read permission") << QStringLiteral("unreadable");
    }

    void pathsThatAreNoReadableFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("movie.avi"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("movie.avi")));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/zero");
        if (kind == QLatin1String("unreadable")) {
            QVERIFY(QFile::copy(video(QStringLiteral("xvid-mp3.avi")), path));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
                QSKIP("running as a user who reads every file");
        }
        TReaderPool pool(options(1));
        const TReadResult r = pool.readOne(path);
        QCOMPARE(r.status, Status::Unreadable);
        QCOMPARE(r.reason, TR("not a readable regular file"));
        QVERIFY(r.info.Failed);
        QVERIFY(NothingRead(r.info));
        QCOMPARE(r.info.PathFile, QFileInfo(path).absolutePath() + QLatin1Char('/'));
    }

    void namesOfAnyBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Latin-1, not UTF-8") << QByteArray("Caf\xe9 1979.avi") << QStringLiteral("Caf\ufffd 1979.avi");
        QTest::newRow("stray bytes") << QByteArray("\xff\xfe movie.avi") << QStringLiteral("\ufffd\ufffd movie.avi");
        QTest::newRow("line break") << QByteArray("two\nlines.avi") << QStringLiteral("two\nlines.avi");
        QTest::newRow("UTF-8 Cyrillic") << QByteArray("\xd0\x9e\xd1\x82\xd0\xbf\xd1\x83\xd1\x81\xd0\xba.avi")
                                        << QStringLiteral("Отпуск.avi");
    }

    void namesOfAnyBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        QVERIFY(copyAs(QStringLiteral("xvid-mp3.avi"), path));
        TReaderPool pool(options(1));
        const TReadResult r = pool.readOneFile(path);
        QCOMPARE(r.status, Status::Read);
        QCOMPARE(r.info.FileName, shown);
        QCOMPARE(r.info.PathFile, dir.path() + QLatin1Char('/'));
        QCOMPARE(r.info.CodecVideo, QStringLiteral("XviD"));
        QCOMPARE(describe(r.info), describe(ReadInfoAviFile(path)));
        QCOMPARE(::unlink(path.constData()), 0); // a name Qt cannot give back is removed here
    }

    void readerProgramMissing()
    {
        qputenv("REELNOOK_READER", "/nonexistent/reelnook-reader");
        TReaderPool pool(options(1));
        const TReadResult r = pool.readOne(video(QStringLiteral("xvid-mp3.avi")));
        qputenv("REELNOOK_READER", RN_READER);
        QCOMPARE(r.status, Status::ReaderStopped);
        QVERIFY2(r.reason.contains(QLatin1String("/nonexistent/reelnook-reader")), qPrintable(r.reason));
        QCOMPARE(pool.workerIds(), QList<qint64>());
    }
};

QTEST_GUILESS_MAIN(TestReaderPool)
#include "test_readerpool.moc"
