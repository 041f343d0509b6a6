// The catalogue's file type as the desktop learns it from the installed shared-mime-info definition: a
// catalogue is known by its name and by its content, a plain SQLite database is not taken for one, and
// the menu entry offers the program for that type with the file on its command line. The content is
// looked at through GIO, as the file managers that use it do.
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "helpers/testenv.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace reelnook;

namespace {

const QString kType = QStringLiteral("application/x-reelnook-catalogue");

QString desktopFolder()
{
    return QStringLiteral(RN_TEST_DATA "/../../resources/desktop/");
}

// The definition installed as the install rule puts it into a data folder the test owns, and the
// folder's database built from it as the package's installation does (update-mime-database).
QTemporaryDir* installedData()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        QDir().mkpath(d->filePath(QStringLiteral("mime/packages")));
        QFile::copy(desktopFolder() + QStringLiteral("org.reelnook.Keeper.mime.xml"),
                    d->filePath(QStringLiteral("mime/packages/org.reelnook.Keeper.xml")));
        QProcess::execute(QStringLiteral("update-mime-database"), {d->filePath(QStringLiteral("mime"))});
        return d;
    }();
    return dir;
}

} // namespace

class TestCatalogueFileType : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void knownByNameAndContent_data();
    void knownByNameAndContent();
    void inheritsSqlite();
    void desktopEntryOpensIt();
};

void TestCatalogueFileType::initTestCase()
{
    // Read before the first look-up: the test's data folder first, then the system's definitions.
    QVERIFY(QFile::exists(installedData()->filePath(QStringLiteral("mime/packages/org.reelnook.Keeper.xml"))));
    QVERIFY2(QFile::exists(installedData()->filePath(QStringLiteral("mime/mime.cache"))),
             "update-mime-database (shared-mime-info) did not build the database");
    qputenv("XDG_DATA_DIRS", (installedData()->path() + QStringLiteral(":/usr/local/share:/usr/share")).toUtf8());
}

void TestCatalogueFileType::knownByNameAndContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("catalogueContent"); // a catalogue, or another program's SQLite database
    QTest::addColumn<bool>("catalogue");
    QTest::newRow("a catalogue") << "Home.rnk" << true << true;
    QTest::newRow("a catalogue renamed") << "Home copy" << true << true;
    QTest::newRow("a catalogue with another extension") << "Home.db" << true << true;
    QTest::newRow("another program's database") << "other.db" << false << false;
    QTest::newRow("another program's database without an extension") << "other" << false << false;
}

// What the desktop's file manager sees: GIO's content type of the file, with the test's data folder.
QString desktopContentType(const QString& path)
{
    QProcess gio;
    gio.start(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                      QStringLiteral("standard::content-type"), path});
    if (!gio.waitForFinished(30000) || gio.exitCode() != 0)
        return QStringLiteral("<gio failed: %1>").arg(QString::fromUtf8(gio.readAllStandardError()));
    const QString out = QString::fromUtf8(gio.readAllStandardOutput());
    const int at = out.indexOf(QLatin1String("standard::content-type: "));
    return at < 0 ? out : out.mid(at + 24).trimmed();
}

void TestCatalogueFileType::knownByNameAndContent()
{
    QFETCH(QString, name);
    QFETCH(bool, catalogueContent);
    QFETCH(bool, catalogue);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (catalogueContent) {
        QVERIFY(QFile::copy(QStringLiteral(RN_TEMPLATE), path));
    } else {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, "CREATE TABLE Disks (Id INTEGER); INSERT INTO Disks VALUES (1);", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
    }
    // By its name, as every file manager looks first.
    QMimeDatabase db;
    QCOMPARE(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name() == kType, name.endsWith(QLatin1String(".rnk")));
    // By its content (the header's application id), whatever its name.
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        QSKIP("gio (libglib2.0-bin) is not installed: the content of the file is not checked");
    QCOMPARE(desktopContentType(path), catalogue ? kType : QStringLiteral("application/vnd.sqlite3"));
}

void TestCatalogueFileType::inheritsSqlite()
{
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(kType);
    QVERIFY(type.isValid());
    QVERIFY(type.inherits(QStringLiteral("application/vnd.sqlite3")));
    QCOMPARE(type.globPatterns(), QStringList{QStringLiteral("*") + Catalogues::Extension});
    // An empty .rnk file is still offered to the program by its name.
    QCOMPARE(db.mimeTypeForFile(QStringLiteral("/nowhere/Archive.rnk"), QMimeDatabase::MatchExtension).name(), kType);
}

void TestCatalogueFileType::desktopEntryOpensIt()
{
    QFile entry(desktopFolder() + QStringLiteral("org.reelnook.Keeper.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(entry.readAll());
    const auto value = [&text](const QString& key) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^") + key + QStringLiteral("=(.*)$"), QRegularExpression::MultilineOption)
                .match(text);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    QVERIFY(value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts).contains(kType));
    // One file on the command line, as `reelnook FILE` takes it.
    QCOMPARE(value(QStringLiteral("Exec")), QStringLiteral("reelnook %f"));
}

QTEST_GUILESS_MAIN(TestCatalogueFileType)
#include "test_catalogue_filetype.moc"
