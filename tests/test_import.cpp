// Imports: a Tellico collection (plain XML and .tc archive), a CSV table, the store of a batch in the
// catalogue (one transaction, nothing cut, cancel writes nothing), and `reelnook-cli import`.
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "helpers/testenv.h"
#include "import/csvtable.h"
#include "import/importbatch.h"
#include "import/tellico.h"
#include "text/cp1251.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace reelnook;
using reelnook::test::L;
using namespace reelnook::import;
using reelnook::test::TestEnv;
using reelnook::test::rows;

namespace {

// Path of the collection format's DTD. tellicoFixturesFollowTheDtd skips itself when this file is
// absent.
const QString kDtd = QStringLiteral("/usr/share/tellico/tellico.dtd");

// Resolves a name under the import folder of the test data. For example, fixture("collection.xml")
// asks testDataPath for "import/collection.xml".
QString fixture(const QString& name)
{
    return test::testDataPath(QStringLiteral("import/") + name);
}

// Returns an empty array when the file cannot be opened, so a missing fixture reaches the reader
// as empty input instead of failing here.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds an 8×6 PNG in one colour. Tests read pixel (0, 0) back to tell which of two pictures an
// import used.
QByteArray png(Qt::GlobalColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes a zip archive of the members given (name, bytes).
bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& members)
{
    int code = 0;
    // ZIP_TRUNCATE empties an existing file, so each call leaves exactly the members given.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    // The buffers stay alive until zip_close writes them.
    for (const auto& m : members) {
        // The final 0 tells libzip not to free the buffer. The buffer stays owned by members,
        // which must outlive zip_close.
        zip_source_t* source = zip_source_buffer(zip, m.second.constData(), zip_uint64_t(m.second.size()), 0);
        if (!source || zip_file_add(zip, m.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_discard closes the archive without writing the members added so far.
            zip_discard(zip);
            return false;
        }
    }
    // The archive is only written here, so a non-zero return means nothing usable was produced.
    return zip_close(zip) == 0;
}

// Flattens a cast into "name=role" pairs joined by "; ", so a test can compare a whole cast with
// one string. For example, two actors give "A=X; B=Y".
QString actorsText(const TImportMovie& m)
{
    QStringList out;
    for (const TImportActor& a : m.actors)
        out << a.name + QLatin1Char('=') + a.role;
    return out.join(QStringLiteral("; "));
}

// Produces one "entry: reason" string per summary entry, kept in the summary's order.
QStringList entryReasons(const QList<TImportSummary::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.entry + QStringLiteral(": ") + e.reason;
    return out;
}

// A progress that cancels once the stage of that caption has reached step `steps`.
class CancelAfter final : public TProgress
{
public:
    // steps is compared with current() on each step. stage must equal the caption exactly, so the
    // same class can stop either the import or a named reading stage.
    explicit CancelAfter(int steps, const char* stage = "Importing") : m_steps(steps), m_stage(QString::fromUtf8(stage)) {}
    // Answers no to any question the progress is asked.
    bool ask(const QString&) override { return false; }

protected:
    // Cancels when a step is reported under the watched caption and current() has reached m_steps.
    // Steps under any other caption are ignored. For example, CancelAfter(1) cancels at the first
    // step of "Importing".
    void progressChanged(Change what) override
    {
        if (what == Change::Step && caption() == m_stage && current() >= m_steps)
            cancel();
    }

private:
    int m_steps;
    QString m_stage;
};

// Inserts and posts a row through tbDisks, so both the table object and the database hold it.
// cancelAndDryRunWriteNothing reads the new row's Id from tbDisks straight after this call.
void addDisk(TdmSource& dm, int number, const QString& name)
{
    dm.tbDisks->insert();
    dm.tbDisks->setFieldValue(QStringLiteral("Number"), number);
    dm.tbDisks->setFieldValue(QStringLiteral("Name"), name);
    dm.tbDisks->post();
}

// Counts the files in the catalogue's images folder, hidden ones included. Tests expect 0 to show
// that pictures written by an import that was taken back were removed.
int imageFiles(const TdmSource& dm)
{
    return int(QDir(dm.ImagesFolder()).entryList(QDir::Files | QDir::Hidden).size());
}

} // namespace

// QTest runs these slots in declaration order: collection reading, storing a batch, CSV reading,
// then the command line.
class ImportTest : public QObject
{
    Q_OBJECT
private slots:
    void tellicoDocument();
    void tellicoFixturesFollowTheDtd();
    void tellicoRefused_data();
    void tellicoRefused();
    void tellicoArchive();
    void tellicoArchiveDamaged();

    void importTellico();
    void cancelAndDryRunWriteNothing();
    void failureHalfWayWritesNothing();
    void readingCancelled();
    void readOnlyCatalogueRefused();
    void entryChecks_data();
    void entryChecks();

    void csvParse_data();
    void csvParse();
    void csvUnclosedQuote();
    void csvGuess_data();
    void csvGuess();
    void csvValues_data();
    void csvValues();
    void csvWindows1251Fixture();
    void csvMixedEncodings();

    void cliImport();
    void cliRefusals_data();
    void cliRefusals();
};

void ImportTest::tellicoDocument()
{
    // Reads the fixture from bytes, so pictures can only come from the document itself here.
    const TImportBatch batch = ReadTellico(fileBytes(fixture(QStringLiteral("collection.xml"))));
    QCOMPARE(batch.defaultDiskName, QStringLiteral("Домашние фильмы"));
    QCOMPARE(batch.movies.size(), 5);

    const TImportMovie& brat = batch.movies[0];
    QCOMPARE(brat.entry, QStringLiteral("entry 1"));
    QCOMPARE(brat.title, QStringLiteral("Брат 2"));
    QCOMPARE(brat.originalTitle, QStringLiteral("Brother 2")); // the first alternative title
    QCOMPARE(brat.year, std::optional<int>(2000));
    QCOMPARE(brat.genres, (QStringList{QStringLiteral("Боевик"), QStringLiteral("Криминал")}));
    QCOMPARE(brat.director, QStringLiteral("Алексей Балабанов"));
    QCOMPARE(brat.studio, QStringLiteral("СТВ"));
    QCOMPARE(actorsText(brat), QStringLiteral("Сергей Бодров=Данила; Виктор Сухоруков=Виктор"));
    QCOMPARE(brat.plot, QStringLiteral("Данила едет в Америку & ищет “правду”."));
    QCOMPARE(brat.minutes, 127);
    QCOMPARE(brat.rating, std::optional<int>(10)); // five stars of five
    QCOMPARE(brat.picture, QStringLiteral("brat2.png"));
    QCOMPARE(brat.diskName, QStringLiteral("Полка 1")); // the location groups its entries on one disk
    QCOMPARE(brat.diskType, QStringLiteral("DVD"));
    QVERIFY(!brat.diskOfItsOwn);
    QCOMPARE(brat.borrower, QStringLiteral("Петя"));
    QCOMPARE(brat.loanDate, QDate(2024, 3, 5));
    QVERIFY(brat.problem.isEmpty());

    const TImportMovie& tom = batch.movies[1];
    QCOMPARE(tom.title, QStringLiteral("Tom & Jerry: The Movie"));
    QCOMPARE(tom.plot, QStringLiteral("A <b>cat</b> & a mouse.")); // CDATA as it stands
    QCOMPARE(actorsText(tom), QStringLiteral("John Smith=Father; John Smith=Son"));
    // No location: the entry is a disk of its own, named as the entry, its medium the disk's type.
    QCOMPARE(tom.diskName, QStringLiteral("Tom & Jerry: The Movie"));
    QCOMPARE(tom.diskType, QStringLiteral("VHS"));
    QVERIFY(tom.diskOfItsOwn);
    QVERIFY(tom.borrower.isEmpty());

    const TImportMovie& bare = batch.movies[2];
    QCOMPARE(bare.title, QStringLiteral("Untitled home video"));
    // An entry with nothing but a title leaves the year unset, the lists empty and minutes at 0,
    // rather than failing.
    QVERIFY(!bare.year && bare.genres.isEmpty() && bare.actors.isEmpty() && bare.diskType.isEmpty() && bare.minutes == 0);
    QCOMPARE(bare.diskName, bare.title);

    // The fifth entry is still read, carrying its problem text, so ApplyImport can later skip it
    // with that reason.
    QVERIFY(batch.movies[4].problem.contains(QStringLiteral("nineteen")));

    // The document's own picture is red. tellicoArchive checks that an archive's image of the same
    // id is used instead.
    const TImportPicture red = batch.readPicture(QStringLiteral("brat2.png"));
    QVERIFY(red.problem.isEmpty());
    QCOMPARE(QImage::fromData(red.bytes).pixelColor(0, 0), QColor(Qt::red));
    // A picture id the source does not hold yields a problem naming the id rather than a thrown
    // error.
    QVERIFY(batch.readPicture(QStringLiteral("missing.jpeg")).problem.contains(QStringLiteral("missing.jpeg")));
}

void ImportTest::tellicoFixturesFollowTheDtd()
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty() || !QFile::exists(kDtd))
        QSKIP("xmllint or the collection format's DTD (Debian tellico-data) is not installed");
    QProcess p;
    // --noout suppresses the document dump so only errors are printed, on stderr. --nonet keeps
    // the validator from fetching anything over the network.
    p.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--dtdvalid"), kDtd,
                      fixture(QStringLiteral("collection.xml"))});
    // A 60-second bound makes a hung validator fail the test instead of stalling it.
    QVERIFY(p.waitForFinished(60000));
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    // The DTD (version 11) declares no attributes for <borrower>, while the cataloguer writes its name
    // and uid there: those two are the only complaints allowed.
    QStringList validity;
    // Only "validity error" lines are kept, reduced to the text after "validity error : ". Any
    // other validity complaint makes the comparison fail, so the fixture must keep to the DTD
    // apart from the two borrower attributes.
    for (const QString& line : errors.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("validity error")))
            validity << line.section(QStringLiteral("validity error : "), 1);
    QCOMPARE(validity, (QStringList{QStringLiteral("No declaration for attribute name of element borrower"),
                                    QStringLiteral("No declaration for attribute uid of element borrower")}));
}

void ImportTest::tellicoRefused_data()
{
    // Each row pairs a document with a fragment of the reason ReadTellico must give. Parse errors
    // carry their line, and the root element and collection type are checked. A DOCTYPE declaring
    // entities is refused for that reason, whether the entity is internal or SYSTEM. An entity
    // used without a declaration is refused as unreadable.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reason");
    const QByteArray head = "<?xml version=\"1.0\"?>\n";
    QTest::newRow("not well-formed") << head + "<tellico><collection title=\"x\" type=\"3\">\n<entry id=\"1\"><title>x</entry>"
                                     << QStringLiteral("(line 3)");
    QTest::newRow("another root") << head + "<movie><title>x</title></movie>" << QStringLiteral("its root is <movie>");
    QTest::newRow("books") << head + "<tellico><collection title=\"Books\" type=\"2\"/></tellico>"
                           << QStringLiteral("another kind (type 2)");
    QTest::newRow("no collection") << head + "<tellico/>" << QStringLiteral("holds no collection");
    QTest::newRow("entity of its own")
        << head + "<!DOCTYPE tellico [<!ENTITY lol \"lol\">]>\n<tellico><collection title=\"&lol;\" type=\"3\"/></tellico>"
        << QStringLiteral("declares entities");
    QTest::newRow("external entity")
        << head + "<!DOCTYPE tellico [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>\n"
                  "<tellico><collection title=\"x\" type=\"3\"><entry id=\"1\"><title>&xxe;</title></entry></collection></tellico>"
        << QStringLiteral("declares entities");
    QTest::newRow("undeclared entity")
        << head + "<tellico><collection title=\"x\" type=\"3\"><entry id=\"1\"><title>&xxe;</title></entry></collection></tellico>"
        << QStringLiteral("not a readable collection");
}

void ImportTest::tellicoRefused()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    // Only Error is caught. Any other exception type escapes and fails the slot.
    try {
        ReadTellico(xml);
        QFAIL("the document was read");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

void ImportTest::tellicoArchive()
{
    QTemporaryDir dir;
    const QString tc = dir.filePath(QStringLiteral("videos.tc"));
    // The archive's images folder holds the pictures: a blue one where the document's own is red.
    QVERIFY(writeZip(tc, {{QStringLiteral("tellico.xml"), fileBytes(fixture(QStringLiteral("collection.xml")))},
                          {QStringLiteral("images/brat2.png"), png(Qt::blue)}}));
    // ReadTellicoFile takes a path rather than bytes, so readPicture can look in the archive's
    // images folder alongside the document.
    const TImportBatch batch = ReadTellicoFile(tc);
    QCOMPARE(batch.movies.size(), 5);
    const TImportPicture blue = batch.readPicture(QStringLiteral("brat2.png"));
    QVERIFY2(blue.problem.isEmpty(), qPrintable(blue.problem));
    QCOMPARE(QImage::fromData(blue.bytes).pixelColor(0, 0), QColor(Qt::blue));
    // An image the archive does not hold, and a name that would leave its folder.
    for (const QString& id : {QStringLiteral("missing.jpeg"), QStringLiteral("../tellico.xml")})
        QVERIFY(batch.readPicture(id).problem.contains(id));

    // The plain XML keeps the file's name as the disk when its collection has no title.
    const QString plain = dir.filePath(QStringLiteral("My films.xml"));
    QFile f(plain);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<tellico><collection title=\"\" type=\"3\"><entry id=\"7\"><title>Alone</title></entry></collection></tellico>");
    f.close();
    // The disk name is the file's base name without ".xml", so "My films.xml" gives "My films".
    QCOMPARE(ReadTellicoFile(plain).defaultDiskName, QStringLiteral("My films"));
}

void ImportTest::tellicoArchiveDamaged()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.tc"));
    QVERIFY(writeZip(good, {{QStringLiteral("tellico.xml"), fileBytes(fixture(QStringLiteral("collection.xml")))}}));
    // bytes is a sound archive, from which the first two cases below are derived.
    const QByteArray bytes = fileBytes(good);

    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Corrupts one byte of the sound archive. The case only expects the general "Cannot read"
    // fragment.
    QByteArray flipped = bytes;
    flipped[40] = char(flipped[40] ^ 0x5A); // inside the packed document: its checksum fails
    const QString other = dir.filePath(QStringLiteral("other.tc"));
    QVERIFY(writeZip(other, {{QStringLiteral("books.xml"), QByteArray("<x/>")}}));
    // A bomb: a small archive whose document unpacks to more than any collection needs.
    const QString bomb = dir.filePath(QStringLiteral("bomb.tc"));
    QByteArray huge = "<tellico><collection title=\"x\" type=\"3\"><entry id=\"1\"><title>x</title><plot>";
    // 65 MB of blanks compresses to well under 1 MB, as checked below. The archive is therefore
    // small while its document exceeds the 64 MB the reader accepts.
    huge += QByteArray(65 * 1024 * 1024, ' ');
    huge += "</plot></entry></collection></tellico>";
    QVERIFY(writeZip(bomb, {{QStringLiteral("tellico.xml"), huge}}));
    // The buffer is only needed until writeZip has closed the archive, so it is released here.
    huge.clear();
    QVERIFY(QFileInfo(bomb).size() < 1024 * 1024);
    // Halving the archive drops its central directory, which lies at the end of a zip file, so the
    // archive cannot be opened at all.
    const Case cases[] = {
        {"cut in half", bytes.left(bytes.size() / 2), "Cannot read the archive"},
        {"damaged member", flipped, "Cannot read"},
        {"no document", fileBytes(other), "holds no tellico.xml"},
        {"a bomb", fileBytes(bomb), "larger than 64 MB"},
    };
    for (const Case& c : cases) {
        // Every case is written over the same case.tc with Truncate, so no bytes of an earlier
        // case remain.
        const QString path = dir.filePath(QStringLiteral("case.tc"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        try {
            ReadTellicoFile(path);
            QFAIL(c.name);
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String(c.reason)), qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + e.message()));
        }
    }
}

void ImportTest::importTellico()
{
    TestEnv env;
    TdmSource dm;
    dm.openCatalogue(env.newCatalogue());
    // Only the name differs from entry 2's title, and only in letter case.
    addDisk(dm, 1, QStringLiteral("tom & jerry: the movie")); // entry 2 is a disk of its own all the same
    const TImportBatch batch = ReadTellico(fileBytes(fixture(QStringLiteral("collection.xml"))));
    TNullProgress progress;
    // Empty options, so each movie goes to the disk its entry names, as the Disks rows below show.
    const TImportSummary s = ApplyImport(dm, batch, {}, progress);

    // Of the five entries, 4 and 5 are skipped, leaving 3 movies.
    QCOMPARE(s.movies, 3);
    QCOMPARE(s.disks, 3);   // "Полка 1", and one for each of entries 2 and 3
    QCOMPARE(s.actors, 3);  // John Smith once
    QCOMPARE(s.genres, 2);
    QCOMPARE(s.friends, 1);
    QCOMPARE(s.loans, 1);
    QCOMPARE(s.pictures, 1);
    // A real import reports a backup that exists on disk. cancelAndDryRunWriteNothing shows that a
    // dry run reports none.
    QVERIFY(!s.backup.isEmpty() && QFile::exists(s.backup));
    const QStringList skipped = entryReasons(s.skipped);
    QCOMPARE(skipped.size(), 2);
    // Entry 4 is refused for a title over 100 characters. Its reason starts with the entry id and
    // the start of the title in quotes.
    QVERIFY2(skipped[0].startsWith(QStringLiteral("entry 4 \"Очень длинное")) && skipped[0].contains(QStringLiteral("longer than 100 characters")),
             qPrintable(skipped[0]));
    QVERIFY2(skipped[1].startsWith(QStringLiteral("entry 5 \"Year unknown\"")), qPrintable(skipped[1]));
    // A missing picture does not skip its entry: the movie is stored and the summary records a
    // note instead.
    QCOMPARE(entryReasons(s.notes), QStringList{QStringLiteral("entry 2 \"Tom & Jerry: The Movie\": The picture \"missing.jpeg\" is not in the file.")});

    // The queries below read through the same Database object dm stores with. Number 1 is already
    // taken, so the new disks receive 0, 2 and 3 in turn. The loan is stored on the disk as Family
    // and DateOfLoan.
    Database& db = dm.database();
    // New disks numbered as the add-disk wizard numbers them: the first free number from 0. The medium
    // is the disk's type, as the Types list spells it, added to the list when missing.
    QCOMPARE(rows(db, QStringLiteral("SELECT Number, Name, TypeDisk, Family, DateOfLoan FROM Disks ORDER BY Number")),
             (QStringList{QStringLiteral("0|Полка 1|DVD|Петя|2024-03-05 00:00:00"),
                          QStringLiteral("1|tom & jerry: the movie|<null>|<null>|<null>"),
                          QStringLiteral("2|Tom & Jerry: The Movie|VHS|<null>|<null>"),
                          QStringLiteral("3|Untitled home video|<null>|<null>|<null>")}));
    // After the import each medium name appears exactly once in Types.
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Types WHERE Name = 'VHS'")), 1);
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Types WHERE Name = 'DVD'")), 1);
    // LengthFilm is stored as hh:mm:ss, so 127 minutes becomes 02:07:00. Genres are stored as one
    // joined text. Fields an entry lacks come back as <null>.
    QCOMPARE(rows(db, QStringLiteral("SELECT d.Name, f.NameMain, f.NameAlt, f.YearCreate, f.Genres, f.Producer, f.Company, "
                                     "f.LengthFilm, f.Rating, f.Info FROM Films f JOIN Disks d ON d.Id = f.IdDisk ORDER BY f.Id")),
             (QStringList{QStringLiteral("Полка 1|Брат 2|Brother 2|2000|Боевик, Криминал|Алексей Балабанов|СТВ|02:07:00|10|"
                                         "Данила едет в Америку & ищет “правду”."),
                          QStringLiteral("Tom & Jerry: The Movie|Tom & Jerry: The Movie|<null>|1992|<null>|<null>|<null>|<null>|<null>|A <b>cat</b> & a mouse."),
                          QStringLiteral("Untitled home video|Untitled home video|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>")}));
    // Roles keep the entry's actor order by rowid. The actor listed twice on one movie keeps both
    // roles.
    QCOMPARE(rows(db, QStringLiteral("SELECT f.NameMain, r.NameAct, r.Role FROM Roles r JOIN Films f ON f.Id = r.IDFilms ORDER BY r.rowid")),
             (QStringList{QStringLiteral("Брат 2|Сергей Бодров|Данила"), QStringLiteral("Брат 2|Виктор Сухоруков|Виктор"),
                          QStringLiteral("Tom & Jerry: The Movie|John Smith|Father"),
                          QStringLiteral("Tom & Jerry: The Movie|John Smith|Son")}));
    // Actors holds that actor once, which is why the summary counted 3 actors.
    QCOMPARE(rows(db, QStringLiteral("SELECT Name FROM Actors ORDER BY rowid")),
             (QStringList{QStringLiteral("Сергей Бодров"), QStringLiteral("Виктор Сухоруков"), QStringLiteral("John Smith")}));
    // contains is used, so genres the new catalogue held before the import are not compared.
    QVERIFY(rows(db, QStringLiteral("SELECT Name FROM Genres")).contains(QStringLiteral("Криминал")));
    QCOMPARE(rows(db, QStringLiteral("SELECT FIO FROM Friends")), QStringList{QStringLiteral("Петя")});
    // The Image column holds a name ending in .png, which resolves inside ImagesFolder to the red
    // picture from the document.
    const QString image = test::firstText(db, QStringLiteral("SELECT Image FROM Films WHERE NameMain = 'Брат 2'"));
    QVERIFY(image.endsWith(QLatin1String(".png")));
    QCOMPARE(QImage(QDir(dm.ImagesFolder()).filePath(image)).pixelColor(0, 0), QColor(Qt::red));

    // The table objects show what was imported.
    QCOMPARE(dm.tbDisks->recordCount(), 4);

    // Imported again: the location's disk, actors, genres and friends are there; the lent disk stays lent
    // once; the items of their own are new items again.
    const TImportSummary again = ApplyImport(dm, batch, {}, progress);
    // Entries 2 and 3 make two new disks again, while Полка 1 is found by name and reused.
    QCOMPARE(again.movies, 3);
    QCOMPARE(again.disks, 2);
    // Actors, genres and friends already exist and the loan is not repeated, so all four counts
    // are zero.
    QCOMPARE(again.actors + again.genres + again.friends + again.loans, 0);
    QVERIFY(entryReasons(again.notes).join(QLatin1Char('\n')).contains(QStringLiteral("lent already")));
    // Two imports of 3 movies each give 6 films.
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Films")), 6);
}

void ImportTest::cancelAndDryRunWriteNothing()
{
    TestEnv env;
    TdmSource dm;
    dm.openCatalogue(env.newCatalogue());
    const TImportBatch batch = ReadTellico(fileBytes(fixture(QStringLiteral("collection.xml"))));
    Database& db = dm.database();
    // One row of counts across six tables, so comparing it before and after reveals an insert into
    // any of them.
    const auto state = [&] {
        return rows(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM Films), (SELECT COUNT(*) FROM Disks), (SELECT COUNT(*) FROM "
                                       "Actors), (SELECT COUNT(*) FROM Genres), (SELECT COUNT(*) FROM Friends), (SELECT COUNT(*) FROM Types)"));
    };
    const QStringList before = state();

    // Cancelled after the first movie (whose picture was written already): nothing stays.
    CancelAfter cancel(1);
    // ApplyImport throws Cancelled, and the counts must then match the state before the import.
    QVERIFY_THROWS_EXCEPTION(Cancelled, ApplyImport(dm, batch, {}, cancel));
    QCOMPARE(state(), before);
    // The images folder must also be empty again.
    QCOMPARE(imageFiles(dm), 0);

    // A dry run fills the summary as a real one would (3 movies, 1 picture) but writes no row, no
    // picture and no backup.
    TImportOptions dry;
    dry.dryRun = true;
    TNullProgress progress;
    const TImportSummary s = ApplyImport(dm, batch, dry, progress);
    QVERIFY(s.dryRun);
    QCOMPARE(s.movies, 3);
    QCOMPARE(s.pictures, 1);
    QVERIFY(s.backup.isEmpty());
    QCOMPARE(state(), before);
    QCOMPARE(imageFiles(dm), 0);

    // A disk chosen for all: every movie goes there, the entries' disks are not made.
    addDisk(dm, 5, QStringLiteral("Everything"));
    TImportOptions one;
    // tbDisks still sits on the row addDisk just posted, so this is the new disk's Id.
    one.diskId = dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong();
    const TImportSummary all = ApplyImport(dm, batch, one, progress);
    QCOMPARE(all.disks, 0);
    // The cancelled run and the dry run stored nothing, so every film in the catalogue comes from
    // this run. A single distinct name therefore shows every movie went to Everything.
    QCOMPARE(rows(db, QStringLiteral("SELECT DISTINCT d.Name FROM Films f JOIN Disks d ON d.Id = f.IdDisk")),
             QStringList{QStringLiteral("Everything")});
    TImportOptions gone;
    // An Id no disk has makes ApplyImport throw Error rather than create a disk.
    gone.diskId = 999;
    QVERIFY_THROWS_EXCEPTION(Error, ApplyImport(dm, batch, gone, progress));
}

// An entry whose rows the catalogue refuses while the batch is stored (here a trigger of the test's own
// catalogue): the whole batch is taken back, the pictures written before it too, and the error names the
// entry and the reason.
void ImportTest::failureHalfWayWritesNothing()
{
    TestEnv env;
    TdmSource dm;
    dm.openCatalogue(env.newCatalogue());
    Database& db = dm.database();
    // RAISE(ABORT) fails only the insert for entry 2, after entry 1 and its picture were already
    // stored. Passing therefore needs the rollback to undo work that had completed.
    db.exec(QStringLiteral("CREATE TRIGGER RefuseTom BEFORE INSERT ON Films WHEN NEW.NameMain LIKE 'Tom & Jerry%' "
                           "BEGIN SELECT RAISE(ABORT, 'the test refuses this title'); END"));
    const TImportBatch batch = ReadTellico(fileBytes(fixture(QStringLiteral("collection.xml"))));
    // Roles is counted here as well, since entry 1's actors are inserted before the failure.
    const auto state = [&] {
        return rows(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM Films), (SELECT COUNT(*) FROM Disks), (SELECT COUNT(*) FROM "
                                       "Actors), (SELECT COUNT(*) FROM Genres), (SELECT COUNT(*) FROM Friends), "
                                       "(SELECT COUNT(*) FROM Roles)"));
    };
    const QStringList before = state();
    TNullProgress progress;
    try {
        ApplyImport(dm, batch, {}, progress);
        QFAIL("an import whose entry failed was reported as done");
    } catch (const Error& e) {
        // The message starts with the entry id and title, followed by the catalogue's own error
        // text.
        QVERIFY2(e.message().startsWith(QStringLiteral("entry 2 \"Tom & Jerry: The Movie\": ")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("the test refuses this title")), qPrintable(e.message()));
    }
    QCOMPARE(state(), before);
    QCOMPARE(imageFiles(dm), 0); // the first entry's picture, written before, is gone
}

void ImportTest::readingCancelled()
{
    QByteArray collection = "<tellico><collection title=\"Many\" type=\"3\">";
    QByteArray table = "Title,Year\n";
    // 5000 entries and 5000 rows, so the uncancelled reads below can be checked by count.
    for (int i = 0; i < 5000; ++i) {
        collection += "<entry id=\"" + QByteArray::number(i) + "\"><title>Film</title></entry>";
        table += "Film " + QByteArray::number(i) + ",2000\n";
    }
    collection += "</collection></tellico>";
    // The captions must equal the reading stages' captions exactly, or no cancel happens and the
    // exception check fails.
    CancelAfter collectionCancel(1, "Reading the collection");
    QVERIFY_THROWS_EXCEPTION(Cancelled, ReadTellico(collection, {}, &collectionCancel));
    // The progress is no longer running after reading threw.
    QVERIFY(!collectionCancel.isRunning());
    CancelAfter tableCancel(1, "Reading the table");
    QVERIFY_THROWS_EXCEPTION(Cancelled, ParseCsv(table, &tableCancel));
    QVERIFY(!tableCancel.isRunning());
    // Not cancelled, the same progress reads it all.
    TNullProgress progress;
    // With a TNullProgress, all 5000 entries and rows are read.
    QCOMPARE(ReadTellico(collection, {}, &progress).movies.size(), 5000);
    QCOMPARE(ParseCsv(table, &progress).rows.size(), 5000);
}

void ImportTest::readOnlyCatalogueRefused()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    // Gives read permission only, to owner, group and others.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    TdmSource dm;
    dm.openCatalogue(path);
    // When the file still opens writable, the test cannot check the refusal and skips.
    if (!dm.isReadOnly())
        QSKIP("the file can be written whatever its permissions (running as root)");
    TNullProgress progress;
    // ApplyImport throws Error on a catalogue opened read-only.
    QVERIFY_THROWS_EXCEPTION(Error, ApplyImport(dm, ReadTellico(fileBytes(fixture(QStringLiteral("collection.xml")))), {}, progress));
}

void ImportTest::entryChecks_data()
{
    // Each row sets one field of an otherwise valid movie to a value at or just past its limit.
    // reason is a fragment of the refusal. The rows show lengths refused at 101 for titles,
    // director and disk name, 51 for a genre or actor, 201 for a role and 21 for a borrower.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason"); // empty: accepted
    const QString title100 = QString(100, QChar(0x0416)); // Cyrillic: characters count, not bytes
    QTest::newRow("title at its width") << "title" << title100 << QString();
    QTest::newRow("title one over") << "title" << title100 + QLatin1Char('x') << QStringLiteral("The title \"%1x\" is longer than 100 characters.").arg(title100);
    // A character outside the Basic Multilingual Plane is one character, two UTF-16 units.
    QTest::newRow("emoji count once") << "title" << QString(99, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8E\xAC") << QString();
    QTest::newRow("original title") << "original" << QString(101, QLatin1Char('o')) << QStringLiteral("original title");
    QTest::newRow("director") << "director" << QString(101, QLatin1Char('d')) << QStringLiteral("director");
    QTest::newRow("genre") << "genre" << QString(51, QLatin1Char('g')) << QStringLiteral("The genre");
    QTest::newRow("actor") << "actor" << QString(51, QLatin1Char('a')) << QStringLiteral("The actor");
    QTest::newRow("a voice part kept whole") << "role" << QStringLiteral("Princess Fiona (voice)") << QString();
    QTest::newRow("role at its width") << "role" << QString(200, QChar(0x0416)) << QString();
    QTest::newRow("role one over") << "role" << QString(201, QLatin1Char('r')) << QStringLiteral("The role \"%1\" is longer than 200 characters.").arg(QString(201, QLatin1Char('r')));
    QTest::newRow("borrower") << "borrower" << QString(21, QLatin1Char('b')) << QStringLiteral("The borrower");
    QTest::newRow("disk") << "disk" << QString(101, QLatin1Char('k')) << QStringLiteral("The disk name");
    // A year of 40000 is refused, and so are 1440 minutes, one full day.
    QTest::newRow("year") << "year" << QStringLiteral("40000") << QStringLiteral("year 40000");
    QTest::newRow("a day long") << "minutes" << QStringLiteral("1440") << QStringLiteral("24 hours");
    // An actors row gives value actors in all: the base actor plus value - 1 added ones. So 1001
    // is one over the 1000 taken.
    QTest::newRow("1000 actors") << "actors" << QStringLiteral("1000") << QString();
    QTest::newRow("1001 actors") << "actors" << QStringLiteral("1001")
                                 << QStringLiteral("The movie lists 1001 actors: at most 1000 are taken.");
    // The description limit counts characters: 1000000 is accepted and 1000001 is refused.
    QTest::newRow("a description of a million characters") << "plot" << QString(1'000'000, QLatin1Char('p')) << QString();
    QTest::newRow("a description over a million characters")
        << "plot" << QString(1'000'001, QLatin1Char('p')) << QStringLiteral("The description is longer than 1000000 characters.");
    // A rating of 100 is outside the allowed -99 to 99.
    QTest::newRow("rating") << "rating" << QStringLiteral("100") << QStringLiteral("-99 to 99");
    // An empty title is refused outright.
    QTest::newRow("no title") << "title" << QString() << QStringLiteral("no title");
}

void ImportTest::entryChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    TestEnv env;
    TdmSource dm;
    dm.openCatalogue(env.newCatalogue());
    TImportMovie m;
    m.entry = QStringLiteral("line 2");
    // The base movie has a title, one genre and one actor with a role, so it passes as is. Only
    // the field named by the row changes.
    m.title = QStringLiteral("A title");
    m.genres = {QStringLiteral("Drama")};
    m.actors = {{QStringLiteral("An actor"), QStringLiteral("A role")}};
    if (field == QLatin1String("title"))
        m.title = value;
    else if (field == QLatin1String("original"))
        m.originalTitle = value;
    else if (field == QLatin1String("director"))
        m.director = value;
    else if (field == QLatin1String("genre"))
        m.genres = {value};
    else if (field == QLatin1String("actor"))
        m.actors[0].name = value;
    else if (field == QLatin1String("role"))
        m.actors[0].role = value;
    else if (field == QLatin1String("borrower"))
        m.borrower = value;
    else if (field == QLatin1String("disk"))
        m.diskName = value;
    else if (field == QLatin1String("year"))
        m.year = value.toInt();
    else if (field == QLatin1String("minutes"))
        m.minutes = value.toInt();
    else if (field == QLatin1String("rating"))
        m.rating = value.toInt();
    else if (field == QLatin1String("plot"))
        m.plot = value;
    else if (field == QLatin1String("actors"))
        for (int i = 1; i < value.toInt(); ++i)
            m.actors.append({QStringLiteral("Actor %1").arg(i), QString()});
    // CheckEntry returns its refusal as text, empty when there is none, rather than throwing.
    const QString refused = CheckEntry(dm, m);
    if (reason.isEmpty())
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
    else
        QVERIFY2(refused.contains(reason), qPrintable(refused));
}

void ImportTest::csvParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("windows1251");
    QTest::addColumn<QStringList>("records"); // the header first, fields joined by "|"
    QTest::addColumn<QList<int>>("lines");

    // Doubled quotes inside a quoted field become one quote, a comma inside quotes does not split,
    // and a trailing empty field is kept as an empty value.
    QTest::newRow("comma, quotes, CRLF")
        << QByteArray("Title,Year,Plot\r\n\"Heat, the movie\",1995,\"He said \"\"go\"\"\"\r\nAlien,1979,\r\n")
        << "," << false << L({"Title|Year|Plot", "Heat, the movie|1995|He said \"go\"", "Alien|1979|"}) << QList<int>{2, 3};
    QTest::newRow("semicolon, no last line break")
        << QByteArray("Title;Year\nHeat;1995\nAlien;1979") << ";" << false
        << L({"Title|Year", "Heat|1995", "Alien|1979"}) << QList<int>{2, 3};
    QTest::newRow("tab") << QByteArray("Title\tGenres\nHeat\tCrime, Drama\n") << "\t" << false
                         << L({"Title|Genres", "Heat|Crime, Drama"}) << QList<int>{2};
    QTest::newRow("line breaks inside quotes")
        << QByteArray("Title,Plot\nHeat,\"one\ntwo\r\nthree\"\nAlien,x\n") << "," << false
        << L({"Title|Plot", "Heat|one\ntwo\nthree", "Alien|x"}) << QList<int>{2, 5}; // stored with line feeds alone
    QTest::newRow("blank lines dropped") << QByteArray("Title\n\nHeat\n\n\nAlien\n") << "," << false
                                         << L({"Title", "Heat", "Alien"}) << QList<int>{3, 6};
    // The byte order mark is dropped, so the first header name carries no stray character.
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBFНазвание;Год\nЁлки;2010\n") << ";" << false
        << QStringList{QStringLiteral("Название|Год"), QStringLiteral("Ёлки|2010")} << QList<int>{2};
    QTest::newRow("UTF-8 without BOM") << QString::fromUtf8("Назва,Рік\nЇжак,2001\n").toUtf8() << "," << false
                                       << QStringList{QStringLiteral("Назва|Рік"), QStringLiteral("Їжак|2001")} << QList<int>{2};
    // "Название;Год" and "Ёлки;2010" in Windows-1251: not valid UTF-8.
    QTest::newRow("Windows-1251")
        << QByteArray("\xcd\xe0\xe7\xe2\xe0\xed\xe8\xe5;\xc3\xee\xe4\r\n\xa8\xeb\xea\xe8;2010\r\n") << ";" << true
        << QStringList{QStringLiteral("Название|Год"), QStringLiteral("Ёлки|2010")} << QList<int>{2};
    // The separator that gives every record the same number of fields wins over the one seen most.
    QTest::newRow("commas inside semicolon fields")
        << QByteArray("Title;Genres;Year\nHeat;Crime, Drama, Thriller;1995\nAlien;Horror, Sci-Fi;1979\n") << ";" << false
        << L({"Title|Genres|Year", "Heat|Crime, Drama, Thriller|1995", "Alien|Horror, Sci-Fi|1979"}) << QList<int>{2, 3};
}

void ImportTest::csvParse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(bool, windows1251);
    QFETCH(QStringList, records);
    QFETCH(QList<int>, lines);
    // With no encoding given, ParseCsv guesses both the separator and the encoding.
    const TCsvTable table = ParseCsv(bytes);
    QCOMPARE(QString(table.separator), separator);
    QCOMPARE(table.encoding == TCsvTable::Encoding::Windows1251, windows1251);
    QStringList got{table.header.join(QLatin1Char('|'))};
    for (const QStringList& row : table.rows)
        got << row.join(QLatin1Char('|'));
    QCOMPARE(got, records);
    QCOMPARE(table.lines, lines);
}

void ImportTest::csvUnclosedQuote()
{
    try {
        ParseCsv("Title,Plot\nHeat,x\nAlien,\"never\nclosed\n");
        QFAIL("the table was read");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("line 3")), qPrintable(e.message()));
    }
    // Input of blank lines alone gives no header and is refused.
    QVERIFY_THROWS_EXCEPTION(Error, ParseCsv("\n\n"));
}

void ImportTest::csvGuess_data()
{
    // fields gives, for each header column, the key of the guessed field, or "none" for a column
    // left out. Matching ignores case and surrounding blanks, as with " YEAR ".
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("fields"); // the command-line names
    QTest::newRow("English") << L({"Title", "Original Title", "Year", "Genres", "Director", "Cast", "Plot", "Runtime", "Disc"})
                             << L({"title", "original-title", "year", "genres", "director", "actors", "description", "length", "disk"});
    QTest::newRow("Russian") << L({"Название", "Год выпуска", "Жанр", "Режиссёр", "Актёры", "Описание", "Номер диска"})
                             << L({"title", "year", "genres", "director", "actors", "description", "disk-number"});
    QTest::newRow("Ukrainian") << L({"Назва", "Рік", "Жанри", "Режисер", "Актори", "Опис", "Диск", "Розмір"})
                               << L({"title", "year", "genres", "director", "actors", "description", "disk", "file-size"});
    QTest::newRow("the program's export")
        << L({"Disks - Number", "Disks - Name", "Movie - Original Title", "Movie - Country", "Movie - Filename", "Movie - Title"})
        << L({"disk-number", "disk", "original-title", "production", "file-name", "title"});
    QTest::newRow("notes as the description")
        << L({"Название", "Примечание"}) << L({"title", "description"});
    // Примітка takes description first, so the later Notes column is left out.
    QTest::newRow("notes, Ukrainian and English")
        << L({"Назва", "Примітка", "Notes"}) << L({"title", "description", "none"});
    QTest::newRow("a comment as the description") << L({"Title", "Comment"}) << L({"title", "description"});
    // Each field goes to its first matching column only, so Title after Name gets none.
    QTest::newRow("each field once, unknown left out") << L({"Name", "Title", "ISBN", " YEAR "})
                                                        << L({"title", "none", "none", "year"});
}

void ImportTest::csvGuess()
{
    QFETCH(QStringList, header);
    QFETCH(QStringList, fields);
    QStringList got;
    for (TImportField f : GuessFields(header))
        got << QString::fromLatin1(ImportFieldInfo(f).key);
    QCOMPARE(got, fields);
}

void ImportTest::csvValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("cell");
    // stored is empty when the cell was refused. problem then holds a fragment naming the bad
    // cell.
    QTest::addColumn<QString>("stored"); // as the preview shows it
    QTest::addColumn<QString>("problem"); // a part of the reason; empty for none
    QTest::newRow("year") << "year" << "1999" << "1999" << "";
    QTest::newRow("year in words") << "year" << "late nineties" << "" << "late nineties";
    // Genres are split, trimmed and deduplicated without letter case, keeping the first spelling:
    // "Drama, Crime ,drama" gives "Drama, Crime".
    QTest::newRow("genres by comma") << "genres" << "Drama, Crime ,drama" << "Drama, Crime" << "";
    QTest::newRow("genres by semicolon") << "genres" << "Sci-Fi; Action, Adventure" << "Sci-Fi, Action, Adventure" << "";
    // "::" separates an actor from a role. "; " or ", " separates actors.
    QTest::newRow("actors with roles") << "actors" << "Al Pacino::Vincent Hanna; Robert De Niro::Neil McCauley"
                                       << "Al Pacino (Vincent Hanna); Robert De Niro (Neil McCauley)" << "";
    QTest::newRow("actors by comma") << "actors" << "Al Pacino, Robert De Niro" << "Al Pacino; Robert De Niro" << "";
    // Lengths display as h:mm, so 105 minutes shows as 1:45. Seconds in 01:45:00 are dropped.
    QTest::newRow("minutes") << "length" << "105" << "1:45" << "";
    QTest::newRow("minutes with unit") << "length" << "105 min" << "1:45" << "";
    QTest::newRow("hours and minutes") << "length" << "2:50" << "2:50" << "";
    QTest::newRow("hours, minutes, seconds") << "length" << "01:45:00" << "1:45" << "";
    QTest::newRow("length in words") << "length" << "long" << "" << "long";
    // A comma serves as the decimal sign, and ratings round to whole numbers with halves going up:
    // 7,6 gives 8 and 8,5 gives 9.
    QTest::newRow("rating decimal") << "rating" << "7,6" << "8" << "";
    QTest::newRow("rating with a decimal comma, half up") << "rating" << "8,5" << "9" << "";
    QTest::newRow("rating words") << "rating" << "good" << "" << "good";
    QTest::newRow("mark yes") << "mark" << "да" << "Yes" << "";
    QTest::newRow("mark true") << "mark" << "True" << "Yes" << "";
    QTest::newRow("mark no") << "mark" << "False" << "No" << "";
    // A word that is neither yes nor no stores No and reports the cell.
    QTest::newRow("mark maybe") << "mark" << "maybe" << "No" << "maybe";
    QTest::newRow("disk number") << "disk-number" << "12" << "12" << "";
    QTest::newRow("file size") << "file-size" << "700" << "700" << "";
}

void ImportTest::csvValues()
{
    QFETCH(QString, field);
    QFETCH(QString, cell);
    QFETCH(QString, stored);
    QFETCH(QString, problem);
    TCsvTable table;
    table.header = {QStringLiteral("Title"), QStringLiteral("Value")};
    table.rows = {{QStringLiteral("A movie"), cell}};
    table.lines = {2};
    // Dereferenced without a check, so each row's field must be a known key.
    const TImportField f = *ImportFieldByKey(field);
    const TImportMovie m = CsvMovie(table, 0, {TImportField::Title, f});
    QCOMPARE(m.entry, QStringLiteral("line 2"));
    QCOMPARE(m.title, QStringLiteral("A movie"));
    QCOMPARE(StoredText(m, f), stored);
    if (problem.isEmpty())
        QVERIFY2(m.problem.isEmpty(), qPrintable(m.problem));
    else
        QVERIFY2(m.problem.contains(problem), qPrintable(m.problem));
}

// A table that mixes UTF-8 lines with Windows-1251 ones is refused, naming a line of each, instead of
// being read garbled; the encoding given decides; a Windows-1251 table alone is read as before, also one
// whose bytes hold a pair that is a UTF-8 letter by chance ("Рік" is D0 B3 in its first two bytes).
void ImportTest::csvMixedEncodings()
{
    const QByteArray mixed = "Title;Year\n" + QStringLiteral("Брат;1997\n").toUtf8() +
                             cp1251::fromUnicode(QStringLiteral("Сталкер;1979\n"));
    try {
        ParseCsv(mixed);
        QFAIL("a table of two encodings was read");
    } catch (const TCsvEncodingError& e) {
        QCOMPARE(e.message(), QStringLiteral("The table mixes two encodings: line 2 is UTF-8 text, line 3 is not. "
                                             "Choose the encoding to read it in."));
    }
    try {
        ParseCsv(mixed, nullptr, TCsvTable::Encoding::Utf8);
        QFAIL("a line that is not UTF-8 was read as UTF-8");
    } catch (const TCsvEncodingError& e) {
        QCOMPARE(e.message(), QStringLiteral("Line 3 of the table is not UTF-8 text."));
    }
    // Forcing Windows-1251 reads every line in that encoding, and the second row comes out as
    // Сталкер.
    const TCsvTable chosen = ParseCsv(mixed, nullptr, TCsvTable::Encoding::Windows1251);
    QCOMPARE(chosen.rows.size(), 2);
    QCOMPARE(chosen.rows[1].value(0), QStringLiteral("Сталкер"));

    const TCsvTable ukrainian = ParseCsv(cp1251::fromUnicode(QStringLiteral("Рік;Назва\n1979;Сталкер\n")));
    QCOMPARE(ukrainian.encoding, TCsvTable::Encoding::Windows1251);
    QCOMPARE(ukrainian.header, (QStringList{QStringLiteral("Рік"), QStringLiteral("Назва")}));

    // The command line refuses it the same way, and reads it as told.
    TestEnv env;
    const QString path = env.newCatalogue();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mixed.csv"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(mixed);
    f.close();
    // Left to the guess, the command exits with 1 and prints the same sentence on stderr.
    test::CliRun r = test::runCli(env, {QStringLiteral("import"), QStringLiteral("csv"), path, file, QStringLiteral("--dry-run")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("line 2 is UTF-8 text, line 3 is not")), qPrintable(r.err));
    // Giving --encoding windows-1251 lets the dry run finish with code 0.
    r = test::runCli(env, {QStringLiteral("import"), QStringLiteral("csv"), path, file, QStringLiteral("--dry-run"),
                           QStringLiteral("--encoding"), QStringLiteral("windows-1251")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

void ImportTest::csvWindows1251Fixture()
{
    const TCsvTable table = ReadCsvFile(fixture(QStringLiteral("films-1251.csv")));
    QCOMPARE(table.encoding, TCsvTable::Encoding::Windows1251);
    QCOMPARE(table.separator, QLatin1Char(';'));
    QCOMPARE(table.rows.size(), 4);
    QCOMPARE(table.lines, (QList<int>{2, 4, 5, 6}));
    const QList<TImportField> mapping = GuessFields(table.header);
    QCOMPARE(mapping, (QList<TImportField>{TImportField::Title, TImportField::OriginalTitle, TImportField::Year, TImportField::Genres,
                                           TImportField::Director, TImportField::Actors, TImportField::Description,
                                           TImportField::DiskName, TImportField::RunningTime, TImportField::Rating}));
    const TImportBatch batch = CsvBatch(table, mapping, fixture(QStringLiteral("films-1251.csv")));
    // CsvBatch names the default disk after the file's base name.
    QCOMPARE(batch.defaultDiskName, QStringLiteral("films-1251"));
    const TImportMovie& brat = batch.movies[0];
    QCOMPARE(actorsText(brat), QStringLiteral("Сергей Бодров=Данила; Виктор Сухоруков=Виктор"));
    // The quoted line break in the plot survives, and the ";" inside quotes does not split the
    // field.
    QCOMPARE(brat.plot, QStringLiteral("Данила возвращается из армии.\nПервая строка; вторая строка"));
    QCOMPARE(brat.minutes, 96);
    QCOMPARE(batch.movies[1].title, QStringLiteral("Ёлки; 2"));
    QCOMPARE(batch.movies[1].plot, QStringLiteral("Новогодняя \"сказка\""));
    // 163 minutes is stored below as 02:43:00.
    QCOMPARE(batch.movies[2].minutes, 163);

    TestEnv env;
    TdmSource dm;
    dm.openCatalogue(env.newCatalogue());
    TNullProgress progress;
    const TImportSummary s = ApplyImport(dm, batch, {}, progress);
    QCOMPARE(s.movies, 3);
    // The first two rows share Полка 2 and the third is on Полка 3, giving two disks. The fourth
    // row is skipped for its year.
    QCOMPARE(s.disks, 2);
    QCOMPARE(entryReasons(s.skipped), QStringList{QStringLiteral("line 6 \"Без года\": The year \"в прошлом веке\" is not a whole number.")});
    QCOMPARE(rows(dm.database(), QStringLiteral("SELECT d.Name, f.NameMain, f.LengthFilm, f.Rating FROM Films f JOIN Disks d ON d.Id = f.IdDisk ORDER BY f.Id")),
             (QStringList{QStringLiteral("Полка 2|Брат|01:36:00|8"), QStringLiteral("Полка 2|Ёлки; 2|01:30:00|<null>"),
                          QStringLiteral("Полка 3|Сталкер|02:43:00|10")}));
}

void ImportTest::cliImport()
{
    TestEnv env;
    const QString catalogue = env.newCatalogue(QStringLiteral("Home"));
    // This run names the catalogue Home, while the later runs pass the returned path. The counts
    // below show both address the same file.
    test::CliRun run = test::runCli(env, {QStringLiteral("import"), QStringLiteral("tellico"), QStringLiteral("Home"),
                                          fixture(QStringLiteral("collection.xml")), QStringLiteral("--json")});
    QCOMPARE(run.code, 1); // two entries were skipped
    // --json prints the summary as one JSON object on stdout.
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(o.value(QStringLiteral("movies")).toInt(), 3);
    QCOMPARE(o.value(QStringLiteral("disks")).toInt(), 3);
    QCOMPARE(o.value(QStringLiteral("skipped")).toArray().size(), 2);
    QCOMPARE(o.value(QStringLiteral("skipped")).toArray().first().toObject().value(QStringLiteral("entry")).toString().left(9),
             QStringLiteral("entry 4 \""));

    // A table put on one disk, its disk column left out, tried first.
    const QStringList csv{QStringLiteral("import"), QStringLiteral("csv"), catalogue, fixture(QStringLiteral("films-1251.csv")),
                          QStringLiteral("--map"), QStringLiteral("Диск=none"), QStringLiteral("--map=10=none"),
                          QStringLiteral("--disk"), QStringLiteral("1")};
    // --map takes a header name or a 1-based column number, in both the "--map X" and "--map=X"
    // forms. Column 10 is Рейтинг, per the output checked below, and --disk 1 sends every movie to
    // disk Id 1. The dry run still exits 1 for the skipped line and leaves the 3 films of the
    // first import.
    run = test::runCli(env, csv + QStringList{QStringLiteral("--dry-run")});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.contains(QStringLiteral("Nothing was written")), qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("  Диск = none")));
    QVERIFY(run.out.contains(QStringLiteral("  Рейтинг = none")));
    QVERIFY(run.out.contains(QStringLiteral("Movies: 3")));
    Database db;
    db.open(catalogue, Database::OpenMode::ReadOnly);
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Films")), 3);
    db.close();

    // The real run adds 3 films, all on disk 1 and without a rating since that column was dropped,
    // making 6 in all.
    run = test::runCli(env, csv);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.out.contains(QStringLiteral("line 6 \"Без года\"")), qPrintable(run.out));
    db.open(catalogue, Database::OpenMode::ReadOnly);
    // Disk Id 1 exists because the first import made disks.
    const qint64 diskOne = test::scalar(db, QStringLiteral("SELECT Id FROM Disks WHERE Id = 1"));
    QCOMPARE(diskOne, 1);
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Films WHERE IdDisk = 1 AND Rating IS NULL")), 3);
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Films")), 6);
}

void ImportTest::cliRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // @TABLE@ stands for the table of the fixtures.
    QTest::newRow("unknown kind") << L({"import", "excel", "Home", "@TABLE@"}) << "KIND is tellico or csv";
    QTest::newRow("map for a collection") << L({"import", "tellico", "Home", "@TABLE@", "--map", "a=title"}) << "--map is for csv";
    QTest::newRow("unknown field") << L({"import", "csv", "Home", "@TABLE@", "--map", "Год=when"}) << "unknown field \"when\"";
    QTest::newRow("unknown column") << L({"import", "csv", "Home", "@TABLE@", "--map", "ISBN=title"}) << "no column \"ISBN\"";
    // With both title columns dropped, no column maps to the title and the command refuses.
    QTest::newRow("no title") << L({"import", "csv", "Home", "@TABLE@", "--map", "Название=none", "--map",
                                           "Оригинальное название=none"}) << "no column is imported as the title";
    QTest::newRow("missing file") << L({"import", "csv", "Home", "/nonexistent/films.csv"}) << "Cannot read";
    // The CSV fixture passed as a collection is not readable XML.
    QTest::newRow("not a collection") << L({"import", "tellico", "Home", "@TABLE@"}) << "not a readable collection";
    QTest::newRow("disk not there") << L({"import", "csv", "Home", "@TABLE@", "--disk", "77"}) << "no disk with the Id 77";
}

void ImportTest::cliRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    args.replaceInStrings(QStringLiteral("@TABLE@"), fixture(QStringLiteral("films-1251.csv")));
    TestEnv env;
    const QString catalogue = env.newCatalogue(QStringLiteral("Home"));
    const test::CliRun run = test::runCli(env, args);
    // Every refusal exits 1, and the catalogue still holds no films afterwards.
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    Database db;
    db.open(catalogue, Database::OpenMode::ReadOnly);
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Films")), 0);
}

// Runs the slots with a core application and no GUI.
QTEST_GUILESS_MAIN(ImportTest)
#include "test_import.moc"
