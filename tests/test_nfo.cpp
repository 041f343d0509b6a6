/*
 * Exercises the movie description reader, the scan and rescan that take descriptions in, and the
 * writer that puts them back out beside a disk's videos. ReadNfoFile and ReadNfo return an
 * optional movie or a reason, and the tests check both the fields read and the reasons for refused
 * files. Scans run on catalogues seeded with raw SQL and opened through TdmSource, with fixture
 * videos linked or copied into temporary folders beside descriptions and pictures, and their
 * Films, Roles, Actors and Genres rows are compared as text. Round trips write a movie with
 * NfoDocument, WriteNfoFiles or the write-nfo verb and require it to read or scan back equal.
 */
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/progress.h"
#include "helpers/testenv.h"
#include "media/nfo.h"
#include "media/pictures.h"
#include "media/rescan.h"
#include "media/scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace reelnook;
using reelnook::test::TestEnv;
using reelnook::test::rows;

namespace {

// Fixture descriptions live under the nfo folder of the test data; a name with no file there, like
// no-such.nfo, gives a path that cannot be read.
QString fixture(const QString& name)
{
    return test::testDataPath(QStringLiteral("nfo/") + name);
}

// The actors as "name=role" joined by "; ", in their order.
QString actorsText(const nfo::TNfoMovie& m)
{
    QStringList out;
    for (const nfo::TNfoActor& a : m.actors)
        out << a.name + QLatin1Char('=') + a.role;
    return out.join(QStringLiteral("; "));
}

void placeFile(const QString& source, const QString& path)
{
    // Parent folders are made first; a hard link saves copying the video, and a copy is made when
    // linking fails, for example across file systems.
    QDir().mkpath(QFileInfo(path).path());
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0)
        QVERIFY(QFile::copy(source, path));
}

void placeVideo(const QString& name, const QString& path)
{
    placeFile(test::testDataPath(QStringLiteral("video/") + name), path);
}

void writePicture(const QString& path, Qt::GlobalColor colour)
{
    // The format follows the file suffix, so the same helper writes the .png and .jpg pictures.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

// Whether a pixel of a picture read back is the colour written (JPEG changes it slightly).
bool nearColour(const QImage& image, Qt::GlobalColor colour)
{
    if (image.isNull())
        return false;
    const QColor a = image.pixelColor(0, 0);
    const QColor b(colour);
    // Only the top-left pixel is checked, each channel within 15: red written as 255,0,0 and read
    // back as 248,6,3 still matches.
    return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 && qAbs(a.blue() - b.blue()) < 16;
}

} // namespace

// The media centres' movie description files beside the videos: read with an XML reader, refusing what
// is not a movie's description, and taken in when a folder is scanned.
class TestNfo : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void refused_data();
    void refused();
    void fileTooLargeRefused();
    void scanTakesTheDescriptions();
    void rescanTakesTheDescriptionsOfNewFiles();
    void documentReadsBackEqual_data();
    void documentReadsBackEqual();
    void writtenFilesReadBackEqual();
    void cliWriteNfo();
    void failedWritesListedApart();
    void boundsRefuseWithReasons_data();
    void boundsRefuseWithReasons();
};

void TestNfo::read_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("originalTitle");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("plot");
    QTest::addColumn<QString>("genres");
    QTest::addColumn<QString>("director");
    QTest::addColumn<QString>("studio");
    QTest::addColumn<QString>("actors");
    QTest::addColumn<double>("rating"); // -1: none

    // Cyrillic text is read as UTF-8, and the rating 8.1 is kept with its fraction.
    QTest::newRow("Cyrillic") << "cyrillic.nfo" << "Брат" << "Брат (1997)" << 1997
                              << "Демобилизованный Данила Багров приезжает в Петербург к старшему брату."
                              << "Драма, Криминал, Боевик" << "Алексей Балабанов" << "СТВ"
                              << "Сергей Бодров=Данила; Виктор Сухоруков=Виктор" << 8.1;
    // Escaped ampersand, quotes and angle brackets come back as characters; a rating of -1 here
    // means the file gives none.
    QTest::newRow("entities, year of premiered")
        << "entities.nfo" << QString::fromUtf8("Tom & Jerry \u2014 <The Movie>") << "" << 1992
        << QString::fromUtf8("\"It's\" \u0416") << "" << "" << "Turner & Co" << "" << -1.0;
    // Of several ratings the default one, 8.9, is read; a genre given twice is listed once; markup
    // inside CDATA stays as text.
    QTest::newRow("CDATA, default of several ratings, a genre twice")
        << "cdata.nfo" << "Alien <Director's Cut>" << "" << 1979 << "In space <b>no one</b> can hear you scream & run."
        << "Horror, Science Fiction" << "" << "" << "" << 8.9;
    // Fields the file lacks read as empty text, year 0 and no rating.
    QTest::newRow("missing fields") << "missing.nfo" << "Only a title" << "" << 0 << "" << "" << "" << ""
                                    << "" << -1.0;
    // Actors keep their file order even where one name appears twice with two roles.
    QTest::newRow("two actors of one name, in their order")
        << "two-actors.nfo" << "The Prestige" << "" << 0 << "" << "" << "Christopher Nolan, Jonathan Nolan" << ""
        << "Hugh Jackman=Robert Angier; Hugh Jackman=Root; Michael Caine=Cutter; Scarlett Johansson=Olivia" << -1.0;
    // Text after the closing element, an address here, does not stop the movie being read.
    QTest::newRow("an address after the document")
        << "xml-then-address.nfo" << "With its address after" << "" << 2001 << "" << "" << "" << "" << "" << -1.0;
}

void TestNfo::read()
{
    QFETCH(QString, file);
    const nfo::TNfoRead r = nfo::ReadNfoFile(fixture(file));
    // A failed read carries no movie, and its reason is printed.
    QVERIFY2(r.movie, qPrintable(r.reason));
    const nfo::TNfoMovie& m = *r.movie;
    QTEST(m.title, "title");
    QTEST(m.originalTitle, "originalTitle");
    QTEST(m.year, "year");
    QTEST(m.plot, "plot");
    QTEST(m.genres.join(QStringLiteral(", ")), "genres");
    QTEST(m.director, "director");
    QTEST(m.studio, "studio");
    QTEST(actorsText(m), "actors");
    QFETCH(double, rating);
    if (rating < 0) {
        QVERIFY(!m.rating);
    } else {
        QVERIFY(m.rating);
        // Ratings are compared to two decimals: 8.1 gives 810 on both sides, so small floating
        // error does not count.
        QCOMPARE(qRound(*m.rating * 100), qRound(rating * 100));
    }
}

// Each file gives no movie and a reason containing the text beside it: only an address, malformed
// XML, a document type declaration, an entity never declared, a root other than movie, and a
// missing file.
void TestNfo::refused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason"); // a part of the reason given
    QTest::newRow("URL only") << "url-only.nfo" << "only an address";
    QTest::newRow("broken XML") << "broken.nfo" << "not well-formed XML";
    QTest::newRow("external entity") << "external-entity.nfo" << "document type";
    QTest::newRow("undeclared entity") << "undeclared-entity.nfo" << "not well-formed XML";
    QTest::newRow("not a movie") << "tvshow.nfo" << "<tvshow>";
    QTest::newRow("missing file") << "no-such.nfo" << "cannot be read";
}

void TestNfo::refused()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const nfo::TNfoRead r = nfo::ReadNfoFile(fixture(file));
    QVERIFY(!r.movie);
    QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
}

void TestNfo::fileTooLargeRefused()
{
    // The file is MaxNfoBytes + 1 bytes of zeros; zeros would also be malformed XML, so the reason
    // larger than shows the size is what refuses it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.nfo"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(nfo::MaxNfoBytes + 1));
    f.close();
    const nfo::TNfoRead r = nfo::ReadNfoFile(path);
    QVERIFY(!r.movie);
    QVERIFY2(r.reason.contains(QStringLiteral("larger than")), qPrintable(r.reason));
}

// A folder of real videos: one with its own description and poster, one alone in its folder with
// movie.nfo and folder.jpg, two sharing a folder (where movie.nfo belongs to neither) one of them with a
// broken description, and one whose description holds only an address.
void TestNfo::scanTakesTheDescriptions()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        // The catalogue is seeded through its own Database in a block that ends before TdmSource
        // opens the same file.
        Database db;
        db.open(path);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'One');"
                               "INSERT INTO Genres (Name) VALUES ('драма')"));
    }
    TdmSource dm;
    dm.openCatalogue(path);

    QTemporaryDir dir;
    const QString root = dir.path();
    // Brat.avi has a description and poster named after it, which it takes; url.mp4 has a
    // description holding only an address, which is refused.
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/Brat.avi"));
    placeFile(fixture(QStringLiteral("cyrillic.nfo")), root + QStringLiteral("/Brat.nfo"));
    writePicture(root + QStringLiteral("/Brat-poster.png"), Qt::red);
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/url.mp4"));
    placeFile(fixture(QStringLiteral("url-only.nfo")), root + QStringLiteral("/url.nfo"));
    // The folder holds two videos: movie.nfo and poster.jpg name neither of them.
    placeFile(fixture(QStringLiteral("entities.nfo")), root + QStringLiteral("/movie.nfo"));
    writePicture(root + QStringLiteral("/poster.jpg"), Qt::blue);

    // In alone/ the only video takes movie.nfo and folder.jpg.
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/alone/prestige.mp4"));
    placeFile(fixture(QStringLiteral("two-actors.nfo")), root + QStringLiteral("/alone/movie.nfo"));
    writePicture(root + QStringLiteral("/alone/folder.jpg"), Qt::green);

    // In pair/ first.nfo is broken, so first.mpg keeps its file name as title, and movie.nfo with
    // its rating of 8.9 goes to neither video.
    placeVideo(QStringLiteral("mpeg2-mp2.mpg"), root + QStringLiteral("/pair/first.mpg"));
    placeFile(fixture(QStringLiteral("broken.nfo")), root + QStringLiteral("/pair/first.nfo"));
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/pair/second.avi"));
    placeFile(fixture(QStringLiteral("cdata.nfo")), root + QStringLiteral("/pair/movie.nfo"));

    // A role longer than the catalogue's Roles column: the description is not read, nothing is cut.
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/long/long.mp4"));
    // 190 r's plus an 11-character tail make 201, one over the 200 named in the reason checked at
    // the end.
    const QByteArray tooLong = QByteArray(190, 'r') + " (voice)..."; // 201 characters
    {
        QFile nfo(root + QStringLiteral("/long/long.nfo"));
        QVERIFY(nfo.open(QIODevice::WriteOnly));
        nfo.write("<movie><title>Long</title><actor><name>A</name><role>" + tooLong + "</role></actor></movie>");
    }
    // A long role as voice parts have them is kept whole, with the rest of the description.
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/voice/voice.mp4"));
    {
        QFile nfo(root + QStringLiteral("/voice/voice.nfo"));
        QVERIFY(nfo.open(QIODevice::WriteOnly));
        nfo.write("<movie><title>Voices</title><actor><name>Johnny Depp</name><role>Captain Jack Sparrow (voice)</role>"
                  "</actor></movie>");
    }

    TScanOptions options;
    // Subfolders must be searched to reach alone, pair, long and voice, and each video type used
    // here is switched on.
    options.Avi = options.Mpg = options.Mp4 = options.SubDirs = true;
    TNullProgress progress;
    TScanSummary summary;
    TScanSettings settings;
    settings.reader = inProcessReader();
    ScanDisk(dm, root, options, progress, summary, settings);
    // Seven videos are added, those whose description was refused included.
    QCOMPARE(summary.added, 7);

    Database& db = dm.database();
    // rows joins each row's columns with |; ifnull turns missing values into empty fields, and
    // CodecVideo <> '' gives 1 when the video itself was read. The rating 8.1 is stored as 8;
    // videos with no description taken have only the title from their file name.
    const QStringList films = rows(db, QStringLiteral(
        "SELECT FileName, NameMain, ifnull(NameAlt, ''), ifnull(YearCreate, ''), ifnull(Genres, ''), "
        "ifnull(Producer, ''), ifnull(Company, ''), ifnull(Rating, ''), CodecVideo <> '' FROM Films ORDER BY FileName"));
    QCOMPARE(films, (QStringList{
                        QStringLiteral("Brat.avi|Брат|Брат (1997)|1997|Драма, Криминал, Боевик|Алексей Балабанов|СТВ|8|1"),
                        QStringLiteral("first.mpg|first|||||||1"),
                        QStringLiteral("long.mp4|long|||||||1"),
                        QStringLiteral("prestige.mp4|The Prestige||||Christopher Nolan, Jonathan Nolan|||1"),
                        QStringLiteral("second.avi|second|||||||1"),
                        QStringLiteral("url.mp4|url|||||||1"),
                        QStringLiteral("voice.mp4|Voices|||||||1"),
                    }));
    // The plot is stored in Info.
    QCOMPARE(rows(db, QStringLiteral("SELECT Info FROM Films WHERE FileName = 'Brat.avi'")),
             QStringList{QStringLiteral("Демобилизованный Данила Багров приезжает в Петербург к старшему брату.")});

    // Roles in the order of the file, the same actor twice with two roles; each actor once in the list.
    QCOMPARE(rows(db, QStringLiteral("SELECT f.FileName, r.NameAct, r.Role FROM Roles r JOIN Films f ON f.Id = r.IDFilms "
                                     "ORDER BY f.FileName, r.rowid")),
             (QStringList{QStringLiteral("Brat.avi|Сергей Бодров|Данила"), QStringLiteral("Brat.avi|Виктор Сухоруков|Виктор"),
                          QStringLiteral("prestige.mp4|Hugh Jackman|Robert Angier"),
                          QStringLiteral("prestige.mp4|Hugh Jackman|Root"), QStringLiteral("prestige.mp4|Michael Caine|Cutter"),
                          QStringLiteral("prestige.mp4|Scarlett Johansson|Olivia"),
                          QStringLiteral("voice.mp4|Johnny Depp|Captain Jack Sparrow (voice)")}));
    // The actor with two roles in prestige.mp4 is one entry in Actors.
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Actors WHERE Name = 'Hugh Jackman'")), 1);
    // Each genre once in the list: "Драма" was there already in another letter case, the others added.
    for (const QString& genre : {QStringLiteral("Драма"), QStringLiteral("Криминал"), QStringLiteral("Боевик")})
        QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Genres WHERE Name = ?"), {genre}), 1);

    // The pictures: copied into the pictures folder, each the one that belongs to its video.
    const auto pictureOf = [&](const QString& fileName) {
        const QString image = test::firstText(db, QStringLiteral("SELECT ifnull(Image, '') FROM Films WHERE FileName = '%1'").arg(fileName));
        return image.isEmpty() ? QImage() : QImage(pictures::PicturePath(dm.ImagesFolder(), image));
    };
    // Each video got the picture of its own name or folder, red and green; second.avi and url.mp4
    // got none, so the blue poster.jpg beside two videos went to neither.
    QVERIFY(nearColour(pictureOf(QStringLiteral("Brat.avi")), Qt::red));
    QVERIFY(nearColour(pictureOf(QStringLiteral("prestige.mp4")), Qt::green));
    QVERIFY(pictureOf(QStringLiteral("second.avi")).isNull());
    QVERIFY(pictureOf(QStringLiteral("url.mp4")).isNull());

    // Each refused description is reduced to its file name and whether a reason was given, then
    // sorted so the scan's order does not matter; the movie.nfo files that belong to no video are
    // not listed.
    QStringList notRead;
    for (const TScanSummary::File& f : summary.descriptionNotRead)
        notRead << QFileInfo(f.path).fileName() + QLatin1Char(':') + (f.reason.isEmpty() ? QStringLiteral("no reason") : QStringLiteral("reason"));
    notRead.sort();
    QCOMPARE(notRead, (QStringList{QStringLiteral("first.nfo:reason"), QStringLiteral("long.nfo:reason"), QStringLiteral("url.nfo:reason")}));
    // The refusal of long.nfo quotes the whole role, not a shortened one.
    for (const TScanSummary::File& f : summary.descriptionNotRead)
        if (f.path.endsWith(QLatin1String("long.nfo")))
            QCOMPARE(f.reason, QStringLiteral("The role \"%1\" is longer than 200 characters.").arg(QString::fromLatin1(tooLong)));
}

// A rescan finds a new video with its description and one whose description is broken; the movie
// already there keeps what it has though a description appeared beside it.
void TestNfo::rescanTakesTheDescriptionsOfNewFiles()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        Database db;
        db.open(path);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'One')"));
    }
    TdmSource dm;
    dm.openCatalogue(path);
    QTemporaryDir dir;
    const QString root = dir.path();
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/old.avi"));
    TScanOptions options;
    options.Avi = options.Mp4 = options.SubDirs = true;
    TNullProgress progress;
    TScanSettings settings;
    settings.reader = inProcessReader();
    {
        TScanSummary summary;
        // The first scan sees old.avi alone, before any description exists.
        ScanDisk(dm, root, options, progress, summary, settings);
        QCOMPARE(summary.added, 1);
    }
    // After that scan old.avi gets a description, cyr/ a video with movie.nfo and a yellow poster,
    // and bad/ a video whose description declares an external entity.
    placeFile(fixture(QStringLiteral("two-actors.nfo")), root + QStringLiteral("/old.nfo"));
    placeVideo(QStringLiteral("h264-aac.mp4"), root + QStringLiteral("/cyr/brat.mp4"));
    placeFile(fixture(QStringLiteral("cyrillic.nfo")), root + QStringLiteral("/cyr/movie.nfo"));
    writePicture(root + QStringLiteral("/cyr/poster.png"), Qt::yellow);
    placeVideo(QStringLiteral("xvid-mp3.avi"), root + QStringLiteral("/bad/bad.avi"));
    placeFile(fixture(QStringLiteral("external-entity.nfo")), root + QStringLiteral("/bad/bad.nfo"));

    // Only the two new videos are New entries; ApplyRescan adds them and collects the descriptions
    // it refused.
    const TRescan found = RescanDisk(dm, root, options, progress, settings);
    QCOMPARE(found.count(TRescanEntry::Kind::New), 2);
    const TRescanApplied applied = ApplyRescan(dm, found, progress);
    QCOMPARE(applied.added, 2);

    Database& db = dm.database();
    // old.avi still has no year or rating though old.nfo now lies beside it; brat.mp4 took year
    // 1997 and rating 8, bad.avi only its file name.
    QCOMPARE(rows(db, QStringLiteral("SELECT FileName, NameMain, ifnull(YearCreate, ''), ifnull(Rating, '') FROM Films "
                                     "ORDER BY FileName")),
             (QStringList{QStringLiteral("bad.avi|bad||"), QStringLiteral("brat.mp4|Брат|1997|8"),
                          QStringLiteral("old.avi|old||")}));
    QCOMPARE(test::scalar(db, QStringLiteral("SELECT count(*) FROM Roles r JOIN Films f ON f.Id = r.IDFilms "
                                             "WHERE f.FileName = 'brat.mp4'")),
             2);
    const QString image = test::firstText(db, QStringLiteral("SELECT Image FROM Films WHERE FileName = 'brat.mp4'"));
    QVERIFY(nearColour(QImage(pictures::PicturePath(dm.ImagesFolder(), image)), Qt::yellow));
    // The refused description is reported with its full path and a reason.
    QCOMPARE(applied.descriptionNotRead.size(), 1);
    QCOMPARE(applied.descriptionNotRead[0].path, root + QStringLiteral("/bad/bad.nfo"));
    QVERIFY(!applied.descriptionNotRead[0].reason.isEmpty());
}

void TestNfo::documentReadsBackEqual_data()
{
    QTest::addColumn<QString>("file");
    // Every fixture that reads as a movie is used; the refused ones are left out.
    for (const char* f : {"cyrillic.nfo", "entities.nfo", "cdata.nfo", "missing.nfo", "two-actors.nfo"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

// What is read from a fixture, written out and read again, is the same movie (actors renumbered in
// their order).
void TestNfo::documentReadsBackEqual()
{
    QFETCH(QString, file);
    const nfo::TNfoRead first = nfo::ReadNfoFile(fixture(file));
    QVERIFY(first.movie);
    // order is set to the list index, so the third actor gets 2, as reading the written document
    // back numbers them.
    nfo::TNfoMovie expected = *first.movie;
    for (int i = 0; i < expected.actors.size(); ++i)
        expected.actors[i].order = i;
    // NfoDocument builds the document from the movie and ReadNfo reads it from memory, with no
    // file between.
    const nfo::TNfoRead again = nfo::ReadNfo(nfo::NfoDocument(*first.movie));
    QVERIFY2(again.movie, qPrintable(again.reason));
    // The actor text is compared first so a difference shows readably before the whole-movie
    // comparison.
    QCOMPARE(actorsText(*again.movie), actorsText(expected));
    QVERIFY(*again.movie == expected);
}

namespace {

// A catalogue whose disk 1 holds a described movie with a picture, a movie without a file name and a
// movie whose file has the same name in another folder.
struct WrittenDisk
{
    TestEnv env;
    QString path;
    TdmSource dm;
    WrittenDisk()
    {
        path = env.newCatalogue();
        {
            Database db;
            db.open(path);
            // Movie 2 has no file name and rating -3; movie 3's brat.mkv shares the base name brat
            // with movie 1's brat.avi though in /w/; movie 4 is on disk 2, outside the writes of
            // disk 1. Movie 1 lists one actor twice and one actor whose role is NULL.
            db.exec(QStringLiteral(
                "INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'One'), (2, 2, 'Two');"
                "INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, YearCreate, Info, Genres, Producer, Company, Rating, "
                "PathFile, FileName, Image) VALUES "
                "(1, 1, 'Брат', 'Brat', 1997, 'Данила & брат <в Петербурге>', 'Драма, Криминал', 'Алексей Балабанов', "
                "'СТВ', 8, '/v/', 'brat.avi', 'brat_1.png'),"
                "(2, 1, 'Nameless', NULL, NULL, NULL, NULL, NULL, NULL, -3, '/v/', NULL, NULL),"
                "(3, 1, 'Copy', NULL, NULL, NULL, NULL, NULL, NULL, NULL, '/w/', 'brat.mkv', NULL),"
                "(4, 2, 'Other disk', NULL, NULL, NULL, NULL, NULL, NULL, NULL, '/v/', 'other.avi', NULL);"
                "INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (1, 'Сергей Бодров', 'Данила'), "
                "(1, 'Сергей Бодров', 'Голос'), (1, 'Виктор Сухоруков', NULL)"));
        }
        dm.openCatalogue(path);
        // The pictures folder is made before the picture named in movie 1's Image is written into
        // it.
        QDir().mkpath(dm.ImagesFolder());
        writePicture(dm.ImagesFolder() + QStringLiteral("/brat_1.png"), Qt::red);
    }
};

} // namespace

// The files of a disk, written and read back: the same movie; an existing file is left alone unless
// overwriting is asked; the movie without a file name and the second file of one name are listed.
void TestNfo::writtenFilesReadBackEqual()
{
    WrittenDisk c;
    QTemporaryDir out;
    TNullProgress progress;
    // false asks not to overwrite; of disk 1's three movies, one is written with its poster, while
    // the movie without a file name and the second brat are skipped.
    nfo::TNfoWriteSummary s = nfo::WriteNfoFiles(c.dm.database(), 1, out.path(), c.dm.ImagesFolder(), false, progress);
    QCOMPARE(s.movies, 3);
    QCOMPARE(s.written, 1);
    QCOMPARE(s.pictures, 1);
    QCOMPARE(s.skipped.size(), 2);
    // Files are named after the video's base name: brat.nfo and brat-poster.png, listed in name
    // order.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{QStringLiteral("brat-poster.png"), QStringLiteral("brat.nfo")}));

    const nfo::TNfoRead back = nfo::ReadNfoFile(out.filePath(QStringLiteral("brat.nfo")));
    QVERIFY2(back.movie, qPrintable(back.reason));
    const nfo::TNfoMovie& m = *back.movie;
    QCOMPARE(m.title, QStringLiteral("Брат"));
    QCOMPARE(m.originalTitle, QStringLiteral("Brat"));
    QCOMPARE(m.year, 1997);
    QCOMPARE(m.plot, QStringLiteral("Данила & брат <в Петербурге>"));
    QCOMPARE(m.genres, (QStringList{QStringLiteral("Драма"), QStringLiteral("Криминал")}));
    QCOMPARE(m.director, QStringLiteral("Алексей Балабанов"));
    QCOMPARE(m.studio, QStringLiteral("СТВ"));
    QVERIFY(m.rating);
    // CatalogueRating maps the written rating back to the catalogue's scale, giving the stored 8
    // again.
    QCOMPARE(nfo::CatalogueRating(*m.rating), 8);
    QCOMPARE(actorsText(m), QStringLiteral("Сергей Бодров=Данила; Сергей Бодров=Голос; Виктор Сухоруков="));
    QVERIFY(nearColour(QImage(out.filePath(QStringLiteral("brat-poster.png"))), Qt::red));

    // The written file, scanned in beside its video, gives the movie back.
    placeVideo(QStringLiteral("xvid-mp3.avi"), out.filePath(QStringLiteral("brat.avi")));
    {
        // Disk 3 is added through a separate Database, then the data module's disk table is
        // refreshed and positioned on it, so the scan adds the written movie to disk 3.
        Database db;
        db.open(c.path);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (3, 3, 'Three')"));
    }
    c.dm.tbDisks->refresh();
    QVERIFY(c.dm.tbDisks->locate(QStringLiteral("Id"), 3));
    TScanOptions options;
    options.Avi = true;
    TScanSummary summary;
    TScanSettings settings;
    settings.reader = inProcessReader();
    ScanDisk(c.dm, out.path(), options, progress, summary, settings);
    QCOMPARE(summary.added, 1);
    const QString fields = QStringLiteral("NameMain, NameAlt, YearCreate, Info, Genres, Producer, Company, Rating");
    // The scanned movie matches movie 1 field by field, rating included, and its roles match in
    // order, NULL roles compared as empty.
    QCOMPARE(rows(c.dm.database(), QStringLiteral("SELECT %1 FROM Films WHERE IdDisk = 3").arg(fields)),
             rows(c.dm.database(), QStringLiteral("SELECT %1 FROM Films WHERE Id = 1").arg(fields)));
    QCOMPARE(rows(c.dm.database(), QStringLiteral("SELECT r.NameAct, ifnull(r.Role, '') FROM Roles r JOIN Films f ON "
                                                  "f.Id = r.IDFilms WHERE f.IdDisk = 3 ORDER BY r.rowid")),
             rows(c.dm.database(), QStringLiteral("SELECT NameAct, ifnull(Role, '') FROM Roles WHERE IDFilms = 1 ORDER BY rowid")));

    // Written again: nothing is replaced unless asked.
    QFile nfoFile(out.filePath(QStringLiteral("brat.nfo")));
    // The description is replaced by mine to see whether later writes touch it.
    QVERIFY(nfoFile.open(QIODevice::WriteOnly));
    nfoFile.write("mine");
    nfoFile.close();
    // Without overwrite nothing is written, not even the poster, which still exists.
    s = nfo::WriteNfoFiles(c.dm.database(), 1, out.path(), c.dm.ImagesFolder(), false, progress);
    QCOMPARE(s.written, 0);
    QCOMPARE(s.pictures, 0);
    // The description and its poster are both listed as left alone.
    QStringList leftAlone;
    for (const nfo::TNfoWriteSummary::File& f : std::as_const(s.skipped))
        leftAlone << QFileInfo(f.path).fileName();
    // Skipped entries come as description, poster, then the movie without a file shown by its
    // title, then the description name of brat.mkv.
    QCOMPARE(leftAlone, (QStringList{QStringLiteral("brat.nfo"), QStringLiteral("brat-poster.png"),
                                     QStringLiteral("Nameless"), QStringLiteral("brat.nfo")}));
    QVERIFY(nfoFile.open(QIODevice::ReadOnly));
    QCOMPARE(nfoFile.readAll(), QByteArray("mine"));
    nfoFile.close();
    // A description left alone whose poster is missing: the poster is written.
    QVERIFY(QFile::remove(out.filePath(QStringLiteral("brat-poster.png"))));
    // With the poster gone, the poster alone is written while the description stays.
    s = nfo::WriteNfoFiles(c.dm.database(), 1, out.path(), c.dm.ImagesFolder(), false, progress);
    QCOMPARE(s.written, 0);
    QCOMPARE(s.pictures, 1);
    QVERIFY(nearColour(QImage(out.filePath(QStringLiteral("brat-poster.png"))), Qt::red));
    // true overwrites: the description is written again and reads back as a movie.
    s = nfo::WriteNfoFiles(c.dm.database(), 1, out.path(), c.dm.ImagesFolder(), true, progress);
    QCOMPARE(s.written, 1);
    QVERIFY(nfo::ReadNfoFile(out.filePath(QStringLiteral("brat.nfo"))).movie);

    // A disk Id absent from the catalogue throws Error.
    QVERIFY_THROWS_EXCEPTION(Error, nfo::WriteNfoFiles(c.dm.database(), 99, out.path(), c.dm.ImagesFolder(), false, progress));
}

void TestNfo::cliWriteNfo()
{
    WrittenDisk c;
    QTemporaryDir out;
    const QString folder = out.filePath(QStringLiteral("new folder"));
    // The output folder does not exist yet and has a space in its name; the verb makes it, as the
    // file inside shows.
    test::CliRun r = test::runCli(c.env, {QStringLiteral("write-nfo"), c.path, QStringLiteral("--disk"), QStringLiteral("1"), folder});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral(".nfo files written: 1")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("left alone: 2")), qPrintable(r.out));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/brat.nfo")));
    // The same run again writes nothing, the file being there already.
    r = test::runCli(c.env, {QStringLiteral("write-nfo"), c.path, QStringLiteral("--disk"), QStringLiteral("1"), folder});
    QVERIFY2(r.out.contains(QStringLiteral(".nfo files written: 0")), qPrintable(r.out));
    r = test::runCli(c.env, {QStringLiteral("write-nfo"), c.path, QStringLiteral("--disk"), QStringLiteral("1"), folder,
                             QStringLiteral("--overwrite")});
    QVERIFY2(r.out.contains(QStringLiteral(".nfo files written: 1")), qPrintable(r.out));
    // A missing disk is an error naming the Id; leaving out --disk also fails.
    r = test::runCli(c.env, {QStringLiteral("write-nfo"), c.path, QStringLiteral("--disk"), QStringLiteral("7"), folder});
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(QStringLiteral("no disk with Id 7")), qPrintable(r.err));
    r = test::runCli(c.env, {QStringLiteral("write-nfo"), c.path, folder});
    QVERIFY(r.code != 0);

    // Writes that fail are listed apart from the files left alone on purpose, and are no success: a folder
    // the user may not write into (a full disk is the same to the writer).
    QTemporaryDir closed;
    // The catalogue is closed and test::openToOthers is called on the environment's root before
    // the verb runs as an unprivileged user.
    c.dm.closeCatalogue();
    test::openToOthers(c.env.root(), true);
    // As root the folder keeps write for its owner only, and the unprivileged run is not that
    // owner; otherwise write is taken from everyone.
    QVERIFY(::chmod(QFile::encodeName(closed.path()).constData(), ::geteuid() == 0 ? 0755 : 0555) == 0);
    r = test::runCliUnprivileged(c.env, {QStringLiteral("write-nfo"), c.path, QStringLiteral("--disk"), QStringLiteral("1"),
                                         closed.path()});
    // Exit code 1, with counts for written, left alone and failed, the failure given as the path
    // of brat.nfo, a colon and the reason.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral(".nfo files written: 0\n")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("left alone: 2\n")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("failed: 1\n  ") + closed.path() + QStringLiteral("/brat.nfo: ")), qPrintable(r.out));
    ::chmod(QFile::encodeName(closed.path()).constData(), 0700);
}

// The flush of a file to the disk fails (as on a full or failing disk): the movie is listed as failed,
// not as left alone, and the file is not there.
void TestNfo::failedWritesListedApart()
{
    WrittenDisk c;
    QTemporaryDir out;
    TNullProgress progress;
    // The next flush fails with EIO; the setting goes back to 0 right after the one call.
    TFileWriter::failNextSync(EIO);
    const nfo::TNfoWriteSummary s = nfo::WriteNfoFiles(c.dm.database(), 1, out.path(), c.dm.ImagesFolder(), false, progress);
    TFileWriter::failNextSync(0);
    QCOMPARE(s.written, 0);
    QCOMPARE(s.skipped.size(), 2); // no video name; a second video of one name
    QCOMPARE(s.failed.size(), 1);
    QCOMPARE(s.failed.first().path, out.filePath(QStringLiteral("brat.nfo")));
    // The reason holds the system's text for EIO.
    QVERIFY2(s.failed.first().reason.contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(s.failed.first().reason));
    // The description that failed is not left behind in the folder.
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("brat.nfo"))));
}

// Descriptions past the bounds no real one reaches are refused with a reason, read no further.
void TestNfo::boundsRefuseWithReasons_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("reason"); // empty: read and storable
    // many builds one movie with count copies of item, each N replaced by its index: two actors
    // read Actor 0 with Role 0 and Actor 1 with Role 1.
    const auto many = [](int count, const QByteArray& item) {
        QByteArray xml = "<movie><title>Crowd</title>";
        for (int i = 0; i < count; ++i)
            xml += QByteArray(item).replace("N", QByteArray::number(i));
        return xml + "</movie>";
    };
    const QByteArray actor = "<actor><name>Actor N</name><role>Role N</role></actor>";
    // 1000 actors are accepted and 1001 refused, so the bound is at most 1000.
    QTest::newRow("1000 actors") << many(1000, actor) << QString();
    QTest::newRow("1001 actors") << many(1001, actor) << QStringLiteral("The description lists more than 1000 actors.");
    QTest::newRow("1001 genres") << many(1001, "<genre>Genre N</genre>")
                                 << QStringLiteral("The description lists more than 1000 genres.");
    // 1,000,001 p's, one over the plot bound.
    QTest::newRow("a plot over a million characters")
        << "<movie><title>Long</title><plot>" + QByteArray(1'000'001, 'p') + "</plot></movie>"
        << QStringLiteral("The description is longer than 1000000 characters.");
}

void TestNfo::boundsRefuseWithReasons()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    TestEnv env;
    TdmSource dm;
    // CheckDescription takes a catalogue, so a fresh one is opened.
    dm.openCatalogue(env.newCatalogue());
    const nfo::TNfoRead read = nfo::ReadNfo(xml);
    // The reason is the reader's refusal or, when a movie was read, CheckDescription's answer;
    // empty means accepted.
    const QString refused = read.movie ? nfo::CheckDescription(dm, *read.movie) : read.reason;
    QCOMPARE(refused, reason);
}

QTEST_GUILESS_MAIN(TestNfo)
#include "test_nfo.moc"
