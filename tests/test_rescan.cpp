/*
 * Exercises the rescan of a catalogued disk from end to end. Each test copies video fixtures into
 * a temporary tree and scans them into disk 1 of a new catalogue, which also holds one decoy movie
 * on disk 2. The test then alters the tree and expects RescanDisk to sort every stored movie and
 * every found file into exactly one class without writing anything. ApplyRescan then writes only
 * the ticked entries. Helpers place, grow, touch and move files, record which paths the reader
 * opens, and cancel a progress at a named counter. Later tests cover the stored volume identity,
 * recognising a disk when it is mounted, the rescan's start folder, and the command-line front
 * end.
 */
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "helpers/testenv.h"
#include "media/rescan.h"
#include "media/scan.h"
#include "media/volumes.h"
#include "catalogue/catalogues.h"

#include <QSignalSpy>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace reelnook;
using reelnook::test::TestEnv;
using reelnook::test::rows;
using Kind = TRescanEntry::Kind;

namespace {

// Resolves a fixture name under the test data's video folder. The fixtures themselves are only
// read, which is why placeVideo works on copies.
QString video(const QString& name)
{
    return test::testDataPath(QStringLiteral("video/") + name);
}

// Puts a fixture video at path (a copy, so that it can be grown or removed on its own).
void placeVideo(const QString& fixture, const QString& path)
{
    // QFile::copy does not create folders, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy will not overwrite an existing file. Removing first lets a test place a
    // different fixture over one already there, as applyWritesTheTickedChanges does with
    // reencode.mpg.
    QFile::remove(path);
    QVERIFY2(QFile::copy(video(fixture), path), qPrintable(path));
    // The copy is given owner read and write, so grow, touch and truncation can alter it even if
    // the fixture's permissions came along with the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Grows a file with zeros to size bytes: the same video, another size (as a re-encode gives).
void grow(const QString& path, qint64 size)
{
    // QFile::resize pads with zero bytes when the size is larger. For example, 3 * 1024 * 1024
    // leaves a 3 MiB file that starts with the fixture's bytes. A smaller size would truncate the
    // file instead.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(size));
}

// Gives a file another modification time, an hour on, its bytes left alone.
void touch(const QString& path)
{
    // setFileTime needs an open file. The new time is the old modification time plus 3600 seconds,
    // so the size stays the same and only the time differs.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QFileInfo(path).lastModified().addSecs(3600), QFileDevice::FileModificationTime));
}

// Writes bytes to a path given as the file system's bytes (which need not be valid text).
void writeAt(const QByteArray& path, const QByteArray& bytes)
{
    // POSIX open takes the path bytes exactly as given, with no QString decoding, so names that
    // are not valid UTF-8 can be created. O_TRUNC drops any earlier content, and 0600 leaves the
    // file to its owner.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    // A short write fails the comparison, so the file always holds the whole of bytes.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Returns an empty array when the file cannot be opened, so writeAt would then create an empty
// file rather than fail.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void moveFile(const QString& from, const QString& to)
{
    // QFile::rename does not create the target's folders.
    QDir().mkpath(QFileInfo(to).path());
    QVERIFY2(QFile::rename(from, to), qPrintable(from));
}

// A progress that runs an action (and cancels) once a named counter reaches a value.
class StopAt final : public TProgress
{
public:
    // counter is the label of a progress counter, for example "Files read:". value is the
    // threshold, and action is an optional step that runs just before the cancel.
    // killedApplyLeavesBeforeOrAfter uses the action to kill its process part-way through writing.
    StopAt(const QString& counter, qint64 value, std::function<void()> action = {})
        : m_counter(counter), m_value(value), m_action(std::move(action))
    {
    }
    // Declines every question the scan asks, so no prompt can block a test.
    bool ask(const QString&) override { return false; }

protected:
    // Change notifications are ignored; only poll decides when to stop.
    void progressChanged(Change) override {}
    // Stops once the counter is at or past the threshold. With ("Files read:", 2), polls after
    // zero or one read return early, and the first poll after two reads runs the action and
    // cancels. Every later poll repeats both, because nothing is remembered.
    void poll() override
    {
        if (counter(m_counter) < m_value)
            return;
        if (m_action)
            m_action();
        cancel();
    }

private:
    QString m_counter;
    // Compared with >=, so a counter that jumps past the value still triggers.
    qint64 m_value;
    std::function<void()> m_action;
};

// Turns UTF-8 literals, Cyrillic ones included, into QStrings in the order given. namesOf sorts
// what it returns, so expected lists must already be written in sorted order.
QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// Asks for all three file types and subfolders. Every file makeTree places is one of these types,
// so a full rescan sees all nine.
TScanOptions types()
{
    TScanOptions o;
    o.Avi = o.Mpg = o.Mp4 = true;
    o.SubDirs = true;
    return o;
}

// A reader that reads in process and remembers every path it was given.
struct CountingReader
{
    // Collects every path handed to the reader across all calls, so the count grows over repeated
    // scans that share one CountingReader.
    QStringList paths;
    // The returned reader captures this, so the CountingReader must outlive every scan that uses
    // it.
    TScanReader reader()
    {
        return [this](const QStringList& p, const std::function<void(int, const TReadResult&)>& done,
                      TProgress* progress) {
            // Paths are recorded before delegating, so reads that fail are counted as well.
            // classes() relies on this for its unreadable files.
            paths << p;
            inProcessReader()(p, done, progress);
        };
    }
};

// The rows of a statement, each as its values joined by "|".
QStringList dump(Database& db)
{
    // Disks rows come first, then Films rows, each ordered by Id. Two dumps are equal only if both
    // tables match row for row. FilmFiles and DiskVolumes are not included.
    return rows(db, QStringLiteral("SELECT * FROM Disks ORDER BY Id")) +
           rows(db, QStringLiteral("SELECT * FROM Films ORDER BY Id"));
}

// The names of one class, each as the file's path below root (a moved file: "old -> new").
QStringList namesOf(const TRescan& r, Kind kind, const QString& root)
{
    QStringList names;
    // Drops root and the slash after it. With root "/tmp/x", "/tmp/x/a/travel.avi" becomes
    // "a/travel.avi". root must be the exact prefix that was used for the rescan.
    const auto below = [&](const QString& path) { return path.mid(root.size() + 1); };
    for (const TRescanEntry* e : r.of(kind))
        names << (kind == Kind::Moved ? below(e->oldPath) + QStringLiteral(" -> ") + below(e->path) : below(e->path));
    // Sorting makes the result independent of the order in which r.of returns entries.
    names.sort();
    return names;
}

// A catalogue whose disk 1 holds the movies a scan of root gave, each with the user's own fields set,
// and a second disk (2) with a movie of the same place, which the rescan of disk 1 must not touch.
struct Scanned
{
    // Declared first so that it is constructed before path and dm, which depend on the catalogue
    // it creates.
    TestEnv env;
    QString path;
    TdmSource dm;

    explicit Scanned(const QString& root)
    {
        // The two disks are inserted through a separate connection. It closes at the end of the
        // block, before dm opens the same file.
        path = env.newCatalogue();
        {
            Database db;
            db.open(path);
            db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 12, 'Summer 2004');"
                                   "INSERT INTO Disks (Id, Number, Name) VALUES (2, 13, 'Other')"));
        }
        dm.openCatalogue(path);
        // Disk 1 is made current before ScanDisk, and the scan fills that disk. QVERIFY inside a
        // constructor only returns from the constructor, leaving the object half built.
        QVERIFY(dm.tbDisks->locate(QStringLiteral("Id"), 1));
        TNullProgress progress;
        TScanSummary summary;
        TScanSettings settings;
        // inProcessReader reads the files in this process, so each test sees the same readings.
        settings.reader = inProcessReader();
        ScanDisk(dm, root, types(), progress, summary, settings);
        // Each disk-1 movie gets user fields derived from its Id, such as Rating = Id and NameMain
        // 'Own 5', so later checks can tell movies apart and see whether these fields survive. The
        // INSERT copies the path and name of the lowest-Id disk-1 movie onto disk 2 with size 99.
        // That puts a movie at the same place on another disk, which rescans of disk 1 must leave
        // alone.
        dm.database().exec(QStringLiteral(
            "UPDATE Films SET NameMain = 'Own ' || Id, YearCreate = 1990 + Id, Genres = 'Drama', Rating = Id, "
            "Mark = 1, Info = 'notes ' || Id, Image = 'pic' || Id || '.jpg';"
            "INSERT INTO Films (IdDisk, NameMain, PathFile, FileName, FileSize) SELECT 2, 'Elsewhere', PathFile, "
            "FileName, 99 FROM Films WHERE IdDisk = 1 ORDER BY Id LIMIT 1"));
        // The rows were written directly to the database, so the record tables are reopened to
        // show them. Disk 1 is then located again so that RescanDisk finds it current.
        dm.reopenRecordTables();
        QVERIFY(dm.tbDisks->locate(QStringLiteral("Id"), 1));
    }
    // Returns the first value of the first row, which also serves to fetch single Ids and sizes.
    qint64 count(const QString& sql) { return test::scalar(dm.database(), sql); }
};

} // namespace

// Rescanning a disk: every movie and file sorted into one class, nothing opened that did not change,
// the review's choices written in one transaction, and nothing written over another program's change.
class TestRescan : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot feeds its same-named test one row per case, and the test runs once per row.
    void classes_data();
    void classes();
    void namesThatAreNotText();
    void folderNotReadIsNotMissing();
    void versionFourCatalogueUpgraded();
    void applyWritesTheTickedChanges();
    void missingDeletedWhenTicked();
    void unchangedDiskOpensNoFile();
    void cancelWritesNothing();
    void changedElsewhereRefused_data();
    void changedElsewhereRefused();
    void killedApplyLeavesBeforeOrAfter();
    void readOnlyCatalogueCanOnlyLook();

    void scanStoresTheVolume();
    void versionThreeCatalogueUpgraded();
    void diskRecognisedWhenMounted();
    void startFolder();

    void cliRescan();
    void cliErrors_data();
    void cliErrors();
};

// The fixture tree: four folders, Cyrillic and invalid-UTF-8 names, two files of one name and size.
static void makeTree(const QString& root)
{
    // Places nine files, which matches `all = 9` in classes_data. keep, oldname, Шум and both
    // twins are copies of one fixture and share a size. twins1/twin.avi and twins2/twin.avi differ
    // only in their folder.
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/keep.avi"));
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/gone.mp4"));
    placeVideo(QStringLiteral("two-audio.avi"), root + QStringLiteral("/a/travel.avi"));
    placeVideo(QStringLiteral("mpeg2-mp2.mpg"), root + QStringLiteral("/a/reencode.mpg"));
    placeVideo(QStringLiteral("no-audio.avi"), root + QStringLiteral("/a/Лето 2004.avi"));
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/b/oldname.avi"));
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/twins1/twin.avi"));
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/twins2/twin.avi"));
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/b/Шум.avi"));
}

// These bytes are not valid UTF-8, so a path holding them cannot round-trip through QString. Paths
// that contain it are built with QFile::encodeName and removed with ::unlink.
static const QByteArray kBadName = "bad\xff\xfe name.avi";

// One mutation of the tree after the scan, and the classes the rescan gives.
using Mutation = std::function<void(const QString& root)>;
// Registers the std::function type so that QTest::addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Mutation)

void TestRescan::classes_data()
{
    // The five list columns hold sorted, root-relative names per class; a move is written as "old
    // -> new". unchanged is how many stored movies the rescan finds untouched.
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<QStringList>("moved");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<int>("unchanged");

    // One for each file makeTree places, all of which Scanned stored.
    const int all = 9;
    QTest::newRow("nothing changed") << Mutation([](const QString&) {}) << QStringList() << QStringList()
                                     << QStringList() << QStringList() << QStringList() << all;
    // The deleted file's movie becomes missing. The other eight stay unchanged: 9 - 1 = 8.
    QTest::newRow("deleted") << Mutation([](const QString& r) { QFile::remove(r + QStringLiteral("/gone.mp4")); })
                             << QStringList() << QStringList() << QStringList() << names({"gone.mp4"})
                             << QStringList() << all - 1;
    // Three files appear in c/. broken.avi cannot be read, so it is listed as unreadable rather
    // than new. The stored nine are untouched, so unchanged stays 9.
    QTest::newRow("added, Cyrillic and invalid UTF-8 names")
        << Mutation([](const QString& r) {
               placeVideo(QStringLiteral("h264-aac.mp4"), r + QStringLiteral("/c/Новый фильм.mp4"));
               // A hard link gives the fixture's bytes a name that is not text, without copying.
               // Only the link is removed later, by the scope guard in classes().
               QVERIFY(::link(QFile::encodeName(video(QStringLiteral("xvid-mp3.avi"))).constData(),
                              (QFile::encodeName(r) + "/c/" + kBadName).constData()) == 0);
               placeVideo(QStringLiteral("not-a-video.avi"), r + QStringLiteral("/c/broken.avi"));
           })
        << QStringList() << QStringList()
        << QStringList{QFile::decodeName("c/" + kBadName), QStringLiteral("c/Новый фильм.mp4")} << QStringList()
        << names({"c/broken.avi"}) << all;
    // Both files keep their name and size under a new folder, so each is paired with its stored
    // movie. Two are moved, leaving 9 - 2 = 7 unchanged.
    QTest::newRow("moved, Cyrillic name too")
        << Mutation([](const QString& r) {
               moveFile(r + QStringLiteral("/a/travel.avi"), r + QStringLiteral("/b/deeper/travel.avi"));
               moveFile(r + QStringLiteral("/a/Лето 2004.avi"), r + QStringLiteral("/Лето 2004.avi"));
           })
        << QStringList{QStringLiteral("a/travel.avi -> b/deeper/travel.avi"),
                       QStringLiteral("a/Лето 2004.avi -> Лето 2004.avi")}
        << QStringList() << QStringList() << QStringList() << QStringList() << all - 2;
    // The same path with a different size is a change to the same movie, not a new file.
    QTest::newRow("re-encoded to another size")
        << Mutation([](const QString& r) { grow(r + QStringLiteral("/a/reencode.mpg"), 3 * 1024 * 1024); })
        << QStringList() << names({"a/reencode.mpg"}) << QStringList() << QStringList() << QStringList()
        << all - 1;
    // A new file name is never matched to the old movie, so a rename shows as one new file plus
    // one missing movie.
    QTest::newRow("renamed: new and missing")
        << Mutation([](const QString& r) {
               moveFile(r + QStringLiteral("/b/oldname.avi"), r + QStringLiteral("/b/newname.avi"));
           })
        << QStringList() << QStringList() << names({"b/newname.avi"}) << names({"b/oldname.avi"})
        << QStringList() << all - 1;
    // Names are compared with letter case, so a case-only rename also splits into a new file and a
    // missing movie.
    QTest::newRow("letter case is a rename")
        << Mutation([](const QString& r) { moveFile(r + QStringLiteral("/b/Шум.avi"), r + QStringLiteral("/b/шум.avi")); })
        << QStringList() << QStringList() << names({"b/шум.avi"}) << names({"b/Шум.avi"}) << QStringList()
        << all - 1;
    // Each moved twin matches two stored movies by name and size. No pairing is guessed, so both
    // files are new and both movies missing.
    QTest::newRow("two of one name and size moved: never guessed")
        << Mutation([](const QString& r) {
               moveFile(r + QStringLiteral("/twins1/twin.avi"), r + QStringLiteral("/c/twin.avi"));
               moveFile(r + QStringLiteral("/twins2/twin.avi"), r + QStringLiteral("/d/twin.avi"));
           })
        << QStringList() << QStringList() << names({"c/twin.avi", "d/twin.avi"})
        << names({"twins1/twin.avi", "twins2/twin.avi"}) << QStringList() << all - 2;
    // The stored keep.avi has two candidate files of the same name and size, so neither is taken
    // as the move. Both files are new and the one movie is missing: 9 - 1 = 8 unchanged.
    QTest::newRow("one moved, a copy of it beside: two candidates, never guessed")
        << Mutation([](const QString& r) {
               moveFile(r + QStringLiteral("/keep.avi"), r + QStringLiteral("/c/keep.avi"));
               placeVideo(QStringLiteral("xvid-mp3.avi"), r + QStringLiteral("/d/keep.avi"));
           })
        << QStringList() << QStringList() << names({"c/keep.avi", "d/keep.avi"}) << names({"keep.avi"})
        << QStringList() << all - 1;
    // The file at c/twin.avi could be either stored twin, because both are gone from their places.
    // No move is chosen, so both twins are missing: 9 - 2 = 7.
    QTest::newRow("moved to a place of the same name and size as another's gone file")
        << Mutation([](const QString& r) {
               QFile::remove(r + QStringLiteral("/twins1/twin.avi"));
               moveFile(r + QStringLiteral("/twins2/twin.avi"), r + QStringLiteral("/c/twin.avi"));
           })
        << QStringList() << QStringList() << names({"c/twin.avi"})
        << names({"twins1/twin.avi", "twins2/twin.avi"}) << QStringList() << all - 2;
    // The file as the file system knows it: a change of a few bytes or of the time alone is a change.
    QTest::newRow("grown by 4 KiB")
        << Mutation([](const QString& r) {
               // The file grows by exactly 4096 bytes, which is far smaller than a re-encode would
               // make.
               const QString path = r + QStringLiteral("/keep.avi");
               grow(path, QFileInfo(path).size() + 4096);
           })
        << QStringList() << names({"keep.avi"}) << QStringList() << QStringList() << QStringList() << all - 1;
    QTest::newRow("touched: the time alone")
        << Mutation([](const QString& r) { touch(r + QStringLiteral("/gone.mp4")); })
        << QStringList() << names({"gone.mp4"}) << QStringList() << QStringList() << QStringList() << all - 1;
    // The same bytes are written back and the time is moved on, so only the modification time
    // tells the rescan that something happened.
    QTest::newRow("re-encoded to the same size")
        << Mutation([](const QString& r) {
               const QString path = r + QStringLiteral("/a/travel.avi");
               QFile f(path);
               QVERIFY(f.open(QIODevice::ReadWrite));
               const QByteArray bytes = f.readAll();
               QVERIFY(f.seek(0));
               QCOMPARE(f.write(bytes), bytes.size());
               f.close();
               touch(path);
               // Confirms that the size did not change, so the time alone has to mark the file as
               // changed.
               QCOMPARE(QFileInfo(path).size(), bytes.size());
           })
        << QStringList() << names({"a/travel.avi"}) << QStringList() << QStringList() << QStringList() << all - 1;
    // The stored file is replaced by 2 MiB of one repeated byte. The reader fails on it, so this
    // stored movie is counted as unreadable instead of changed.
    QTest::newRow("re-encoded to something unreadable")
        << Mutation([](const QString& r) {
               QFile f(r + QStringLiteral("/keep.avi"));
               QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
               f.write(QByteArray(2 * 1024 * 1024, 'z'));
           })
        << QStringList() << QStringList() << QStringList() << QStringList() << names({"keep.avi"}) << all - 1;
}

void TestRescan::classes()
{
    QFETCH(Mutation, mutate);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, added);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, unreadable);
    QFETCH(int, unchanged);

    // Each data row gets a fresh tree and catalogue, so one row's mutation never reaches another.
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    // All nine files are stored before the tree is mutated.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1")), 9);
    mutate(root);
    // Removes the file with the non-text name, which QTemporaryDir cannot remove. In rows without
    // that file, unlink just fails and its return value is ignored.
    const auto removeBad = qScopeGuard([&] { ::unlink((QFile::encodeName(root) + "/c/" + kBadName).constData()); });
    // Taken after the mutation and before the rescan, so any write made by RescanDisk would show
    // up below.
    const QStringList before = dump(c.dm.database());

    CountingReader counting;
    TScanSettings settings;
    settings.reader = counting.reader();
    TNullProgress progress;
    // Disk 1 is still current from Scanned, so the rescan compares the tree against that disk's
    // movies.
    const TRescan r = RescanDisk(c.dm, root, types(), progress, settings);

    // The Id and Number are the values inserted for disk 1 in Scanned.
    QCOMPARE(r.diskId, 1);
    QCOMPARE(r.diskNumber, 12);
    QCOMPARE(namesOf(r, Kind::Moved, root), moved);
    QCOMPARE(namesOf(r, Kind::Changed, root), changed);
    QCOMPARE(namesOf(r, Kind::New, root), added);
    QCOMPARE(namesOf(r, Kind::Missing, root), missing);
    QCOMPARE(namesOf(r, Kind::Unreadable, root), unreadable);
    QCOMPARE(r.count(Kind::Unchanged), unchanged);
    // Every movie of the disk once, and no other disk's movie.
    QSet<qint64> movies;
    // Entries for files with no stored movie carry a negative movieId and are skipped. Each
    // remaining movie may appear only once.
    for (const TRescanEntry& e : r.entries)
        if (e.movieId >= 0) {
            QVERIFY(!movies.contains(e.movieId));
            movies.insert(e.movieId);
            // The query's single value is the movie's IdDisk, so 1 shows that the decoy on disk 2
            // never takes part.
            QCOMPARE(c.count(QStringLiteral("SELECT IdDisk FROM Films WHERE Id = %1").arg(e.movieId)), 1);
        }
    QCOMPARE(movies.size(), 9);
    // Only changed and new files were opened; a missing one is unticked, the others ticked.
    QCOMPARE(counting.paths.size(), changed.size() + added.size() + unreadable.size());
    // The default ticks: missing and unchanged entries are unticked, and every other class is
    // ticked.
    for (const TRescanEntry& e : r.entries)
        QCOMPARE(e.apply, e.kind != Kind::Missing && e.kind != Kind::Unchanged);
    // Looking writes nothing.
    QCOMPARE(dump(c.dm.database()), before);

    // Applied, the catalogue agrees with the disk: a second rescan finds every movie unchanged, except the
    // missing ones left in the catalogue.
    ApplyRescan(c.dm, r, progress);
    // Uses the same counting reader, so paths keeps growing; it is not checked again.
    const TRescan again = RescanDisk(c.dm, root, types(), progress, settings);
    QCOMPARE(again.count(Kind::Missing), missing.size());
    QCOMPARE(again.count(Kind::New), 0);
    QCOMPARE(again.count(Kind::Moved), 0);
    QCOMPARE(again.count(Kind::Changed), 0);
    // Every applied entry now matches the disk. In the "added" row that gives 9 + 0 + 0 + 2 + 1 =
    // 12 unchanged, because broken.avi was stored as a new movie too. Missing movies were
    // unticked, so they stay missing.
    QCOMPARE(again.count(Kind::Unchanged), unchanged + moved.size() + changed.size() + added.size() + unreadable.size());
    // Disk 2's decoy, which shares a place with a disk-1 movie, survives the apply.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 2")), 1);
}

// Two names that differ only in bytes that are not text are two files: both are stored, rescanned as
// unchanged, told apart when one of them changes, and a catalogue that stored them as text alone
// rescans them cleanly too.
void TestRescan::namesThatAreNotText()
{
    QTemporaryDir dir;
    // The root is kept as bytes so that non-text names can be appended and passed to POSIX calls.
    const QByteArray root = QFile::encodeName(dir.path());
    // Two different fixtures are used, so the two files also differ in size.
    writeAt(root + "/film\xff.avi", fileBytes(video(QStringLiteral("xvid-mp3.avi"))));
    writeAt(root + "/film\xfe.avi", fileBytes(video(QStringLiteral("two-audio.avi"))));
    // Names that are not text are beyond QTemporaryDir's own removal.
    const auto removeThem = qScopeGuard([&] {
        ::unlink((root + "/film\xff.avi").constData());
        ::unlink((root + "/film\xfe.avi").constData());
    });
    Scanned c(dir.path());
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1")), 2);
    // The stored text names of the two files are equal, while NameBytes in FilmFiles keeps them
    // distinct.
    QCOMPARE(c.count(QStringLiteral("SELECT count(DISTINCT FileName) FROM Films WHERE IdDisk = 1")), 1);
    QCOMPARE(c.count(QStringLiteral("SELECT count(DISTINCT NameBytes) FROM FilmFiles")), 2);

    TScanSettings settings;
    settings.reader = inProcessReader();
    TNullProgress progress;
    // Both files match their own movies, with no new or missing entries even though their text
    // names coincide.
    TRescan r = RescanDisk(c.dm, dir.path(), types(), progress, settings);
    QCOMPARE(r.count(Kind::Unchanged), 2);
    QCOMPARE(r.entries.size(), 2);
    ApplyRescan(c.dm, r, progress);

    // One of them grows: that one alone is changed, and the change is written.
    {
        // O_APPEND adds 4096 zero bytes at the end. The path is given as bytes because QFile
        // cannot name this file.
        const int fd = ::open((root + "/film\xfe.avi").constData(), O_WRONLY | O_APPEND);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, QByteArray(4096, '\0').constData(), 4096), ssize_t(4096));
        ::close(fd);
    }
    r = RescanDisk(c.dm, dir.path(), types(), progress, settings);
    QCOMPARE(r.count(Kind::Unchanged), 1);
    QCOMPARE(r.count(Kind::Changed), 1);
    QCOMPARE(r.entries.size(), 2);
    // identity.name holds the raw name bytes, so the grown file can be singled out exactly.
    QCOMPARE(r.of(Kind::Changed).first()->identity.name, QByteArray("film\xfe.avi"));
    QCOMPARE(ApplyRescan(c.dm, r, progress).changed, 1);
    // The hex literal selects the FilmFiles row by its name bytes. The stored size must be the
    // fixture's size plus the 4096 appended bytes.
    QCOMPARE(c.count(QStringLiteral("SELECT SizeBytes FROM FilmFiles WHERE NameBytes = x'66696c6dfe2e617669'")),
             QFileInfo(video(QStringLiteral("two-audio.avi"))).size() + 4096);

    // Stored as text alone (as before the catalogue kept the files' bytes): each movie takes one of the
    // two files, nothing is new, and Apply stores the bytes of each.
    c.dm.database().exec(QStringLiteral("DELETE FROM FilmFiles"));
    // With FilmFiles emptied, only the stored text names and sizes remain to pair movies with
    // files.
    r = RescanDisk(c.dm, dir.path(), types(), progress, settings);
    QCOMPARE(r.count(Kind::Unchanged), 2);
    QCOMPARE(r.entries.size(), 2);
    ApplyRescan(c.dm, r, progress);
    // After Apply, FilmFiles again holds two distinct byte names, one for each movie.
    QCOMPARE(c.count(QStringLiteral("SELECT count(DISTINCT NameBytes) FROM FilmFiles")), 2);
}

// A folder the walk cannot look into is reported, and the movies stored under it are neither missing
// nor deleted, with or without --delete-missing; scan and rescan store what they could and exit with 1.
void TestRescan::folderNotReadIsNotMissing()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // One movie sits in a readable folder. Two sit below locked, one of them a level deeper, so
    // that nested folders count as covered by the folder that could not be read.
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/open/a.avi"));
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/locked/b.avi"));
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/locked/deeper/c.mp4"));
    Scanned c(root);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1")), 3);
    // Closed so that the command-line process started below can open the catalogue.
    c.dm.closeCatalogue();
    test::openToOthers(root, false);
    test::openToOthers(c.env.root(), true);
    const QByteArray locked = QFile::encodeName(root + QStringLiteral("/locked"));
    // Mode 0 makes the walk fail on locked with EACCES, which is the reason expected further down.
    QCOMPARE(::chmod(locked.constData(), 0), 0);
    // Gives the folder its permissions back, so that the temporary folder can be removed whatever
    // the test outcome.
    const auto unlock = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });

    // Run unprivileged because a privileged process could still read a mode-0 folder.
    // --delete-missing is passed so the test can show that movies under an unread folder are still
    // not deleted.
    test::CliRun r = test::runCliUnprivileged(c.env, {QStringLiteral("rescan"), c.path, root, QStringLiteral("--disk"),
                                                QStringLiteral("1"), QStringLiteral("--subdirs"), QStringLiteral("--types"),
                                                QStringLiteral("avi,mp4"), QStringLiteral("--delete-missing"),
                                                QStringLiteral("--json")});
    // Exit code 1 reports a result that stored what it could, with some folders not read.
    QCOMPARE(r.code, 1);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QVERIFY2(!o.isEmpty(), qPrintable(r.out + r.err));
    QCOMPARE(o.value(QStringLiteral("missing")).toArray().size(), 0);
    // b.avi and c.mp4 are both listed as lying in a folder not read, and neither is listed as
    // missing.
    QCOMPARE(o.value(QStringLiteral("inFolderNotRead")).toArray().size(), 2);
    const QJsonArray notRead = o.value(QStringLiteral("foldersNotRead")).toArray();
    QCOMPARE(notRead.size(), 1);
    // The folder is reported with a trailing slash.
    QCOMPARE(notRead.first().toObject().value(QStringLiteral("path")).toString(), root + QStringLiteral("/locked/"));
    QCOMPARE(notRead.first().toObject().value(QStringLiteral("reason")).toString(),
             QString::fromLocal8Bit(std::strerror(EACCES)));
    {
        Database db;
        // Opened read-only in this process to show that all three movies remain after the CLI run.
        db.open(c.path, Database::OpenMode::ReadOnly);
        QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1")), 3);
    }

    // A scan of the same tree into a new disk stores what it can read and says what it could not.
    r = test::runCliUnprivileged(c.env, {QStringLiteral("scan"), c.path, root, QStringLiteral("--new-disk"),
                                   QStringLiteral("--subdirs"), QStringLiteral("--types"), QStringLiteral("avi,mp4")});
    // The new disk gets only the readable a.avi, and the exit code is again 1.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral("movies added: 1\n")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("folders not read: 1\n  ") + root + QStringLiteral("/locked/: ")),
             qPrintable(r.out));
}

// A catalogue of version 4 (roles of 20 characters, files known by their text and size in MB) keeps its
// movies and roles when it is brought up to date; its movies' files are compared as before until a
// rescan stores what the files are exactly.
void TestRescan::versionFourCatalogueUpgraded()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    c.dm.closeCatalogue();
    {
        // Rebuilds the older layout: FilmFiles is dropped, and Roles is recreated with a
        // 20-character limit on Role. One role row is kept at rowid 7 for the lowest film Id, and
        // the schema version is set to 4.
        Database db;
        db.open(c.path);
        db.exec(QStringLiteral(
            "DROP TABLE FilmFiles; DROP TABLE Roles;"
            "CREATE TABLE Roles (IDFilms INTEGER NOT NULL REFERENCES Films (Id) ON DELETE CASCADE, NameAct TEXT "
            "COLLATE NOCASE CONSTRAINT \"Roles.NameAct: at most 50 characters\" CHECK (length(NameAct) <= 50), Role "
            "TEXT COLLATE NOCASE CONSTRAINT \"Roles.Role: at most 20 characters\" CHECK (length(Role) <= 20));"
            "CREATE INDEX RolesIDFilms ON Roles (IDFilms);"
            "CREATE INDEX RolesNameAct ON Roles (NameAct COLLATE BINARY, IDFilms);"
            "INSERT INTO Roles (rowid, IDFilms, NameAct, Role) SELECT 7, min(Id), 'Mike Myers', 'Shrek' FROM Films;"
            "PRAGMA user_version = 4"));
    }
    // Opening the catalogue brings it up to the current schema.
    c.dm.openCatalogue(c.path);
    Database& db = c.dm.database();
    QCOMPARE(test::scalar(db, QStringLiteral("PRAGMA user_version")), Catalogues::SchemaVersion);
    // The role row survives the upgrade, with its rowid unchanged.
    QCOMPARE(rows(db, QStringLiteral("SELECT rowid, NameAct, Role FROM Roles")), QStringList{QStringLiteral("7|Mike Myers|Shrek")});
    // FilmFiles exists after the upgrade but is empty, so files are still compared by text name
    // and size.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM FilmFiles")), 0);
    // This role is far longer than 20 characters; it only succeeds because the upgrade removed the
    // old limit.
    db.exec(QStringLiteral("UPDATE Roles SET Role = 'Shrek, an ogre who lives alone in a swamp (voice)'"));
    // Both indexes on Roles are still present after the table is rebuilt.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM pragma_index_list('Roles')")), 2);
    // Opening an older version leaves at least one backup in the backup folder.
    QVERIFY(QDir(c.dm.backupFolder()).entryList({QStringLiteral("*.rnk")}, QDir::Files).size() >= 1);

    // Compared as before: nothing changed, no file opened; Apply stores what each file is.
    QVERIFY(c.dm.tbDisks->locate(QStringLiteral("Id"), 1));
    // Without stored file identities, comparing by text and size finds all nine unchanged and
    // reads none of them.
    CountingReader counting;
    TScanSettings settings;
    settings.reader = counting.reader();
    TNullProgress progress;
    TRescan r = RescanDisk(c.dm, root, types(), progress, settings);
    QCOMPARE(r.count(Kind::Unchanged), 9);
    QVERIFY(counting.paths.isEmpty());
    ApplyRescan(c.dm, r, progress);
    // Apply writes one FilmFiles row for each disk-1 movie. Disk 2 was not rescanned, so its movie
    // gets no row.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM FilmFiles f JOIN Films m ON m.Id = f.IdFilm WHERE m.IdDisk = 1")), 9);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM FilmFiles f JOIN Films m ON m.Id = f.IdFilm WHERE m.IdDisk = 2")), 0);

    // From then on a change of 4 KiB is seen.
    grow(root + QStringLiteral("/keep.avi"), QFileInfo(root + QStringLiteral("/keep.avi")).size() + 4096);
    // With exact sizes now stored, growing by 4096 bytes is enough to mark keep.avi as changed.
    r = RescanDisk(c.dm, root, types(), progress, settings);
    QCOMPARE(namesOf(r, Kind::Changed, root), names({"keep.avi"}));
    QCOMPARE(r.count(Kind::Unchanged), 8);
}

// Moved and changed movies keep what the user wrote; a changed one gets its new values; a new one is the
// movie a scan adds; an unticked change is not written.
void TestRescan::applyWritesTheTickedChanges()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    // count returns the first value, which here is the movie's Id.
    const qint64 travelId =
        c.count(QStringLiteral("SELECT Id FROM Films WHERE IdDisk = 1 AND FileName = 'travel.avi'"));
    const qint64 reencodeId =
        c.count(QStringLiteral("SELECT Id FROM Films WHERE IdDisk = 1 AND FileName = 'reencode.mpg'"));
    const QString user = QStringLiteral(
        "SELECT NameMain, YearCreate, Genres, Rating, Mark, Info, Image FROM Films WHERE Id = %1");
    const QStringList travelUser = rows(c.dm.database(), user.arg(travelId));
    const QStringList reencodeUser = rows(c.dm.database(), user.arg(reencodeId));

    moveFile(root + QStringLiteral("/a/travel.avi"), root + QStringLiteral("/e/travel.avi"));
    // reencode.mpg is replaced by a different fixture and then grown to 5 MiB, so the file's size
    // and its readings both change.
    placeVideo(QStringLiteral("two-audio.avi"), root + QStringLiteral("/a/reencode.mpg")); // another video, bigger
    grow(root + QStringLiteral("/a/reencode.mpg"), 5 * 1024 * 1024);
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/e/fresh.mp4"));
    placeVideo(QStringLiteral("mpeg2-mp2.mpg"), root + QStringLiteral("/e/unticked.mpg"));
    TScanSettings settings;
    settings.reader = inProcessReader();
    TNullProgress progress;
    TRescan r = RescanDisk(c.dm, root, types(), progress, settings);
    // Unticks the one new file that is expected not to be written.
    for (TRescanEntry& e : r.entries)
        if (e.path.endsWith(QLatin1String("unticked.mpg")))
            e.apply = false;
    const qint64 films = c.count(QStringLiteral("SELECT count(*) FROM Films"));
    const TRescanApplied applied = ApplyRescan(c.dm, r, progress);
    // One moved, one changed and one added. unticked.mpg is skipped, so the number of films grows
    // by exactly one.
    QCOMPARE(applied.moved, 1);
    QCOMPARE(applied.changed, 1);
    QCOMPARE(applied.added, 1);
    QCOMPARE(applied.deleted, 0);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films")), films + 1);

    Database& db = c.dm.database();
    // The user's fields are identical before and after, for both the moved movie and the changed
    // one.
    QCOMPARE(rows(db, user.arg(travelId)), travelUser);
    QCOMPARE(rows(db, user.arg(reencodeId)), reencodeUser);
    // A moved movie's PathFile becomes its new folder, with a trailing slash.
    QCOMPARE(test::firstText(db, QStringLiteral("SELECT PathFile FROM Films WHERE Id = %1").arg(travelId)),
             root + QStringLiteral("/e/"));
    // The size, track count and codec come from the replacement file, not from the movie stored
    // before.
    QCOMPARE(test::firstText(db, QStringLiteral("SELECT FileSize || ' ' || CountTrack || ' ' || CodecVideo FROM "
                                                "Films WHERE Id = %1")
                                     .arg(reencodeId)),
             QStringLiteral("5 2 MPEG-4 Visual"));
    // The new movie is exactly what a scan of that file stores.
    const QString fresh = QStringLiteral("SELECT NameMain, NameAlt, PathFile, FileName, FileSize, FormatFilm, "
                                         "LengthFilm, CodecVideo, CodecAudio, CountTrack FROM Films WHERE "
                                         "FileName = 'fresh.mp4'");
    const QStringList rescanned = rows(db, fresh);
    QCOMPARE(rescanned.size(), 1);
    {
        // A separate catalogue that plain-scans only e/, to compare against what Apply added for
        // fresh.mp4.
        Scanned plain(root + QStringLiteral("/e"));
        QCOMPARE(rows(plain.dm.database(), fresh).size(), 1);
        // The comparison starts from the second field because Scanned overwrote NameMain in this
        // catalogue with 'Own ' || Id. Every other scanned value must match.
        QCOMPARE(rows(plain.dm.database(), fresh).first().section(QLatin1Char('|'), 1),
                 rescanned.first().section(QLatin1Char('|'), 1));
    }
    // The unticked new file got no movie.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE FileName = 'unticked.mpg'")), 0);
    // What is shown follows: the movie list holds the new movie.
    QVERIFY(c.dm.tbMovies->locate(QStringLiteral("FileName"), QStringLiteral("fresh.mp4")));
}

void TestRescan::missingDeletedWhenTicked()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    QFile::remove(root + QStringLiteral("/gone.mp4"));
    QFile::remove(root + QStringLiteral("/b/oldname.avi"));
    TScanSettings settings;
    settings.reader = inProcessReader();
    TNullProgress progress;
    TRescan r = RescanDisk(c.dm, root, types(), progress, settings);
    // Both removed files leave their movies missing, and both start out unticked.
    QCOMPARE(r.count(Kind::Missing), 2);
    // Ticks only gone.mp4, so oldname.avi's movie has to survive.
    for (TRescanEntry& e : r.entries)
        if (e.kind == Kind::Missing && e.path.endsWith(QLatin1String("gone.mp4")))
            e.apply = true;
    const TRescanApplied applied = ApplyRescan(c.dm, r, progress);
    QCOMPARE(applied.deleted, 1);
    // Only the ticked missing movie is deleted. The untouched disk-2 movie remains as well.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1 AND FileName = 'gone.mp4'")), 0);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1 AND FileName = 'oldname.avi'")), 1);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 2")), 1);
}

// An unchanged disk opens no file, also when the rescan looks only at some types or one folder: the
// movies the walk passes over are looked at in their place.
void TestRescan::unchangedDiskOpensNoFile()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    CountingReader counting;
    TScanSettings settings;
    settings.reader = counting.reader();
    TNullProgress progress;
    TScanOptions aviOnly;
    aviOnly.Avi = true;
    // Walks only a/ and only AVI files. All nine stored movies still come back as unchanged
    // entries, checked in their places without a single file read.
    const TRescan r = RescanDisk(c.dm, root + QStringLiteral("/a"), aviOnly, progress, settings);
    QCOMPARE(r.count(Kind::Unchanged), 9);
    QCOMPARE(r.entries.size(), 9);
    QVERIFY(counting.paths.isEmpty());
}

void TestRescan::cancelWritesNothing()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    // Four new files give the reader enough work to pass the second file read before the scan
    // ends.
    for (int i = 0; i < 4; ++i)
        placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/new/%1.avi").arg(i));
    const QStringList before = dump(c.dm.database());
    // Cancels at the first poll after two files have been read.
    StopAt progress(QStringLiteral("Files read:"), 2);
    TScanSettings settings;
    settings.reader = inProcessReader();
    // The rescan throws Cancelled instead of returning part of a result.
    QVERIFY_THROWS_EXCEPTION(Cancelled, RescanDisk(c.dm, root, types(), progress, settings));
    QCOMPARE(dump(c.dm.database()), before);

    // A cancel while Apply writes takes back what it wrote.
    TNullProgress look;
    // A full rescan, run without a cancel, to obtain entries for Apply.
    const TRescan r = RescanDisk(c.dm, root, types(), look, settings);
    QCOMPARE(r.count(Kind::New), 4);
    // Cancels once two of the four new movies have been written.
    StopAt writing(QStringLiteral("Changes written:"), 2);
    QVERIFY_THROWS_EXCEPTION(Cancelled, ApplyRescan(c.dm, r, writing));
    // Everything written before the cancel is taken back.
    QCOMPARE(dump(c.dm.database()), before);
    // The shown movie table still holds the nine movies from before.
    QCOMPARE(c.dm.tbMovies->recordCount(), 9);
}

// Between the review and Apply another program changed a movie of the rescan, or added the new file's
// movie: Apply writes nothing and says so.
void TestRescan::changedElsewhereRefused_data()
{
    // An SQL statement for a second connection to run between the review and Apply. Any "%1" in it
    // is replaced by the tree's root.
    QTest::addColumn<QString>("otherProgram");
    QTest::newRow("a moved movie's folder changed")
        << QStringLiteral("UPDATE Films SET PathFile = '/elsewhere/' WHERE FileName = 'travel.avi' AND IdDisk = 1");
    QTest::newRow("a changed movie's size changed")
        << QStringLiteral("UPDATE Films SET FileSize = 77 WHERE FileName = 'reencode.mpg' AND IdDisk = 1");
    QTest::newRow("a moved movie deleted")
        << QStringLiteral("DELETE FROM Films WHERE FileName = 'travel.avi' AND IdDisk = 1");
    QTest::newRow("the new file added as a movie")
        << QStringLiteral("INSERT INTO Films (IdDisk, PathFile, FileName) VALUES (1, '%1/e/', 'fresh.mp4')");
    QTest::newRow("the disk deleted") << QStringLiteral("DELETE FROM Disks WHERE Id = 1");
}

void TestRescan::changedElsewhereRefused()
{
    QFETCH(QString, otherProgram);
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    // Sets up one moved, one changed and one new entry for the other program's edits to collide
    // with.
    moveFile(root + QStringLiteral("/a/travel.avi"), root + QStringLiteral("/e/travel.avi"));
    grow(root + QStringLiteral("/a/reencode.mpg"), 4 * 1024 * 1024);
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/e/fresh.mp4"));
    TScanSettings settings;
    settings.reader = inProcessReader();
    TNullProgress progress;
    const TRescan r = RescanDisk(c.dm, root, types(), progress, settings);
    QCOMPARE(r.count(Kind::Moved), 1);
    QCOMPARE(r.count(Kind::Changed), 1);
    QCOMPARE(r.count(Kind::New), 1);
    {
        // A second connection writes the change, as another program would. It closes at the end of
        // the block, before Apply starts.
        Database other;
        other.open(c.path);
        other.exec(otherProgram.contains(QLatin1String("%1")) ? otherProgram.arg(root) : otherProgram);
    }
    // Taken after the other program's change, so Apply must leave that state exactly as it is.
    const QStringList before = dump(c.dm.database());
    try {
        // Apply must throw an Error whose message says nothing was written; a normal return fails
        // the test.
        ApplyRescan(c.dm, r, progress);
        QFAIL("Apply wrote over another program's change");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("nothing was written"), Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // The tables match the state after the other program's edit, so no part of the rescan was
    // written.
    QCOMPARE(dump(c.dm.database()), before);
}

// A process killed while Apply writes leaves the catalogue whole and as it was before.
void TestRescan::killedApplyLeavesBeforeOrAfter()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    QString path;
    QStringList before;
    {
        Scanned c(root);
        path = c.path;
        moveFile(root + QStringLiteral("/a/travel.avi"), root + QStringLiteral("/e/travel.avi"));
        // Six new files keep Apply writing past the fourth change, which is when the kill happens.
        for (int i = 0; i < 6; ++i)
            placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/new/%1.avi").arg(i));
        before = dump(c.dm.database());
        c.dm.closeCatalogue(); // a connection is not carried across fork

        // The child opens its own connection, rescans, and is killed part-way through Apply. The
        // parent then checks the file.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            TdmSource dm;
            dm.openCatalogue(path);
            dm.tbDisks->locate(QStringLiteral("Id"), 1);
            TScanSettings settings;
            settings.reader = inProcessReader();
            TNullProgress look;
            try {
                const TRescan r = RescanDisk(dm, root, types(), look, settings);
                // SIGKILL cannot be caught, so the process ends without unwinding, rolling back or
                // closing anything.
                StopAt progress(QStringLiteral("Changes written:"), 4, [] { std::raise(SIGKILL); });
                // If no kill happened, the catch and _exit(0) keep the child out of the test
                // framework. The parent then sees a normal exit and fails the signal check.
                ApplyRescan(dm, r, progress);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Confirms that the child was actually killed rather than finishing.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        Database db;
        db.open(path);
        // integrity_check returns a single row reading "ok" when the database file is sound.
        Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"), false);
        QVERIFY(check.step());
        QCOMPARE(check.text(0), QStringLiteral("ok"));
        // Nothing of the interrupted Apply remains in the catalogue.
        QCOMPARE(dump(db), before);
    }
}

void TestRescan::readOnlyCatalogueCanOnlyLook()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/e/fresh.mp4"));
    c.dm.closeCatalogue();
    // Removing write permission makes the next open read-only.
    QFile::setPermissions(c.path, QFile::ReadOwner);
    // Restores write permission whatever happens, so the file can be removed later.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(c.path, QFile::ReadOwner | QFile::WriteOwner); });
    c.dm.openCatalogue(c.path);
    QVERIFY(c.dm.isReadOnly());
    QVERIFY(c.dm.tbDisks->locate(QStringLiteral("Id"), 1));
    TScanSettings settings;
    settings.reader = inProcessReader();
    TNullProgress progress;
    // Looking still works on a read-only catalogue, and it finds the new file.
    const TRescan r = RescanDisk(c.dm, root, types(), progress, settings);
    QCOMPARE(r.count(Kind::New), 1);
    // Apply refuses with an Error instead of writing.
    QVERIFY_THROWS_EXCEPTION(Error, ApplyRescan(c.dm, r, progress));
}

// Scanning and rescanning store the volume's label and UUID and the folder read on the disk.
void TestRescan::scanStoresTheVolume()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    // The mounted volume that holds the temporary tree; the scan must have stored its identity.
    const TVolume volume = VolumeOf(root, MountedVolumes());
    QVERIFY(!volume.root.isEmpty());
    // ifnull makes a missing label or UUID compare as an empty string.
    const QString stored = QStringLiteral("SELECT ifnull(VolumeLabel, '') || '|' || ifnull(VolumeUuid, '') || '|' || "
                                          "ScanFolder FROM DiskVolumes WHERE IdDisk = 1");
    QCOMPARE(test::firstText(c.dm.database(), stored), volume.label + QLatin1Char('|') + volume.uuid +
                                                           QLatin1Char('|') + root);
    c.dm.database().exec(QStringLiteral("DELETE FROM DiskVolumes"));
    TScanSettings settings;
    settings.reader = inProcessReader();
    TNullProgress progress;
    // Rescans only the subfolder, so the folder stored afterwards is root/a.
    TRescan r = RescanDisk(c.dm, root + QStringLiteral("/a"), types(), progress, settings);
    // Sets the result's volume, so Apply stores this identity rather than the real one.
    r.volume = TVolume{QStringLiteral("/media/x"), QStringLiteral("Summer"), QStringLiteral("AB12-CD34")};
    // The rescan itself wrote no volume row.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM DiskVolumes")), 0);
    ApplyRescan(c.dm, r, progress); // nothing changed: only the identity is written
    // The stored identity is the result's label and UUID, together with the folder that was
    // rescanned.
    QCOMPARE(test::firstText(c.dm.database(), stored), QStringLiteral("Summer|AB12-CD34|") + root + QStringLiteral("/a"));
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM DiskVolumes")), 1);
    // A disk deleted takes its volume with it.
    c.dm.database().exec(QStringLiteral("DELETE FROM Disks WHERE Id = 1"));
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM DiskVolumes")), 0);
}

// A catalogue of the version before the volume identity keeps its disks and gains the columns when it is
// opened, a backup of it taken first.
void TestRescan::versionThreeCatalogueUpgraded()
{
    TestEnv env;
    // A separate catalogue, so its backup is the only one in the backup folder.
    const QString path = env.newCatalogue(QStringLiteral("older"));
    {
        Database db;
        db.open(path);
        // Removes the two tables added since version 3, adds a disk with Id 4, and marks the file
        // as version 3.
        db.exec(QStringLiteral("DROP TABLE DiskVolumes; DROP TABLE FilmFiles;"
                               "INSERT INTO Disks (Id, Number, Name) VALUES (4, 12, 'Summer 2004');"
                               "PRAGMA user_version = 3"));
    }
    TdmSource dm;
    dm.openCatalogue(path);
    QCOMPARE(test::scalar(dm.database(), QStringLiteral("PRAGMA user_version")), Catalogues::SchemaVersion);
    QCOMPARE(test::firstText(dm.database(), QStringLiteral("SELECT Name FROM Disks WHERE Id = 4")),
             QStringLiteral("Summer 2004"));
    // DiskVolumes is created again, and it starts empty.
    QCOMPARE(test::scalar(dm.database(), QStringLiteral("SELECT count(*) FROM DiskVolumes")), 0);
    // The backup holds the catalogue as it was, at version 3.
    const QStringList backups = QDir(dm.backupFolder()).entryList({QStringLiteral("*.rnk")}, QDir::Files);
    // Exactly one backup was taken, before the upgrade.
    QCOMPARE(backups.size(), 1);
    Database old;
    old.open(QDir(dm.backupFolder()).filePath(backups.first()), Database::OpenMode::ReadOnly);
    QCOMPARE(test::scalar(old, QStringLiteral("PRAGMA user_version")), 3);
    QCOMPARE(test::scalar(old, QStringLiteral("SELECT count(*) FROM Disks WHERE Id = 4")), 1);
    // The stored identity is then kept by the catalogue's rules: the label has its 50 characters.
    QVERIFY_THROWS_EXCEPTION(Error, dm.database().exec(QStringLiteral(
                                        "INSERT INTO DiskVolumes (IdDisk, VolumeLabel) VALUES (4, '%1')").arg(QString(51, QLatin1Char('x')))));
}

// A volume source a test sets.
class FakeVolumes final : public TVolumeSource
{
public:
    // The list volumes() returns on the next call. Tests assign it before each check.
    QList<TVolume> now;
    QList<TVolume> volumes() override { return now; }
};

// A volume mounted later whose UUID (or, for a disk without one, label) a disk stored is that disk; one
// mounted before, an unknown one or one two disks could be is not told.
void TestRescan::diskRecognisedWhenMounted()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        Database db;
        db.open(path);
        // Disk 1 has a UUID. Disk 2 has only the label HOLIDAY. Disks 3 and 4 share the label
        // DVD_VIDEO. Disk 5 has the label SUMMER but no UUID, so a label match alone would be
        // ambiguous with disk 1's volume.
        db.exec(QStringLiteral(
            "INSERT INTO Disks (Id, Number, Name) VALUES (1, 12, 'Summer 2004'), (2, 13, 'Holiday'), "
            "(3, 14, 'One DVD'), (4, 15, 'Other DVD'), (5, 16, 'Old label');"
            "INSERT INTO DiskVolumes (IdDisk, VolumeLabel, VolumeUuid) VALUES "
            "(1, 'SUMMER', 'AB12-CD34'), (2, 'HOLIDAY', NULL), (3, 'DVD_VIDEO', NULL), (4, 'DVD_VIDEO', NULL),"
            "(5, 'SUMMER', NULL)"));
    }
    TdmSource dm;
    dm.openCatalogue(path);
    FakeVolumes source;
    // A volume whose UUID no disk stored, so it is never told.
    const TVolume root{QStringLiteral("/"), QString(), QStringLiteral("1111")};
    // The UUID is in lower case; it must still match disk 1's stored "AB12-CD34".
    const TVolume summer{QStringLiteral("/media/u/SUMMER"), QStringLiteral("SUMMER"), QStringLiteral("ab12-cd34")};
    const TVolume holiday{QStringLiteral("/media/u/HOLIDAY"), QStringLiteral("HOLIDAY"), QString()};
    const TVolume dvd{QStringLiteral("/media/u/DVD_VIDEO"), QStringLiteral("DVD_VIDEO"), QString()};
    // Disk 1's UUID under a label that no disk stored.
    const TVolume renamed{QStringLiteral("/media/u/NEW"), QStringLiteral("NEWNAME"), QStringLiteral("AB12-CD34")};
    source.now = {root, holiday}; // there at the start: not told
    TVolumeWatcher watcher(dm, source);
    QSignalSpy told(&watcher, &TVolumeWatcher::diskInDrive);
    // The first check only notes the volumes already present.
    watcher.check();
    QCOMPARE(told.count(), 0);

    // The volumes present at one check, and the disk Ids expected in signal order.
    struct Step
    {
        QList<TVolume> mounted;
        QList<qint64> disks;
    };
    // The steps depend on one another, because only volumes absent at the previous check are told.
    // HOLIDAY is gone in steps 3 and 4, so its return in step 5 is told again.
    const QList<Step> steps{
        {{root, holiday, summer}, {1}},          // by UUID (letter case aside), not the label-only disk 5
        {{root, holiday, summer}, {}},           // still there: told once
        {{root, summer, dvd}, {}},               // two disks of that label: not guessed
        {{root, summer}, {}},
        {{root, summer, holiday}, {2}},          // by label, for a disk without a UUID
        {{root, holiday}, {}},
        {{root, holiday, renamed}, {1}},         // the UUID holds when the label changed
    };
    for (const Step& step : steps) {
        source.now = step.mounted;
        told.clear();
        watcher.check();
        QList<qint64> disks;
        // The first signal argument is the disk Id.
        for (const QList<QVariant>& signal : std::as_const(told))
            disks << signal.at(0).toLongLong();
        QCOMPARE(disks, step.disks);
    }
    // After the last step, the only signal is the one for disk 1, which carries its Number and
    // Name.
    const QList<QVariant> last = QList<QVariant>(told.first());
    QCOMPARE(last.at(1).toInt(), 12);
    QCOMPARE(last.at(2).toString(), QStringLiteral("Summer 2004"));

    // The timer looks by itself, every interval.
    source.now = {root};
    // With the timer running, check is called repeatedly with no explicit call from the test.
    watcher.start(20);
    QVERIFY(watcher.isActive());
    told.clear();
    source.now = {root, summer};
    // QSignalSpy::wait allows up to 2000 ms for the timer to notice SUMMER.
    QVERIFY(told.wait(2000));
    QCOMPARE(told.first().at(0).toLongLong(), 1);
    watcher.stop();
}

// The folder dialog of a rescan opens on the disk's volume, at the folder last read when it is on it.
void TestRescan::startFolder()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    // A second temporary folder serves as the disk's mount point, with films as the folder last
    // read.
    QTemporaryDir mounted;
    QDir(mounted.path()).mkpath(QStringLiteral("films"));
    const QString films = mounted.path() + QStringLiteral("/films");
    const TVolume disk{mounted.path(), QStringLiteral("SUMMER"), QStringLiteral("AB12-CD34")};
    // The root volume carries the disk's Name as its label. The "volume not mounted" case expects
    // it to be chosen by that label.
    const TVolume other{QStringLiteral("/"), QStringLiteral("Summer 2004"), QString()};
    struct Case
    {
        const char* name;
        const char* label;
        const char* uuid;
        QString folder;
        QList<TVolume> volumes;
        QString expected;
    };
    // Traced cases: with UUID FFFF not mounted, the only volume labelled "Summer 2004" gives "/".
    // With nothing mounted, the stored folder itself is used. With nothing stored, the result is
    // root, the folder that holds the movies.
    const QList<Case> cases{
        {"by UUID, at the folder read", "SUMMER", "AB12-CD34", films, {other, disk}, films},
        {"by UUID, the folder read gone", "SUMMER", "AB12-CD34", films + QStringLiteral("/gone"), {other, disk},
         mounted.path()},
        {"by label", "SUMMER", "", films, {disk}, films},
        {"volume not mounted: the wizard's name as a label", "SUMMER", "FFFF", films, {other}, QStringLiteral("/")},
        {"nothing mounted: the folder read", "SUMMER", "FFFF", films, {}, films},
        {"nothing stored: the folder of the movies", "", "", QString(), {}, root},
    };
    for (const Case& k : cases) {
        Statement st = c.dm.database().prepare(
            QStringLiteral("INSERT OR REPLACE INTO DiskVolumes (VolumeLabel, VolumeUuid, ScanFolder, IdDisk) "
                           "VALUES (?, ?, ?, 1)"));
        // An empty label, UUID or folder is bound as NULL, so "nothing stored" really stores
        // nothing.
        st.bind(1, *k.label ? QVariant(QString::fromUtf8(k.label)) : QVariant());
        st.bind(2, *k.uuid ? QVariant(QString::fromUtf8(k.uuid)) : QVariant());
        st.bind(3, k.folder.isEmpty() ? QVariant() : QVariant(k.folder));
        st.run();
        // On failure, the message gives the case name and the folder actually returned.
        QVERIFY2(RescanStartFolder(c.dm, k.volumes) == k.expected,
                 qPrintable(QLatin1String(k.name) + QStringLiteral(": ") + RescanStartFolder(c.dm, k.volumes)));
    }
}

void TestRescan::cliRescan()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTree(root);
    Scanned c(root);
    // Closed so that the command-line process can write to the catalogue.
    c.dm.closeCatalogue();
    // Sets up one missing, one moved, one changed and two new files; broken.avi is new but cannot
    // be read.
    QFile::remove(root + QStringLiteral("/gone.mp4"));
    moveFile(root + QStringLiteral("/a/travel.avi"), root + QStringLiteral("/e/travel.avi"));
    grow(root + QStringLiteral("/a/reencode.mpg"), 3 * 1024 * 1024);
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/e/Новый.mp4"));
    placeVideo(QStringLiteral("not-a-video.avi"), root + QStringLiteral("/e/broken.avi"));
    // Opens a fresh read-only connection on each call, so the dump shows what the CLI wrote to the
    // file.
    const auto dumpFile = [&] {
        Database db;
        db.open(c.path, Database::OpenMode::ReadOnly);
        return dump(db);
    };
    const QStringList before = dumpFile();
    const QStringList common{QStringLiteral("rescan"), c.path, root, QStringLiteral("--disk"), QStringLiteral("1"),
                             QStringLiteral("--types"), QStringLiteral("avi,mpg,mp4"), QStringLiteral("--subdirs")};

    // --dry-run: the classes, nothing written.
    test::CliRun r = test::runCli(c.env, common + QStringList{QStringLiteral("--dry-run"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // Six unchanged: the nine stored movies minus the missing, moved and changed ones.
    QCOMPARE(o[QLatin1String("unchanged")].toInt(), 6);
    const auto list = [&](const char* key) { return o[QLatin1String(key)].toArray(); };
    QCOMPARE(list("moved").size(), 1);
    QCOMPARE(list("moved")[0].toObject()[QLatin1String("path")].toString(), root + QStringLiteral("/e/travel.avi"));
    // The moved entry names its movie by the NameMain that Scanned set.
    QCOMPARE(list("moved")[0].toObject()[QLatin1String("movie")].toString().left(4), QStringLiteral("Own "));
    QCOMPARE(list("changed").size(), 1);
    QCOMPARE(list("new").size(), 1);
    QCOMPARE(list("new")[0].toObject()[QLatin1String("path")].toString(), root + QStringLiteral("/e/Новый.mp4"));
    QVERIFY(!list("new")[0].toObject().contains(QLatin1String("movie")));
    QCOMPARE(list("missing").size(), 1);
    QCOMPARE(list("unreadable").size(), 1);
    QVERIFY(!list("unreadable")[0].toObject()[QLatin1String("reason")].toString().isEmpty());
    // A dry run reports that nothing was written.
    QVERIFY(!o[QLatin1String("written")].toBool());
    QCOMPARE(dumpFile(), before);

    // Written, the missing movie kept; the plain text names the classes.
    r = test::runCli(c.env, common);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("moved: 1\n")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("missing: 1\n")), qPrintable(r.out));
    // Two added: Новый.mp4 and the unreadable broken.avi both become movies. The missing movie is
    // not deleted, because it was not asked for.
    QVERIFY2(r.out.contains(QStringLiteral("written: 1 moved, 1 changed, 2 added, 0 deleted\n")), qPrintable(r.out));
    // Again with --delete-missing: only the missing movie was left to do.
    r = test::runCli(c.env, common + QStringList{QStringLiteral("--delete-missing"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // Ten unchanged: the earlier six, plus the moved, changed and two added movies now matching
    // the disk.
    QCOMPARE(o[QLatin1String("unchanged")].toInt(), 10);
    QCOMPARE(list("missing").size(), 1);
    QCOMPARE(o[QLatin1String("applied")].toObject()[QLatin1String("deleted")].toInt(), 1);
    Database db;
    db.open(c.path, Database::OpenMode::ReadOnly);
    // 9 - 1 deleted + 2 added = 10, and disk 2 keeps its one movie.
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1")), 10);
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 2")), 1);
}

void TestRescan::cliErrors_data()
{
    // The arguments that follow "rescan <catalogue>". "FOLDER" is replaced by an existing
    // temporary folder.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Without --disk, the error message names the missing option.
    QTest::newRow("no disk") << QStringList{QStringLiteral("FOLDER")} << QStringLiteral("--disk");
    QTest::newRow("unknown disk") << QStringList{QStringLiteral("FOLDER"), QStringLiteral("--disk"), QStringLiteral("9")}
                                  << QStringLiteral("no disk with Id 9");
    QTest::newRow("not a folder") << QStringList{QStringLiteral("/nowhere/at/all"), QStringLiteral("--disk"),
                                                 QStringLiteral("1")}
                                  << QStringLiteral("not a folder");
    QTest::newRow("unknown type") << QStringList{QStringLiteral("FOLDER"), QStringLiteral("--disk"), QStringLiteral("1"),
                                                 QStringLiteral("--types"), QStringLiteral("avi,doc")}
                                  << QStringLiteral("unknown file type");
}

void TestRescan::cliErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestEnv env;
    QTemporaryDir dir;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    {
        Database db;
        db.open(path);
        // Disk 1 exists, so each case fails only for the reason it sets up.
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1)"));
    }
    args.replaceInStrings(QStringLiteral("FOLDER"), dir.path());
    const test::CliRun r = test::runCli(env, QStringList{QStringLiteral("rescan"), path} + args);
    // Each case must exit with a non-zero code and show its message on stderr.
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// Creates a QCoreApplication without a GUI, which the watcher's timer and the signal spy need for
// their event loop.
QTEST_GUILESS_MAIN(TestRescan)
#include "test_rescan.moc"
