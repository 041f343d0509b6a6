/*
 * Exercises the catalogue layer against real SQLite files: the checks and comparisons held in the
 * file itself, links and transactions, opening across versions, locks, read-only media and damaged
 * files, the choice of catalogue at start, and the creation of catalogues from a template. Most
 * tests build a fresh catalogue through TestEnv and drive it through TdmSource, the program's data
 * module, or a bare Database connection. PlainConnection then reads the same file as an outside
 * program would, with none of the program's setup. Tests that need another process, such as a
 * writer holding a lock, a reader on read-only media or a killed program, use OtherProgram or
 * fork, and talk to it through short text lines. A test that expects a refusal also checks that
 * the file's bytes and the files beside it are left unchanged.
 */
#include "browse/moviesfilter.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/schema.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/otherprogram.h"
#include "helpers/testenv.h"
#include "media/infoaviwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace reelnook;
using reelnook::test::OtherProgram;
using reelnook::test::TestEnv;

namespace {

// A plain SQLite connection with none of the program's collations or functions, as another program
// (the sqlite3 shell, a script) would open a catalogue.
class PlainConnection
{
public:
    // Opens without SQLITE_OPEN_CREATE, so a missing path fails and leaves its message in error()
    // instead of creating an empty database.
    explicit PlainConnection(const QString& path)
    {
        // On failure SQLite may still hand back a handle whose message sqlite3_errmsg reads; the
        // destructor closes it either way.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    // sqlite3_close is a harmless no-op on a null handle, so a connection that never opened is
    // also released here.
    ~PlainConnection() { sqlite3_close(m_db); }
    // Copying is deleted so that two objects never close the same handle.
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;

    // Runs statements; returns SQLite's error text, empty on success.
    QString exec(const QString& sql)
    {
        // sqlite3_exec allocates the message into err, and only on failure; sqlite3_free releases
        // it and accepts null.
        char* err = nullptr;
        // The text may hold several statements separated by semicolons; execution stops at the
        // first one that fails.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK)
            return {};
        // Falls back to the connection's message when SQLite gave no message of its own.
        QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
        sqlite3_free(err);
        return msg;
    }
    // The first column of every row; a failing statement leaves the error in error().
    QStringList column(const QString& sql)
    {
        // An empty list is returned both when no row matched and when the statement failed;
        // error() tells the two apart.
        QStringList out;
        sqlite3_stmt* st = nullptr;
        // A length of -1 makes SQLite read the UTF-8 text up to its terminating zero.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return out;
        }
        int rc;
        // Rows are collected until SQLite reports done or an error; a NULL in the first column
        // gives an empty string.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // An error part-way through keeps the rows already read and records the message.
        if (rc != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        // The statement is finalized on both paths after a successful prepare, so the connection
        // never keeps a statement open.
        sqlite3_finalize(st);
        return out;
    }
    // value(0) gives an empty string when the query returned no row, so callers compare against ""
    // or a count text such as "1".
    QString scalar(const QString& sql) { return column(sql).value(0); }
    // m_error is only set on failure and never cleared, so an empty error() at the end of a test
    // means no call on this connection failed.
    QString error() const { return m_error; }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};

// A file that cannot be opened reads as empty bytes, so comparing before and after snapshots also
// covers a file that has vanished.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // Reads the whole file into memory; used to compare catalogues byte for byte before and after
    // a refused operation.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Runs the Qt test checks inside a void helper; a failure returns from here only, so callers
    // continue unless they check themselves.
    QFile f(path);
    // Truncate replaces any earlier contents, so each data row starts from exactly the bytes
    // given.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The files SQLite keeps beside a database while it is open or after a crash.
QStringList sideFiles(const QString& path)
{
    // The -wal and -shm files belong to write-ahead logging and -journal to the rollback journal;
    // an empty result means nothing was left beside the file.
    QStringList found;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            found << path + QLatin1String(suffix);
    return found;
}

// The names of the disks a program that opens the catalogue sees.
QStringList diskNames(TdmSource& dm)
{
    // Reads the disk table's rows in the order the dataset holds them, by the Name field.
    QStringList names;
    for (int r = 0; r < dm.tbDisks->recordCount(); ++r)
        names << dm.tbDisks->value(r, QStringLiteral("Name")).toString();
    return names;
}

QStringList folderEntries(const QString& folder)
{
    // Hidden and system entries are included so that any lock or journal file SQLite might leave
    // in the folder shows up in the comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Opens a catalogue that may only be read and tries every kind of change; returns what did not hold.
QStringList checkReadOnly(const QString& path, const QString& reason, const QStringList& disks)
{
    // Failures are collected as text instead of being asserted, because the caller runs this
    // inside another process and passes each line back over its channel.
    QStringList failed;
    // expect adds its label only when the condition is false; every check runs, so one call
    // reports all that did not hold.
    auto expect = [&](bool ok, const QString& what) {
        if (!ok)
            failed << what;
    };
    // The connection is made before the open so that the announcement made by the open itself is
    // recorded.
    TdmSource dm;
    QList<bool> announced;
    // Each announcement carrying read-only must give the same reason the module reports
    // afterwards.
    QObject::connect(&dm, &TdmSource::readOnlyChanged, [&](bool readOnly, const QString& why) {
        announced << readOnly;
        if (readOnly && why != dm.readOnlyReason())
            failed << QStringLiteral("announced reason: ") + why;
    });
    try {
        // A throw here means the catalogue did not open even for reading, which is reported as the
        // only failure.
        dm.openCatalogue(path);
    } catch (const Error& e) {
        return {QStringLiteral("not opened: ") + e.message()};
    }
    // The reason must contain the expected phrase, such as "read-only media", and both tables must
    // refuse changes before any is tried.
    expect(dm.isReadOnly(), QStringLiteral("not marked read-only"));
    expect(dm.readOnlyReason().contains(reason), QStringLiteral("reason: ") + dm.readOnlyReason());
    expect(!dm.tbDisks->canModify() && !dm.tbMovies->canModify(), QStringLiteral("tables say they can be changed"));
    expect(diskNames(dm) == disks, QStringLiteral("disks: ") + diskNames(dm).join(QLatin1Char(',')));
    // The setup gives disk 1 exactly one movie, and the movies table shows the current disk's
    // movies, so the first disk's count is 1.
    expect(dm.tbMovies->recordCount() == 1,
           QStringLiteral("movies of the first disk: %1").arg(dm.tbMovies->recordCount()));

    // A file info with a new audio codec, so that writing it into a movie would be a real change.
    TInfoAvi info;
    info.FileName = QStringLiteral("movie.avi");
    info.CodecAudio = QStringLiteral("New codec");
    // Every kind of write is attempted, through the tables, the movie helpers and the bare
    // connection; each one must throw rather than return.
    const QList<std::pair<QString, std::function<void()>>> changes = {
        {QStringLiteral("edit a disk"), [&] { dm.tbDisks->edit(); }},
        {QStringLiteral("add a disk"), [&] { dm.tbDisks->insert(); }},
        {QStringLiteral("delete a disk"), [&] { dm.tbDisks->remove(); }},
        {QStringLiteral("add a movie"), [&] { dm.tbMovies->insert(); }},
        {QStringLiteral("add an actor"), [&] { AddActor(dm, QStringLiteral("Someone New")); }},
        {QStringLiteral("take a disk back"), [&] { ReturnDisk(dm); }},
        {QStringLiteral("read a video file into a movie"), [&] { WriteInfoAvi(info, dm); }},
        {QStringLiteral("add a name to a list"),
         [&] { dm.addWhenMissing(dm.tbFirms, QStringLiteral("Name"), QStringLiteral("New firm")); }},
        {QStringLiteral("a transaction"), [&] { dm.database().transaction([] {}); }},
        {QStringLiteral("a statement"), [&] { dm.database().exec(QStringLiteral("DELETE FROM Types")); }},
    };
    // A change that returns normally counts as allowed; one that throws must name both the reason
    // and the catalogue's path.
    for (const auto& [what, change] : changes) {
        try {
            change();
            failed << what + QStringLiteral(": allowed");
        } catch (const Error& e) {
            expect(e.message().contains(reason) && e.message().contains(path),
                   what + QStringLiteral(": ") + e.message());
        }
    }
    // A refused edit or insert must not leave a table in edit mode, and the disks listed must be
    // the same as before the attempts.
    expect(!dm.tbDisks->isEditing() && !dm.tbMovies->isEditing(), QStringLiteral("a table was left in editing"));
    expect(diskNames(dm) == disks, QStringLiteral("disks afterwards: ") + diskNames(dm).join(QLatin1Char(',')));
    // Closing must clear the read-only state, so exactly two announcements are expected in all:
    // true at the open and false at the close.
    dm.closeCatalogue();
    expect(announced == QList<bool>({true, false}),
           QStringLiteral("read-only announcements: %1").arg(announced.size()));
    return failed;
}

// Makes the folder read-only media for this process alone: a private mount namespace in which the
// folder is bound onto itself read-only. Empty when done, else why not.
QString mountReadOnly(const QString& folder)
{
    // The folder is encoded as the file system expects, so names outside ASCII reach mount
    // unchanged.
    const QByteArray f = QFile::encodeName(folder);
    // unshare gives this process its own copy of the mount table, so the read-only mount made next
    // is seen by no other process.
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no private mount namespace: ") + QString::fromLocal8Bit(strerror(errno));
    // Marking / recursively private first keeps the new bind mount from spreading back to the
    // mount namespace the process came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(f.constData(), f.constData(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, f.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return QStringLiteral("no read-only bind mount: ") + QString::fromLocal8Bit(strerror(errno));
    return {};
}

// Becomes user nobody, who may read but not write what root made. Empty when done, else why not.
QString becomeNobody()
{
    // Supplementary groups are dropped first, then the group, then the user: once the user is
    // changed the process can no longer change its groups.
    const uid_t nobody = 65534;
    // The change cannot be undone, so this only runs in a process of its own.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0)
        return QStringLiteral("cannot become user nobody: ") + QString::fromLocal8Bit(strerror(errno));
    return {};
}

// A catalogue connection as the program opens it.
void openProgramConnection(Database& db, const QString& path)
{
    // Database opened on its own, without TdmSource, then given the setup the program uses for its
    // connections.
    db.open(path);
    Catalogues::prepareConnection(db);
}

qint64 count(Database& db, const QString& sql, const QVariantList& params = {})
{
    return test::scalar(db, sql, params);
}

} // namespace

// Catalogue files: what the database itself refuses, text comparison, links, versions, bad files,
// the choice at start and the creation of new catalogues.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // Data-driven tests have a _data twin that adds rows; QTest runs the test once for each row.
    void widthsRefusedByDatabase_data();
    void widthsRefusedByDatabase();
    void typedValuesRefused_data();
    void typedValuesRefused();
    void checksHoldOnPlainConnection();

    void caseInsensitiveText_data();
    void caseInsensitiveText();
    void orderIgnoresCase();
    void plainConnectionOpensCatalogue();
    void pythonOpensCatalogue();
    void textComparisonRequired_data();
    void textComparisonRequired();

    void deletingDiskRemovesMoviesAndRoles();
    void connectionSetUp();
    void innerRollbackTakesBackInnerOnly();
    void rolesFollowAllMoviesQuery();
    void switchingSavesOrDropsPending_data();
    void switchingSavesOrDropsPending();

    void newerVersionRefused();
    void readOnlyCatalogueOpensForReading_data();
    void readOnlyCatalogueOpensForReading();
    void writeLockedCatalogueStillLists_data();
    void writeLockedCatalogueStillLists();
    void lockedCatalogueRefused();
    void killedProgramKeepsPostedRows();
    void olderVersionUpgraded();
    void firstVersionGainsActorNames();
    void failedUpgradeLeavesFileAlone();
    void badFilesRefused_data();
    void badFilesRefused();
    // Runs over the same bad files as badFilesRefused, but with a good catalogue already open.
    void badFileLeavesOpenCatalogue_data() { badFilesRefused_data(); }
    void badFileLeavesOpenCatalogue();

    void recordExists_data();
    void recordExists();

    void startupChoice_data();
    void startupChoice();

    void createCopiesTemplate();
    void createRefusesExistingName();
    void createRefusesInvalidName_data();
    void createRefusesInvalidName();
    void createTakesNamesOfAnyAlphabet();
    void createFailures_data();
    void createFailures();
};

// ---------------------------------------------------------------------------------------------------
// Values the database refuses by itself, whoever writes them.

// Inserts one value into table.column of a catalogue that holds disk 1 and movie 1.
void insertValue(Database& db, const QString& table, const QString& column, const QVariant& value)
{
    // The column name is put in double quotes so that it is read as a name, whatever letters it
    // holds.
    QString sql;
    // Films and Roles rows must name an existing parent, so they get disk 1 or movie 1, which
    // prepareRows creates; other tables take the value alone.
    if (table == QLatin1String("Films"))
        sql = QStringLiteral("INSERT INTO Films (IdDisk, \"%1\") VALUES (1, ?)").arg(column);
    else if (table == QLatin1String("Roles"))
        sql = QStringLiteral("INSERT INTO Roles (IDFilms, \"%1\") VALUES (1, ?)").arg(column);
    else
        sql = QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (?)").arg(table, column);
    // The value is bound, not written into the SQL, so the database sees exactly the QVariant's
    // type and text.
    db.prepare(sql, false).bind(1, value).run();
}

void prepareRows(Database& db)
{
    // Disk 1 and movie 1 exist so that the link columns filled by insertValue name real rows.
    db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1);"
                           "INSERT INTO Films (Id, IdDisk) VALUES (1, 1);"));
}

void TestCatalogue::widthsRefusedByDatabase_data()
{
    // Each row is a table, a text column and its width, taken from the program's own schema, so a
    // new column gets a row without any change here.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("width");
    // Every text column with a width, as the program knows it: the file must refuse exactly what the
    // program's edit boxes refuse.
    for (const TableDef& t : Schema::tables())
        for (const ColumnDef& c : t.columns)
            if (c.type == FieldType::Text && c.size > 0)
                QTest::addRow("%s.%s", qPrintable(t.name), qPrintable(c.name)) << t.name << c.name << c.size;
}

// Example: for a width of 20, twenty two-byte letters (40 UTF-8 bytes) must be stored, and
// twenty-one ASCII letters must be refused.
void TestCatalogue::widthsRefusedByDatabase()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, width);
    TestEnv env;
    Database db;
    // A fresh catalogue for every row, so the stored values of earlier rows do not interfere.
    openProgramConnection(db, env.newCatalogue());
    prepareRows(db);

    // Widths count characters, not bytes: Cyrillic letters take two bytes each.
    insertValue(db, table, column, QString(width, QChar(0x0416)));
    try {
        // One character over the width must fail, and the message must name the column in double
        // quotes and the table.
        insertValue(db, table, column, QString(width + 1, QLatin1Char('x')));
        QFAIL("a text one character too long was stored");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1Char('"') + column + QLatin1Char('"')), qPrintable(e.message()));
        QVERIFY2(e.message().contains(table), qPrintable(e.message()));
    }
}

void TestCatalogue::typedValuesRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("stored");

    // Every typed column of every table gets rows of values that must be refused and values that
    // must be stored; text and other types add no rows.
    for (const TableDef& t : Schema::tables()) {
        for (const ColumnDef& c : t.columns) {
            // The row label is the table and column joined by a dot, for example "Disks.Number
            // letters".
            const QByteArray n = (t.name + QLatin1Char('.') + c.name).toLatin1();
            // row adds one data row; ok says whether the value must be stored.
            auto row = [&](const char* what, const QVariant& v, bool ok) {
                QTest::addRow("%s %s", n.constData(), what) << t.name << c.name << v << ok;
            };
            switch (c.type) {
            case FieldType::Integer:
            case FieldType::SmallInt: {
                if (c.name == QLatin1String("IdDisk") || c.name == QLatin1String("IDFilms"))
                    break; // links: a number that names no row is refused by the link itself
                // SmallInt allows 32767 down to -32768, Integer 2147483647 down to -2147483648;
                // "above" and "below" step one past each end, so 32768 and -32769 for SmallInt.
                const qint64 hi = c.type == FieldType::SmallInt ? 32767 : 2147483647LL;
                const qint64 lo = -hi - 1;
                row("letters", QStringLiteral("12a"), false);
                row("fraction", 1.5, false);
                // Digits held as text are accepted, as the database turns them into a number;
                // letters mixed with digits are not.
                row("digits as text", QStringLiteral("42"), true);
                row("highest", hi, true);
                row("lowest", lo, true);
                row("above", hi + 1, false);
                row("below", lo - 1, false);
                break;
            }
            case FieldType::DateTime:
                row("words", QStringLiteral("last Monday"), false);
                // A date alone is refused; the accepted form is date and time, here on a leap day.
                row("day without time", QStringLiteral("2024-02-29"), false);
                row("date and time", QStringLiteral("2024-02-29 18:30:00"), true);
                break;
            case FieldType::Time:
                row("words", QStringLiteral("long"), false);
                // An hour of 25 is refused, so a time check must go beyond the shape of the text.
                row("25 hours", QStringLiteral("25:00:00"), false);
                row("time", QStringLiteral("01:35:00"), true);
                break;
            case FieldType::Boolean:
                // Only 0 and 1 are valid truth values, so 2 and a word are refused and 1 is
                // stored.
                row("two", 2, false);
                row("word", QStringLiteral("yes"), false);
                row("one", 1, true);
                break;
            default:
                break;
            }
        }
    }
}

void TestCatalogue::typedValuesRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(bool, stored);
    TestEnv env;
    Database db;
    openProgramConnection(db, env.newCatalogue());
    prepareRows(db);

    // An empty message means the insert went through; a refusal arrives as an Error.
    QString message;
    try {
        insertValue(db, table, column, value);
    } catch (const Error& e) {
        message = e.message();
    }
    if (stored) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
    } else {
        QVERIFY2(!message.isEmpty(), "the value was stored");
        // A refusal must name the column in double quotes, so a user can tell which field was
        // wrong.
        QVERIFY2(message.contains(QLatin1Char('"') + column + QLatin1Char('"')), qPrintable(message));
    }
}

// The checks live in the file: a program that knows nothing of ours is refused as well.
void TestCatalogue::checksHoldOnPlainConnection()
{
    // Only a plain connection is used, so none of the program's code runs on this file.
    TestEnv env;
    const QString path = env.newCatalogue();
    PlainConnection plain(path);
    // An empty string from exec means success; this disk row is the only one that must be stored.
    QCOMPARE(plain.exec(QStringLiteral("INSERT INTO Disks (Number, Name) VALUES (1, 'ok')")), QString());
    // Twenty-one two-byte letters exceed the Category width; the message must name the table and
    // column as "Disks.Category".
    const QString tooLong = plain.exec(QStringLiteral("INSERT INTO Disks (Category) VALUES ('%1')")
                                           .arg(QString(21, QChar(0x0416))));
    QVERIFY2(tooLong.contains(QLatin1String("Disks.Category")), qPrintable(tooLong));
    const QString letters = plain.exec(QStringLiteral("INSERT INTO Disks (Number) VALUES ('seven')"));
    QVERIFY2(letters.contains(QLatin1String("Disks.Number")), qPrintable(letters));
    // A count of 1 shows that neither refused insert left a row behind.
    QCOMPARE(plain.scalar(QStringLiteral("SELECT count(*) FROM Disks")), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------------------------------
// Text comparison without regard to case, every letter included.

void TestCatalogue::caseInsensitiveText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("matches");

    // Each row stores one disk name, then counts the disks that match probe under an "=" or a LIKE
    // condition.
    const QString eq = QStringLiteral("Name = ?");
    const QString like = QStringLiteral("Name LIKE ?");
    QTest::newRow("ascii") << QStringLiteral("Matrix") << eq << QStringLiteral("MATRIX") << true;
    QTest::newRow("yo small = capital") << QStringLiteral("ёжик") << eq << QStringLiteral("ЁЖИК") << true;
    QTest::newRow("yo capital = small") << QStringLiteral("ЁЖИК") << eq << QStringLiteral("ёжик") << true;
    // The letter with two dots and the plain letter differ: only case is ignored, no letters are
    // folded together.
    QTest::newRow("yo is not ye") << QStringLiteral("ёжик") << eq << QStringLiteral("ежик") << false;
    QTest::newRow("yi") << QStringLiteral("Ї") << eq << QStringLiteral("ї") << true;
    QTest::newRow("ghe with upturn") << QStringLiteral("Ґанок") << eq << QStringLiteral("ґАНОК") << true;
    QTest::newRow("different words") << QStringLiteral("Туман") << eq << QStringLiteral("Тумак") << false;
    QTest::newRow("like inside") << QStringLiteral("Ёжик в тумане") << like << QStringLiteral("%ТУМАН%") << true;
    QTest::newRow("like start") << QStringLiteral("Ёжик в тумане") << like << QStringLiteral("ёЖИК%") << true;
    QTest::newRow("like one letter") << QStringLiteral("Ёжик в тумане") << like << QStringLiteral("_ЖИК В%") << true;
    // LIKE must match the whole name: the stored name goes on past "туман", so a pattern ending
    // there finds nothing.
    QTest::newRow("like end") << QStringLiteral("Ёжик в тумане") << like << QStringLiteral("%ТУМАН") << false;
    // The Ukrainian letter with two dots is not matched by the one with a single dot; the next row
    // shows it matches its own small form.
    QTest::newRow("like ukrainian") << QStringLiteral("Їжак і ґава") << like << QStringLiteral("%ІЖАК І ҐАВА") << false;
    QTest::newRow("like ukrainian yi") << QStringLiteral("Їжак і ґава") << like << QStringLiteral("їЖАК І ҐАВА") << true;
    QTest::newRow("like whole ascii") << QStringLiteral("Alien") << like << QStringLiteral("aLIEN") << true;
}

void TestCatalogue::caseInsensitiveText()
{
    QFETCH(QString, stored);
    QFETCH(QString, condition);
    QFETCH(QString, probe);
    QFETCH(bool, matches);
    TestEnv env;
    Database db;
    openProgramConnection(db, env.newCatalogue());
    // One disk, so the count is 1 when the condition matches and 0 when it does not.
    db.prepare(QStringLiteral("INSERT INTO Disks (Name) VALUES (?)"), false).bind(1, stored).run();
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Disks WHERE ") + condition, {probe}), matches ? 1 : 0);
}

void TestCatalogue::orderIgnoresCase()
{
    TestEnv env;
    Database db;
    openProgramConnection(db, env.newCatalogue());
    // The names mix Latin and Cyrillic, small and capital, in no order.
    const QStringList names = {QStringLiteral("Бублик"), QStringLiteral("арбуз"), QStringLiteral("banana"),
                               QStringLiteral("Арка"),   QStringLiteral("банан"), QStringLiteral("Apple")};
    for (const QString& n : names)
        db.prepare(QStringLiteral("INSERT INTO Disks (Name) VALUES (?)"), false).bind(1, n).run();
    QStringList order;
    // ORDER BY Name follows the column's comparison: Latin before Cyrillic, and within an alphabet
    // case is ignored, so "арбуз" comes before "Арка" because б sorts before к.
    Statement st = db.prepare(QStringLiteral("SELECT Name FROM Disks ORDER BY Name"), false);
    while (st.step())
        order << st.text(0);
    QCOMPARE(order, (QStringList{QStringLiteral("Apple"), QStringLiteral("banana"), QStringLiteral("арбуз"),
                                 QStringLiteral("Арка"), QStringLiteral("банан"), QStringLiteral("Бублик")}));
}

// A catalogue written by the program stays an ordinary SQLite file: without our collation another
// program compares only ASCII letters without case, but it opens, reads and checks the file.
void TestCatalogue::plainConnectionOpensCatalogue()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        TdmSource dm;
        dm.openCatalogue(path);
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Ёжик в тумане"));
        dm.tbDisks->post();
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Matrix"));
        dm.tbDisks->post();
        dm.tbMovies->insert();
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Їжак"));
        dm.tbMovies->post();
    }
    // From here only plain SQLite reads the file, with no comparison of the program's registered.
    PlainConnection plain(path);
    QCOMPARE(plain.error(), QString());
    QCOMPARE(plain.scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Plain SQLite still ignores the case of ASCII letters, so "MATRIX" finds "Matrix".
    QCOMPARE(plain.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Name = 'MATRIX'")), QStringLiteral("1"));
    QCOMPARE(plain.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Name LIKE '%trix'")), QStringLiteral("1"));
    // The Cyrillic pattern finds nothing, because plain SQLite compares those letters only as they
    // are.
    QCOMPARE(plain.scalar(QStringLiteral("SELECT count(*) FROM Disks WHERE Name LIKE '%ТУМАН%'")), QStringLiteral("0"));
    // Without the program's ordering, names sort by their bytes, so the Latin name comes first.
    QCOMPARE(plain.column(QStringLiteral("SELECT Name FROM Disks ORDER BY Name")),
             (QStringList{QStringLiteral("Matrix"), QStringLiteral("Ёжик в тумане")}));
    QCOMPARE(plain.scalar(QStringLiteral("SELECT NameMain FROM Films")), QStringLiteral("Їжак"));
    // No statement on this connection failed.
    QCOMPARE(plain.error(), QString());
}

void TestCatalogue::pythonOpensCatalogue()
{
    // Skips instead of failing where python3 cannot be found on the PATH.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        TdmSource dm;
        dm.openCatalogue(path);
        dm.tbMovies->insert();
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Ёжик в тумане"));
        dm.tbMovies->post();
        QProcess py;
        // The script opens the file given as its first argument and prints three lines: the
        // integrity check, the first movie's title and a count from Types.
        py.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import sqlite3, sys\n"
                                         "c = sqlite3.connect(sys.argv[1])\n"
                                         "print(c.execute('PRAGMA integrity_check').fetchone()[0])\n"
                                         "print(c.execute('SELECT NameMain FROM Films').fetchone()[0])\n"
                                         "print(c.execute(\"SELECT count(*) FROM Types WHERE Name = 'dvd'\")"
                                         ".fetchone()[0])\n"),
                          path});
        // Waits up to 30 seconds for the script to finish.
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(py.exitCode(), 0);
        // The program still holds the catalogue open: the other reader sees its saved rows.
        QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("ok"), QStringLiteral("Ёжик в тумане"), QStringLiteral("1")}));
    }
}

void TestCatalogue::textComparisonRequired_data()
{
    // Each row pairs the name of one text comparison setup with the SQLite result code it must
    // fail with; that code's text must appear in the refusal.
    QTest::addColumn<QByteArray>("registration");
    QTest::addColumn<int>("code");
    QTest::newRow("collation") << QByteArray("NOCASE") << int(SQLITE_NOMEM);
    QTest::newRow("like") << QByteArray("like/2") << int(SQLITE_ERROR);
    QTest::newRow("like with escape") << QByteArray("like/3") << int(SQLITE_BUSY);
}

// A connection on which the comparison of texts cannot be set up would compare only A to Z without
// regard to case and silently miss rows: the catalogue is refused instead, with a message.
void TestCatalogue::textComparisonRequired()
{
    QFETCH(QByteArray, registration);
    QFETCH(int, code);
    TestEnv env;
    const QString path = env.newCatalogue();
    // The destructor resets the failure on every way out of the test, including a failed check, so
    // later tests open catalogues normally.
    struct Restore
    {
        ~Restore() { testing::failTextRegistration({}, SQLITE_OK); }
    } restore;
    // From here the chosen setup fails with the given code on every new connection.
    testing::failTextRegistration(registration, code);

    Database db;
    try {
        // The bare Database must refuse the file, and the message must name the path, the
        // comparison of texts and SQLite's text for the code.
        db.open(path);
        QFAIL("the catalogue was opened without its comparison of texts");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("comparison of texts")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QString::fromUtf8(sqlite3_errstr(code))), qPrintable(e.message()));
    }
    // A refused open leaves the connection closed rather than half set up.
    QVERIFY(!db.isOpen());
    TdmSource dm;
    QVERIFY_THROWS_EXCEPTION(Error, dm.openCatalogue(path));
    QVERIFY(!dm.isConnected());

    // With the failure cleared the same file opens, so the refusal came from the setup alone and
    // not from the file.
    testing::failTextRegistration({}, SQLITE_OK);
    dm.openCatalogue(path);
    QVERIFY(dm.isConnected());
}

// ---------------------------------------------------------------------------------------------------
// Links and the connection.

void TestCatalogue::deletingDiskRemovesMoviesAndRoles()
{
    TestEnv env;
    TdmSource dm;
    dm.openCatalogue(env.newCatalogue());
    Database& db = dm.database();
    // Disk 1 holds movies 10 and 11, disk 2 holds movie 12; movie 10 has roles x and y, 11 has z
    // and 12 has w, four roles in all.
    db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1), (2, 2);"
                           "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (10, 1, 'a'), (11, 1, 'b'), (12, 2, 'c');"
                           "INSERT INTO Roles (IDFilms, NameAct) VALUES (10, 'x'), (10, 'y'), (11, 'z'), (12, 'w');"));
    // The rows were written past the tables, so the disk table is read again before it can locate
    // them.
    dm.tbDisks->refresh();

    // A movie takes its roles with it.
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Id"), 1));
    // The movies table shows the current disk's movies, so movie 11 is found once disk 1 is
    // current.
    QVERIFY(dm.tbMovies->locate(QStringLiteral("Id"), 11));
    dm.tbMovies->remove();
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Roles WHERE IDFilms = 11")), 0);
    // Removing movie 11 takes its one role z, leaving 4 - 1 = 3 roles.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Roles")), 3);

    // A disk takes its movies and their roles.
    dm.tbDisks->remove();
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = 1")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Roles WHERE IDFilms = 10")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Films")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Roles")), 1);

    // And a movie cannot name a disk that does not exist.
    QVERIFY_THROWS_EXCEPTION(Error, db.exec(QStringLiteral("INSERT INTO Films (IdDisk) VALUES (99)")));
}

void TestCatalogue::connectionSetUp()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    TdmSource dm;
    dm.openCatalogue(path);
    Database& db = dm.database();
    {
        // The statement lives in this block so that it is finished before the next queries run.
        Statement mode = db.prepare(QStringLiteral("PRAGMA journal_mode"), false);
        QVERIFY(mode.step());
        QCOMPARE(mode.text(0), QStringLiteral("wal"));
    }
    // Links between tables are only enforced when foreign_keys is on for the connection.
    QCOMPARE(count(db, QStringLiteral("PRAGMA foreign_keys")), 1);
    QCOMPARE(count(db, QStringLiteral("PRAGMA user_version")), Catalogues::SchemaVersion);

    // Another reader sees a saved row while the program keeps the catalogue open.
    dm.tbDisks->insert();
    dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("seen"));
    // post stores the row at once: another connection reads it while the module still has the file
    // open.
    dm.tbDisks->post();
    PlainConnection other(path);
    QCOMPARE(other.scalar(QStringLiteral("SELECT Name FROM Disks")), QStringLiteral("seen"));
    QCOMPARE(other.error(), QString());
}

// A transaction begun inside another takes back only what it wrote: the outer one's rows are stored at
// its commit, the inner one's are not, and a later inner transaction still writes.
void TestCatalogue::innerRollbackTakesBackInnerOnly()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    TdmSource dm;
    dm.openCatalogue(path);
    Database& db = dm.database();
    // Each call prepares and runs its own insert.
    const auto addDisk = [&](const QString& name) {
        db.prepare(QStringLiteral("INSERT INTO Disks (Name) VALUES (?)")).bind(1, name).run();
    };
    // Nesting: A is written in the outer transaction; B in an inner one that is rolled back; C in
    // a second inner one that is committed.
    db.begin();
    addDisk(QStringLiteral("A"));
    db.begin();
    addDisk(QStringLiteral("B"));
    db.rollback();
    db.begin();
    addDisk(QStringLiteral("C"));
    // The first commit ends the inner transaction of C, the second ends the outer one, and only
    // then are A and C stored for other connections.
    db.commit();
    db.commit();
    // A separate connection sees only committed rows, so "A" and "C" prove what was kept and the
    // absence of "B" what was taken back.
    PlainConnection other(path);
    QCOMPARE(other.column(QStringLiteral("SELECT Name FROM Disks ORDER BY Name")),
             (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    QCOMPARE(other.error(), QString());
}

// The roles query shows the roles of the all-movies query's current movie, from the opening on.
void TestCatalogue::rolesFollowAllMoviesQuery()
{
    TestEnv env;
    // Two catalogues with the same rows: movie 1 with roles A1 and A2, movie 2 with role B1.
    const QString paths[] = {env.newCatalogue(QStringLiteral("one")), env.newCatalogue(QStringLiteral("two"))};
    for (const QString& path : paths) {
        Database db;
        db.open(path);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1), (2, 2);"
                               "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (1, 1, 'first'), (2, 2, 'second');"
                               "INSERT INTO Roles (IDFilms, NameAct) VALUES (1, 'A1'), (1, 'A2'), (2, 'B1');"));
    }
    TdmSource dm;
    // Reads the actor names from the roles query as it stands.
    auto actors = [&] {
        QStringList names;
        for (int r = 0; r < dm.qwActors->recordCount(); ++r)
            names << dm.qwActors->value(r, QStringLiteral("NameAct")).toString();
        return names;
    };
    // The SQL is set before any catalogue opens and ordered by Id, so the first movie is always
    // movie 1.
    dm.qwMovies->setSql(TdmSource::initialMoviesSql() + QStringLiteral("\nORDER BY films.Id"));
    dm.openCatalogue(paths[0]);
    QVERIFY(!dm.qwMovies->isActive()); // the Movies page opens it when shown
    dm.qwMovies->open();
    // When the query opens, its current movie is movie 1 and the roles already show A1 and A2,
    // without moving the cursor.
    QCOMPARE(dm.qwMovies->fieldValue(QStringLiteral("Films.Id")).toInt(), 1);
    QCOMPARE(actors(), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    // Moving to movie 2 must change the roles to B1.
    dm.qwMovies->next();
    QCOMPARE(actors(), QStringList{QStringLiteral("B1")});

    // The next catalogue starts again at its own first movie.
    dm.openCatalogue(paths[1]);
    dm.qwMovies->open();
    QCOMPARE(dm.qwMovies->fieldValue(QStringLiteral("Films.Id")).toInt(), 1);
    QCOMPARE(actors(), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
}

void TestCatalogue::switchingSavesOrDropsPending_data()
{
    QTest::addColumn<QString>("pending");
    // Each row names a change left unsaved before a switch, the query that finds it in the first
    // catalogue and whether it must have been stored.
    QTest::addColumn<QString>("check"); // counts 1 in the first catalogue when the change was saved
    QTest::addColumn<bool>("saved");

    QTest::newRow("disk being edited is saved")
        << QStringLiteral("edit disk") << QStringLiteral("SELECT count(*) FROM Disks WHERE Name = 'typed'") << true;
    QTest::newRow("new disk is dropped")
        << QStringLiteral("new disk") << QStringLiteral("SELECT count(*) FROM Disks WHERE Name = 'typed'") << false;
    QTest::newRow("movie being edited is saved")
        << QStringLiteral("edit movie") << QStringLiteral("SELECT count(*) FROM Films WHERE NameMain = 'typed'")
        << true;
    QTest::newRow("new movie is saved")
        << QStringLiteral("new movie") << QStringLiteral("SELECT count(*) FROM Films WHERE NameMain = 'typed'") << true;
    QTest::newRow("new role is saved")
        << QStringLiteral("new role") << QStringLiteral("SELECT count(*) FROM Roles WHERE NameAct = 'typed'") << true;
}

void TestCatalogue::switchingSavesOrDropsPending()
{
    QFETCH(QString, pending);
    QFETCH(QString, check);
    QFETCH(bool, saved);
    TestEnv env;
    const QString first = env.newCatalogue(QStringLiteral("first"));
    const QString second = env.newCatalogue(QStringLiteral("second"));
    TdmSource dm;
    dm.openCatalogue(first);
    // One disk and one movie in the first catalogue, so edits and new rows have a disk and a movie
    // to belong to.
    dm.database().exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'disk');"
                                      "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (1, 1, 'movie');"));
    // The rows were written past the tables, so the disk table is read again; the movies table
    // then shows the disk's one movie.
    dm.tbDisks->refresh();
    QCOMPARE(dm.tbMovies->recordCount(), 1);

    // Leaves one change unsaved, as chosen by the row; only a new disk is expected to be dropped
    // at the switch.
    if (pending == QLatin1String("edit disk")) {
        dm.tbDisks->edit();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("typed"));
    } else if (pending == QLatin1String("new disk")) {
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("typed"));
    } else if (pending == QLatin1String("edit movie")) {
        dm.tbMovies->edit();
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("typed"));
    } else if (pending == QLatin1String("new movie")) {
        dm.tbMovies->insert();
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("typed"));
    } else {
        dm.tbRoles->insert();
        dm.tbRoles->setFieldValue(QStringLiteral("NameAct"), QStringLiteral("typed"));
    }
    // The switch must save or drop the pending change and then show the second, empty catalogue.
    dm.openCatalogue(second);
    QCOMPARE(dm.cataloguePath(), second);
    QCOMPARE(dm.tbDisks->recordCount(), 0);
    dm.closeCatalogue();

    // A fresh connection on the first catalogue counts the typed value: 1 if the change was saved,
    // 0 if it was dropped.
    Database db;
    db.open(first);
    QCOMPARE(count(db, check), saved ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------
// Versions and files that are not catalogues.

void TestCatalogue::newerVersionRefused()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        PlainConnection plain(path);
        // Marks the file as one version beyond what the program knows.
        QCOMPARE(plain.exec(QStringLiteral("PRAGMA user_version = %1").arg(Catalogues::SchemaVersion + 1)), QString());
    }
    // Snapshot of the bytes, to prove that the refused open wrote nothing.
    const QByteArray before = readAll(path);
    TdmSource dm;
    try {
        dm.openCatalogue(path);
        QFAIL("a catalogue of a newer version was opened");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("newer")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    // A refused open leaves no connection and no active table, and neither a log nor a journal
    // beside the file.
    QVERIFY(!dm.isConnected());
    QVERIFY(!dm.tbDisks->isActive());
    QCOMPARE(sideFiles(path), QStringList());
    QVERIFY(readAll(path) == before);
}

void TestCatalogue::readOnlyCatalogueOpensForReading_data()
{
    // Each row is a way of making the catalogue read-only, a journal setup and the phrase the
    // reason must contain.
    QTest::addColumn<QString>("way");     // what makes it read-only: "file", "folder" or "media"
    QTest::addColumn<QString>("journal"); // "log", "rollback", or "open elsewhere": a log another program holds
    QTest::addColumn<QString>("reason");  // part of the reason given

    const QString file = QStringLiteral("file is read-only");
    const QString folder = QStringLiteral("folder of the catalogue is read-only");
    const QString media = QStringLiteral("read-only media");
    // Three ways times three journal setups make nine rows.
    for (const auto& [way, reason] :
         {std::pair{QStringLiteral("file"), file}, std::pair{QStringLiteral("folder"), folder},
          std::pair{QStringLiteral("media"), media}}) {
        for (const QString& journal :
             {QStringLiteral("log"), QStringLiteral("rollback"), QStringLiteral("open elsewhere")})
            QTest::addRow("%s, %s", qPrintable(way), qPrintable(journal)) << way << journal << reason;
    }
}

// A catalogue the program may not change (a read-only file, a folder it cannot write, a disc) opens for
// reading: it lists what it holds, every change is refused with the reason, and nothing is written to
// the file or beside it. A write-ahead log that another program keeps open is read as well.
void TestCatalogue::readOnlyCatalogueOpensForReading()
{
    QFETCH(QString, way);
    QFETCH(QString, journal);
    QFETCH(QString, reason);
    TestEnv env;
    const QString path = env.newCatalogue();
    const QString folder = QFileInfo(path).absolutePath();
    // The disks the read-only opening must list; the row held only in another program's log is
    // added when that program runs.
    QStringList disks{QStringLiteral("kept")};
    {
        // The catalogue is filled through a program connection, which is closed when the block
        // ends.
        Database db;
        openProgramConnection(db, path);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'kept');"
                               "INSERT INTO Films (IdDisk, NameMain) VALUES (1, 'movie');"));
        // Every setup but "rollback" switches the file to the write-ahead log.
        if (journal != QLatin1String("rollback"))
            Catalogues::useWriteAheadLog(db);
    }
    std::unique_ptr<OtherProgram> holder;
    if (journal == QLatin1String("open elsewhere")) {
        // The other program's row is only in its log, not yet in the file.
        holder = std::make_unique<OtherProgram>([&](OtherProgram::Channel& channel) {
            Database db;
            db.open(path);
            db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0;"
                                   "INSERT INTO Disks (Number, Name) VALUES (2, 'in the log')"));
            channel.say("holding");
            channel.waitForGo();
        });
        // Waits until the other program's row is in place before anything is made read-only.
        QCOMPARE(holder->next(), QByteArray("holding"));
        disks << QStringLiteral("in the log");
    }

    // Root may write a file whatever its permissions, so for the folder case the reader later
    // becomes user nobody.
    const bool root = ::geteuid() == 0;
    const QByteArray nativeFolder = QFile::encodeName(folder);
    if (way == QLatin1String("file")) {
        // The file keeps only read permission for owner, group and others.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (way == QLatin1String("folder")) {
        if (root) {
            // user nobody reaches the file and may write the file itself, but not its folder
            for (QString d = folder; d.startsWith(env.root()); d = QFileInfo(d).absolutePath())
                QCOMPARE(::chmod(QFile::encodeName(d).constData(), 0755), 0);
            // The file itself is given to nobody, so only the folder stands in the way of writing.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        } else {
            // Without root, 0555 is enough to stop new files, such as a journal, in the folder.
            QCOMPARE(::chmod(nativeFolder.constData(), 0555), 0);
        }
    }
    // Snapshots of the file, its log and the folder's entries, checked after the reader is done.
    const QByteArray before = readAll(path);
    const QByteArray logBefore = readAll(path + QStringLiteral("-wal"));
    const QStringList entriesBefore = folderEntries(folder);

    // The reader runs in another process, because the private mount and the change of user affect
    // that process alone and cannot be undone.
    OtherProgram reader([&](OtherProgram::Channel& channel) {
        QString cannot;
        if (way == QLatin1String("media"))
            cannot = mountReadOnly(folder);
        else if (way == QLatin1String("folder") && root)
            cannot = becomeNobody();
        // A setup that could not be done is reported as a single "skip:" line, so the test skips
        // instead of failing.
        if (!cannot.isEmpty()) {
            channel.say("skip: " + cannot.toUtf8());
            return;
        }
        for (const QString& failure : checkReadOnly(path, reason, disks))
            channel.say(failure.toUtf8());
    });
    QStringList report;
    // Collects every reported failure; the loop ends at the first empty line.
    for (QByteArray line = reader.next(); !line.isEmpty(); line = reader.next())
        report << QString::fromUtf8(line);
    QVERIFY(reader.succeeded());
    ::chmod(nativeFolder.constData(), 0755);
    // Only a lone "skip:" line turns into a skip; anything else in the report fails the test with
    // all lines shown.
    if (report.size() == 1 && report.first().startsWith(QLatin1String("skip: ")))
        QSKIP(qPrintable(QStringLiteral("cannot make the catalogue read-only here (%1)").arg(report.first())));
    QVERIFY2(report.isEmpty(), qPrintable(report.join(QLatin1Char('\n'))));

    // Nothing was written: the file, its log and the list of folder entries are as before.
    QVERIFY(readAll(path) == before);
    QVERIFY(readAll(path + QStringLiteral("-wal")) == logBefore);
    QCOMPARE(folderEntries(folder), entriesBefore);
    // Lets the other program finish only now, so that its log was kept open for the whole
    // read-only check.
    if (holder) {
        holder->go();
        QVERIFY(holder->succeeded());
    }
}

void TestCatalogue::writeLockedCatalogueStillLists_data()
{
    // The same test runs with the write-ahead log and with the rollback journal.
    QTest::addColumn<bool>("log");
    QTest::newRow("write-ahead log") << true;
    QTest::newRow("rollback journal") << false;
}

// Another program is in the middle of writing: the catalogue still opens and lists what is committed,
// without waiting for the write lock, and can be changed once the other program is done.
void TestCatalogue::writeLockedCatalogueStillLists()
{
    QFETCH(bool, log);
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        // One committed disk, "kept", written before the other writer starts.
        Database db;
        openProgramConnection(db, path);
        db.exec(QStringLiteral("INSERT INTO Disks (Number, Name) VALUES (1, 'kept')"));
        if (log)
            Catalogues::useWriteAheadLog(db);
    }
    OtherProgram writer([&](OtherProgram::Channel& channel) {
        Database db;
        db.open(path);
        // BEGIN IMMEDIATE takes the write lock at once; the inserted row stays uncommitted while
        // the program waits for the go.
        db.exec(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO Disks (Number, Name) VALUES (2, 'theirs')"));
        channel.say("writing");
        channel.waitForGo();
        db.exec(QStringLiteral("COMMIT"));
        channel.say("committed");
    });
    QCOMPARE(writer.next(), QByteArray("writing"));

    TdmSource dm;
    // Under either journal, readers may go on while a write is still uncommitted, so the open
    // succeeds and shows only the committed disk.
    dm.openCatalogue(path);
    // A held write lock does not make the catalogue read-only.
    QVERIFY(!dm.isReadOnly());
    QCOMPARE(diskNames(dm), QStringList{QStringLiteral("kept")});

    writer.go();
    // Waits for the other program's commit, so the insert below can take the write lock.
    QCOMPARE(writer.next(), QByteArray("committed"));
    QVERIFY(writer.succeeded());
    dm.tbDisks->insert();
    dm.tbDisks->setFieldValue(QStringLiteral("Number"), 3);
    dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("mine"));
    dm.tbDisks->post();
    dm.tbDisks->refresh();
    // Expected order: the committed row, the other program's row, then this one.
    QCOMPARE(diskNames(dm), (QStringList{QStringLiteral("kept"), QStringLiteral("theirs"), QStringLiteral("mine")}));
}

// Another program holds the catalogue locked: the open fails with a message that says so, and the
// program has no catalogue open; once the lock is gone the catalogue opens with its rows.
void TestCatalogue::lockedCatalogueRefused()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        // Saves one disk, "kept", and closes the module when the block ends.
        TdmSource dm;
        dm.openCatalogue(path);
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("kept"));
        dm.tbDisks->post();
    }
    {
        PlainConnection other(path);
        // With locking_mode EXCLUSIVE the lock taken by BEGIN EXCLUSIVE is held until the
        // connection closes, not only until COMMIT.
        QCOMPARE(other.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;")), QString());
        TdmSource dm;
        try {
            dm.openCatalogue(path);
            QFAIL("a catalogue locked by another program was opened");
        } catch (const Error& e) {
            // The message must say the catalogue is locked, and the module must be left without a
            // connection.
            QVERIFY2(e.message().contains(QLatin1String("locked")), qPrintable(e.message()));
        }
        QVERIFY(!dm.isConnected());
        // The lock ends when this block closes the other connection; the catalogue then opens with
        // its one disk.
        QCOMPARE(other.exec(QStringLiteral("COMMIT")), QString());
    }
    TdmSource dm;
    dm.openCatalogue(path);
    QCOMPARE(dm.tbDisks->recordCount(), 1);
    QCOMPARE(dm.tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("kept"));
}

// A program killed right after posting rows, without closing anything, loses none of them; the row it
// was still editing is gone and the catalogue is whole.
void TestCatalogue::killedProgramKeepsPostedRows()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    { // the first opening switches the file to the write-ahead log
        TdmSource dm;
        dm.openCatalogue(path);
    }
    // The child opens and changes the catalogue and is killed; the parent then checks the file.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    // Child: three disks are posted, then a fourth edit is left unposted before SIGKILL, which
    // ends the process without running any destructor.
    if (child == 0) {
        TdmSource dm;
        dm.openCatalogue(path);
        for (int i = 1; i <= 3; ++i) {
            dm.tbDisks->insert();
            dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("posted %1").arg(i));
            dm.tbDisks->post();
        }
        dm.tbDisks->edit();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("never posted"));
        std::raise(SIGKILL);
    }
    int status = 0;
    // Waits for this child only; the status must show it was ended by SIGKILL.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    TdmSource dm;
    dm.openCatalogue(path);
    QStringList names;
    for (int r = 0; r < dm.tbDisks->recordCount(); ++r)
        names << dm.tbDisks->value(r, QStringLiteral("Name")).toString();
    // Sorted because the order in which the table lists the disks is not what is checked.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("posted 1"), QStringLiteral("posted 2"), QStringLiteral("posted 3")}));
    PlainConnection plain(path);
    // A plain integrity check confirms the file was left whole after the kill.
    QCOMPARE(plain.column(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
}

// A file that carries the program's mark but no tables yet (version 0) is brought up to date.
void TestCatalogue::olderVersionUpgraded()
{
    TestEnv env;
    // A file outside TestEnv's catalogues, made by hand.
    const QString path = env.baseFolder() + QStringLiteral("old.rnk");
    {
        sqlite3* raw = nullptr;
        // Creates an empty database marked with the program's application id, at version 0 and
        // with no tables.
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, QByteArray("PRAGMA application_id = " +
                                              QByteArray::number(Catalogues::ApplicationId)).constData(),
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
    }
    TdmSource dm;
    dm.openCatalogue(path);
    // The open must raise the version to the current one and create the tables, so the disk table
    // is active and a movie can be stored.
    QCOMPARE(count(dm.database(), QStringLiteral("PRAGMA user_version")), Catalogues::SchemaVersion);
    QVERIFY(dm.tbDisks->isActive());
    dm.tbMovies->insert();
    dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("after upgrade"));
    dm.tbMovies->post();
    QCOMPARE(count(dm.database(), QStringLiteral("SELECT count(*) FROM Films")), 1);
}

// A catalogue of the first version keeps its rows and gains the index of the actors' names, through
// which the actors search then reads.
void TestCatalogue::firstVersionGainsActorNames()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        // Takes a current catalogue back to version 1: drops the actors' name index and the parts
        // added since, and adds movies 5 and 6 with roles.
        PlainConnection plain(path);
        QCOMPARE(plain.exec(QStringLiteral(
                     "DROP INDEX RolesNameAct; DROP TABLE NotDuplicates; DROP TABLE DiskVolumes; DROP TABLE FilmFiles; ALTER TABLE Types DROP COLUMN Capacity;"
                     "PRAGMA user_version = 1;"
                     "INSERT INTO Disks (Id, Number) VALUES (1, 1);"
                     "INSERT INTO Films (Id, IdDisk, NameMain) VALUES (5, 1, 'x'), (6, 1, 'y');"
                     "INSERT INTO Roles (IDFilms, NameAct) VALUES (5, 'Anna Lee'), (6, 'anna lee'), (6, 'Bob');")),
                 QString());
    }
    TdmSource dm;
    dm.openCatalogue(path);
    // After the upgrade the version is current and all three roles are kept.
    QCOMPARE(count(dm.database(), QStringLiteral("PRAGMA user_version")), Catalogues::SchemaVersion);
    QCOMPARE(count(dm.database(), QStringLiteral("SELECT count(*) FROM Roles")), 3);
    QStringList plan;
    // EXPLAIN QUERY PLAN gives one row per step; its fourth column (index 3) is the step's text.
    Statement st = dm.database().prepare(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                             MatchingRolesStatement(QStringLiteral("'%anna%'")),
                                         false);
    while (st.step())
        plan << st.text(3);
    const QString planText = plan.join(QLatin1Char('\n'));
    // The plan must read through the RolesNameAct index and not scan the Roles table.
    QVERIFY2(planText.contains(QLatin1String("RolesNameAct")), qPrintable(planText));
    QVERIFY2(!planText.contains(QLatin1String("SCAN Roles")), qPrintable(planText));
    QStringList ids;
    // "Anna Lee" and "anna lee" both match '%anna%' and "Bob" does not, so movies 5 and 6 are
    // found once each.
    Statement found = dm.database().prepare(MatchingRolesStatement(QStringLiteral("'%anna%'")), false);
    while (found.step())
        ids << found.text(0);
    ids.sort();
    QCOMPARE(ids, (QStringList{QStringLiteral("5"), QStringLiteral("6")}));
}

// An upgrade that cannot run is refused as a whole and the file stays as it was.
void TestCatalogue::failedUpgradeLeavesFileAlone()
{
    TestEnv env;
    // A file outside TestEnv's catalogues, made by hand.
    const QString path = env.baseFolder() + QStringLiteral("odd.rnk");
    {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                 SQLITE_OK);
        // Marked as the program's catalogue at version 0, yet already holding a Disks table of
        // another shape with one row.
        const QByteArray sql = "CREATE TABLE Disks (Something TEXT); INSERT INTO Disks VALUES ('keep me');"
                               "PRAGMA application_id = " +
                               QByteArray::number(Catalogues::ApplicationId);
        QCOMPARE(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    const QByteArray before = readAll(path);
    TdmSource dm;
    try {
        dm.openCatalogue(path);
        QFAIL("a catalogue that cannot be upgraded was opened");
    } catch (const Error& e) {
        // The open must fail naming the path, and leave no connection, no file beside it and the
        // file's bytes unchanged.
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    QVERIFY(!dm.isConnected());
    QCOMPARE(sideFiles(path), QStringList());
    QVERIFY(readAll(path) == before);
}

void TestCatalogue::badFilesRefused_data()
{
    // Each row holds a file's contents and a phrase the refusal must contain, compared without
    // case.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // part of the message

    // The real template is the starting point for the damaged files.
    QByteArray catalogue = readAll(QStringLiteral(RN_TEMPLATE));
    // More than 4096 bytes, so that the cuts below lie inside the file.
    QVERIFY(catalogue.size() > 4096);
    // An SQLite file stores its page size in bytes 16 and 17, high byte first: bytes 0x10 and 0x00
    // give 4096.
    const int pageSize = (uchar(catalogue[16]) << 8) | uchar(catalogue[17]);

    QTest::newRow("empty") << QByteArray() << QStringLiteral("empty");
    QTest::newRow("text") << QByteArray("Title;Year\r\nSolaris;1972\r\n") << QStringLiteral("not a catalogue");
    // The length 16 is given so that the zero bytes are kept; the 16 bytes repeated 300 times make
    // 4800 bytes.
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16).repeated(300)
                             << QStringLiteral("not a catalogue");
    {
        // A catalogue whose table of tables is overwritten.
        QByteArray damaged = catalogue;
        // The first 100 bytes are the file header; the rest of page 1 holds the table of tables,
        // overwritten here up to the end of the page.
        for (int i = 100; i < pageSize; ++i)
            damaged[i] = char(0xA5);
        QTest::newRow("damaged") << damaged << QStringLiteral("damaged");
    }
    {
        // A catalogue whose disk table is overwritten; the header and the table of tables are sound.
        PlainConnection plain(QStringLiteral(RN_TEMPLATE));
        // Reads from the template which page the Disks table starts on; page 1 holds the table of
        // tables, so the root must be later.
        const int root = plain.scalar(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'Disks'")).toInt();
        QVERIFY(root > 1);
        QByteArray damaged = catalogue;
        // Pages are numbered from 1, so page r spans bytes (r - 1) * pageSize up to r * pageSize:
        // root 3 with 4096-byte pages spans bytes 8192 to 12287.
        for (int i = (root - 1) * pageSize; i < root * pageSize; ++i)
            damaged[i] = char(0xA5);
        QTest::newRow("damaged disk table") << damaged << QStringLiteral("damaged");
    }
    {
        // Only the first 100 bytes, the header, survived.
        QTest::newRow("header only") << catalogue.left(100) << QStringLiteral("damaged");
    }
    {
        // An SQLite database of another program.
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.db"));
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(other.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, "CREATE TABLE Disks (Id INTEGER); INSERT INTO Disks VALUES (1);", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
        // A sound SQLite file with a Disks table but without the program's mark must be refused as
        // another program's.
        QTest::newRow("other program's database") << readAll(other) << QStringLiteral("not a catalogue of this program");
    }
}

void TestCatalogue::badFilesRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    TestEnv env;
    const QString path = env.baseFolder() + QStringLiteral("bad.rnk");
    // The bad contents are written under a catalogue's extension, so only the check of contents
    // can refuse them.
    writeFile(path, content);
    TdmSource dm;
    try {
        dm.openCatalogue(path);
        QFAIL("the file was opened as a catalogue");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(expected, Qt::CaseInsensitive), qPrintable(e.message()));
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    // A refused file leaves no connection, nothing beside the file and the same bytes as written.
    QVERIFY(!dm.isConnected());
    QCOMPARE(sideFiles(path), QStringList());
    QVERIFY(readAll(path) == content);
}

// A file that cannot be opened leaves the catalogue that was open open and working, as it was shown.
void TestCatalogue::badFileLeavesOpenCatalogue()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    TestEnv env;
    const QString good = env.newCatalogue(QStringLiteral("good"));
    const QString bad = env.baseFolder() + QStringLiteral("bad.rnk");
    writeFile(bad, content);
    TdmSource dm;
    dm.openCatalogue(good);
    // Three disks of one movie each; disk 2's category is "Series", the others "Movies".
    for (int number : {1, 2, 3}) {
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Number"), number);
        dm.tbDisks->setFieldValue(QStringLiteral("Category"), number == 2 ? QStringLiteral("Series") : QStringLiteral("Movies"));
        dm.tbDisks->post();
        dm.tbMovies->insert();
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Movie %1").arg(number));
        dm.tbMovies->post();
    }
    // The filter leaves disks 1 and 3, and disk 3 becomes current.
    dm.tbDisks->setFilterText(QStringLiteral("Category = 'Movies'"));
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Number"), 3));
    // A change still pending is saved, as before any switch.
    dm.tbMovies->edit();
    dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Movie three"));
    // The spies count the announcements made during the failed open only.
    QSignalSpy failed(&dm, &TdmSource::openFailed);
    QSignalSpy readOnly(&dm, &TdmSource::readOnlyChanged);
    try {
        dm.openCatalogue(bad);
        QFAIL("the file was opened as a catalogue");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(expected, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // Exactly one failure is announced and the read-only state is never touched.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(readOnly.size(), 0);
    QVERIFY(dm.isConnected());
    QCOMPARE(dm.cataloguePath(), good);
    QVERIFY(!dm.isReadOnly());
    // The open catalogue is as it was shown: same path, same filter with its 2 disks, disk 3
    // current and the edited title.
    QCOMPARE(dm.tbDisks->filterText(), QStringLiteral("Category = 'Movies'"));
    QCOMPARE(dm.tbDisks->recordCount(), 2);
    QCOMPARE(dm.tbDisks->fieldValue(QStringLiteral("Number")).toInt(), 3);
    QCOMPARE(dm.tbMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Movie three"));
    // Working: a disk and a movie can be added and are stored.
    dm.tbDisks->insert();
    dm.tbDisks->setFieldValue(QStringLiteral("Number"), 4);
    dm.tbDisks->post();
    dm.tbMovies->insert();
    dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Movie 4"));
    dm.tbMovies->post();
    // Three movies from the setup plus the one just added make 4.
    QCOMPARE(test::scalar(dm.database(), QStringLiteral("SELECT count(*) FROM Films")), 4);
    QVERIFY(readAll(bad) == content);
}

// ---------------------------------------------------------------------------------------------------
// RecordExists quotes the value.

void TestCatalogue::recordExists_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("found");

    // Each row gives a name to look for, an optional condition added to the search and whether it
    // must be found.
    QTest::newRow("quote") << QStringLiteral("O'Brien") << QString() << true;
    // Case is ignored in the search, as in any comparison of names.
    QTest::newRow("quote other case") << QStringLiteral("o'BRIEN") << QString() << true;
    QTest::newRow("prefix only") << QStringLiteral("O'Brie") << QString() << false;
    QTest::newRow("two quotes") << QStringLiteral("Rock 'n' Roll") << QString() << true;
    // The text reads as a condition that always holds if pasted into SQL; as a quoted value it
    // names no actor, so nothing is found.
    QTest::newRow("injection") << QStringLiteral("x' OR '1'='1") << QString() << false;
    // The extra condition is added after the match; the actors here have no Info, so IS NULL holds
    // and "= 'x'" does not.
    QTest::newRow("extra holds") << QStringLiteral("O'Brien") << QStringLiteral("AND Info IS NULL") << true;
    QTest::newRow("extra fails") << QStringLiteral("O'Brien") << QStringLiteral("AND Info = 'x'") << false;
}

void TestCatalogue::recordExists()
{
    QFETCH(QString, value);
    QFETCH(QString, extra);
    QFETCH(bool, found);
    TestEnv env;
    TdmSource dm;
    dm.openCatalogue(env.newCatalogue());
    // The quotes are doubled inside the SQL literal, so the names stored are O'Brien and Rock 'n'
    // Roll.
    dm.database().exec(QStringLiteral("INSERT INTO Actors (Name) VALUES ('O''Brien'), ('Rock ''n'' Roll')"));
    QCOMPARE(dm.RecordExists(QStringLiteral("Actors"), QStringLiteral("Name"), value, extra), found);
    // The actor count is still 2, so no search changed the table.
    QCOMPARE(count(dm.database(), QStringLiteral("SELECT count(*) FROM Actors")), 2);
}

// ---------------------------------------------------------------------------------------------------
// The catalogue chosen at start.

void TestCatalogue::startupChoice_data()
{
    // Each row lists the entries of a folder, a trailing "/" marking a subfolder, the name kept in
    // the setting and the file to choose.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected"); // file name, empty for none

    // beta.rnk is listed first, but alpha.rnk is expected where the setting does not name a
    // catalogue, so the order of creation does not decide.
    const QStringList two = {QStringLiteral("beta.rnk"), QStringLiteral("alpha.rnk"), QStringLiteral("notes.txt")};
    QTest::newRow("setting names a file") << two << QStringLiteral("beta.rnk") << QStringLiteral("beta.rnk");
    QTest::newRow("setting names a deleted file") << two << QStringLiteral("gone.rnk") << QStringLiteral("alpha.rnk");
    QTest::newRow("no setting") << two << QString() << QStringLiteral("alpha.rnk");
    // A folder with a catalogue's extension is not a catalogue, so the choice falls to alpha.rnk.
    QTest::newRow("setting names a folder") << (QStringList{QStringLiteral("alpha.rnk"), QStringLiteral("dir.rnk/")})
                                            << QStringLiteral("dir.rnk") << QStringLiteral("alpha.rnk");
    // With no catalogue in the folder the choice is empty, whatever the setting says.
    QTest::newRow("empty folder") << QStringList() << QStringLiteral("gone.rnk") << QString();
    QTest::newRow("only other files") << (QStringList{QStringLiteral("readme.txt")}) << QString() << QString();
}

void TestCatalogue::startupChoice()
{
    QFETCH(QStringList, files);
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // Creates each entry: a folder for names ending in "/", else a one-byte file.
    for (const QString& f : files) {
        if (f.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(dir.path()).mkdir(f.chopped(1)));
        else
            writeFile(dir.filePath(f), "x");
    }
    const QString got = Catalogues::startupChoice(dir.path(), setting);
    // The chosen path is the folder, a "/" and the file name; no choice is an empty string.
    QCOMPARE(got, expected.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + expected);
}

// ---------------------------------------------------------------------------------------------------
// New catalogues.

void TestCatalogue::createCopiesTemplate()
{
    TestEnv env;
    // The name is given without extension; ".rnk" is added.
    const QString path = Catalogues::createFromTemplate(env.baseFolder(), QStringLiteral("Home_2"),
                                                        QStringLiteral(RN_TEMPLATE));
    QCOMPARE(path, env.baseFolder() + QStringLiteral("Home_2.rnk"));
    // The new catalogue is a byte-for-byte copy of the template, and the only catalogue listed in
    // the folder.
    QVERIFY(readAll(path) == readAll(QStringLiteral(RN_TEMPLATE)));
    QCOMPARE(Catalogues::list(env.baseFolder()), QStringList{QStringLiteral("Home_2.rnk")});
    TdmSource dm;
    dm.openCatalogue(path);
    // The template brings rows of its own, so the Types table holds more than one row.
    QVERIFY(dm.tbType->recordCount() > 1);
}

void TestCatalogue::createRefusesExistingName()
{
    TestEnv env;
    const QString path = env.newCatalogue(QStringLiteral("films"));
    {
        // A disk is saved so that a replaced file would be noticed.
        TdmSource dm;
        dm.openCatalogue(path);
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("precious"));
        dm.tbDisks->post();
    }
    const QByteArray before = readAll(path);
    try {
        // The name is the one already taken; the refusal must name it and leave the file's bytes
        // and its disk in place.
        Catalogues::createFromTemplate(env.baseFolder(), QStringLiteral("films"), QStringLiteral(RN_TEMPLATE));
        QFAIL("an existing catalogue was replaced");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("films")), qPrintable(e.message()));
    }
    QVERIFY(readAll(path) == before);
    TdmSource dm;
    dm.openCatalogue(path);
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("precious")));
}

void TestCatalogue::createRefusesInvalidName_data()
{
    QTest::addColumn<QString>("name");
    // Each row is a name that must be refused: empty, reaching another folder, holding a
    // separator, a dot or a line break, beginning with a dash or ending in a space.
    QTest::newRow("empty") << QString();
    QTest::newRow("folder") << QStringLiteral("../films");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("dot") << QStringLiteral("films.old");
    QTest::newRow("line break") << QStringLiteral("my\nfilms");
    QTest::newRow("leading dash, an option to a command line") << QStringLiteral("-films");
    QTest::newRow("trailing space") << QStringLiteral("films ");
}

// A name of letters of any alphabet, digits, spaces, "-" and "_" is the file's name as typed.
void TestCatalogue::createTakesNamesOfAnyAlphabet()
{
    TestEnv env;
    for (const QString& name : {QStringLiteral("Домашняя видеотека"), QStringLiteral("Home Videos"),
                                QStringLiteral("Фільми-2024_ї"), QStringLiteral("Ciné club")}) {
        // Each name becomes the file's name as typed, with ".rnk" added.
        const QString path = Catalogues::createFromTemplate(env.baseFolder(), name, QStringLiteral(RN_TEMPLATE));
        QCOMPARE(QFileInfo(path).fileName(), name + QStringLiteral(".rnk"));
        QVERIFY(QFileInfo(path).isFile());
    }
    // Four names, four catalogues listed, so no two names collapsed into one file.
    QCOMPARE(Catalogues::list(env.baseFolder()).size(), 4);
}

void TestCatalogue::createRefusesInvalidName()
{
    QFETCH(QString, name);
    TestEnv env;
    QVERIFY_THROWS_EXCEPTION(Error, Catalogues::createFromTemplate(env.baseFolder(), name, QStringLiteral(RN_TEMPLATE)));
    // No file appears in the test root either, so a name such as "../films" did not escape the
    // base folder.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(env.baseFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestCatalogue::createFailures_data()
{
    // Each row gives the base folder, the template path and which path the message must name.
    QTest::addColumn<QString>("folder");   // relative to the test's folder, or absolute
    QTest::addColumn<QString>("templ");    // relative to the test's folder; empty for the real template
    QTest::addColumn<QString>("expected"); // what the message names: "file", "template"

    QTest::newRow("template missing") << QStringLiteral("Base") << QStringLiteral("nowhere/Empty.rnk")
                                      << QStringLiteral("template");
    // The base folder itself is passed as the template, so the template exists but is a folder.
    QTest::newRow("template is a folder") << QStringLiteral("Base") << QStringLiteral("Base") << QStringLiteral("template");
    QTest::newRow("base folder missing") << QStringLiteral("missing") << QString() << QStringLiteral("file");
    QTest::newRow("base folder is a file") << QStringLiteral("plain.txt") << QString() << QStringLiteral("file");
    // plain.txt is a file, so a folder beneath it cannot exist.
    QTest::newRow("base folder under a file") << QStringLiteral("plain.txt/Base") << QString() << QStringLiteral("file");
}

void TestCatalogue::createFailures()
{
    QFETCH(QString, folder);
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // Every row starts from the same folder: an empty Base and a file plain.txt.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Base")));
    writeFile(dir.filePath(QStringLiteral("plain.txt")), "not a folder");
    const QString base = dir.filePath(folder);
    // An empty template column means the real template, so only the base folder is wrong in those
    // rows.
    const QString templatePath = templ.isEmpty() ? QStringLiteral(RN_TEMPLATE) : dir.filePath(templ);
    const QString target = base + QStringLiteral("/fresh.rnk");
    try {
        Catalogues::createFromTemplate(base, QStringLiteral("fresh"), templatePath);
        QFAIL("the catalogue was created");
    } catch (const Error& e) {
        // A template fault must name the template's path; a base folder fault must name the file
        // that would have been created.
        const QString named = expected == QLatin1String("template") ? templatePath : target;
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
    // Nothing was created, neither at the target nor in Base, and plain.txt was not overwritten.
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Base/fresh.rnk"))));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("plain.txt"))), QByteArray("not a folder"));
}

// Runs the tests under a QCoreApplication, with no windows; the moc output is included next
// because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
