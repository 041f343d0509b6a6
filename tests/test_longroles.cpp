// A role as long as real ones are ("Captain Jack Sparrow (voice)", "Gorobei Katayama, the wise archer")
// is kept whole by every way a role enters the catalogue: a description file beside a video, a Tellico
// collection, a CSV table and the editor's roles grid. One longer than the Roles column is refused with
// the column named, never cut. (The movie-database reader has its case in test_tmdb.)
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "helpers/testenv.h"
#include "import/csvtable.h"
#include "import/importbatch.h"
#include "import/tellico.h"
#include "media/scan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace reelnook;
using namespace reelnook::import;
using reelnook::test::TestEnv;

namespace {

// What became of one role: the role stored for the movie's actor, or why the whole was refused.
struct Outcome
{
    QString stored;
    QString refused;
};

QString storedRole(TdmSource& dm)
{
    return test::firstText(dm.database(), QStringLiteral("SELECT ifnull(Role, '') FROM Roles"));
}

QByteArray xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

Outcome throughNfo(TdmSource& dm, const QString& role)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("samurai.avi"));
    QFile::copy(test::testDataPath(QStringLiteral("video/xvid-mp3.avi")), video);
    QFile nfo(dir.filePath(QStringLiteral("samurai.nfo")));
    if (!nfo.open(QIODevice::WriteOnly))
        return {};
    nfo.write("<movie><title>Seven Samurai</title><actor><name>Yoshio Inaba</name><role>" + xmlEscaped(role) +
              "</role></actor></movie>");
    nfo.close();
    TScanOptions options;
    options.Avi = true;
    TNullProgress progress;
    TScanSummary summary;
    TScanSettings settings;
    settings.reader = inProcessReader();
    ScanDisk(dm, dir.path(), options, progress, summary, settings);
    Outcome o{storedRole(dm), {}};
    for (const TScanSummary::File& f : summary.descriptionNotRead)
        o.refused += f.reason;
    return o;
}

Outcome throughImport(TdmSource& dm, const TImportBatch& batch)
{
    TNullProgress progress;
    const TImportSummary s = ApplyImport(dm, batch, {}, progress);
    Outcome o{storedRole(dm), {}};
    for (const TImportSummary::Entry& e : s.skipped)
        o.refused += e.reason;
    return o;
}

Outcome throughTellico(TdmSource& dm, const QString& role)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tellico xmlns=\"http://periapsis.org/tellico/\" "
        "syntaxVersion=\"11\"><collection title=\"Films\" type=\"3\"><entry id=\"1\"><title>Seven Samurai</title>"
        "<casts><cast><column>Yoshio Inaba</column><column>" +
        xmlEscaped(role) + "</column></cast></casts></entry></collection></tellico>";
    return throughImport(dm, ReadTellico(xml));
}

Outcome throughCsv(TdmSource& dm, const QString& role)
{
    // The actors' field as a table gives it: name::role, the items parted by semicolons when a role
    // holds a comma.
    QString quoted = role;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QByteArray bytes = "Title;Actors\nSeven Samurai;\"Yoshio Inaba::" + quoted.toUtf8() + ";\"\n";
    const TCsvTable table = ParseCsv(bytes);
    return throughImport(dm, CsvBatch(table, GuessFields(table.header), QStringLiteral("films.csv")));
}

// The roles grid of the editor: a row of tbRoles, typed and applied.
Outcome throughEditor(TdmSource& dm, const QString& role)
{
    dm.database().exec(QStringLiteral("INSERT INTO Films (IdDisk, NameMain) SELECT Id, 'Seven Samurai' FROM Disks"));
    dm.reopenRecordTables();
    TDataSet* roles = dm.tbRoles;
    roles->insert();
    try {
        roles->setFieldValue(QStringLiteral("NameAct"), QStringLiteral("Yoshio Inaba"));
        roles->setFieldValue(QStringLiteral("Role"), role);
        roles->post();
    } catch (const Error& e) {
        roles->cancel();
        return {storedRole(dm), e.message()};
    }
    return {storedRole(dm), {}};
}

} // namespace

class TestLongRoles : public QObject
{
    Q_OBJECT

private slots:
    void everyWayIn_data();
    void everyWayIn();
};

void TestLongRoles::everyWayIn_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("kept");

    const QString tooLong = QString(196, QChar(0x0416)) + QStringLiteral(" (ok)"); // 201 characters
    const QString atWidth = QString(200, QChar(0x0416));
    for (const char* way : {"nfo", "tellico", "csv", "editor"}) {
        QTest::addRow("%s: a voice part", way) << way << QStringLiteral("Princess Fiona (voice)") << true;
        QTest::addRow("%s: with a comma", way) << way << QStringLiteral("Gorobei Katayama, the wise archer") << true;
        QTest::addRow("%s: 200 characters", way) << way << atWidth << true;
        QTest::addRow("%s: 201 characters", way) << way << tooLong << false;
    }
}

void TestLongRoles::everyWayIn()
{
    QFETCH(QString, way);
    QFETCH(QString, role);
    QFETCH(bool, kept);

    TestEnv env;
    const QString path = env.newCatalogue();
    {
        Database db;
        db.open(path);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Shelf')"));
    }
    TdmSource dm;
    dm.openCatalogue(path);
    const Outcome o = way == QLatin1String("nfo")       ? throughNfo(dm, role)
                      : way == QLatin1String("tellico") ? throughTellico(dm, role)
                      : way == QLatin1String("csv")     ? throughCsv(dm, role)
                                                        : throughEditor(dm, role);
    if (kept) {
        QVERIFY2(o.refused.isEmpty(), qPrintable(o.refused));
        QCOMPARE(o.stored, role);
    } else {
        QVERIFY2(o.refused.contains(QLatin1String("role"), Qt::CaseInsensitive), qPrintable(o.refused));
        QVERIFY2(o.refused.contains(QLatin1String("200")), qPrintable(o.refused));
        QCOMPARE(test::scalar(dm.database(), QStringLiteral("SELECT count(*) FROM Roles")), 0);
    }
}

QTEST_GUILESS_MAIN(TestLongRoles)
#include "test_longroles.moc"
