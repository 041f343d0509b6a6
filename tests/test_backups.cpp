// Backups of catalogues: the check, the copy through the backup interface, rotation, restore and its
// undoing, a copy taken while another connection writes, and folders where no backup can be written.
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "helpers/testenv.h"

#include <QDir>
#include <QFile>
#include <QHash>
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

// Keeps the captions of the stages it was given and calls what a test gives it at a stage's first
// step or at the end; cancels at its first step of the stage named cancelAt.
class RecordingProgress : public TProgress
{
public:
    QStringList stages;
    QString cancelAt;
    std::function<void()> atEnd;
    bool ask(const QString&) override { return false; }

protected:
    void progressChanged(Change what) override
    {
        if (what == Change::Begin)
            stages << caption();
        if (what == Change::Step && !cancelAt.isEmpty() && caption() == cancelAt)
            cancel();
        if (what == Change::End && atEnd)
            atEnd();
    }
};

qint64 moviesOfDisk(const QString& path, qint64 disk)
{
    Database db;
    db.open(path, Database::OpenMode::ReadOnly);
    return scalar(db, QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = ?"), {disk});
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
    void copyFailingItsCheckIsNotKept();
    void restoreRefusesWhatIsNoGoodCatalogue_data();
    void restoreRefusesWhatIsNoGoodCatalogue();
    void restoreShowsProgressAndCancels();
    void diskDeletedWhileAnotherProgramAddsMovies();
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

// A copy that fails its check is not kept: a catalogue whose index disagrees with its table (which only
// the full check sees) copies well, and its backup is refused with the reason; no file is added and no
// older backup is rotated away for it.
void TestBackups::copyFailingItsCheckIsNotKept()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 3, 5);
    const QString older = Backups::take(path, 1);
    QVERIFY(breakMoviesIndex(path));
    QCOMPARE(Backups::check(path), QString()); // the quick check does not see it
    QVERIFY(!Backups::check(path, true).isEmpty());
    const QStringList before = filesIn(Backups::folderFor(path));
    QString message;
    try {
        Backups::take(path, 1);
    } catch (const Error& e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("failed its check")) && message.contains(QStringLiteral("FilmsIdDisk")),
             qPrintable(message));
    QCOMPARE(filesIn(Backups::folderFor(path)), before);
    QVERIFY(QFileInfo(older).isFile());
}

void TestBackups::restoreRefusesWhatIsNoGoodCatalogue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // part of the refusal
    QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("is empty: it holds no catalogue");
    QTest::newRow("not SQLite") << QStringLiteral("text") << QStringLiteral("not a database");
    QTest::newRow("another program's SQLite file")
        << QStringLiteral("foreign") << QStringLiteral("is not a catalogue of this program");
    QTest::newRow("newer version") << QStringLiteral("newer") << QStringLiteral("newer version of the program");
    QTest::newRow("index disagrees with its table")
        << QStringLiteral("index") << QStringLiteral("missing from index FilmsIdDisk");
    QTest::newRow("a table dropped") << QStringLiteral("no table") << QStringLiteral("The table notduplicates is missing.");
    QTest::newRow("a column dropped") << QStringLiteral("no column") << QStringLiteral("The column films.opendate is missing.");
    QTest::newRow("an index dropped") << QStringLiteral("no index") << QStringLiteral("The index rolesnameact is missing.");
}

// Only a catalogue this program reads that passes the full check is put in a catalogue's place. Any
// other file is refused with the reason and nothing changes: the catalogue, its backups (no copy of it
// is kept for a restore that does not happen). The list of backups says which ones fail, and the offer
// for a damaged catalogue passes over them.
void TestBackups::restoreRefusesWhatIsNoGoodCatalogue()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 3, 5);
    const QString good = Backups::take(path, 10);
    addDisks(path, 1, 1);
    // The newest backup by its name.
    const QString bad = Backups::folderFor(path) + QStringLiteral("home-29990101-120000.rnk");
    if (kind == QLatin1String("empty") || kind == QLatin1String("text")) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            f.write(QByteArray("Disk 1: The Long Summer, Winter Light\n").repeated(40));
    } else if (kind == QLatin1String("foreign")) {
        Database db;
        db.open(bad, Database::OpenMode::ReadWriteCreate);
        db.exec(QStringLiteral("CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('x')"));
    } else {
        QVERIFY(QFile::copy(path, bad));
        const QHash<QString, QString> damage{
            {QStringLiteral("newer"), QStringLiteral("PRAGMA user_version = %1").arg(Catalogues::SchemaVersion + 1)},
            {QStringLiteral("no table"), QStringLiteral("DROP TABLE NotDuplicates")},
            {QStringLiteral("no column"), QStringLiteral("ALTER TABLE Films DROP COLUMN OpenDate")},
            {QStringLiteral("no index"), QStringLiteral("DROP INDEX RolesNameAct")},
        };
        if (damage.contains(kind)) {
            Database db;
            db.open(bad);
            db.exec(damage.value(kind));
        } else {
            QVERIFY(breakMoviesIndex(bad));
        }
    }
    const Counts before = countsOf(path);
    const QStringList files = filesIn(Backups::folderFor(path));
    const QByteArray bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    QString message;
    try {
        Backups::restore(path, bad, 10);
    } catch (const Error& e) {
        message = e.message();
    }
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("is not restored")), qPrintable(message));
    QCOMPARE(countsOf(path), before);
    QCOMPARE(filesIn(Backups::folderFor(path)), files);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == bytes);
    }

    const QList<Backups::Entry> entries = Backups::list(path);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].path, bad);
    QVERIFY2(entries[0].problems.contains(reason), qPrintable(entries[0].problems));
    QCOMPARE(entries[1].path, good);
    QCOMPARE(entries[1].problems, QString());
    QCOMPARE(Backups::newestGood(path), good);

    // The command line refuses it the same way, with exit code 1.
    CliRun r = runCli(env, {QStringLiteral("restore"), path, bad});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    QCOMPARE(countsOf(path), before);
    // And its check names what is wrong.
    if (kind.startsWith(QLatin1String("no "))) {
        r = runCli(env, {QStringLiteral("check"), bad, QStringLiteral("--full")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    }
}

// A restore reports each step (the check of the backup, the copy of the catalogue as it is, the copy
// of the backup into it); a cancel while the backup is copied in leaves the catalogue as it was.
void TestBackups::restoreShowsProgressAndCancels()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 10, 600); // several steps of the copy
    const QString backup = Backups::take(path, 10);
    addDisks(path, 2, 1);
    const Counts after = countsOf(path);

    RecordingProgress cancelling;
    cancelling.cancelAt = QStringLiteral("Restoring the catalogue");
    QVERIFY_THROWS_EXCEPTION(Cancelled, Backups::restore(path, backup, 10, {}, &cancelling));
    QCOMPARE(cancelling.stages, (QStringList{QStringLiteral("Checking the backup"), QStringLiteral("Backing up the catalogue"),
                                              QStringLiteral("Restoring the catalogue")}));
    QCOMPARE(countsOf(path), after);
    QCOMPARE(Backups::check(path, true), QString());

    RecordingProgress progress;
    Backups::restore(path, backup, 10, {}, &progress);
    QCOMPARE(progress.stages, cancelling.stages);
    QVERIFY(progress.total() > 1);
    QCOMPARE(progress.current(), progress.total()); // every page
    QCOMPARE(countsOf(path), countsOf(backup));

    // A cancel while a backup is taken leaves no backup and no part of one.
    const QStringList files = filesIn(Backups::folderFor(path));
    RecordingProgress checkCancelled;
    checkCancelled.cancel();
    QVERIFY_THROWS_EXCEPTION(Cancelled, Backups::take(path, 10, {}, true, &checkCancelled));
    QCOMPARE(filesIn(Backups::folderFor(path)), files);
}

// Deleting a disk while another program adds movies to it: the question names the movies the delete
// removes as the catalogue stands when it is made (asked again when they changed after the first
// question), and the backup taken first holds every movie the delete removes: nobody can add one
// between the backup and the delete.
void TestBackups::diskDeletedWhileAnotherProgramAddsMovies()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    addDisks(path, 2, 1);
    Database other;
    openCatalogue(other, path);
    other.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    const qint64 disk = scalar(other, QStringLiteral("SELECT Id FROM Disks ORDER BY Number LIMIT 1"));
    const auto addMovies = [&](int n) {
        try {
            other.transaction([&] {
                for (int i = 0; i < n; ++i)
                    other.prepare(QStringLiteral("INSERT INTO Films (IdDisk, NameMain) VALUES (?, 'added')")).bind(1, disk).run();
            });
            return true;
        } catch (const Error&) {
            return false;
        }
    };

    TdmSource dm;
    // Once the backup is taken, the other program tries to add one more movie before the delete.
    bool addedAfterBackup = true;
    dm.setProgressFactory([&]() -> std::unique_ptr<TProgress> {
        auto p = std::make_unique<RecordingProgress>();
        p->atEnd = [&] { addedAfterBackup = addMovies(1); };
        return p;
    });
    dm.openCatalogue(path);
    dm.tbDisks->first();
    QCOMPARE(dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong(), disk);
    QCOMPARE(dm.tbMovies->recordCount(), 1);
    QStringList questions;
    bool addedWhileAsked = false;
    const bool removed = dm.tbDisks->remove([&](const QString& question) {
        questions << question;
        if (questions.size() == 1)
            addedWhileAsked = addMovies(49); // while the user reads the question
        return true;
    });
    QVERIFY(removed);
    QVERIFY(addedWhileAsked);
    QCOMPARE(questions.size(), 2);
    QVERIFY2(questions[0].contains(QStringLiteral(" and its movie ")), qPrintable(questions[0]));
    QVERIFY2(questions[1].endsWith(QStringLiteral(" and its 50 movies?")), qPrintable(questions[1]));
    QVERIFY2(!addedAfterBackup, "another program wrote between the backup and the delete");
    QCOMPARE(moviesOfDisk(path, disk), 0);
    QCOMPARE(countsOf(path), (Counts{1, 1}));
    const QString backup = Backups::list(path).first().path;
    QCOMPARE(moviesOfDisk(backup, disk), 50);

    // No keeps the disk; a disk without movies is asked about as any row.
    questions.clear();
    QVERIFY(!dm.tbDisks->remove([&](const QString& question) {
        questions << question;
        return false;
    }));
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].contains(QStringLiteral(" and its movie ")), qPrintable(questions[0]));
    QCOMPARE(countsOf(path), (Counts{1, 1}));
    dm.tbDisks->insert();
    dm.tbDisks->setFieldValue(QStringLiteral("Number"), 9);
    dm.tbDisks->post();
    questions.clear();
    QVERIFY(dm.tbDisks->remove([&](const QString& question) {
        questions << question;
        return true;
    }));
    QCOMPARE(questions, QStringList{QStringLiteral("Delete disk 9?")});
}

QTEST_GUILESS_MAIN(TestBackups)
#include "test_backups.moc"
