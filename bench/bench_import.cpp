// Importing a large Tellico collection into a fresh catalogue.
//
//   bench_import [ENTRIES]
//
// Writes a collection of ENTRIES video entries (default 10000): each with a title, an alternative
// title, year, two genres, a director, a studio, five cast rows from a pool of 3000 names, a plot of
// some 400 characters, running time, rating, one of 200 locations, and for every tenth entry a small
// cover picture held in the document. Times reading the document and storing it (one transaction,
// after the backup) and prints what was stored.
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/progress.h"
#include "import/importbatch.h"
#include "import/tellico.h"

#include "benchutil.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamWriter>

using namespace reelnook;
using namespace reelnook::bench;

namespace {

// Generates a Tellico XML collection in memory, writes it into a temporary folder, copies the
// Empty.rnk template from beside the executable into a fresh catalogue, and opens it. It then
// times ReadTellicoFile and ApplyImport separately and together. collection() writes every entry
// first and a single images section after them. Entries reference covers by id, and coverPng
// supplies the picture bytes for each of those ids, so the two loops must keep the same cover
// naming and the same step of ten.
QTextStream out(stdout);

// Draws a 40 by 60 image in one colour of hue i % 360, so covers 0 and 360 look alike, and returns
// its PNG bytes. If saving fails, the returned array is empty.
QByteArray coverPng(int i)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the whole document in one byte array, so memory grows with the number of entries. Zero or
// negative entries give a collection with no entries and an empty images element.
QByteArray collection(int entries)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("tellico"));
    xml.writeDefaultNamespace(QStringLiteral("http://periapsis.org/tellico/"));
    xml.writeAttribute(QStringLiteral("syntaxVersion"), QStringLiteral("11"));
    xml.writeStartElement(QStringLiteral("collection"));
    xml.writeAttribute(QStringLiteral("title"), QStringLiteral("Benchmark"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("3"));
    // The Cyrillic text and the ampersand exercise non-ASCII and escaped characters;
    // QXmlStreamWriter escapes the ampersand when it writes it.
    const QString plot = QStringLiteral("Фильм о том, как герой ищет правду в большом городе & находит её. ").repeated(6);
    const QStringList genres{QStringLiteral("Drama"), QStringLiteral("Комедия"), QStringLiteral("Thriller"), QStringLiteral("Боевик"),
                             QStringLiteral("Western"), QStringLiteral("Фантастика")};
    // The values cycle with i. The year is 1930 + i % 95, so i = 100 gives 1935. The two genres
    // are i % 6 and (i + 1) % 6, so an entry's two genres always differ.
    for (int i = 0; i < entries; ++i) {
        xml.writeStartElement(QStringLiteral("entry"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(i + 1));
        xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Фильм номер %1").arg(i));
        xml.writeStartElement(QStringLiteral("alttitles"));
        xml.writeStartElement(QStringLiteral("alttitle"));
        xml.writeTextElement(QStringLiteral("column"), QStringLiteral("Movie number %1").arg(i));
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("year"), QString::number(1930 + i % 95));
        xml.writeStartElement(QStringLiteral("genres"));
        xml.writeTextElement(QStringLiteral("genre"), genres[i % genres.size()]);
        xml.writeTextElement(QStringLiteral("genre"), genres[(i + 1) % genres.size()]);
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("directors"));
        xml.writeTextElement(QStringLiteral("director"), QStringLiteral("Режиссёр %1").arg(i % 700));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("studios"));
        xml.writeTextElement(QStringLiteral("studio"), QStringLiteral("Studio %1").arg(i % 90));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("casts"));
        for (int a = 0; a < 5; ++a) {
            xml.writeStartElement(QStringLiteral("cast"));
            // Actor numbers are (i * 7 + a * 613) % 3000, so for i = 1 they are 7, 620, 1233, 1846
            // and 2459. No multiple of 613 from 613 to 2452 is divisible by 3000, so the five
            // names of an entry are always distinct.
            xml.writeTextElement(QStringLiteral("column"), QStringLiteral("Актёр %1").arg((i * 7 + a * 613) % 3000));
            xml.writeTextElement(QStringLiteral("column"), QStringLiteral("Role %1").arg(a));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("plot"), plot);
        xml.writeTextElement(QStringLiteral("running-time"), QString::number(80 + i % 90));
        xml.writeTextElement(QStringLiteral("rating"), QString::number(1 + i % 5));
        xml.writeTextElement(QStringLiteral("location"), QStringLiteral("Shelf %1").arg(i % 200));
        // Only entries whose index is a multiple of ten name a cover. The id written here must
        // match the one the images loop below writes.
        if (i % 10 == 0)
            xml.writeTextElement(QStringLiteral("cover"), QStringLiteral("cover%1.png").arg(i));
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("images"));
    // This loop starts at 0 and steps by ten, like the test above, so each referenced cover gets
    // exactly one image. For example, 25 entries give images cover0, cover10 and cover20.
    for (int i = 0; i < entries; i += 10) {
        xml.writeStartElement(QStringLiteral("image"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("cover%1.png").arg(i));
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("PNG"));
        // Base64 output is ASCII, so the Latin-1 conversion keeps it unchanged.
        xml.writeCharacters(QString::fromLatin1(coverPng(i).toBase64()));
        xml.writeEndElement();
    }
    // Closes the images, collection and tellico elements in reverse order of opening.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A non-numeric argument converts to 0 and produces an empty collection.
    const int entries = args.size() > 1 ? args[1].toInt() : 10000;
    // The template must sit next to the executable. If it does not, the copy below throws and the
    // program exits with status 1.
    const QString templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/Empty.rnk");
    try {
        QTemporaryDir dir;
        // These are set before the catalogue is opened or anything is imported, so that code using
        // the standard locations looks under the temporary folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        const QByteArray xml = collection(entries);
        const QString file = dir.filePath(QStringLiteral("bench.xml"));
        QFile f(file);
        // A short write counts as a failure, just as a failed open does.
        if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
            throw Error(QStringLiteral("cannot write %1").arg(file));
        f.close();
        out << QStringLiteral("collection of %1 entries, %2 MB\n").arg(entries).arg(fmt(double(xml.size()) / 1e6));

        const QString catalogue = dir.filePath(QStringLiteral("bench.rnk"));
        // QFile::copy does not overwrite an existing file. The temporary folder is new, so the
        // target is absent.
        if (!QFile::copy(templatePath, catalogue))
            throw Error(QStringLiteral("cannot copy the template %1").arg(templatePath));
        TdmSource dm;
        dm.openCatalogue(catalogue);

        // The total covers only reading and storing; generating and writing the XML are outside
        // it.
        QElapsedTimer total;
        total.start();
        QElapsedTimer timer;
        timer.start();
        const import::TImportBatch batch = import::ReadTellicoFile(file);
        const double readMs = ms(timer);
        timer.restart();
        TNullProgress progress;
        const import::TImportSummary s = import::ApplyImport(dm, batch, {}, progress);
        const double storeMs = ms(timer);
        out << QStringLiteral("read the document     %1 ms\n").arg(fmt(readMs), 9);
        out << QStringLiteral("store (with backup)   %1 ms\n").arg(fmt(storeMs), 9);
        // The goal is only printed, never checked against the measured time.
        out << QStringLiteral("import in all         %1 ms  (goal: at most 5000 ms for 10000 entries)\n").arg(fmt(ms(total)), 9);
        out << QStringLiteral("stored: %1 movies, %2 disks, %3 actors, %4 genres, %5 pictures; %6 skipped\n")
                   .arg(s.movies)
                   .arg(s.disks)
                   .arg(s.actors)
                   .arg(s.genres)
                   .arg(s.pictures)
                   .arg(s.skipped.size());
        out << QStringLiteral("peak memory %1 MB\n").arg(fmt(peakRssMb()));
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_import: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
