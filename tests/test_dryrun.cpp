// A dry run, or a verb that only looks, leaves the catalogue, its journal and its folder byte for byte
// as they were, on a catalogue of the current version and on an older one (which it reads from a
// private copy brought up to date, never from the file itself).
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "helpers/httpserver.h"
#include "helpers/testenv.h"
#include "media/scan.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

// Every file and folder below dir, hidden ones included, each with the SHA-256 of its bytes.
QStringList fingerprint(const QString& dir)
{
    QStringList out;
    // Hidden and System make dot-files and system entries count too, so any side file the run
    // leaves next to the catalogue shows up as a difference.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keeps each path relative to dir, so the two lists can be compared entry by entry; for
        // dir "/tmp/x", the path "/tmp/x/a.db" gives "/a.db".
        const QString name = path.mid(dir.size());
        // A folder is listed by name with a trailing slash and no hash, so creating or removing an
        // empty folder still changes the list.
        if (it.fileInfo().isDir()) {
            out << name + QLatin1Char('/');
            continue;
        }
        QFile f(path);
        // A file that cannot be opened is still listed, with this marker in place of a hash, so
        // its presence counts even when its bytes are unknown.
        QByteArray sum = "unreadable";
        if (f.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&f);
            sum = hash.result().toHex();
        }
        out << name + QLatin1Char(' ') + QString::fromLatin1(sum);
    }
    // The iterator's order is not fixed, so sorting is what lets two fingerprints of an unchanged
    // folder compare equal.
    out.sort();
    return out;
}

// Takes a current catalogue back to the shape of version 3: no volumes, no file identities.
void makeVersionThree(const QString& path)
{
    Database db;
    db.open(path);
    db.exec(QStringLiteral("DROP TABLE DiskVolumes; DROP TABLE FilmFiles; PRAGMA user_version = 3"));
}

} // namespace

// Qt Test runs each private slot as a test: initTestCase once first, then nothingWritten once per
// row that nothingWritten_data adds.
class TestDryRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingWritten_data();
    void nothingWritten();
    void olderCatalogueReadAsUpToDate();

private:
    // Holds the videos and the CSV shared by every row; QTemporaryDir deletes it when the test
    // object is destroyed.
    QTemporaryDir m_files;
    QString m_videos;
    QString m_csv;
};

void TestDryRun::initTestCase()
{
    m_videos = m_files.filePath(QStringLiteral("videos"));
    QDir().mkpath(m_videos);
    // Two AVI files, so the scan in nothingWritten must report exactly two added.
    QVERIFY(QFile::copy(test::testDataPath(QStringLiteral("video/xvid-mp3.avi")), m_videos + QStringLiteral("/one.avi")));
    QVERIFY(QFile::copy(test::testDataPath(QStringLiteral("video/no-audio.avi")), m_videos + QStringLiteral("/two.avi")));
    m_csv = m_files.filePath(QStringLiteral("films.csv"));
    QFile csv(m_csv);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // One film whose quoted actors field holds a comma and a semicolon; its Disk value matches the
    // disk named Shelf that each test inserts, and import expects "Movies: 1".
    csv.write("Title,Year,Actors,Disk\nSeven Samurai,1954,\"Yoshio Inaba::Gorobei Katayama, the wise archer;\",Shelf\n");
}

void TestDryRun::nothingWritten_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("args"); // CATALOGUE, VIDEOS and CSV stand for their paths
    QTest::addColumn<QString>("shows");    // a text the output holds, so that the verb did its work

    // Every verb gets a row for version 3 and one for the current version, so each is checked on
    // an older catalogue and on an up-to-date one.
    for (const int version : {3, Catalogues::SchemaVersion}) {
        // Captures version by reference, so each row is named after the current pass, for example
        // "version 3: movies".
        const auto row = [&](const char* name, const QStringList& args, const QString& shows) {
            QTest::addRow("version %d: %s", version, name) << version << args << shows;
        };
        row("rescan --dry-run",
            {QStringLiteral("rescan"), QStringLiteral("CATALOGUE"), QStringLiteral("VIDEOS"), QStringLiteral("--disk"),
             QStringLiteral("1"), QStringLiteral("--avi"), QStringLiteral("--dry-run")},
            QStringLiteral("nothing written (--dry-run)"));
        row("import --dry-run",
            {QStringLiteral("import"), QStringLiteral("csv"), QStringLiteral("CATALOGUE"), QStringLiteral("CSV"),
             QStringLiteral("--dry-run")},
            QStringLiteral("Movies: 1\n"));
        row("fetch-all --dry-run",
            {QStringLiteral("fetch-all"), QStringLiteral("CATALOGUE"), QStringLiteral("--disk"), QStringLiteral("1"),
             QStringLiteral("--site"), QStringLiteral("tmdb"), QStringLiteral("--dry-run"), QStringLiteral("--json")},
            QStringLiteral("\"one\""));
        row("movies", {QStringLiteral("movies"), QStringLiteral("CATALOGUE")}, QStringLiteral("two.avi"));
        row("disks", {QStringLiteral("disks"), QStringLiteral("CATALOGUE")}, QStringLiteral("Shelf"));
        row("stats", {QStringLiteral("stats"), QStringLiteral("CATALOGUE")}, QStringLiteral("movies"));
        // OUT points into a separate temporary folder, so the written script does not alter the
        // catalogue folder's fingerprint. The empty expected text makes the output check always
        // hold.
        row("export sql", {QStringLiteral("export"), QStringLiteral("sql"), QStringLiteral("CATALOGUE"), QStringLiteral("OUT")},
            QString());
    }
}

void TestDryRun::nothingWritten()
{
    QFETCH(int, version);
    QFETCH(QStringList, args);
    QFETCH(QString, shows);

    TestEnv env;
    const QString path = env.newCatalogue();
    {
        Database db;
        db.open(path);
        // Disk 1 named Shelf is what --disk 1 and the CSV's Disk column refer to.
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Shelf')"));
    }
    {
        TdmSource dm;
        dm.openCatalogue(path);
        TNullProgress progress;
        TScanSummary summary;
        TScanSettings settings;
        settings.reader = inProcessReader();
        TScanOptions options;
        options.Avi = true;
        // Fills the catalogue in-process before the CLI runs, so the read-only verbs have two
        // films to show.
        ScanDisk(dm, m_videos, options, progress, summary, settings);
        QCOMPARE(summary.added, 2);
    }
    // Converting only after the scan keeps the same data in both versions.
    if (version == 3)
        makeVersionThree(path);

    // The movie database answers every search with nothing found.
    test::THttpTestServer server;
    server.fallback = [](const test::THttpTestServer::Request&) {
        return test::THttpTestServer::Response{200, "{\"page\":1,\"results\":[],\"total_pages\":0,\"total_results\":0}",
                                               {{"Content-Type", "application/json"}}};
    };
    TSettings settings;
    settings.load(env.settingsFile());
    // Sends fetch-all's requests to the local server. The settings must save, or the CLI would not
    // see the address.
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("TmdbApiAddress"), QString::fromLatin1(server.url("")));
    QCOMPARE(int(settings.save()), int(TSettings::SaveResult::Saved));

    QTemporaryDir out;
    // Replaces placeholders in place; every other argument passes through unchanged.
    for (QString& a : args) {
        if (a == QLatin1String("CATALOGUE"))
            a = path;
        else if (a == QLatin1String("VIDEOS"))
            a = m_videos;
        else if (a == QLatin1String("CSV"))
            a = m_csv;
        else if (a == QLatin1String("OUT"))
            a = out.filePath(QStringLiteral("script.sql"));
    }
    const QString folder = QFileInfo(path).absolutePath();
    // Taken right before the CLI run, so only the run itself is measured, not the setup writes
    // above.
    const QStringList before = fingerprint(folder);
    const test::CliRun r = test::runCliWith(env, args, {QStringLiteral("REELNOOK_TMDB_TOKEN=a-token")});
    // fetch-all may exit with an error when nothing is found and still pass; any other verb must
    // exit with 0.
    QVERIFY2(r.code == 0 || args.first() == QLatin1String("fetch-all"), qPrintable(r.err));
    // The expected text may appear on either stream; both are printed on failure.
    QVERIFY2(r.out.contains(shows) || r.err.contains(shows), qPrintable(r.out + r.err));
    // The check is exact: every file's bytes and every name must match, with no file added or
    // removed.
    QCOMPARE(fingerprint(folder), before);
}

// An older catalogue opened only to read shows what the program knows of the current version, and is
// still of its own version afterwards.
void TestDryRun::olderCatalogueReadAsUpToDate()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        Database db;
        db.open(path);
        // Number 7 differs from Id 1, so reading it back shows the row came through the upgrade
        // intact.
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 7, 'Shelf')"));
    }
    makeVersionThree(path);
    {
        TdmSource dm;
        // Reading must give a read-only, private, up-to-date copy, while cataloguePath still
        // reports the original file.
        dm.openCatalogue(path, TOpenFor::Reading);
        QVERIFY(dm.isReadOnly());
        QVERIFY(dm.isPrivateCopy());
        QCOMPARE(dm.cataloguePath(), path);
        QCOMPARE(test::scalar(dm.database(), QStringLiteral("PRAGMA user_version")), Catalogues::SchemaVersion);
        QCOMPARE(test::scalar(dm.database(), QStringLiteral("SELECT Number FROM Disks WHERE Id = 1")), 7);
        bool refused = false;
        // The edit must throw Error. cancel takes the table out of edit mode before the copy is
        // closed.
        try {
            dm.tbDisks->edit();
            dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Changed"));
            dm.tbDisks->post();
        } catch (const Error&) {
            refused = true;
            dm.tbDisks->cancel();
        }
        QVERIFY(refused);
    }
    {
        TdmSource dm;
        // Trying allows edits but takes no backup. The final checks show the edit still never
        // reaches the file.
        dm.openCatalogue(path, TOpenFor::Trying);
        QVERIFY(!dm.isReadOnly());
        dm.tbDisks->edit();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Tried"));
        dm.tbDisks->post();
        QVERIFY(dm.backupBeforeChange().isEmpty()); // a dry run takes no backup
    }
    Database db;
    // Opened read-only so the check itself cannot upgrade or change the file; it must still be
    // version 3 with its old name.
    db.open(path, Database::OpenMode::ReadOnly);
    QCOMPARE(test::scalar(db, QStringLiteral("PRAGMA user_version")), 3);
    QCOMPARE(test::firstText(db, QStringLiteral("SELECT Name FROM Disks WHERE Id = 1")), QStringLiteral("Shelf"));
}

// Builds main without a GUI application; the moc include is needed because the Q_OBJECT class is
// defined in this file.
QTEST_GUILESS_MAIN(TestDryRun)
#include "test_dryrun.moc"
