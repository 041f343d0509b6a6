// Every file the program writes, on a file system that fills up and under a file-size limit: the write
// fails with a message (exit code 1 from reelnook-cli), the old file stays as it was, no temporary file
// is left and the catalogue keeps what it held. Also the writer itself: permission bits, symbolic links,
// a cancel.
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/progress.h"
#include "export/exportfields.h"
#include "export/exporttable.h"
#include "export/exportwriters.h"
#include "helpers/testenv.h"
#include "media/pictures.h"
#include "print/reports.h"
#include "webinfo/sitesharereactor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

// Every file a case writes from the large catalogue is larger than this: the limit of the child process,
// and more than the room left on the full file system. The files of the small catalogue fit in the
// buffers of a file class, so that only the final flush meets the full disk: they get no room at all.
constexpr qint64 kRoom = 256 * 1024;

const QByteArray kBefore("the file as it was before");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file's permission bits.
int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// A catalogue of 3000 movies (3 when small) on 30 disks with titles and descriptions of random letters,
// so that every export, report and backup of the large one is larger than kRoom even compressed.
struct World
{
    bool small;
    qint64 room; // what the full file system and the size limit leave
    TestEnv env;
    QString catalogue;
    QString out; // the folder of the exports, the report and the settings file
    QString source; // a picture to attach

    explicit World(bool small = false) : small(small), room(small ? 0 : kRoom)
    {
        catalogue = env.newCatalogue();
        {
            Database db;
            db.open(catalogue);
            Catalogues::prepareConnection(db);
            db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
                "INSERT INTO Disks (Id, Number, Name) SELECT i, i, 'Disk ' || hex(randomblob(20)) FROM n;"));
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO Films (Id, IdDisk, NameMain, Info, Image) "
                                   "SELECT i, 1 + i % 30, hex(randomblob(30)), hex(randomblob(100)), 'old.jpg' FROM n;")
                        .arg(small ? 12 : 3000));
            db.exec(QStringLiteral(
                "UPDATE Films SET Producer = hex(randomblob(20)), Company = hex(randomblob(20)), "
                "Genres = hex(randomblob(10));"
                // A title with no letters to transliterate: the picture's name is "_12" and its extension.
                "UPDATE Films SET NameMain = '?!' WHERE Id = 12;"));
        }
        out = env.root() + QStringLiteral("/out");
        QDir().mkpath(out);
        source = env.root() + QStringLiteral("/cover.jpg");
        writeBytes(source, noise(small ? 2000 : 2 * kRoom));
    }
};

// One writer of the program. folder: where it writes (made before the case runs); target: the file it
// replaces there (given the old content kBefore), empty for a writer that makes a new file; prepare:
// what needs the catalogue open, done before the limit is set; it returns the writing itself, which
// throws Error on failure.
struct WriterCase
{
    const char* name;
    std::function<QString(World&)> folder;
    QString target;
    std::function<std::function<void()>(World&)> prepare;
    // reelnook-cli's arguments doing the same ("<catalogue>", "<target>" and "<source>" replaced), or none.
    QStringList cli;
    // A picture: never written over, the new one takes a name of its own beside the target.
    bool newName = false;
};

QString imagesFolder(World& w)
{
    TdmSource dm;
    dm.openCatalogue(w.catalogue);
    return dm.ImagesFolder();
}

// A data module on the catalogue, at movie 12.
std::shared_ptr<TdmSource> openAtMovie(World& w)
{
    auto dm = std::make_shared<TdmSource>();
    dm->openCatalogue(w.catalogue);
    if (!LocateMovie(*dm, 12))
        throw Error(QStringLiteral("movie 12 not found"));
    return dm;
}

// The folder a writer writes into, made, with the file it replaces (holding kBefore) when it replaces
// one; empty when the folder cannot be made.
QString preparedFolder(const WriterCase& c, World& w)
{
    const QString folder = c.folder(w);
    if (!QDir().mkpath(folder))
        return {};
    if (!c.target.isEmpty())
        writeBytes(folder + QLatin1Char('/') + c.target, kBefore);
    return folder;
}

QList<WriterCase> writerCases()
{
    const auto outFolder = [](World& w) { return w.out; };
    const auto exportTable = [](World& w, const QString& codes) {
        auto dm = std::make_shared<TdmSource>();
        dm->openCatalogue(w.catalogue);
        TNullProgress progress;
        TExportRequest request;
        request.codes = codes;
        return std::make_pair(dm, BuildExportTable(dm->database(), request, progress));
    };
    return {
        {"text export", outFolder, QStringLiteral("movies.txt"),
         [exportTable](World& w) -> std::function<void()> {
             auto [dm, table] = exportTable(w, QStringLiteral("01kl"));
             const QString path = w.out + QStringLiteral("/movies.txt");
             return [dm, table, path] {
                 TNullProgress progress;
                 WriteExportText(table, path, progress);
             };
         },
         {QStringLiteral("export"), QStringLiteral("text"), QStringLiteral("<catalogue>"), QStringLiteral("<target>"),
          QStringLiteral("--fields"), QStringLiteral("01kl")}},
        {"workbook", outFolder, QStringLiteral("movies.xlsx"),
         [exportTable](World& w) -> std::function<void()> {
             auto [dm, table] = exportTable(w, QStringLiteral("01kl"));
             const QString path = w.out + QStringLiteral("/movies.xlsx");
             return [dm, table, path] {
                 TNullProgress progress;
                 WriteExportXlsx(table, {}, path, progress);
             };
         },
         {QStringLiteral("export"), QStringLiteral("xlsx"), QStringLiteral("<catalogue>"), QStringLiteral("<target>"),
          QStringLiteral("--fields"), QStringLiteral("01kl")}},
        {"SQL script", outFolder, QStringLiteral("site.sql"),
         [](World& w) -> std::function<void()> {
             auto db = std::make_shared<Database>();
             db->open(w.catalogue);
             Catalogues::prepareConnection(*db);
             const QString path = w.out + QStringLiteral("/site.sql");
             return [db, path] {
                 TNullProgress progress;
                 WriteSqlScript(*db, path, progress);
             };
         },
         {QStringLiteral("export"), QStringLiteral("sql"), QStringLiteral("<catalogue>"), QStringLiteral("<target>")}},
        {"PDF report", outFolder, QStringLiteral("disks.pdf"),
         [](World& w) -> std::function<void()> {
             TdmSource dm;
             dm.openCatalogue(w.catalogue);
             auto report = std::make_shared<TPreparedReport>(PrepareReportDisks(dm));
             const QString path = w.out + QStringLiteral("/disks.pdf");
             return [report, path] { report->writePdf(path, QStringLiteral("LIST DISKS")); };
         },
         {QStringLiteral("report"), QStringLiteral("disks"), QStringLiteral("<catalogue>"), QStringLiteral("--pdf"),
          QStringLiteral("<target>")}},
        {"attached picture", imagesFolder, QStringLiteral("_12.jpg"),
         [](World& w) -> std::function<void()> {
             auto dm = openAtMovie(w);
             const QString source = w.source;
             return [dm, source] {
                 pictures::AttachPicture(*dm, source, dm->ImagesFolder());
                 dm->tbMovies->post();
             };
         },
         {QStringLiteral("attach-picture"), QStringLiteral("<catalogue>"), QStringLiteral("12"),
          QStringLiteral("<source>")},
         true},
        {"fetched picture", imagesFolder, QStringLiteral("_12.jpg"),
         [](World& w) -> std::function<void()> {
             auto dm = openAtMovie(w);
             auto site = std::make_shared<TSiteSharereactor>("http://127.0.0.1");
             TInfoValues values;
             // Noise: its JPEG is larger than the room.
             QImage picture(1200, 1200, QImage::Format_RGB32);
             QRandomGenerator generator(3);
             for (int y = 0; y < picture.height(); ++y)
                 for (int x = 0; x < picture.width(); ++x)
                     picture.setPixel(x, y, generator.generate() | 0xff000000u);
             values.picture = picture;
             // A picture that cannot be written is skipped; the rest of the card is saved.
             return [dm, site, values] {
                 const TApplyResult result = ApplySequence(*dm, *site, values);
                 if (!result.skipped.isEmpty())
                     throw Error(SkippedMessage(result));
             };
         },
         {},
         true},
        {"backup", [](World& w) { return Backups::folderFor(w.catalogue); }, QString(),
         [](World& w) -> std::function<void()> {
             const QString catalogue = w.catalogue;
             return [catalogue] { Backups::take(catalogue, 0); };
         },
         {QStringLiteral("backup"), QStringLiteral("<catalogue>")}},
        {"settings file", outFolder, QStringLiteral("reelnook.ini"),
         [](World& w) -> std::function<void()> {
             auto settings = std::make_shared<TSettings>();
             settings->load(w.out + QStringLiteral("/reelnook.ini"));
             for (int i = 0; i < 400; ++i)
                 settings->writeString(QStringLiteral("Section"), QStringLiteral("Key%1").arg(i),
                                       QString::fromLatin1(noise(1024).toHex()));
             return [settings] {
                 if (settings->save() != TSettings::SaveResult::Saved)
                     throw Error(settings->errorString());
             };
         },
         {}},
    };
}

// What a case's folder and the catalogue hold, to compare before and after a failed write.
struct Snapshot
{
    QStringList files;
    QByteArray target;
    QStringList images; // Films.Image of movie 12

    static Snapshot of(World& w, const QString& folder, const QString& target)
    {
        Snapshot s;
        s.files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        s.target = target.isEmpty() ? QByteArray() : readAll(folder + QLatin1Char('/') + target);
        Database db;
        db.open(w.catalogue, Database::OpenMode::ReadOnly);
        s.images << test::firstText(db, QStringLiteral("SELECT Image FROM Films WHERE Id = 12"));
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

char* toString(const Snapshot& s)
{
    return qstrdup(qPrintable(QStringLiteral("files %1; target \"%2\"; image %3")
                                  .arg(s.files.join(u','), QString::fromUtf8(s.target.left(40)), s.images.join(u','))));
}

// A tmpfs of its own mounted over a folder, filled up to a few pages: only the superuser may mount one.
class FullFileSystem
{
public:
    explicit FullFileSystem(const QString& folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=2m") == 0;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Fills the file system up to leave less than room free (nothing for no room).
    bool fill(qint64 room)
    {
        struct statvfs st;
        if (::statvfs(QFile::encodeName(m_folder).constData(), &st) != 0)
            return false;
        const qint64 free = qint64(st.f_bavail) * qint64(st.f_frsize);
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        for (qint64 left = free - room / 2; left > 0; left -= block.size())
            if (filler.write(block) != block.size())
                return room == 0;
        return filler.flush() || room == 0;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Whether a message names the file or folder that could not be written.
bool namesFolder(const QString& message, QString folder)
{
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return message.contains(QDir::toNativeSeparators(folder));
}

} // namespace

class TestFileWriters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writersOnAFullFileSystem_data();
    void writersOnAFullFileSystem();
    void writersUnderASizeLimit_data();
    void writersUnderASizeLimit();
    void writersWhenTheDiskCannotSync_data();
    void writersWhenTheDiskCannotSync();
    void writersSucceedWithRoom_data();
    void writersSucceedWithRoom();
    void permissionBits();
    void modesFollowOneRule_data();
    void modesFollowOneRule();
    void linkIsReplacedNotFollowed();
    void cancelAndLibraryWrites();

private:
    void addCases();
};

void TestFileWriters::initTestCase()
{
    // A child process stopped by the limit must not end with a signal.
    ::signal(SIGXFSZ, SIG_IGN);
}

void TestFileWriters::addCases()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("small");
    const QList<WriterCase> cases = writerCases();
    for (bool small : {true, false})
        for (int i = 0; i < cases.size(); ++i)
            QTest::addRow("%s, %s", cases[i].name, small ? "small" : "large") << i << small;
}

void TestFileWriters::writersOnAFullFileSystem_data()
{
    addCases();
}

void TestFileWriters::writersOnAFullFileSystem()
{
    QFETCH(int, index);
    QFETCH(bool, small);
    const WriterCase c = writerCases().at(index);
    World w(small);
    const QString folder = c.folder(w);
    FullFileSystem fs(folder);
    if (!fs.mounted())
        QSKIP("no tmpfs can be mounted here (not the superuser): the size-limit test covers the writers");
    if (!c.target.isEmpty())
        writeBytes(folder + QLatin1Char('/') + c.target, kBefore);
    QVERIFY(fs.fill(w.room));
    const Snapshot before = Snapshot::of(w, folder, c.target);

    {
        const std::function<void()> write = c.prepare(w);
        try {
            write();
            QFAIL("the write on a full file system was reported as done");
        } catch (const Error& e) {
            QVERIFY2(namesFolder(e.message(), folder), qPrintable(e.message()));
        }
    }
    QCOMPARE(Snapshot::of(w, folder, c.target), before);

    if (c.cli.isEmpty())
        return;
    QStringList args = c.cli;
    for (QString& a : args) {
        a.replace(QStringLiteral("<catalogue>"), w.catalogue);
        a.replace(QStringLiteral("<target>"), folder + QLatin1Char('/') + c.target);
        a.replace(QStringLiteral("<source>"), w.source);
    }
    const test::CliRun run = test::runCli(w.env, args);
    QCOMPARE(run.code, 1);
    QVERIFY2(!run.err.isEmpty(), qPrintable(run.out));
    QCOMPARE(Snapshot::of(w, folder, c.target), before);
}

void TestFileWriters::writersWhenTheDiskCannotSync_data()
{
    addCases();
}

// The last step of every write, the flush to the disk, fails (a failing disk, a network file system): the
// write is reported as failed with the reason, the old file stays, and no temporary file is left.
void TestFileWriters::writersWhenTheDiskCannotSync()
{
    QFETCH(int, index);
    QFETCH(bool, small);
    const WriterCase c = writerCases().at(index);
    World w(small);
    const QString folder = preparedFolder(c, w);
    QVERIFY(!folder.isEmpty());
    const Snapshot before = Snapshot::of(w, folder, c.target);
    {
        const std::function<void()> write = c.prepare(w);
        TFileWriter::failNextSync(EIO);
        const auto stop = qScopeGuard([] { TFileWriter::failNextSync(0); });
        try {
            write();
            QFAIL("a write whose flush to the disk failed was reported as done");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(e.message()));
        }
    }
    QCOMPARE(Snapshot::of(w, folder, c.target), before);
}

void TestFileWriters::writersUnderASizeLimit_data()
{
    addCases();
}

void TestFileWriters::writersUnderASizeLimit()
{
    QFETCH(int, index);
    QFETCH(bool, small);
    const WriterCase c = writerCases().at(index);
    World w(small);
    const QString folder = preparedFolder(c, w);
    QVERIFY(!folder.isEmpty());
    const Snapshot before = Snapshot::of(w, folder, c.target);

    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        int code = 3;
        QByteArray message;
        try {
            // The catalogue is open before the limit is set.
            const std::function<void()> write = c.prepare(w);
            const rlimit limit{rlim_t(w.room), rlim_t(w.room)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            write();
            code = 0;
        } catch (const Error& e) {
            message = e.message().toUtf8();
            code = 1;
        } catch (...) {
            code = 2;
        }
        if (!message.isEmpty() && ::write(pipeFds[1], message.constData(), size_t(message.size())) < 0)
            code = 4;
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    QByteArray message;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the child ended with a signal");
    QVERIFY2(WEXITSTATUS(status) == 1, qPrintable(QStringLiteral("exit code %1: %2").arg(WEXITSTATUS(status)).arg(
                                           QString::fromUtf8(message))));
    QVERIFY2(namesFolder(QString::fromUtf8(message), folder), message.constData());
    QCOMPARE(Snapshot::of(w, folder, c.target), before);
}

void TestFileWriters::writersSucceedWithRoom_data()
{
    addCases();
}

// The same writers with room to write: the cases above fail for want of room, not for another reason.
void TestFileWriters::writersSucceedWithRoom()
{
    QFETCH(int, index);
    QFETCH(bool, small);
    const WriterCase c = writerCases().at(index);
    World w(small);
    const QString folder = preparedFolder(c, w);
    QVERIFY(!folder.isEmpty());
    c.prepare(w)();
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (c.newName) {
        // The file of the target's name is left as it was; the new picture is the other file.
        QCOMPARE(readAll(folder + QLatin1Char('/') + c.target), kBefore);
        files.removeAll(c.target);
    }
    QCOMPARE(files.size(), 1);
    const QString written = folder + QLatin1Char('/') + files.first();
    QVERIFY2(QFileInfo(written).size() > w.room, qPrintable(QStringLiteral("%1: %2 bytes").arg(written).arg(QFileInfo(written).size())));
    if (!c.target.isEmpty() && !c.newName)
        QCOMPARE(files.first(), c.target);
}

void TestFileWriters::permissionBits()
{
    // A backup, a copy of the catalogue and their temporary files take the catalogue's bits, whatever the
    // umask; a replaced file keeps its own; a new export, the SQL script too, is a new file of the user.
    World w;
    const mode_t mask = ::umask(022);
    QCOMPARE(::chmod(QFile::encodeName(w.catalogue).constData(), 0600), 0);
    const QString backup = Backups::take(w.catalogue, 0);
    QCOMPARE(modeOf(backup), 0600);
    {
        TFileWriter out(w.out + QStringLiteral("/copy.rnk"), CopyMode(w.catalogue));
        QCOMPARE(modeOf(out.temporaryPath()), 0600);
    }
    {
        Database db;
        db.open(w.catalogue);
        TNullProgress progress;
        const QString script = w.out + QStringLiteral("/site.sql");
        WriteSqlScript(db, script, progress);
        QCOMPARE(modeOf(script), 0644);
    }
    const QString kept = w.out + QStringLiteral("/kept.txt");
    writeBytes(kept, kBefore);
    QCOMPARE(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    WriteWholeFile(kept, "new");
    QCOMPARE(modeOf(kept), 0640);
    const QString fresh = w.out + QStringLiteral("/fresh.txt");
    WriteWholeFile(fresh, "new");
    QCOMPARE(modeOf(fresh), 0644);
    ::umask(mask);
}

void TestFileWriters::modesFollowOneRule_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("replacing");
    const QList<WriterCase> cases = writerCases();
    for (int i = 0; i < cases.size(); ++i)
        for (bool replacing : {true, false})
            if (replacing ? !cases[i].target.isEmpty() && !cases[i].newName : true)
                QTest::addRow("%s, %s", cases[i].name, replacing ? "replacing a file" : "a new file") << i << replacing;
}

// One rule for every writer: a replaced file keeps its mode; a new file gets the mode the umask gives,
// except a backup, which takes the catalogue's.
void TestFileWriters::modesFollowOneRule()
{
    QFETCH(int, index);
    QFETCH(bool, replacing);
    const WriterCase c = writerCases().at(index);
    World w(true);
    QCOMPARE(::chmod(QFile::encodeName(w.catalogue).constData(), 0600), 0);
    const QString folder = c.folder(w);
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QLatin1Char('/') + c.target;
    if (replacing) {
        writeBytes(target, kBefore);
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    }
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const mode_t mask = ::umask(027);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    c.prepare(w)();
    if (replacing) {
        QCOMPARE(modeOf(target), 0600);
        return;
    }
    QStringList made = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : before)
        made.removeAll(name);
    QCOMPARE(made.size(), 1);
    const bool isBackup = c.target.isEmpty();
    QCOMPARE(modeOf(folder + QLatin1Char('/') + made.first()), isBackup ? 0600 : 0640);
}

void TestFileWriters::linkIsReplacedNotFollowed()
{
    // A link in the pictures folder named as the new picture: neither followed nor replaced, the picture
    // takes a name of its own, and the file the link points to outside the folder keeps its bytes.
    World w;
    const QString images = imagesFolder(w);
    QVERIFY(QDir().mkpath(images));
    const QString outside = w.env.root() + QStringLiteral("/outside.txt");
    writeBytes(outside, kBefore);
    const QString link = images + QStringLiteral("/_12.jpg");
    QCOMPARE(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
    const test::CliRun run = test::runCli(
        w.env, {QStringLiteral("attach-picture"), w.catalogue, QStringLiteral("12"), w.source});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QCOMPARE(readAll(outside), kBefore);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(images + QStringLiteral("/_12-2.jpg")), readAll(w.source));

    // The same for any file the writer replaces.
    const QString other = w.out + QStringLiteral("/link.txt");
    QCOMPARE(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(other).constData()), 0);
    WriteWholeFile(other, "new");
    QCOMPARE(readAll(outside), kBefore);
    QCOMPARE(readAll(other), QByteArray("new"));
}

void TestFileWriters::cancelAndLibraryWrites()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.txt"));
    writeBytes(target, kBefore);
    {
        // Destroyed without commit: nothing changes, nothing is left.
        TFileWriter out(target);
        QVERIFY(out.write("partial"));
        QVERIFY(QFileInfo::exists(out.temporaryPath()));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
    QCOMPARE(readAll(target), kBefore);
    {
        // A library that reports a failure after writing by the name: the old file stays.
        TFileWriter out(target);
        out.release();
        writeBytes(out.temporaryPath(), "half");
        out.fail(QStringLiteral("the library failed"));
        try {
            out.commit();
            QFAIL("a failed write was committed");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("the library failed")), qPrintable(e.message()));
            QVERIFY(e.message().contains(target));
        }
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
    QCOMPARE(readAll(target), kBefore);
    // A folder that does not exist: an error naming the file.
    QVERIFY_THROWS_EXCEPTION(Error, WriteWholeFile(dir.filePath(QStringLiteral("no/such/a.txt")), "x"));
}

QTEST_MAIN(TestFileWriters)
#include "test_filewriters.moc"
