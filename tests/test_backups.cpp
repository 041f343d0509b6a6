// Backups of catalogues: the check, the copy through the backup interface, rotation, restore and its
// undoing, a copy taken while another connection writes, and folders where no backup can be written.
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// Opens a catalogue as the program does (its text functions, the write-ahead log).
void openCatalogue(Database& db, const QString& path)
{
    db.open(path);
    Catalogues::prepareConnection(db);
    Catalogues::useWriteAheadLog(db);
}

// Adds disks with movies each, in one transaction. The names are long enough that a few hundred movies
// take many pages.
void addDisks(const QString& path, int disks, int moviesEach)
{
    Database db;
    openCatalogue(db, path);
    db.transaction([&] {
        const qint64 first = scalar(db, QStringLiteral("SELECT coalesce(max(Number), 0) FROM Disks")) + 1;
        for (int d = 0; d < disks; ++d) {
            Statement disk = db.prepare(QStringLiteral("INSERT INTO Disks (Number, Name) VALUES (?, ?)"));
            disk.bind(1, first + d).bind(2, QStringLiteral("Disk %1").arg(first + d)).run();
            const qint64 id = db.lastInsertRowId();
            for (int m = 0; m < moviesEach; ++m) {
                Statement movie = db.prepare(QStringLiteral("INSERT INTO Films (IdDisk, NameMain, Info) VALUES (?, ?, ?)"));
                movie.bind(1, id)
                    .bind(2, QStringLiteral("Movie %1 of disk %2").arg(m).arg(first + d))
                    .bind(3, QString(200, QLatin1Char('x')))
                    .run();
            }
        }
    });
}

struct Counts
{
    qint64 disks = -1;
    qint64 movies = -1;
    bool operator==(const Counts&) const = default;
};

Counts countsOf(const QString& path)
{
    Database db;
    db.open(path, Database::OpenMode::ReadOnly);
    return {scalar(db, QStringLiteral("SELECT count(*) FROM Disks")), scalar(db, QStringLiteral("SELECT count(*) FROM Films"))};
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestBackups : public QObject
{
    Q_OBJECT

private slots:
    void damagedCatalogueRefusedAndRestored();
    void rotationKeepsNewest_data();
    void rotationKeepsNewest();
    void restoreCanBeUndone();
    void backupWhileAnotherConnectionWrites();
    void noBackupWhereNoneCanBeWritten();
    void copyCutShortIsRemovedLater();
    void automaticBackups();
    void keepSetting_data();
    void keepSetting();
};

void TestBackups::damagedCatalogueRefusedAndRestored()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 10, 30);
    const Counts good = countsOf(path);
    const QString backup = Backups::take(path, 10);
    QCOMPARE(Backups::check(path), QString());
    addDisks(path, 1, 1); // after the backup: lost with the damage
    QVERIFY(damageMoviesPage(path));
    QVERIFY2(!Backups::check(path).isEmpty(), "the damage is not seen by the check");

    // The catalogue still opens: the check that runs after the window shows finds the damage and offers
    // the newest backup that passes.
    TdmSource dm;
    dm.openCatalogue(path);
    QVERIFY(!dm.isReadOnly());
    TCatalogueCheck check;
    QSignalSpy finished(&check, &TCatalogueCheck::finished);
    check.start(path, 10);
    QVERIFY(finished.wait(20000));
    const auto result = finished.first().first().value<TCatalogueCheck::Result>();
    QCOMPARE(result.path, path);
    QVERIFY(!result.problems.isEmpty());
    QCOMPARE(result.newestGood, backup);
    QVERIFY(result.backupTaken.isEmpty()); // a damaged catalogue is not backed up as a good one

    QSignalSpy readOnly(&dm, &TdmSource::readOnlyChanged);
    dm.switchToReadOnly(result.problems);
    QCOMPARE(readOnly.size(), 1);
    QVERIFY(dm.isReadOnly());
    QVERIFY(!dm.tbDisks->canModify());
    QVERIFY_THROWS_EXCEPTION(Error, dm.database().begin());
    QCOMPARE(dm.readOnlyReason(), result.problems);
    dm.closeCatalogue();

    const QString kept = Backups::restore(path, result.newestGood, 10);
    QCOMPARE(Backups::check(path, true), QString());
    QCOMPARE(countsOf(path), good);
    // The damaged file was kept as it was, for what can still be read from it.
    QVERIFY(QFileInfo(kept).isFile());
    QVERIFY(!Backups::check(kept).isEmpty());
    QVERIFY(Backups::newestGood(path) != kept);

    dm.openCatalogue(path);
    QVERIFY(!dm.isReadOnly());
    QCOMPARE(dm.tbDisks->recordCount(), int(good.disks));

    // A damaged backup is never put in place.
    dm.closeCatalogue();
    QVERIFY_THROWS_EXCEPTION(Error, Backups::restore(path, kept, 10));
    QCOMPARE(countsOf(path), good);
}

void TestBackups::rotationKeepsNewest_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("taken");
    QTest::newRow("one") << 1 << 3;
    QTest::newRow("three of six") << 3 << 6;
    QTest::newRow("fewer than kept") << 10 << 4;
}

void TestBackups::rotationKeepsNewest()
{
    QFETCH(int, keep);
    QFETCH(int, taken);
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    const QString other = env.newCatalogue(QStringLiteral("home_2"));
    const QString otherBackup = Backups::take(other, 1);

    QStringList paths;
    for (int i = 0; i < taken; ++i) {
        addDisks(path, 1, 0); // each backup holds one disk more
        paths << Backups::take(path, keep);
    }
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), taken); // several within one second differ

    const QList<Backups::Entry> entries = Backups::list(path);
    QCOMPARE(entries.size(), qMin(keep, taken));
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].path, paths[taken - 1 - i]); // newest first
        QCOMPARE(entries[i].disks, taken - i);
        QCOMPARE(entries[i].movies, 0);
        QCOMPARE(entries[i].size, QFileInfo(entries[i].path).size());
        QVERIFY(entries[i].taken.isValid());
        QVERIFY(qAbs(entries[i].taken.secsTo(QDateTime::currentDateTime())) < 3600);
        QVERIFY(QFileInfo(entries[i].path).fileName().startsWith(QStringLiteral("home-")));
    }
    // Another catalogue's backups are not counted, nor removed.
    QVERIFY(QFileInfo(otherBackup).isFile());
    QCOMPARE(Backups::list(other).size(), 1);
    QVERIFY(Backups::takenToday(path));
    // Only whole backups in the folder: no temporary copy, no journal.
    for (const QString& f : filesIn(Backups::folderFor(path)))
        QVERIFY2(f.endsWith(QStringLiteral(".rnk")) && !f.startsWith(QLatin1Char('.')), qPrintable(f));
}

void TestBackups::restoreCanBeUndone()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 3, 2);
    const Counts before = countsOf(path);
    const QString backup = Backups::take(path, 10);
    addDisks(path, 2, 5);
    const Counts after = countsOf(path);
    QVERIFY(before != after);

    const QString kept = Backups::restore(path, backup, 10);
    QCOMPARE(countsOf(path), before);
    QCOMPARE(Backups::list(path).first().path, kept);
    QCOMPARE(Backups::list(path).first().disks, int(after.disks));

    // The catalogue works after the restore: it opens, takes a change and keeps it.
    {
        TdmSource dm;
        dm.openCatalogue(path);
        QCOMPARE(dm.tbDisks->recordCount(), int(before.disks));
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Number"), 99);
        dm.tbDisks->post();
    }
    const Counts changed{before.disks + 1, before.movies};
    QCOMPARE(countsOf(path), changed);

    // Undoing it: the copy kept before the restore is restored.
    const QString keptAgain = Backups::restore(path, kept, 10);
    QCOMPARE(countsOf(path), after);
    QCOMPARE(countsOf(keptAgain), changed);
    QCOMPARE(Backups::check(path, true), QString());
}

void TestBackups::backupWhileAnotherConnectionWrites()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 1, 3);

    // Another connection adds a disk with three movies per transaction, all the time.
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    QString writerError;
    std::thread writer([&] {
        try {
            Database db;
            openCatalogue(db, path);
            while (!stop) {
                db.transaction([&] {
                    Statement disk = db.prepare(QStringLiteral("INSERT INTO Disks (Number, Name) VALUES (?, 'w')"));
                    disk.bind(1, commits.load() + 100).run();
                    const qint64 id = db.lastInsertRowId();
                    for (int m = 0; m < 3; ++m) {
                        Statement movie = db.prepare(QStringLiteral("INSERT INTO Films (IdDisk, NameMain, Info) VALUES (?, 'm', ?)"));
                        movie.bind(1, id).bind(2, QString(500, QLatin1Char('y'))).run();
                    }
                });
                ++commits;
            }
        } catch (const Error& e) {
            writerError = e.message();
        }
    });
    while (commits < 20)
        QThread::msleep(5);

    QSet<qint64> seen;
    for (int i = 0; i < 6; ++i) {
        const QString backup = Backups::take(path, 100);
        QCOMPARE(Backups::check(backup, true), QString());
        const Counts c = countsOf(backup);
        // A committed state: every disk with its three movies, none half there.
        QCOMPARE(c.movies, 3 * c.disks);
        QVERIFY(c.disks >= 21);
        seen << c.disks;
    }
    stop = true;
    writer.join();
    QCOMPARE(writerError, QString());
    QVERIFY2(seen.size() > 1, "the writer did not write while the backups were taken");
}

void TestBackups::noBackupWhereNoneCanBeWritten()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 20, 40);

    // A folder that cannot be made, whoever runs the test: its parent is a file.
    const QString blocker = env.root() + QStringLiteral("/blocker");
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString unwritable = blocker + QStringLiteral("/Backups");
    QVERIFY_THROWS_EXCEPTION(Error, Backups::take(path, 10, unwritable));

    // A full disk: the file size limit stops the copy part way, and nothing of it is left.
    const QString folder = env.root() + QStringLiteral("/full");
    QVERIFY(QDir().mkpath(folder));
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit previous;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit small = previous;
    small.rlim_cur = QFileInfo(path).size() / 2;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        Backups::take(path, 10, folder);
    } catch (const Error& e) {
        message = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY2(!message.isEmpty(), "a copy larger than the space was reported as made");
    QCOMPARE(filesIn(folder), QStringList());

    // The catalogue opens and changes as ever; the user is told once.
    TdmSource dm;
    dm.setBackupFolder(unwritable);
    QSignalSpy failed(&dm, &TdmSource::backupFailed);
    dm.openCatalogue(path);
    QVERIFY(!dm.isReadOnly());
    QCOMPARE(dm.backupBeforeChange(), QString());
    dm.tbDisks->first();
    dm.tbDisks->remove(); // a disk with movies: another backup that cannot be made
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(QDir::toNativeSeparators(unwritable)));
    QCOMPARE(dm.tbDisks->recordCount(), 19);
    dm.closeCatalogue();
    QCOMPARE(countsOf(path).disks, 19);

    // A restore that cannot keep the catalogue as it is first changes nothing.
    const QString good = Backups::take(path, 10);
    addDisks(path, 1, 0);
    QVERIFY_THROWS_EXCEPTION(Error, Backups::restore(path, good, 10, unwritable));
    QCOMPARE(countsOf(path).disks, 20);
}

void TestBackups::copyCutShortIsRemovedLater()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    const QString folder = Backups::folderFor(path);
    QVERIFY(QDir().mkpath(folder));
    // The copy of a program that was killed while it wrote it, and one of a program still at work.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString stale = folder + QStringLiteral(".home-20240101-120000.rnk.%1.part").arg(deadPid);
    const QString running = folder + QStringLiteral(".home-20240101-120001.rnk.%1.part").arg(QCoreApplication::applicationPid());
    for (const QString& f : {stale, running}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
    }
    QCOMPARE(Backups::list(path).size(), 0); // neither is a backup

    Backups::take(path, 10);
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(running));
    QCOMPARE(Backups::list(path).size(), 1);
}

void TestBackups::automaticBackups()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 2, 0);
    addDisks(path, 1, 2);
    TdmSource dm;
    dm.openCatalogue(path);
    const auto count = [&] { return Backups::list(path).size(); };
    QCOMPARE(count(), 0); // opening alone: the daily backup is the window's, after the check

    // A disk without movies goes without a backup; one with movies takes one first.
    dm.tbDisks->first();
    QCOMPARE(dm.tbMovies->recordCount(), 0);
    dm.tbDisks->remove();
    QCOMPARE(count(), 0);
    dm.tbDisks->last();
    QCOMPARE(dm.tbMovies->recordCount(), 2);
    const Counts beforeDelete = countsOf(path);
    dm.tbDisks->remove();
    QCOMPARE(count(), 1);
    QCOMPARE(countsOf(Backups::list(path).first().path), beforeDelete);

    dm.setAutomaticBackups(false);
    QCOMPARE(dm.backupBeforeChange(), QString());
    QCOMPARE(count(), 1);
    dm.closeCatalogue();

    // Before a schema upgrade: a catalogue of this program at an older version (here the version before
    // the first, with no tables yet) is copied before it is brought up to date.
    const QString old = env.baseFolder() + QStringLiteral("old.rnk");
    {
        Database db;
        db.open(old, Database::OpenMode::ReadWriteCreate);
        db.exec(QStringLiteral("PRAGMA application_id = %1").arg(Catalogues::ApplicationId));
    }
    TdmSource upgrading;
    upgrading.openCatalogue(old);
    const QList<Backups::Entry> backups = Backups::list(old);
    QCOMPARE(backups.size(), 1);
    Database copy;
    copy.open(backups.first().path, Database::OpenMode::ReadOnly);
    QCOMPARE(scalar(copy, QStringLiteral("PRAGMA user_version")), 0);
    QCOMPARE(scalar(copy, QStringLiteral("SELECT count(*) FROM sqlite_schema")), 0);
}

void TestBackups::keepSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("keep");
    QTest::newRow("missing") << QString() << 10;
    QTest::newRow("three") << QStringLiteral("3") << 3;
    QTest::newRow("zero") << QStringLiteral("0") << 10;
    QTest::newRow("negative") << QStringLiteral("-2") << 10;
    QTest::newRow("not a number") << QStringLiteral("many") << 10;
}

void TestBackups::keepSetting()
{
    QFETCH(QString, value);
    QFETCH(int, keep);
    TSettings settings;
    if (!value.isEmpty())
        QVERIFY(settings.writeString(QStringLiteral("Backups"), QStringLiteral("Keep"), value));
    QCOMPARE(Backups::keepCount(settings), keep);
}

QTEST_GUILESS_MAIN(TestBackups)
#include "test_backups.moc"
