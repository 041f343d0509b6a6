/*
 * Tests the scan that walks a folder tree, reads each video file it matches and stores movies on a
 * catalogue disk, and the command-line "scan" verb that drives it. Helpers build fixture trees
 * (one-byte files for the walk, hard-linked real videos for scans), open a fresh catalogue through
 * a TdmSource, and dump every table a scan writes as text, so that two scans can be compared row
 * for row. TProgress subclasses cancel at a chosen counter value, run an action there, or answer
 * questions as told. Wrapping TScanReader lambdas reorder or alter the read results. Each test
 * builds its own catalogue and temporary folder, and the CLI tests run the tool as a separate
 * process.
 */
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "helpers/testenv.h"
#include "media/infoavi.h"
#include "media/rescan.h"
#include "media/scan.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace reelnook;
using reelnook::test::TestEnv;
using reelnook::test::rows;

namespace {

// Counter names as the scan reports them to its TProgress; the tests read them back through
// counter(), and StopAt waits on them.
const QString kFilesFound = QStringLiteral("Files found:");
const QString kAdded = QStringLiteral("Added to the base:");

// A progress that cancels (or runs an action) once a named counter reaches a value.
class StopAt final : public TProgress
{
public:
    // counter is one of the names above; a negative value never triggers, so the object only
    // counts polls. action, if set, runs just before cancel(); killedScanLeavesWholeMovies uses it
    // to raise SIGKILL in the middle of a batch.
    StopAt(const QString& counter, qint64 value, std::function<void()> action = {})
        : m_counter(counter), m_value(value), m_action(std::move(action))
    {
    }
    // Every question gets the answer false.
    bool ask(const QString&) override { return false; }
    // How many times the scan looked for a cancel; walkMeetsFoldersInOrder expects at least one
    // poll per folder.
    int polls = 0;

protected:
    void progressChanged(Change) override {}
    // Called where the scan checks for a cancel. Every poll at or past the value runs the action
    // and calls cancel() again. For example, with kAdded and 2, the first poll after the counter
    // reaches 2 cancels.
    void poll() override
    {
        ++polls;
        // A negative m_value turns the stop off; counter() reads the base class's counter of that
        // name.
        if (m_value < 0 || counter(m_counter) < m_value)
            return;
        if (m_action)
            m_action();
        cancel();
    }

private:
    QString m_counter;
    // Negative means never stop.
    qint64 m_value;
    std::function<void()> m_action;
};

// Makes the parent folders first, so a path such as sub/deeper/e.avi needs no setup; the default
// content is one byte, enough for a walk that reads nothing.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// Path of a named fixture under the test data's video/ folder.
QString video(const QString& name)
{
    return test::testDataPath(QStringLiteral("video/") + name);
}

// Puts a fixture video at path, as a hard link where the file system allows it.
void placeVideo(const QString& fixture, const QString& path)
{
    // ::link fails when the target already exists or the file systems differ; in that case the
    // fixture is copied, and the copy must succeed.
    QDir().mkpath(QFileInfo(path).path());
    if (::link(QFile::encodeName(video(fixture)).constData(), QFile::encodeName(path).constData()) != 0)
        QVERIFY(QFile::copy(video(fixture), path));
}

// A catalogue with one disk (Id 1, Number 1) and the data module open on it.
struct Catalogue
{
    // Declared first, so it is built before path and dm use it and destroyed after dm.
    TestEnv env;
    // File path of the new catalogue, as env.newCatalogue() returned it.
    QString path;
    // The data module under test; every scan and wizard call below works through it.
    TdmSource dm;

    // An empty setupSql leaves the catalogue with no disk at all, which the wizard rows with no
    // disk rely on.
    explicit Catalogue(
        const QString& setupSql = QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'One')"))
    {
        path = env.newCatalogue();
        {
            // This connection closes at the end of the block, before dm opens the file, so dm sees
            // the setup rows.
            Database db;
            db.open(path);
            if (!setupSql.isEmpty())
                db.exec(setupSql);
        }
        dm.openCatalogue(path);
    }
    // Runs a query that returns one value on the data module's own connection, e.g. SELECT
    // count(*) FROM Films.
    qint64 count(const QString& sql) { return test::scalar(dm.database(), sql); }
};

// The rows of a statement, each as its values joined by "|".
// Every row of the tables a scan writes, in Id order (rowid order for the codec lists).
QStringList dump(Database& db)
{
    QStringList out;
    // Each table is written as a header line followed by its rows, so a difference shows which
    // table it is in. Because rowid is part of every row, two dumps are equal only if the movies
    // got the same Ids in the same order.
    for (const char* table : {"Disks", "Films", "CodecAudio", "CodecVideo"})
        out << QStringLiteral("%1:").arg(QLatin1String(table))
            << rows(db, QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
    return out;
}

// Opens a connection of its own, read-only, so the dump reads what was committed to the file. The
// data module must be closed first.
QStringList dump(const QString& path)
{
    Database db;
    db.open(path, Database::OpenMode::ReadOnly);
    return dump(db);
}

// Reads every file in process, then gives the results last first: a reader whose results come in an
// order of their own, as the worker processes give them.
TScanReader reversedReader()
{
    // All paths are read before any result is reported. done is then called from the last index
    // down to 0: for three paths, done(2), done(1), done(0). The scan must place each result by
    // its index, not by the order in which results arrive.
    return [](const QStringList& paths, const std::function<void(int, const TReadResult&)>& done, TProgress*) {
        QList<TReadResult> results;
        for (const QString& p : paths)
            results << readInProcess(p);
        for (int i = int(paths.size()) - 1; i >= 0; --i)
            done(i, results[i]);
    };
}

// The tree of real videos the scans below read: eleven files in three folders, two of the same name,
// one that is no video, one empty.
QString makeVideoTree(const QString& root)
{
    // The root holds three videos. Folder a holds four files, of which not-a-video.avi and
    // empty.avi cannot be read. Folder a/b repeats the name xvid-mp3.avi and holds three more
    // fixtures under new names, one with an upper-case extension.
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/xvid-mp3.avi"));
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/h264-aac.mp4"));
    placeVideo(QStringLiteral("mpeg2-mp2.mpg"), root + QStringLiteral("/mpeg2-mp2.mpg"));
    placeVideo(QStringLiteral("two-audio.avi"), root + QStringLiteral("/a/two-audio.avi"));
    placeVideo(QStringLiteral("no-audio.avi"), root + QStringLiteral("/a/no-audio.avi"));
    placeVideo(QStringLiteral("not-a-video.avi"), root + QStringLiteral("/a/not-a-video.avi"));
    placeVideo(QStringLiteral("empty.avi"), root + QStringLiteral("/a/empty.avi"));
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/a/b/xvid-mp3.avi"));
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/a/b/Second.MP4"));
    placeVideo(QStringLiteral("mpeg2-mp2.mpg"), root + QStringLiteral("/a/b/third.mpg"));
    placeVideo(QStringLiteral("two-audio.avi"), root + QStringLiteral("/a/b/fourth.avi"));
    return root;
}

// Turns on the six types that extensions() lists first; mkv, mov and the other newer types stay
// off.
TScanOptions allTypes(bool subDirs = true)
{
    TScanOptions o;
    o.Avi = o.Mpg = o.Mpeg = o.Mp4 = o.Dat = o.Vob = true;
    o.SubDirs = subDirs;
    return o;
}

using Run = test::CliRun;

} // namespace

// Lets QFETCH carry TScanOptions in the data-driven rows.
Q_DECLARE_METATYPE(TScanOptions)

// Scanning a folder tree into a disk: the walk, the wizard's disk number, cancel, bad names, errors
// while storing, the same catalogue whichever reader and batch size, a scan killed half-way, and the
// command-line verb.
class TestScan : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls each _data slot before its test slot, to fill the rows the test then fetches
    // with QFETCH.
    void walk_data();
    void walk();
    void walkMeetsFoldersInOrder();
    void walkPassesOverFoldersItCannotList();
    void walkCancelled();
    void options_data();
    void options();

    void readerProcessesSetting_data();
    void readerProcessesSetting();
    void nextDiskNumber_data();
    void nextDiskNumber();
    void wizardNumbersAndNamesTheDisk_data();
    void wizardNumbersAndNamesTheDisk();

    void scanSkipsNamesTheDiskHeld();
    void sameCatalogueWhateverTheReader_data();
    void sameCatalogueWhateverTheReader();
    void cancel_data();
    void cancel();
    void longNamesAreShortened();
    void titlesAndYearsFromFileNames();
    void nameThatIsNotText();
    void unreadableFilesListed();
    void errorWhileStoringKeepsEarlierMovies_data();
    void errorWhileStoringKeepsEarlierMovies();
    void catalogueFullKeepsEarlierMovies_data();
    void catalogueFullKeepsEarlierMovies();
    void readOnlyCatalogueRefused();
    void backupThatFailsStopsTheScan();
    void killedScanLeavesWholeMovies();

    void cliScan();
    void cliCtrlCCancels();
    void cliErrors_data();
    void cliErrors();
};

// The fixture tree of the walk; no file is read, so the files hold one byte.
static QString makeWalkTree(const QString& root)
{
    // The files cover every case walk_data checks: extension case, hidden files, wrong and missing
    // extensions, a folder whose name ends in .avi, a hidden folder, and the newer types inside
    // sub.
    for (const char* f : {"a.avi", "MOVIE.AVI", ".hidden.avi", "note.txt", "x.mp4", "clip.mpeg", "c.Mpg", "v.VOB",
                          "d.dat", "noext", "archive.avi.txt", "avi", "sub/b.avi", "sub/y.mp4", "sub/deeper/e.avi",
                          "folder.avi/f.avi", ".hiddendir/h.avi", ".hiddendir/h.mp4", "sub/m.MKV", "sub/t.ts",
                          "sub/t.m2ts", "sub/p.3gp", "sub/w.webm"})
        writeFile(root + QLatin1Char('/') + QLatin1String(f));
    // A link back to the root: followed once, never round and round.
    QFile::link(root, root + QStringLiteral("/sub/loop"));
    // The link makes sub/loop lead back to the root; none of the expected lists holds a path
    // through it.
    return root;
}

void TestScan::walk_data()
{
    QTest::addColumn<TScanOptions>("options");
    QTest::addColumn<QStringList>("expected");
    // Builds options with one type on, through a pointer to member such as &TScanOptions::Mp4.
    // Every other type keeps its default, which is off, as !TScanOptions().anyType() in options()
    // shows.
    auto only = [](bool TScanOptions::*type, bool subDirs) {
        TScanOptions o;
        o.*type = true;
        o.SubDirs = subDirs;
        return o;
    };
    // Expected lists are in the order walk() sorts the found paths: case-sensitive, so names
    // starting with a dot come first and upper case comes before lower case.
    QTest::newRow("avi, this folder only: upper case and hidden files too")
        << only(&TScanOptions::Avi, false)
        << QStringList{QStringLiteral(".hidden.avi"), QStringLiteral("MOVIE.AVI"), QStringLiteral("a.avi")};
    // The hidden folder's h.avi is missing from the list, while folder.avi/f.avi is present.
    QTest::newRow("avi with subfolders: a folder named .avi is searched, a hidden one is not")
        << only(&TScanOptions::Avi, true)
        << QStringList{QStringLiteral(".hidden.avi"), QStringLiteral("MOVIE.AVI"),
                       QStringLiteral("a.avi"),       QStringLiteral("folder.avi/f.avi"),
                       QStringLiteral("sub/b.avi"),   QStringLiteral("sub/deeper/e.avi")};
    QTest::newRow("mp4 only") << only(&TScanOptions::Mp4, true)
                              << QStringList{QStringLiteral("sub/y.mp4"), QStringLiteral("x.mp4")};
    // mpeg and mpg are separate types, as are ts and m2ts, so a file matches only its whole
    // extension.
    QTest::newRow("mpeg is not mpg") << only(&TScanOptions::Mpeg, false) << QStringList{QStringLiteral("clip.mpeg")};
    QTest::newRow("mpg") << only(&TScanOptions::Mpg, false) << QStringList{QStringLiteral("c.Mpg")};
    QTest::newRow("vob") << only(&TScanOptions::Vob, false) << QStringList{QStringLiteral("v.VOB")};
    QTest::newRow("dat") << only(&TScanOptions::Dat, false) << QStringList{QStringLiteral("d.dat")};
    // sub/m.MKV matches in spite of its case.
    QTest::newRow("mkv, any case") << only(&TScanOptions::Mkv, true) << QStringList{QStringLiteral("sub/m.MKV")};
    QTest::newRow("ts is not m2ts") << only(&TScanOptions::Ts, true) << QStringList{QStringLiteral("sub/t.ts")};
    QTest::newRow("m2ts") << only(&TScanOptions::M2ts, true) << QStringList{QStringLiteral("sub/t.m2ts")};
    QTest::newRow("3gp") << only(&TScanOptions::Gp3, true) << QStringList{QStringLiteral("sub/p.3gp")};
    QTest::newRow("webm") << only(&TScanOptions::Webm, true) << QStringList{QStringLiteral("sub/w.webm")};
    TScanOptions none;
    none.SubDirs = true;
    // With no type on, the walk finds nothing, even with subfolders on.
    QTest::newRow("no type") << none << QStringList{};
    // noext, avi and archive.avi.txt match none of the six types.
    QTest::newRow("every type, this folder")
        << allTypes(false)
        << QStringList{QStringLiteral(".hidden.avi"), QStringLiteral("MOVIE.AVI"), QStringLiteral("a.avi"),
                       QStringLiteral("c.Mpg"),       QStringLiteral("clip.mpeg"), QStringLiteral("d.dat"),
                       QStringLiteral("v.VOB"),       QStringLiteral("x.mp4")};
}

void TestScan::walk()
{
    QFETCH(TScanOptions, options);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString root = makeWalkTree(dir.path());
    TNullProgress progress;
    // The list starts with a sentinel, which shows that SearchVideoFiles appends to what the
    // caller passes rather than clearing it.
    QStringList found{QStringLiteral("kept")};
    SearchVideoFiles(root, options, found, progress);
    QCOMPARE(found.takeFirst(), QStringLiteral("kept")); // the walk appends
    QStringList relative;
    for (const QString& f : std::as_const(found)) {
        // Found paths are absolute, the root followed by '/', so mid(root.size() + 1) gives the
        // relative form: root/sub/b.avi becomes sub/b.avi.
        QVERIFY2(f.startsWith(root + QLatin1Char('/')), qPrintable(f));
        relative << f.mid(root.size() + 1);
    }
    relative.sort();
    QCOMPARE(relative, expected);
    // The files-found counter equals the number this walk added, without the sentinel.
    QCOMPARE(progress.counter(kFilesFound), qint64(expected.size()));
}

// A folder's own files come before those of its subfolders, and the subfolders' files come folder by
// folder; the progress shows each folder searched.
void TestScan::walkMeetsFoldersInOrder()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Seven files in four folders: the root, a, b and b/c.
    for (const char* f : {"b/b1.avi", "b/c/c1.avi", "b/c/c2.avi", "b/b2.avi", "a/a1.avi", "top1.avi", "top2.avi"})
        writeFile(root + QLatin1Char('/') + QLatin1String(f));
    TScanOptions o;
    o.Avi = o.SubDirs = true;
    // With a value of -1 the StopAt never cancels; it only counts polls and keeps the progress
    // text.
    StopAt progress(kFilesFound, -1);
    QStringList found;
    SearchVideoFiles(root, o, found, progress);
    QCOMPARE(found.size(), 7);
    // The folder of found file i relative to the root: an empty string for the root, "/b/c" for
    // b/c/c1.avi.
    const auto folderOf = [&](int i) { return QFileInfo(found[i]).path().mid(root.size()); };
    // One run per folder, the root first, a folder before its subfolder.
    QStringList runs;
    // Consecutive files of one folder collapse into one entry, so exactly four entries mean no
    // folder's files were split. The order b, b/c, b would give five.
    for (int i = 0; i < found.size(); ++i)
        if (i == 0 || folderOf(i) != folderOf(i - 1))
            runs << folderOf(i);
    QCOMPARE(runs.size(), 4);
    QCOMPARE(runs.first(), QString());
    QVERIFY(runs.indexOf(QStringLiteral("/b")) < runs.indexOf(QStringLiteral("/b/c")));
    QCOMPARE(progress.counter(kFilesFound), 7);
    QVERIFY(progress.polls >= 4); // the cancel is looked at in every folder
    // The progress text ends with the searched folder's path and a slash.
    QVERIFY(!progress.text().isEmpty() && progress.text().endsWith(QLatin1Char('/')));
}

void TestScan::walkPassesOverFoldersItCannotList()
{
    // Root ignores permission bits, so mode 0 would not lock the folder.
    if (::geteuid() == 0)
        QSKIP("root lists every folder");
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + QStringLiteral("/locked/z.avi"));
    writeFile(root + QStringLiteral("/open/o.avi"));
    // Mode 0 makes the folder unlistable; the walk must go on to the other folder instead of
    // failing.
    QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0) == 0);
    TScanOptions o;
    o.Avi = o.SubDirs = true;
    TNullProgress progress;
    QStringList found;
    SearchVideoFiles(root, o, found, progress);
    ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0700);
    QCOMPARE(found, QStringList{root + QStringLiteral("/open/o.avi")});
}

// A cancel ends the walk at the next folder with what it found so far.
void TestScan::walkCancelled()
{
    QTemporaryDir dir;
    const QString root = makeWalkTree(dir.path());
    // Cancels at the first poll at which at least one file has been counted.
    StopAt progress(kFilesFound, 1);
    QStringList found;
    SearchVideoFiles(root, allTypes(), found, progress);
    QVERIFY(progress.isCancelled());
    // The root of makeWalkTree holds eight files of the six types (see the row "every type, this
    // folder"), so all eight are found even though the cancel became due after the first.
    QCOMPARE(found.size(), 8); // the root's own files, then nothing more
}

void TestScan::options_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QStringList>("extensions");
    // setType takes a name with or without a leading "*." or ".", in any case; extensions() gives
    // it in lower case with a dot.
    QTest::newRow("avi") << QStringLiteral("avi") << true << QStringList{QStringLiteral(".avi")};
    QTest::newRow("*.MPEG") << QStringLiteral("*.MPEG") << true << QStringList{QStringLiteral(".mpeg")};
    QTest::newRow(".vob") << QStringLiteral(".vob") << true << QStringList{QStringLiteral(".vob")};
    QTest::newRow("mkv") << QStringLiteral("mkv") << true << QStringList{QStringLiteral(".mkv")};
    QTest::newRow("*.3GP") << QStringLiteral("*.3GP") << true << QStringList{QStringLiteral(".3gp")};
    QTest::newRow(".M2TS") << QStringLiteral(".M2TS") << true << QStringList{QStringLiteral(".m2ts")};
    QTest::newRow("ts") << QStringLiteral("ts") << true << QStringList{QStringLiteral(".ts")};
    // An unknown or empty name returns false and sets no type.
    QTest::newRow("mp3 is no video type") << QStringLiteral("mp3") << false << QStringList{};
    QTest::newRow("empty") << QString() << false << QStringList{};
}

void TestScan::options()
{
    QFETCH(QString, type);
    QFETCH(bool, known);
    QFETCH(QStringList, extensions);
    TScanOptions o;
    QCOMPARE(o.setType(type), known);
    QCOMPARE(o.extensions(), extensions);
    // initial() turns on avi, mpg and dat.
    QCOMPARE(TScanOptions::initial().extensions(),
             (QStringList{QStringLiteral(".avi"), QStringLiteral(".mpg"), QStringLiteral(".dat")}));
    QCOMPARE(allTypes().extensions(),
             (QStringList{QStringLiteral(".avi"), QStringLiteral(".mpg"), QStringLiteral(".mpeg"),
                          QStringLiteral(".mp4"), QStringLiteral(".dat"), QStringLiteral(".vob")}));
    // Every type the scan knows, each set by its name.
    TScanOptions every;
    // Fifteen names. extensions() must give as many entries as types() has, in the order shown
    // next.
    for (const QString& name : QStringLiteral("avi mpg mpeg mp4 dat vob mkv mov m4v wmv webm ts m2ts flv 3gp").split(QLatin1Char(' ')))
        QVERIFY2(every.setType(name), qPrintable(name));
    QCOMPARE(every.extensions().size(), TScanOptions::types().size());
    QCOMPARE(every.extensions().join(QLatin1Char(' ')),
             QStringLiteral(".avi .mpg .mpeg .mp4 .dat .vob .mkv .mov .m4v .wmv .webm .ts .m2ts .flv .3gp"));
    // anyType() is true once a single type is on and false for default options.
    QVERIFY(every.anyType());
    QVERIFY(!TScanOptions().anyType());
}

void TestScan::readerProcessesSetting_data()
{
    QTest::addColumn<QString>("value"); // empty: no such key
    QTest::addColumn<int>("expected");
    // A missing key gives 0.
    QTest::newRow("missing") << QString() << 0;
    QTest::newRow("2") << QStringLiteral("2") << 2;
    QTest::newRow("64") << QStringLiteral("64") << 64;
    // 64 is taken but 65 gives 0, as do a negative value and text that is not a number.
    QTest::newRow("65") << QStringLiteral("65") << 0;
    QTest::newRow("negative") << QStringLiteral("-1") << 0;
    QTest::newRow("not a number") << QStringLiteral("many") << 0;
}

void TestScan::readerProcessesSetting()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    TSettings settings;
    // A fresh TSettings is written only for rows that name a value; the write itself must succeed.
    if (!value.isEmpty())
        QVERIFY(settings.writeString(QStringLiteral("scan"), QStringLiteral("readerprocesses"), value));
    QCOMPARE(ScanReaderProcesses(settings), expected);
}

void TestScan::nextDiskNumber_data()
{
    QTest::addColumn<QVariantList>("numbers");
    QTest::addColumn<int>("expected");
    // Each row gives the disk numbers in the catalogue and the number the next disk gets. 0 1 3
    // fills the gap with 2, and 1 2 3 takes the unused 0.
    QTest::newRow("0 1 2") << QVariantList{0, 1, 2} << 3;
    QTest::newRow("1 2 3") << QVariantList{1, 2, 3} << 0;
    QTest::newRow("0 1 3") << QVariantList{0, 1, 3} << 2;
    // An empty list gives 1.
    QTest::newRow("none") << QVariantList{} << 1;
    QTest::newRow("0") << QVariantList{0} << 1;
    // A null number reads as 0, so {null, 5} gives 1, as {0, 5} would.
    QTest::newRow("null reads as 0") << QVariantList{QVariant(), 5} << 1;
    QTest::newRow("negative first") << QVariantList{-1, 0, 1} << 0;
}

void TestScan::nextDiskNumber()
{
    QFETCH(QVariantList, numbers);
    QFETCH(int, expected);
    QCOMPARE(NextDiskNumber(numbers), expected);
}

// The wizard through the catalogue: the numbers of the disks there, the new disk's number.
void TestScan::wizardNumbersAndNamesTheDisk_data()
{
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<int>("expected");
    QTest::newRow("0 1 2") << QStringLiteral("0,1,2") << 3;
    QTest::newRow("1 2 3") << QStringLiteral("1,2,3") << 0;
    QTest::newRow("0 1 3") << QStringLiteral("0,1,3") << 2;
    QTest::newRow("no disk") << QString() << 1;
    QTest::newRow("only 0") << QStringLiteral("0") << 1;
    // A repeated number changes nothing: 0 0 1 gives 2.
    QTest::newRow("0 0 1") << QStringLiteral("0,0,1") << 2;
}

void TestScan::wizardNumbersAndNamesTheDisk()
{
    QFETCH(QString, numbers);
    QFETCH(int, expected);
    QStringList values;
    // Each number becomes a row such as (3, 'disk 3'); with no numbers the setup is empty and the
    // catalogue has no disk.
    for (const QString& n : numbers.split(QLatin1Char(','), Qt::SkipEmptyParts))
        values << QStringLiteral("(%1, 'disk %1')").arg(n);
    Catalogue c(values.isEmpty()
                    ? QString()
                    : QStringLiteral("INSERT INTO Disks (Number, Name) VALUES ") + values.join(QLatin1Char(',')));
    QTemporaryDir dir;
    TNullProgress progress;
    TScanSummary summary;
    // The folder is empty, so the wizard only adds the disk and found stays 0.
    AddDiskWizard(c.dm, dir.path(), allTypes(), progress, summary);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Disks")), qint64(values.size() + 1));
    QCOMPARE(c.count(QStringLiteral("SELECT Number FROM Disks WHERE Id = (SELECT max(Id) FROM Disks)")),
             qint64(expected));
    QCOMPARE(summary.diskNumber, expected);
    // After the wizard, tbDisks points at the new disk, and the summary gives that disk's Id.
    QCOMPARE(summary.diskId, c.dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt()); // the new disk is current
    // The disk is named after the volume label of the folder's file system, cut to 50 characters,
    // the same text GetVolumeName returns.
    const QString label = QStorageInfo(dir.path()).name().left(50);
    QCOMPARE(summary.diskName, label);
    QCOMPARE(GetVolumeName(dir.path()), label);
    QCOMPARE(summary.found, 0);
}

// A file whose name the disk held before the scan is skipped in any folder and any letter case; two
// new files of one name both become movies.
void TestScan::scanSkipsNamesTheDiskHeld()
{
    // Disk 1 already holds XVID-MP3.avi in upper case, and a movie whose FileName is NULL. Disk 2
    // holds h264-aac.mp4, which must not count against disk 1.
    Catalogue c(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1), (2, 2);"
                               "INSERT INTO Films (IdDisk, NameMain, FileName) VALUES (1, 'Held', 'XVID-MP3.avi'),"
                               " (2, 'Other disk', 'h264-aac.mp4'), (1, 'No file', NULL)"));
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    // ScanDisk stores into the disk tbDisks is on, so the cursor is moved to Id 1 first.
    QVERIFY(c.dm.tbDisks->locate(QStringLiteral("Id"), 1));
    TNullProgress progress;
    TScanSummary summary;
    ScanDisk(c.dm, root, allTypes(), progress, summary);
    // The two files named xvid-mp3.avi (in the root and in a/b) match the XVID-MP3.avi disk 1
    // holds, so 9 of the 11 files are added. With the two movies disk 1 held before, that makes 11
    // rows.
    QCOMPARE(summary.found, 11);
    QCOMPARE(summary.skipped, 2);
    QCOMPARE(summary.added, 9);
    QCOMPARE(summary.diskId, 1);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1")), 11);
    // The one file named h264-aac.mp4 is added in spite of disk 2 holding that name.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1 AND FileName = 'h264-aac.mp4'")), 1);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 2")), 1);
    // The kAdded counter reaches 11, while summary.added is 9.
    QCOMPARE(progress.counter(kAdded), 11);
    // Scanning again adds nothing.
    TScanSummary again;
    ScanDisk(c.dm, root, allTypes(), progress, again);
    QCOMPARE(again.added, 0);
    // The second scan skips all 11 files: the 9 it added before and the 2 matched before.
    QCOMPARE(again.skipped, 11);
}

void TestScan::sameCatalogueWhateverTheReader_data()
{
    QTest::addColumn<bool>("wizard");
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<QString>("reader");
    for (bool wizard : {false, true}) {
        const char* op = wizard ? "wizard" : "scan";
        // Each row pairs a reader with a batch size. With 1000, all 11 files fit in one batch.
        QTest::addRow("%s, in process, batches of 4", op) << wizard << 4 << QStringLiteral("in process");
        QTest::addRow("%s, results last first, batches of 3", op) << wizard << 3 << QStringLiteral("reversed");
        QTest::addRow("%s, results last first, one batch", op) << wizard << 1000 << QStringLiteral("reversed");
        // poolReader(2) reads in two worker processes.
        QTest::addRow("%s, two reader processes, batches of 3", op) << wizard << 3 << QStringLiteral("pool");
        // An empty TScanReader leaves the choice of reader to the scan.
        QTest::addRow("%s, the default reader", op) << wizard << 200 << QStringLiteral("default");
    }
}

// However the files are read and however many movies one transaction stores, the catalogue is row for
// row the one that reading and storing one file at a time gives.
void TestScan::sameCatalogueWhateverTheReader()
{
    QFETCH(bool, wizard);
    QFETCH(int, batchSize);
    QFETCH(QString, reader);
    // The pool and default readers start the reader program, so it must exist and be executable.
    QVERIFY(QFileInfo(TReaderPool::readerProgram()).isExecutable());
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    // Disk 1 already holds no-audio.avi, so the scan skips it, while the wizard, storing on a new
    // disk, adds it: 10 movies added against 11.
    const QString setup = QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1);"
                                         "INSERT INTO Films (IdDisk, FileName) VALUES (1, 'no-audio.avi')");
    auto scan = [&](const TScanSettings& settings) {
        Catalogue c(setup);
        TNullProgress progress;
        TScanSummary summary;
        if (wizard)
            AddDiskWizard(c.dm, root, allTypes(), progress, summary, settings);
        else
            ScanDisk(c.dm, root, allTypes(), progress, summary, settings);
        // Closing the data module lets dump read the committed file on a connection of its own.
        c.dm.closeCatalogue();
        return std::make_pair(dump(c.path), summary);
    };
    // The reference run: each file read in process and stored in a transaction of its own.
    TScanSettings sequential;
    sequential.reader = inProcessReader();
    sequential.batchSize = 1;
    const auto [expected, expectedSummary] = scan(sequential);
    TScanSettings settings;
    settings.reader = reader == QLatin1String("reversed")  ? reversedReader()
                      : reader == QLatin1String("pool")    ? poolReader(2)
                      : reader == QLatin1String("default") ? TScanReader()
                                                           : inProcessReader();
    settings.batchSize = batchSize;
    settings.batchMilliseconds = 1000000;
    const auto [actual, summary] = scan(settings);
    // The dumps include Ids, so equal dumps mean the results were stored in walk order, even when
    // the reader reports them last first.
    QCOMPARE(actual, expected);
    QCOMPARE(summary.added, expectedSummary.added);
    QCOMPARE(summary.added, wizard ? 11 : 10);
    // not-a-video.avi and empty.avi are the two unreadable files in both modes.
    QCOMPARE(summary.unreadable.size(), 2); // not-a-video.avi, empty.avi
    if (wizard)                             // the scan skips it
        QVERIFY(
            std::any_of(summary.bitRatesUnknown.cbegin(), summary.bitRatesUnknown.cend(),
                        [](const TScanSummary::File& f) { return f.path.endsWith(QLatin1String("/no-audio.avi")); }));
    // The codec lists got the names of the files read.
    QVERIFY(expected.filter(QStringLiteral("|XviD")).size() >= 1);
}

void TestScan::cancel_data()
{
    QTest::addColumn<bool>("wizard");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("movies");
    for (bool wizard : {false, true}) {
        const char* op = wizard ? "wizard" : "scan";
        // Both kFilesFound rows stop during the search: cancel() expects no movie and
        // searchCompleted false, even at 11, the number of files the tree holds.
        QTest::addRow("%s, while counting files", op) << wizard << kFilesFound << 1 << 0;
        QTest::addRow("%s, before the first file is stored", op) << wizard << kFilesFound << 11 << 0;
        // The kAdded rows stop in the store loop. With batches of 3, neither 2 nor 10 ends a
        // batch, yet exactly that many movies are expected to stay.
        QTest::addRow("%s, after the second movie", op) << wizard << kAdded << 2 << 2;
        QTest::addRow("%s, after the tenth movie", op) << wizard << kAdded << 10 << 10;
    }
}

// A cancel during the walk adds no movie (the wizard's new disk stays); during the file loop the movies
// stored so far stay and no other is added.
void TestScan::cancel()
{
    QFETCH(bool, wizard);
    QFETCH(QString, counter);
    QFETCH(int, at);
    QFETCH(int, movies);
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    Catalogue c;
    StopAt progress(counter, at);
    TScanSummary summary;
    TScanSettings settings;
    settings.batchSize = 3;
    settings.batchMilliseconds = 1000000;
    // Results come last first, in batches of 3, so the cancel lands inside a batch whose results
    // arrived in reverse.
    settings.reader = reversedReader();
    bool cancelled = false;
    // The scan reports a cancel by throwing Cancelled; the checks below expect the summary filled
    // in up to that point.
    try {
        if (wizard)
            AddDiskWizard(c.dm, root, allTypes(), progress, summary, settings);
        else
            ScanDisk(c.dm, root, allTypes(), progress, summary, settings);
    } catch (const Cancelled&) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films")), movies);
    QCOMPARE(summary.added, movies);
    // The summary tells that the scan was cancelled, and whether the files were all found by then.
    QVERIFY(summary.cancelled);
    QCOMPARE(summary.searchCompleted, counter == kAdded);
    // The wizard's new disk stays even when it is cancelled, and disk 1 from the fixture gets none
    // of its movies.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Disks")), wizard ? 2 : 1);
    // The movies table object is out of edit mode, and its record count matches the rows stored.
    QVERIFY(!c.dm.tbMovies->isEditing());
    QCOMPARE(c.dm.tbMovies->recordCount(), movies);
    if (wizard)
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1")), 0);
}

// A name or a folder longer than its column is stored cut to it and listed; a later scan knows the file
// by its cut name.
void TestScan::longNamesAreShortened()
{
    QTemporaryDir dir;
    // 164 characters, over the 150 that the FileName column holds.
    const QString longName = QString(160, QLatin1Char('n')) + QStringLiteral(".avi");
    QString deep = dir.path();
    // Adds 41-character segments until the path is at least 260 characters long, over the 250 that
    // PathFile holds.
    while (deep.size() < 260)
        deep += QLatin1Char('/') + QString(40, QLatin1Char('d'));
    placeVideo(QStringLiteral("xvid-mp3.avi"), dir.path() + QLatin1Char('/') + longName);
    placeVideo(QStringLiteral("h264-aac.mp4"), deep + QStringLiteral("/deep.mp4"));
    placeVideo(QStringLiteral("mpeg2-mp2.mpg"), dir.path() + QStringLiteral("/short.mpg"));
    Catalogue c;
    TNullProgress progress;
    TScanSummary summary;
    ScanDisk(c.dm, dir.path(), allTypes(), progress, summary);
    QCOMPARE(summary.added, 3);
    QStringList shortened;
    for (const auto& f : std::as_const(summary.nameShortened))
        shortened << QFileInfo(f.path).fileName();
    shortened.sort();
    // short.mpg fits its columns and is not listed.
    QCOMPARE(shortened, (QStringList{QStringLiteral("deep.mp4"), longName}));
    QCOMPARE(test::firstText(c.dm.database(), QStringLiteral("SELECT FileName FROM Films WHERE FileName LIKE 'nnn%'")),
             longName.left(150));
    QCOMPARE(test::firstText(c.dm.database(), QStringLiteral("SELECT PathFile FROM Films WHERE FileName = 'deep.mp4'")),
             (deep + QLatin1Char('/')).left(250));
    // The title, taken from the name, is cut to 100 characters.
    QCOMPARE(test::firstText(c.dm.database(), QStringLiteral("SELECT NameMain FROM Films WHERE FileName LIKE 'nnn%'")),
             QString(100, QLatin1Char('n')));
    // The file is still read in spite of its long name, so its codec is stored.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE FileName LIKE 'nnn%' AND CodecVideo = 'XviD'")),
             1);
    TScanSummary again;
    ScanDisk(c.dm, dir.path(), allTypes(), progress, again);
    // The second scan matches the files by their stored, cut names, so none is added again.
    QCOMPARE(again.added, 0);
    QCOMPARE(again.skipped, 3);
}

// A movie added for a file is titled as its name reads as a release name, with the year the name holds and
// no original title; a rescan titles the files it adds by the same rule.
void TestScan::titlesAndYearsFromFileNames()
{
    struct Case
    {
        const char* file;
        // Columns joined by '|', with <null> for a NULL value.
        const char* row; // NameMain|NameAlt|YearCreate
    };
    // NameAlt stays NULL in every case.
    const Case scanned[] = {
        {"Solaris (1972).avi", "Solaris|<null>|1972"},
        {"The.Matrix.1999.1080p.BluRay.x264-GRP.mp4", "The Matrix|<null>|1999"},
        {"Ёжик_в_тумане_(1975)_DVDRip.mpg", "Ёжик в тумане|<null>|1975"},
        {"1917.2019.mp4", "1917|<null>|2019"},
        {"holiday.avi", "holiday|<null>|<null>"},
        {"1080p.mp4", "1080p|<null>|<null>"}, // nothing but a tag: the name as it stands
    };
    // The cases cycle through three fixture videos, so every file can be read.
    const QString sources[] = {QStringLiteral("xvid-mp3.avi"), QStringLiteral("h264-aac.mp4"), QStringLiteral("mpeg2-mp2.mpg")};
    QTemporaryDir dir;
    int n = 0;
    // n++ % 3 gives the sources 0, 1, 2, 0, 1, 2 to the six cases.
    for (const Case& c : scanned)
        placeVideo(sources[n++ % 3], dir.filePath(QString::fromUtf8(c.file)));
    Catalogue c;
    TNullProgress progress;
    TScanSummary summary;
    ScanDisk(c.dm, dir.path(), allTypes(), progress, summary);
    QCOMPARE(summary.added, int(std::size(scanned)));
    const auto titleOf = [&](const QString& file) {
        // Returns the row for one FileName, or "(no movie)" when there is none, so a missing movie
        // shows clearly in the comparison.
        Statement st = c.dm.database().prepare(
            QStringLiteral("SELECT NameMain, NameAlt, YearCreate FROM Films WHERE FileName = ?"));
        st.bind(1, file);
        if (!st.step())
            return QStringLiteral("(no movie)");
        QStringList row;
        for (int col = 0; col < 3; ++col)
            row << (st.isNull(col) ? QStringLiteral("<null>") : st.text(col));
        return row.join(QLatin1Char('|'));
    };
    for (const Case& k : scanned)
        QCOMPARE(titleOf(QString::fromUtf8(k.file)), QString::fromUtf8(k.row));

    // A new file after the scan; RescanDisk must list it as New, and ApplyRescan adds it.
    placeVideo(sources[0], dir.filePath(QStringLiteral("Stalker.1979.DVDRip.avi")));
    const TRescan r = RescanDisk(c.dm, dir.path(), allTypes(), progress);
    QCOMPARE(r.count(TRescanEntry::Kind::New), 1);
    ApplyRescan(c.dm, r, progress);
    QCOMPARE(titleOf(QStringLiteral("Stalker.1979.DVDRip.avi")), QStringLiteral("Stalker|<null>|1979"));
    // The earlier movie keeps its title through the rescan.
    QCOMPARE(titleOf(QStringLiteral("Solaris (1972).avi")), QStringLiteral("Solaris|<null>|1972"));
}

// A name with bytes that are not UTF-8 is found, read through its real bytes and stored as text.
void TestScan::nameThatIsNotText()
{
    QTemporaryDir dir;
    // The path is built as raw bytes and linked with ::link, since no QString names this file.
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/bad\xff\xfe name.avi";
    QVERIFY(::link(QFile::encodeName(video(QStringLiteral("xvid-mp3.avi"))).constData(), bytes.constData()) == 0);
    // QTemporaryDir removes files by their names as text, which this one is not.
    const auto removeLink = qScopeGuard([&] { ::unlink(bytes.constData()); });
    Catalogue c;
    TNullProgress progress;
    TScanSummary summary;
    ScanDisk(c.dm, dir.path(), allTypes(), progress, summary);
    QCOMPARE(summary.found, 1);
    QCOMPARE(summary.added, 1);
    QVERIFY(summary.unreadable.isEmpty());
    // The stored name is the text QFile::decodeName makes of the bytes.
    QCOMPARE(test::firstText(c.dm.database(), QStringLiteral("SELECT FileName FROM Films")),
             QFile::decodeName("bad\xff\xfe name.avi"));
    // A codec was read, so the file was opened through its real bytes.
    QCOMPARE(test::firstText(c.dm.database(), QStringLiteral("SELECT CodecVideo FROM Films")), QStringLiteral("XviD"));
    QCOMPARE(test::firstText(c.dm.database(), QStringLiteral("SELECT PathFile FROM Films")),
             dir.path() + QLatin1Char('/'));
}

// Files whose data cannot be read become movies with their name, folder and size, and are listed with
// the reason; so do a link to nowhere and a file that is gone by the time it is read.
void TestScan::unreadableFilesListed()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Four kinds of unreadable file: data that is no video, a file removed before it is read, a
    // link to a missing target, and a named pipe.
    placeVideo(QStringLiteral("not-a-video.avi"), root + QStringLiteral("/not-a-video.avi"));
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/vanishing.avi"));
    QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling.avi")));
    // A FIFO with an .avi extension; the scan must still finish and list it as unreadable.
    QVERIFY(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.avi")).constData(), 0600) == 0);
    Catalogue c;
    TScanSettings settings;
    const TScanReader inProcess = inProcessReader();
    // Removes vanishing.avi after the walk has listed it but before any read, then hands over to
    // the in-process reader.
    settings.reader = [&](const QStringList& paths, const std::function<void(int, const TReadResult&)>& done,
                          TProgress* progress) {
        QFile::remove(root + QStringLiteral("/vanishing.avi"));
        inProcess(paths, done, progress);
    };
    TNullProgress progress;
    TScanSummary summary;
    ScanDisk(c.dm, root, allTypes(), progress, summary, settings);
    // All four files are found and all four become movies.
    QCOMPARE(summary.found, 4);
    QCOMPARE(summary.added, 4);
    QStringList names;
    for (const auto& f : std::as_const(summary.unreadable)) {
        names << QFileInfo(f.path).fileName();
        QVERIFY2(!f.reason.isEmpty(), qPrintable(f.path));
    }
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("dangling.avi"), QStringLiteral("not-a-video.avi"),
                                 QStringLiteral("pipe.avi"), QStringLiteral("vanishing.avi")}));
    // The movie is titled with the file's name without its extension and stores its folder with a
    // trailing slash.
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films WHERE NameMain = 'not-a-video' AND "
                                    "PathFile = ") +
                     quotedStr(root + QLatin1Char('/'))),
             1);
}

void TestScan::errorWhileStoringKeepsEarlierMovies_data()
{
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<bool>("reversed");
    // The rows vary how many movies share a transaction and in what order results arrive.
    QTest::newRow("each movie its own transaction") << 1 << false;
    QTest::newRow("batches of 3, the error in the second") << 3 << false;
    QTest::newRow("one batch, results last first") << 1000 << true;
}

// An error while storing a movie ends the scan with that error; the movies before it stay, nothing of
// it is stored, and the table objects show what the catalogue holds: the catalogue is the one storing
// each movie in its own transaction leaves.
void TestScan::errorWhileStoringKeepsEarlierMovies()
{
    QFETCH(int, batchSize);
    QFETCH(bool, reversed);
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    auto scan = [&](int batch, bool lastFirst, QStringList& catalogue) {
        Catalogue c;
        TScanSettings settings;
        settings.batchSize = batch;
        settings.batchMilliseconds = 1000000;
        const TScanReader inner = lastFirst ? reversedReader() : inProcessReader();
        settings.reader = [&](const QStringList& paths, const std::function<void(int, const TReadResult&)>& done,
                              TProgress* progress) {
            inner(
                paths,
                [&](int index, const TReadResult& result) {
                    // A copy, so the change reaches only what the scan sees.
                    TReadResult r = result;
                    // Index 4, the fifth file in walk order, becomes a successful read; storing it
                    // must throw an Error that names the length.
                    if (index == 4) {
                        r.status = TReadResult::Status::Read;
                        r.info.Failed = false;
                        r.info.LengthFilm = QStringLiteral("25:00:00"); // no time of day
                    }
                    done(index, r);
                },
                progress);
        };
        TNullProgress progress;
        TScanSummary summary;
        QString error;
        try {
            ScanDisk(c.dm, root, allTypes(), progress, summary, settings);
        } catch (const Error& e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QStringLiteral("25:00:00")), qPrintable(error));
        // The four files before index 4 are stored, whatever the batch size or order.
        QCOMPARE(summary.added, 4);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films")), 4);
        QCOMPARE(c.dm.tbMovies->recordCount(), 4);
        QVERIFY(!c.dm.tbMovies->isEditing());
        // The codec table objects must agree with the codec rows the file holds, so that no codec
        // from the failed batch stays in them.
        QCOMPARE(c.dm.tbVideo->recordCount(), c.count(QStringLiteral("SELECT count(*) FROM CodecVideo")));
        QCOMPARE(c.dm.tbAudio->recordCount(), c.count(QStringLiteral("SELECT count(*) FROM CodecAudio")));
        catalogue = dump(c.dm.database());
    };
    // The reference run stores one movie per transaction, in walk order.
    QStringList expected, actual;
    scan(1, false, expected);
    scan(batchSize, reversed, actual);
    QCOMPARE(actual, expected);
}

void TestScan::catalogueFullKeepsEarlierMovies_data()
{
    QTest::addColumn<int>("batchSize");
    QTest::newRow("each movie its own transaction") << 1;
    QTest::newRow("batches of 7") << 7;
    QTest::newRow("one batch") << 1000;
}

// The catalogue's file cannot grow any more in the middle of a scan: the scan ends with an Error, the
// catalogue is whole and holds the first movies of the scan, each complete, as many as fitted.
void TestScan::catalogueFullKeepsEarlierMovies()
{
    QFETCH(int, batchSize);
    QTemporaryDir dir;
    // 80 files in four folders, with long names so the catalogue file grows by pages quickly.
    for (int i = 0; i < 80; ++i)
        placeVideo(QStringLiteral("xvid-mp3.avi"),
                   dir.path() +
                       QStringLiteral("/folder %1/%2 a rather long name to fill pages faster.avi").arg(i % 4).arg(i));
    // A scan with no size limit gives the rows that each movie stored below must equal.
    QStringList complete;
    {
        Catalogue c;
        TNullProgress progress;
        TScanSummary summary;
        ScanDisk(c.dm, dir.path(), allTypes(), progress, summary);
        complete = rows(c.dm.database(), QStringLiteral("SELECT * FROM Films ORDER BY Id"));
        QCOMPARE(complete.size(), 80);
    }
    Catalogue c;
    // Caps the file at three pages over its present size; SQLite then fails any write that would
    // need more pages.
    const qint64 pages = c.count(QStringLiteral("PRAGMA page_count"));
    c.dm.database().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 3));
    TNullProgress progress;
    TScanSummary summary;
    TScanSettings settings;
    settings.batchSize = batchSize;
    settings.batchMilliseconds = 1000000;
    // The scan must end with an Error once the cap is reached.
    QVERIFY_THROWS_EXCEPTION(Error, ScanDisk(c.dm, dir.path(), allTypes(), progress, summary, settings));
    const QStringList stored = rows(c.dm.database(), QStringLiteral("SELECT * FROM Films ORDER BY Id"));
    QVERIFY(stored.size() > 0 && stored.size() < 80);
    // The stored rows are a prefix of the full scan's rows: the first movies, each complete.
    QCOMPARE(stored, complete.mid(0, stored.size()));
    QCOMPARE(summary.added, stored.size());
    QCOMPARE(c.dm.tbMovies->recordCount(), stored.size());
    // integrity_check returns the single row "ok" for a sound file.
    QCOMPARE(rows(c.dm.database(), QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
}

// A progress that answers every question as told, and remembers them.
class Answering final : public TProgress
{
public:
    explicit Answering(bool yes) : m_yes(yes) {}
    // Records each question and returns the fixed answer.
    bool ask(const QString& question) override
    {
        questions << question;
        return m_yes;
    }
    QStringList questions;

protected:
    void progressChanged(Change) override {}

private:
    bool m_yes;
};

// A scan whose automatic backup cannot be made (the Backups folder cannot be made) writes nothing unless
// the user says to go on without one; the command-line tool fails unless --no-backup.
void TestScan::backupThatFailsStopsTheScan()
{
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    Catalogue c;
    QVERIFY(c.dm.tbDisks->locate(QStringLiteral("Id"), 1));
    // A file named Backups beside the catalogue keeps the backup folder from being made.
    QFile blocker(QFileInfo(c.path).absolutePath() + QStringLiteral("/Backups"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would be
    blocker.close();
    TScanSettings settings;
    settings.reader = inProcessReader();

    Answering no(false);
    TScanSummary refused;
    try {
        // The answer is no, so the scan must throw an Error saying that nothing was written.
        ScanDisk(c.dm, root, allTypes(), no, refused, settings);
        QFAIL("a scan without its backup went on unasked");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("nothing was written")), qPrintable(e.message()));
    }
    // Exactly one question was asked.
    QCOMPARE(no.questions.size(), 1);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films")), 0);

    Answering yes(true);
    TScanSummary summary;
    // The answer is yes: the scan goes on without a backup and stores the movies.
    ScanDisk(c.dm, root, allTypes(), yes, summary, settings);
    QCOMPARE(yes.questions.size(), 1);
    QVERIFY(summary.added > 0);
    QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM Films")), summary.added);

    // Closed so the tool opens the file by itself.
    c.dm.closeCatalogue();
    test::CliRun r = test::runCli(c.env, {QStringLiteral("scan"), c.path, root, QStringLiteral("--new-disk"),
                                          QStringLiteral("--types"), QStringLiteral("avi")});
    // The tool exits with 1 and the same message, since it cannot ask.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("nothing was written")), qPrintable(r.err));
    // --no-backup lets the same command succeed.
    r = test::runCli(c.env, {QStringLiteral("scan"), c.path, root, QStringLiteral("--new-disk"), QStringLiteral("--types"),
                             QStringLiteral("avi"), QStringLiteral("--no-backup")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

// A catalogue that can only be read refuses a scan and the wizard, with the reason, before the walk.
void TestScan::readOnlyCatalogueRefused()
{
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        Database db;
        db.open(path);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1)"));
    }
    // One opening with write access before the file is made read-only, so whatever a first opening
    // does is done while the file can still be written.
    TdmSource probe;
    probe.openCatalogue(path);
    probe.closeCatalogue();
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    TdmSource dm;
    dm.openCatalogue(path);
    QVERIFY(dm.isReadOnly());
    TNullProgress progress;
    TScanSummary summary;
    // Both the scan and the wizard are refused, each with the reason dm gives.
    for (bool wizard : {false, true}) {
        TScanSummary summary;
        QString error;
        try {
            if (wizard)
                AddDiskWizard(dm, root, allTypes(), progress, summary);
            else
                ScanDisk(dm, root, allTypes(), progress, summary);
        } catch (const Error& e) {
            error = e.message();
        }
        QVERIFY2(!error.isEmpty() && error.contains(dm.readOnlyReason()), qPrintable(error));
        // The refusal comes before the walk, so no file is counted.
        QCOMPARE(summary.found, 0); // refused before the walk
    }
    // No disk and no movie were added.
    QCOMPARE(dm.tbDisks->recordCount(), 1);
    QCOMPARE(dm.tbMovies->recordCount(), 0);
}

// A scan killed in the middle of a batch leaves a catalogue that opens, is whole, and holds the first
// movies of the scan, each one complete.
void TestScan::killedScanLeavesWholeMovies()
{
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    QStringList complete;
    {
        Catalogue c;
        TNullProgress progress;
        TScanSummary summary;
        ScanDisk(c.dm, root, allTypes(), progress, summary);
        complete = rows(c.dm.database(), QStringLiteral("SELECT * FROM Films ORDER BY Id"));
        QCOMPARE(complete.size(), 11);
    }
    Catalogue c;
    c.dm.closeCatalogue(); // a connection is not carried across fork
    // The child opens its own connection, stores in batches of 4 and kills itself once the kAdded
    // counter reaches 6, in the middle of the second batch.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        TdmSource dm;
        dm.openCatalogue(c.path);
        StopAt progress(kAdded, 6, [] { std::raise(SIGKILL); });
        TScanSummary summary;
        TScanSettings settings;
        settings.batchSize = 4;
        settings.batchMilliseconds = 1000000;
        // A throw is swallowed and _exit skips the test framework's cleanup in the child; reaching
        // _exit(0) means the kill never came, which the parent's check catches.
        try {
            ScanDisk(dm, root, allTypes(), progress, summary, settings);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // The child must have died of SIGKILL, not exited.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Database db;
    db.open(c.path);
    Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"), false);
    QVERIFY(check.step());
    QCOMPARE(check.text(0), QStringLiteral("ok"));
    // The first batch of four movies was committed, the second was not; each is the movie a whole scan
    // stores.
    const QStringList films = rows(db, QStringLiteral("SELECT * FROM Films ORDER BY Id"));
    // Only the first batch of four survived the kill.
    QCOMPARE(films, complete.mid(0, 4));
    TdmSource dm;
    // The data module opens the file the killed scan left and sees the same four movies.
    dm.openCatalogue(c.path);
    QCOMPARE(dm.tbMovies->recordCount(), 4);
}

void TestScan::cliScan()
{
    TestEnv env;
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    // A catalogue named home; the CLI takes it by that name and by its path.
    const QString path = env.newCatalogue(QStringLiteral("home"));
    {
        Database db;
        db.open(path);
        // Disk Id 7 with Number 0 already holds xvid-mp3.avi.
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (7, 0);"
                               "INSERT INTO Films (IdDisk, FileName) VALUES (7, 'xvid-mp3.avi')"));
    }
    // Only avi and mp4: 9 files in the tree, the two .mpg left out. The two named xvid-mp3.avi are
    // skipped and 7 added, among them not-a-video.avi and empty.avi, which count as unreadable.
    Run r = test::runCli(env, {QStringLiteral("scan"), QStringLiteral("home"), root, QStringLiteral("--disk"),
                      QStringLiteral("7"), QStringLiteral("--types"), QStringLiteral("avi,mp4"),
                      QStringLiteral("--subdirs"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o[QLatin1String("found")].toInt(), 9); // no .mpg
    QCOMPARE(o[QLatin1String("skipped")].toInt(), 2);
    QCOMPARE(o[QLatin1String("added")].toInt(), 7);
    QCOMPARE(o[QLatin1String("diskId")].toInt(), 7);
    QCOMPARE(o[QLatin1String("unreadable")].toArray().size(), 2);
    QVERIFY(o[QLatin1String("completed")].toBool());

    // The newer video types by --types: a Matroska and a QuickTime file, read as any other.
    {
        QTemporaryDir newer;
        // Only .mkv and .mov are asked for, so third.avi is not found; the .mov is the mp4 fixture
        // under another extension.
        placeVideo(QStringLiteral("mpeg4-aac.mkv"), newer.path() + QStringLiteral("/first.mkv"));
        placeVideo(QStringLiteral("h264-aac.mp4"), newer.path() + QStringLiteral("/second.mov"));
        placeVideo(QStringLiteral("xvid-mp3.avi"), newer.path() + QStringLiteral("/third.avi"));
        Run n = test::runCli(env, {QStringLiteral("scan"), path, newer.path(), QStringLiteral("--disk"), QStringLiteral("7"),
                                   QStringLiteral("--types"), QStringLiteral("mkv,MOV"), QStringLiteral("--json")});
        QCOMPARE(n.code, 0);
        const QJsonObject j = QJsonDocument::fromJson(n.out.toUtf8()).object();
        QCOMPARE(j[QLatin1String("found")].toInt(), 2);
        QCOMPARE(j[QLatin1String("added")].toInt(), 2);
        QCOMPARE(j[QLatin1String("unreadable")].toArray().size(), 0);
    }

    // The wizard's new disk, the plain summary.
    r = test::runCli(env, {QStringLiteral("scan"), path, root, QStringLiteral("--new-disk"), QStringLiteral("--mpg"),
                  QStringLiteral("--subdirs")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("files found: 2\n")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("movies added: 2\n")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("(number 1,")), qPrintable(r.out));
    Database db;
    db.open(path, Database::OpenMode::ReadOnly);
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = "
                                             "(SELECT Id FROM Disks WHERE Number = 1)")),
             2);
    // Disk 7 and the new disk.
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Disks")), 2);
}

// Ctrl+C stops the scan at the next file: the movies stored so far stay, the summary says the scan did
// not complete, and the tool ends with "cancelled" and a code of its own.
void TestScan::cliCtrlCCancels()
{
    TestEnv env;
    QTemporaryDir dir;
    const QString root = makeVideoTree(dir.path());
    const QString path = env.newCatalogue(QStringLiteral("home"));
    {
        TdmSource dm; // the first opening switches the file to the write-ahead log
        dm.openCatalogue(path);
        dm.database().exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1)"));
    }
    // The catalogue is locked while the tool starts, so the scan waits at its first movie.
    Database lock;
    lock.open(path);
    lock.exec(QStringLiteral("BEGIN IMMEDIATE"));
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The tool gets data and config folders inside the test environment.
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.root() + QStringLiteral("/data"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.root() + QStringLiteral("/config"));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(RN_CLI), {QStringLiteral("scan"), path, root, QStringLiteral("--disk"), QStringLiteral("1"),
                                     QStringLiteral("--subdirs"), QStringLiteral("--avi"), QStringLiteral("--json")});
    QVERIFY(p.waitForStarted());
    // Its reader processes are there once it reads: the Ctrl+C handler is in place by then.
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(p.processId());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile f(children);
            return f.open(QIODevice::ReadOnly) && !f.readAll().trimmed().isEmpty();
        }(),
        20000);
    // SIGINT arrives while the tool waits on the lock; the COMMIT then lets it go on, so it meets
    // the cancel.
    QVERIFY(::kill(pid_t(p.processId()), SIGINT) == 0);
    lock.exec(QStringLiteral("COMMIT"));
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // The tool's code for a cancel is 130, which is 128 plus SIGINT's number 2.
    QCOMPARE(p.exitCode(), 130);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("reelnook-cli scan: cancelled")), qPrintable(err));
    const QJsonObject summary = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // With toBool(true), a missing key reads as true, so the check passes only if completed is
    // present and false.
    QCOMPARE(summary[QLatin1String("completed")].toBool(true), false);
    // The tree holds seven .avi files, so the walk had finished before the cancel.
    QCOMPARE(summary[QLatin1String("found")].toInt(), 7);
    Database db;
    db.open(path, Database::OpenMode::ReadOnly);
    const qint64 movies = test::scalar(db, QStringLiteral("SELECT count(*) FROM Films"));
    // The cancel is seen at the next file, so at most one movie is stored, and the summary's added
    // count must match the file.
    QVERIFY(movies <= 1);
    QCOMPARE(qint64(summary[QLatin1String("added")].toInt()), movies);
}

void TestScan::cliErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // cliErrors replaces FOLDER with the temporary folder's path.
    QTest::newRow("no disk named") << QStringList{QStringLiteral("home"), QStringLiteral("FOLDER")}
                                   << QStringLiteral("either --disk or --new-disk");
    QTest::newRow("both") << QStringList{QStringLiteral("home"), QStringLiteral("FOLDER"), QStringLiteral("--disk"),
                                         QStringLiteral("1"), QStringLiteral("--new-disk")}
                          << QStringLiteral("either --disk or --new-disk");
    QTest::newRow("unknown type") << QStringList{QStringLiteral("home"), QStringLiteral("FOLDER"),
                                                 QStringLiteral("--new-disk"), QStringLiteral("--types"),
                                                 QStringLiteral("avi,mkv,mp3")}
                                  << QStringLiteral("unknown file type \"mp3\"");
    QTest::newRow("no such disk") << QStringList{QStringLiteral("home"), QStringLiteral("FOLDER"),
                                                 QStringLiteral("--disk"), QStringLiteral("99")}
                                  << QStringLiteral("no disk with Id 99");
    // FOLDER/none becomes a path under the temporary folder that does not exist.
    QTest::newRow("not a folder") << QStringList{QStringLiteral("home"), QStringLiteral("FOLDER/none"),
                                                 QStringLiteral("--new-disk")}
                                  << QStringLiteral("not a folder");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("home"), QStringLiteral("FOLDER"),
                                                   QStringLiteral("--new-disk"), QStringLiteral("--deep")}
                                    << QStringLiteral("unknown option --deep");
}

void TestScan::cliErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestEnv env;
    QTemporaryDir dir;
    env.newCatalogue(QStringLiteral("home"));
    // replaceInStrings also rewrites the FOLDER inside FOLDER/none.
    args.replaceInStrings(QStringLiteral("FOLDER"), dir.path());
    args.prepend(QStringLiteral("scan"));
    const Run r = test::runCli(env, args);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // On an error, the message goes to stderr, the code is 1, and stdout stays empty.
    QVERIFY(r.out.isEmpty());
}

// Runs the tests under QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestScan)
#include "test_scan.moc"
