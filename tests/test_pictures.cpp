/*
 * Tests how a movie's picture is named, copied into the pictures folder, removed, deleted along
 * with its movie or disk, and read. It also tests finding a movie's file on disk and moving a
 * movie to another disk. Fixture builds a new catalogue with three movies for each test, opens it
 * in a TdmSource, and makes a scans folder from which pictures are attached. Tests place the
 * movies table on a row with locate and then edit through it. They compare the table's field text,
 * which holds unsaved edits, with stored, which reads what the database holds, to tell pending
 * changes from saved ones. The last test drives the same operations through the command-line
 * verbs.
 */
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/paths.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"
#include "media/pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace reelnook;
using namespace reelnook::pictures;
using reelnook::test::TestEnv;

namespace {

// A catalogue with two disks: disk 1 holds "Ёжик в тумане" (12) and "Beta" (13, whose picture
// "beta_13.jpg" is named but not in the folder), disk 2 holds "Gamma" (14).
struct Fixture
{
    // Gives a fresh root folder per test; the catalogue and both folders live under it.
    TestEnv env;
    QString path;
    // Only the path is set here; the folder is not created, and attachCopiesAndNamesPicture
    // depends on that.
    QString images;
    // Created by the constructor; test pictures are written here as the files a user would choose.
    QString scans;
    TdmSource dm;

    Fixture()
    {
        path = env.newCatalogue();
        {
            Database db;
            db.open(path);
            Catalogues::prepareConnection(db);
            db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'First'), (2, 2, 'Second')"));
            db.exec(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain, Image) VALUES "
                                   "(12, 1, 'Ёжик в тумане', NULL), (13, 1, 'Beta', 'beta_13.jpg'), "
                                   "(14, 2, 'Gamma', NULL)"));
        }
        dm.openCatalogue(path);
        images = env.root() + QStringLiteral("/pictures/");
        scans = env.root() + QStringLiteral("/scans/");
        QDir().mkpath(scans);
    }

    // Writes the bytes under the scans folder and returns the full path. Any open or short-write
    // failure stops the whole run with qFatal, so a test never works on a partial file.
    QString scan(const QString& name, const QByteArray& bytes)
    {
        QFile f(scans + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(f.fileName()));
        return f.fileName();
    }
    // Reads the saved value straight from the database, bypassing the movies table's pending edit.
    // With no row it gives an empty string.
    QString stored(int movie, const QString& field)
    {
        return dm.queryColumn(QStringLiteral("SELECT %1 FROM Films WHERE Id = %2").arg(field).arg(movie)).value(0);
    }
    QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        // The "<missing>" marker makes a comparison with expected contents fail visibly, where an
        // empty array could match empty expected bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void locate(int movie) { QVERIFY(LocateMovie(dm, movie)); }
};

// Encodes a 4 x 3 red image in the named Qt format. If Qt cannot write that format, the array
// stays empty.
QByteArray pictureBytes(const char* format)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngBytes()
{
    return pictureBytes("PNG");
}

// A real JPEG photograph-sized picture of width x height pixels, made by ffmpeg.
QByteArray largeJpeg(int width, int height)
{
    // The temporary folder and its file are removed when dir is destroyed, so the file is read
    // before returning. The lavfi color source renders one frame of the requested size, and ffmpeg
    // picks the encoder from the .jpg name. It is given up to 300000 ms; on failure, or if ffmpeg
    // cannot start, the result is empty.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.jpg"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("color=c=blue:s=%1x%2").arg(width).arg(height),
                                            QStringLiteral("-frames:v"), QStringLiteral("1"), file});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0)
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small JPEG whose frame header says it is width x height pixels.
QByteArray jpegClaiming(int width, int height)
{
    QByteArray bytes = pictureBytes("JPEG");
    // Finds the baseline start-of-frame marker. If Qt's encoder wrote none, an empty array is
    // returned and the row's expectation fails.
    const qsizetype frame = bytes.indexOf("\xff\xc0");
    if (frame < 0)
        return {};
    // After the two marker bytes come a two-byte length and a one-byte precision, so height sits
    // at +5..+6 and width at +7..+8, big-endian. For 30000 = 0x7530, the high byte is 0x75 and the
    // low byte is 0x30. Only the header changes; the pixel data stays 4 x 3.
    bytes[frame + 5] = char(height >> 8);
    bytes[frame + 6] = char(height & 0xff);
    bytes[frame + 7] = char(width >> 8);
    bytes[frame + 8] = char(width & 0xff);
    return bytes;
}

} // namespace

// Picture names, copying and removing pictures, reading them, finding a movie's file, and moving a
// movie to another disk.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void pictureFileName_data();
    void pictureFileName();
    void pictureFileNameShortened_data();
    void pictureFileNameShortened();
    void picturePath_data();
    void picturePath();
    void attachCopiesAndNamesPicture();
    void secondPictureLeavesFirstFile();
    void attachToNewMovieHasNoNumber();
    void attachNeverWritesOverAFile();
    void attachFailureChangesNothing();
    void attachLongTitleShortened();
    void attachRefusesTypesNotShown_data();
    void attachRefusesTypesNotShown();
    void removePicture_data();
    void removePicture();
    void deletedMovieTakesItsPicture();
    void loadPicture_data();
    void loadPicture();
    void existingMovieFile_data();
    void existingMovieFile();
    void moveToSameDiskPostsRow();
    void moveToOtherDisk();
    void moveToUnknownDisk();
    void cliVerbs();
};

void TestPictures::pictureFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QVariant>("id");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    // The title is transliterated, lowercased, and its spaces become underscores; then "_" and the
    // Id follow. The extension is the source's, in its own case.
    QTest::newRow("Cyrillic title, extension as the file has it")
        << QStringLiteral("Ёжик в тумане") << QVariant(12) << QStringLiteral("/media/scans/Cover.JPG")
        << QStringLiteral("ejik_v_tumane_12.JPG");
    QTest::newRow("Latin title") << QStringLiteral("The Matrix") << QVariant(7) << QStringLiteral("still.bmp")
                                 << QStringLiteral("the_matrix_7.bmp");
    // When nothing of the title survives transliteration, the name starts with the underscore
    // before the Id.
    QTest::newRow("empty transliteration") << QStringLiteral("?!") << QVariant(3) << QStringLiteral("a.png")
                                           << QStringLiteral("_3.png");
    // A null Id leaves the trailing underscore with nothing after it.
    QTest::newRow("new movie without Id") << QStringLiteral("Ёжик в тумане") << QVariant()
                                          << QStringLiteral("cover.jpg") << QStringLiteral("ejik_v_tumane_.jpg");
    QTest::newRow("last extension only") << QStringLiteral("X") << QVariant(5) << QStringLiteral("x.tar.gif")
                                         << QStringLiteral("x_5.gif");
    // The dot in the folder name is not taken as an extension, so the name has none.
    QTest::newRow("file without extension in a dotted folder")
        << QStringLiteral("X") << QVariant(5) << QStringLiteral("/a.b/cover") << QStringLiteral("x_5");
}

void TestPictures::pictureFileName()
{
    QFETCH(QString, title);
    QFETCH(QVariant, id);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(PictureFileName(title, id, source), expected);
}

void TestPictures::pictureFileNameShortened_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QVariant>("id");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // The last argument caps the whole name at 80 characters. Only the title part is shortened;
    // the underscore, Id and extension are kept whole.
    QTest::newRow("fits as it is") << QStringLiteral("The Matrix") << QVariant(7) << QStringLiteral("a.jpg")
                                   << QStringLiteral("the_matrix_7.jpg");
    // 73 letters plus "_13.jpg" (7) is exactly 80, so nothing is cut.
    QTest::newRow("exactly 80") << QString(73, QLatin1Char('a')) << QVariant(13) << QStringLiteral("a.jpg")
                                << QString(73, QLatin1Char('a')) + QStringLiteral("_13.jpg");
    // "_1234.JPEG" takes 10 characters, so the 90 letters are cut to 70.
    QTest::newRow("title part cut, Id and extension whole")
        << QString(90, QLatin1Char('a')) << QVariant(1234) << QStringLiteral("Cover.JPEG")
        << QString(70, QLatin1Char('a')) + QStringLiteral("_1234.JPEG");
    // The cut is made on the transliterated title, which leaves out what it cannot write.
    QTest::newRow("cut after transliteration")
        << QStringLiteral("?!").repeated(20) + QString(80, QChar(0x0416)) << QVariant(7) << QStringLiteral("a.png")
        << QString(74, QLatin1Char('j')) + QStringLiteral("_7.png");
    // "_.gif" takes 5 characters, leaving 75 for the title.
    QTest::newRow("new movie without Id") << QString(90, QLatin1Char('b')) << QVariant() << QStringLiteral("a.gif")
                                          << QString(75, QLatin1Char('b')) + QStringLiteral("_.gif");
}

// "Add picture" shortens a long title's part of the name to the 80 characters of Image, as the data
// "from Internet..." does.
void TestPictures::pictureFileNameShortened()
{
    QFETCH(QString, title);
    QFETCH(QVariant, id);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    const QString name = PictureFileName(title, id, source, 80);
    QCOMPARE(name, expected);
    // The cap holds for every row, not only where an exact name is expected.
    QVERIFY(name.size() <= 80);
}

void TestPictures::picturePath_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("expected");
    // Only a bare file name resolves inside the folder. Empty names, names with a folder part,
    // absolute paths and ".." give an empty path.
    QTest::newRow("plain name") << QStringLiteral("a_1.jpg") << QStringLiteral("/p/a_1.jpg");
    QTest::newRow("no picture") << QString() << QString();
    QTest::newRow("parent folder") << QStringLiteral("../secret.txt") << QString();
    QTest::newRow("sub folder") << QStringLiteral("x/a.jpg") << QString();
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << QString();
    QTest::newRow("dot dot") << QStringLiteral("..") << QString();
}

void TestPictures::picturePath()
{
    QFETCH(QString, image);
    QFETCH(QString, expected);
    QCOMPARE(PicturePath(QStringLiteral("/p/"), image), expected);
    // The folder with and without a trailing slash gives the same path.
    QCOMPARE(PicturePath(QStringLiteral("/p"), image), expected);
}

void TestPictures::attachCopiesAndNamesPicture()
{
    Fixture f;
    f.locate(12);
    const QByteArray bytes = pngBytes();
    // The pictures folder does not exist yet: it is made.
    QVERIFY(!QFileInfo::exists(f.images));
    // The source holds PNG bytes under a .JPG name; the returned name keeps the source's extension
    // as written.
    QCOMPARE(AttachPicture(f.dm, f.scan(QStringLiteral("Cover.JPG"), bytes), f.images),
             QStringLiteral("ejik_v_tumane_12.JPG"));
    // The copy is byte for byte the chosen file.
    QCOMPARE(f.bytesOf(f.images + QStringLiteral("ejik_v_tumane_12.JPG")), bytes);
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("Image")), QStringLiteral("ejik_v_tumane_12.JPG"));
    // Not saved: the user applies or cancels it.
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Edit);
    QCOMPARE(f.stored(12, QStringLiteral("Image")), QString());
    f.dm.tbMovies->post();
    QCOMPARE(f.stored(12, QStringLiteral("Image")), QStringLiteral("ejik_v_tumane_12.JPG"));
}

void TestPictures::secondPictureLeavesFirstFile()
{
    Fixture f;
    f.locate(12);
    // The first picture is saved with post, so the second attach starts from a saved row that
    // already names a file.
    AttachPicture(f.dm, f.scan(QStringLiteral("one.jpg"), "first"), f.images);
    f.dm.tbMovies->post();
    // The new name takes the new file's extension, so it does not collide with the first.
    QCOMPARE(AttachPicture(f.dm, f.scan(QStringLiteral("two.bmp"), "second"), f.images),
             QStringLiteral("ejik_v_tumane_12.bmp"));
    // Attaching a second picture does not delete the file the row named before.
    QCOMPARE(f.bytesOf(f.images + QStringLiteral("ejik_v_tumane_12.jpg")), QByteArray("first"));
    QCOMPARE(f.bytesOf(f.images + QStringLiteral("ejik_v_tumane_12.bmp")), QByteArray("second"));
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("Image")), QStringLiteral("ejik_v_tumane_12.bmp"));
}

void TestPictures::attachToNewMovieHasNoNumber()
{
    Fixture f;
    f.locate(12);
    f.dm.tbMovies->insert();
    f.dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("New one"));
    // The row has no Id yet, so the name ends with the bare underscore.
    QCOMPARE(AttachPicture(f.dm, f.scan(QStringLiteral("c.gif"), "gif"), f.images), QStringLiteral("new_one_.gif"));
    // Attaching does not save an inserted row; it stays in Insert.
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Insert);
    QVERIFY(QFileInfo::exists(f.images + QStringLiteral("new_one_.gif")));
}

void TestPictures::attachNeverWritesOverAFile()
{
    Fixture f;
    f.locate(14);
    QDir().mkpath(f.images);
    QFile old(f.images + QStringLiteral("gamma_14.png"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older and longer picture");
    old.close();
    // The file of that name (another catalogue's, or one a backup names) is left as it is: the new
    // picture takes a name of its own.
    QCOMPARE(AttachPicture(f.dm, f.scan(QStringLiteral("new.png"), "new"), f.images), QStringLiteral("gamma_14-2.png"));
    QCOMPARE(f.bytesOf(f.images + QStringLiteral("gamma_14.png")), QByteArray("an older and longer picture"));
    QCOMPARE(f.bytesOf(f.images + QStringLiteral("gamma_14-2.png")), QByteArray("new"));
    // The same file chosen again from the pictures folder stays whole; the copy is a third file.
    QCOMPARE(AttachPicture(f.dm, f.images + QStringLiteral("gamma_14-2.png"), f.images), QStringLiteral("gamma_14-3.png"));
    QCOMPARE(f.bytesOf(f.images + QStringLiteral("gamma_14-2.png")), QByteArray("new"));
    QCOMPARE(f.bytesOf(f.images + QStringLiteral("gamma_14-3.png")), QByteArray("new"));
}

void TestPictures::attachFailureChangesNothing()
{
    Fixture f;
    f.locate(13);
    // A file that is not there.
    QVERIFY_THROWS_EXCEPTION(Error, AttachPicture(f.dm, f.scans + QStringLiteral("gone.jpg"), f.images));
    // Beta's earlier name stays, and the row is not put into editing.
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("Image")), QStringLiteral("beta_13.jpg"));
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
    // No partial copy is left. The folder need not exist, and a missing folder also lists nothing.
    QVERIFY(QDir(f.images).entryList(QDir::Files).isEmpty());
}

void TestPictures::attachLongTitleShortened()
{
    Fixture f;
    f.locate(13);
    f.dm.tbMovies->edit();
    // The title is 90 characters. With "_13.jpg" taking 7, the title part is cut to 73 and the
    // name is 80.
    f.dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("A Very Long Title ").repeated(5));
    const QString name = AttachPicture(f.dm, f.scan(QStringLiteral("c.jpg"), "c"), f.images);
    QCOMPARE(name.size(), 80);
    QVERIFY2(name.startsWith(QStringLiteral("a_very_long_title_a_very_long_title_")), qPrintable(name));
    QVERIFY2(name.endsWith(QStringLiteral("_13.jpg")), qPrintable(name));
    QCOMPARE(f.bytesOf(f.images + name), QByteArray("c"));
    f.dm.tbMovies->post();
    QCOMPARE(f.stored(13, QStringLiteral("Image")), name);
}

void TestPictures::attachRefusesTypesNotShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Windows metafile") << QStringLiteral("c.wmf");
    QTest::newRow("enhanced metafile, capitals") << QStringLiteral("c.EMF");
    QTest::newRow("unknown extension") << QStringLiteral("c.xyz");
    QTest::newRow("no extension") << QStringLiteral("cover");
}

// A picture the program could not show is refused before anything is copied or changed, and the open
// dialog does not offer it.
void TestPictures::attachRefusesTypesNotShown()
{
    QFETCH(QString, file);
    Fixture f;
    f.locate(13);
    try {
        // The file holds four fixed bytes under each row's name; only the name decides the
        // outcome.
        AttachPicture(f.dm, f.scan(file, QByteArray("\xd7\xcd\xc6\x9a", 4)), f.images);
        QFAIL("the picture was taken");
    } catch (const Error& e) {
        // The message carries both the reason and the chosen file's path.
        QVERIFY2(e.message().contains(QStringLiteral("unsupported picture format")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
    }
    QVERIFY(QDir(f.images).entryList(QDir::Files).isEmpty());
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("Image")), QStringLiteral("beta_13.jpg"));
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
    // IsPictureType decides by extension in any case; "c.JPG" passes while the rows' names do not.
    QVERIFY(!IsPictureType(file));
    QVERIFY(IsPictureType(QStringLiteral("c.JPG")));
}

void TestPictures::removePicture_data()
{
    // image is the name stored for Beta; fileThere says whether that file is created; deleted says
    // whether RemovePicture should report a file to delete.
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("file there") << QStringLiteral("beta_13.jpg") << true << true;
    QTest::newRow("file already gone") << QStringLiteral("beta_13.jpg") << false << false;
    QTest::newRow("no picture") << QString() << false << false;
    QTest::newRow("name outside the folder") << QStringLiteral("../outside.jpg") << false << false;
}

void TestPictures::removePicture()
{
    QFETCH(QString, image);
    QFETCH(bool, fileThere);
    QFETCH(bool, deleted);
    Fixture f;
    // The folder is taken from dm itself, the one RemovePicture works in, rather than Fixture's
    // images.
    const QString images = QDir::cleanPath(f.dm.ImagesFolder()) + QLatin1Char('/');
    QDir().mkpath(images);
    // A file beside the pictures folder that a stored name points at.
    QFile outside(QFileInfo(images + QStringLiteral("../outside.jpg")).absoluteFilePath());
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    if (fileThere) {
        QFile file(images + image);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    f.locate(13);
    f.dm.tbMovies->edit();
    f.dm.tbMovies->setFieldValue(QStringLiteral("Image"), image);
    f.dm.tbMovies->post();

    // Cancel keeps the picture and its file.
    QCOMPARE(RemovePicture(f.dm).isEmpty(), !deleted);
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("Image")), QString());
    f.dm.tbMovies->cancel();
    // Lets any queued work run, so the checks below would catch a file deleted on cancel.
    QCoreApplication::processEvents();
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("Image")), image);
    QCOMPARE(QFileInfo::exists(images + QStringLiteral("beta_13.jpg")), fileThere);

    // The file stays until the movie is saved without it: a program killed before that finds it.
    const QString path = RemovePicture(f.dm);
    QCOMPARE(path, deleted ? images + image : QString());
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("Image")), QString());
    // Removing leaves the row in Edit; nothing is saved yet.
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Edit);
    QCoreApplication::processEvents();
    QCOMPARE(QFileInfo::exists(images + QStringLiteral("beta_13.jpg")), fileThere);
    f.dm.tbMovies->post();
    QCoreApplication::processEvents();
    // Only after post and the event loop has run is the file gone. For rows that never had it,
    // this holds trivially.
    QVERIFY(!QFileInfo::exists(images + QStringLiteral("beta_13.jpg")));
    // The name outside the folder never reaches the file it points at.
    QVERIFY(outside.exists());
    QCOMPARE(f.stored(13, QStringLiteral("Image")), QString());
}

// A movie deleted, or a disk with its movies, takes the picture files with it once the delete is
// saved; a file another movie still names stays, and a delete rolled back keeps them all.
void TestPictures::deletedMovieTakesItsPicture()
{
    Fixture f;
    const QString images = QDir::cleanPath(f.dm.ImagesFolder()) + QLatin1Char('/');
    QDir().mkpath(images);
    // Empty files stand in for Beta's, Gamma's and one shared picture.
    for (const char* name : {"beta_13.jpg", "gamma_14.jpg", "shared.jpg"}) {
        QFile file(images + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    {
        Database& db = f.dm.database();
        db.exec(QStringLiteral("UPDATE Films SET Image = 'gamma_14.jpg' WHERE Id = 14"));
        // Delta on disk 1 and Epsilon on disk 2 both name shared.jpg.
        db.exec(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain, Image) VALUES "
                               "(15, 1, 'Delta', 'shared.jpg'), (16, 2, 'Epsilon', 'shared.jpg')"));
        // The rows were changed behind dm's back, so its tables are reopened to see them.
        f.dm.reopenRecordTables();
    }

    // Deleted inside a transaction that is rolled back: the movie and its file stay.
    f.locate(13);
    // The removal happens inside a transaction that is then rolled back.
    f.dm.database().begin();
    f.dm.tbMovies->remove();
    QCoreApplication::processEvents();
    f.dm.database().rollback();
    // What waited for the transaction to end has looked again by now.
    QTest::qWait(200);
    QVERIFY(QFileInfo::exists(images + QStringLiteral("beta_13.jpg")));
    // Brings Beta back into the table after the rolled-back removal.
    f.dm.tbMovies->refresh();

    f.locate(13);
    f.dm.tbMovies->remove();
    // The file is deleted from the event loop, not inside remove: it is still there right after
    // and gone once events are processed.
    QVERIFY(QFileInfo::exists(images + QStringLiteral("beta_13.jpg")));
    QCoreApplication::processEvents();
    QVERIFY(!QFileInfo::exists(images + QStringLiteral("beta_13.jpg")));

    // Disk 2 holds Gamma and Epsilon; Delta on disk 1 still names the shared file.
    // The backup taken before the disk's movies are deleted names Gamma's picture: it stays, so that the
    // backup restored shows it. Without that backup it would go.
    QVERIFY(f.dm.tbDisks->locate(QStringLiteral("Id"), 2));
    // Removing disk 2 also removes Gamma and Epsilon.
    f.dm.tbDisks->remove();
    QCoreApplication::processEvents();
    QVERIFY(QFileInfo::exists(images + QStringLiteral("gamma_14.jpg")));
    QVERIFY(Backups::picturesOfBackups(f.dm.cataloguePath(), f.dm.backupFolder()).contains(QStringLiteral("gamma_14.jpg")));
    QVERIFY(QFileInfo::exists(images + QStringLiteral("shared.jpg")));
}

void TestPictures::loadPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // size is the size expected of the image read; it is ignored when an error is expected.
    QTest::addColumn<QString>("error"); // a part of the message, or empty when it reads
    QTest::addColumn<QSize>("size");

    // Qt writes no GIF: a red dot of one pixel, written out.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                         ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                         35);
    const QSize small(4, 3);
    // Each readable row expects the 4 x 3 image that pictureBytes encodes.
    QTest::newRow("PNG") << QStringLiteral("a.png") << pngBytes() << QString() << small;
    // The extension is matched in any case.
    QTest::newRow("PNG bytes under a capital extension") << QStringLiteral("a.PNG") << pngBytes() << QString() << small;
    QTest::newRow("JPEG") << QStringLiteral("a.jpeg") << pictureBytes("JPEG") << QString() << small;
    QTest::newRow("bitmap") << QStringLiteral("a.bmp") << pictureBytes("BMP") << QString() << small;
    QTest::newRow("icon") << QStringLiteral("a.ico") << pictureBytes("ICO") << QString() << small;
    QTest::newRow("GIF") << QStringLiteral("a.gif") << gif << QString() << QSize(1, 1);
    QTest::newRow("WebP") << QStringLiteral("a.webp") << pictureBytes("WEBP") << QString() << small;
    // A photograph larger than any screen is read at most at the default size, not refused.
    const QByteArray large = largeJpeg(9000, 9000);
    // Needs ffmpeg on the path; without it the data function fails here.
    QVERIFY(!large.isEmpty());
    // A 9000 x 9000 image comes back at DefaultShownSize.
    QTest::newRow("9000 x 9000 JPEG") << QStringLiteral("large.jpg") << large << QString() << DefaultShownSize;
    // The header claims 30000 x 30000, and the message repeats those numbers.
    QTest::newRow("past the limit of pixels") << QStringLiteral("huge.jpg") << jpegClaiming(30000, 30000)
                                              << QStringLiteral("is 30000 x 30000 pixels") << QSize();
    QTest::newRow("damaged JPEG") << QStringLiteral("b.jpg") << QByteArray("not a picture")
                                  << QStringLiteral("cannot be read") << QSize();
    QTest::newRow("metafile") << QStringLiteral("c.wmf") << QByteArray("\xd7\xcd\xc6\x9a", 4)
                              << QStringLiteral("unsupported picture format") << QSize();
    // Valid PNG bytes under an unknown extension are still refused: the extension decides the
    // format.
    QTest::newRow("unknown extension") << QStringLiteral("d.xyz") << pngBytes()
                                       << QStringLiteral("unsupported picture format") << QSize();
}

void TestPictures::loadPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QSize, size);
    Fixture f;
    const QString file = f.scan(name, bytes);
    try {
        const QImage image = LoadPicture(file);
        // Fails when a row that expects an error is read without one.
        QVERIFY2(error.isEmpty(), "the picture was read");
        QCOMPARE(image.size(), size);
    } catch (const Error& e) {
        // Fails when a row that expects a picture throws.
        QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
}

void TestPictures::existingMovieFile_data()
{
    QTest::addColumn<QString>("pathFile");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("found");
    QTest::newRow("both empty") << QString() << QString() << false;
    // "<scans>" is replaced at run time, because the scans folder exists only once Fixture is
    // built.
    QTest::newRow("the file") << QStringLiteral("<scans>") << QStringLiteral("film.avi") << true;
    QTest::newRow("a file not there") << QStringLiteral("<scans>") << QStringLiteral("other.avi") << false;
    // An existing folder with no file name does not count as found.
    QTest::newRow("the folder alone") << QStringLiteral("<scans>") << QString() << false;
}

void TestPictures::existingMovieFile()
{
    QFETCH(QString, pathFile);
    QFETCH(QString, fileName);
    QFETCH(bool, found);
    Fixture f;
    // The only file present is film.avi in the scans folder.
    f.scan(QStringLiteral("film.avi"), "video");
    pathFile.replace(QStringLiteral("<scans>"), f.scans);
    const QString path = ExistingMovieFile(pathFile, fileName);
    // A found file is returned as the folder followed by the name; scans already ends with a
    // slash.
    QCOMPARE(path, found ? f.scans + fileName : QString());
}

void TestPictures::moveToSameDiskPostsRow()
{
    Fixture f;
    f.locate(13);
    // A title typed and not yet saved is saved with the move.
    f.dm.tbMovies->edit();
    f.dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Beta, renamed"));
    // Beta is already on disk 1, yet the move still saves the pending title.
    MoveMovieToDisk(f.dm, 1);
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
    QCOMPARE(f.stored(13, QStringLiteral("IdDisk")), QStringLiteral("1"));
    QCOMPARE(f.stored(13, QStringLiteral("NameMain")), QStringLiteral("Beta, renamed"));
    // Disk 1 still shows both its movies, and the current row stays on Beta.
    QCOMPARE(f.dm.tbMovies->recordCount(), 2);
    QCOMPARE(f.dm.tbMovies->fieldValue(QStringLiteral("Id")).toInt(), 13);
}

void TestPictures::moveToOtherDisk()
{
    Fixture f;
    f.locate(12);
    // Moves the first movie of disk 1 to disk 2.
    MoveMovieToDisk(f.dm, 2);
    QCOMPARE(f.stored(12, QStringLiteral("IdDisk")), QStringLiteral("2"));
    // The movie left the movies of the current disk.
    QCOMPARE(f.dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt(), 1);
    // The current disk stays disk 1, and its movies now list only Beta.
    QCOMPARE(f.dm.tbMovies->columnValues(QStringLiteral("NameMain")), QStringList{QStringLiteral("Beta")});
    // A new movie goes to the chosen disk when it is saved.
    f.dm.tbMovies->insert();
    f.dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Fresh"));
    // The unsaved new row is saved by the move with IdDisk 2; it is found by title because its Id
    // is not known here.
    MoveMovieToDisk(f.dm, 2);
    QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT IdDisk FROM Films WHERE NameMain = 'Fresh'")),
             QStringList{QStringLiteral("2")});
}

void TestPictures::moveToUnknownDisk()
{
    Fixture f;
    f.locate(12);
    // No disk has Id 99, so the move throws.
    QVERIFY_THROWS_EXCEPTION(Error, MoveMovieToDisk(f.dm, 99));
    QCOMPARE(f.stored(12, QStringLiteral("IdDisk")), QStringLiteral("1"));
    // The failed move leaves the saved disk unchanged and the table out of editing.
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
}

void TestPictures::cliVerbs()
{
    Fixture f;
    const QString file = f.scan(QStringLiteral("Cover.JPG"), "jpeg bytes");
    // The command-line verbs use the application's pictures folder rather than Fixture's images.
    const QString images = AppPaths::imagesFolder();

    // The file holds text, not a JPEG; attach accepts it by its extension and copies it unread.
    auto run = test::runCli(f.env, {QStringLiteral("attach-picture"), f.path, QStringLiteral("12"), file});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out.trimmed(), QStringLiteral("ejik_v_tumane_12.JPG"));
    QCOMPARE(f.bytesOf(images + QStringLiteral("ejik_v_tumane_12.JPG")), QByteArray("jpeg bytes"));
    // Unlike AttachPicture on the table, the verb leaves the name saved in the database.
    QCOMPARE(f.stored(12, QStringLiteral("Image")), QStringLiteral("ejik_v_tumane_12.JPG"));

    run = test::runCli(f.env, {QStringLiteral("remove-picture"), f.path, QStringLiteral("12")});
    QCOMPARE(run.code, 0);
    // The output reports whether a file was deleted.
    QCOMPARE(run.out.trimmed(), QStringLiteral("file\tdeleted"));
    QVERIFY(!QFileInfo::exists(images + QStringLiteral("ejik_v_tumane_12.JPG")));
    QCOMPARE(f.stored(12, QStringLiteral("Image")), QString());
    // Beta's file was never there.
    run = test::runCli(f.env, {QStringLiteral("remove-picture"), f.path, QStringLiteral("13")});
    QCOMPARE(run.code, 0);
    // A stored name whose file is missing is not an error: exit code 0 with "none".
    QCOMPARE(run.out.trimmed(), QStringLiteral("file\tnone"));

    run = test::runCli(f.env, {QStringLiteral("move-movie"), f.path, QStringLiteral("13"), QStringLiteral("2")});
    QCOMPARE(run.code, 0);
    // The output includes the moved row, with its new IdDisk.
    QVERIFY(run.out.contains(QStringLiteral("IdDisk\t2")));
    QCOMPARE(f.stored(13, QStringLiteral("IdDisk")), QStringLiteral("2"));
    run = test::runCli(f.env, {QStringLiteral("move-movie"), f.path, QStringLiteral("13"), QStringLiteral("77")});
    // No disk has Id 77: the verb fails with a message on standard error, and the saved disk stays
    // 2.
    QVERIFY(run.code != 0);
    QVERIFY(!run.err.isEmpty());
    QCOMPARE(f.stored(13, QStringLiteral("IdDisk")), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestPictures)
#include "test_pictures.moc"
