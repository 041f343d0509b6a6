/*
 * Keeps movie pictures as files in the pictures folder and their names in the Image field of
 * dm.tbMovies. AttachPicture builds a name from title and Id (PictureFileName), moves it off any
 * taken name (FreePictureName), copies the file in through TFileWriter (CopyPicture) and only then
 * sets Image. RemovePicture only empties Image. PicturePath is the one way a stored name becomes a
 * path. LoadPicture reads a file by its extension and refuses or scales down large pictures.
 */
#include "media/pictures.h"

#include "catalogue/backups.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"
#include "text/funcstr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <cerrno>

namespace reelnook::pictures {

namespace {

const QString kImage = QStringLiteral("Image");

// Adds a slash only when missing, so "pics" and "pics/" both give "pics/".
QString folderPath(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The movie is put into editing unless it is being entered.
void startEditing(TDataSet* movies)
{
    // An inactive table or a table with no current record throws before edit() is tried.
    if (!movies->isActive() || movies->recNo() < 0)
        throw Error(TR("There is no movie to change."));
    if (!movies->isEditing())
        movies->edit();
}

} // namespace

QString PictureFileName(const QString& title, const QVariant& id, const QString& sourceFile, int maxLength)
{
    const QString name = QFileInfo(sourceFile).fileName();
    // The last dot of the file name alone counts, so a dotted folder never gives the extension:
    // "Heat.2.JPG" gives ".JPG", and "Heat" gives none.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    const QString number = id.isNull() ? QString() : QString::number(id.toLongLong());
    const QString suffix = QLatin1Char('_') + number + extension;
    QString part = funcStr::Transliterate(title);
    // With suffix "_12.jpg" (7 characters) and maxLength 16, a 20-character title part is cut to
    // 9. When the suffix alone exceeds maxLength, the part becomes empty and the name stays too
    // long; AttachPicture's normalize refuses it.
    if (maxLength > 0 && part.size() + suffix.size() > maxLength)
        part.truncate(qMax<qsizetype>(0, maxLength - suffix.size()));
    return part + suffix;
}

bool IsPictureType(const QString& file)
{
    // Only the lower-cased extension is compared with Qt's reader formats, so ".JPG" passes and
    // the content is never looked at.
    return QImageReader::supportedImageFormats().contains(QFileInfo(file).suffix().toLower().toLatin1());
}

QString PicturePath(const QString& folder, const QString& image)
{
    // Refusing empty names, ".", "..", slashes and NUL keeps the result directly inside folder.
    if (image.isEmpty() || image == QLatin1String(".") || image == QLatin1String("..") ||
        image.contains(QLatin1Char('/')) || image.contains(QChar(0)))
        return {};
    return folderPath(folder) + image;
}

QString FreePictureName(const QString& folder, const QString& name, int maxLength)
{
    const QString dir = folderPath(folder);
    const auto taken = [&](const QString& candidate) {
        const QFileInfo file(dir + candidate);
        // A broken link is not found by exists(), so isSymLink is needed to count it as taken too.
        return file.exists() || file.isSymLink();
    };
    if (!taken(name))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0, so a name starting with a dot has no extension.
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // The title part gives way; the movie's Id ("_12") stays whole.
    const qsizetype underscore = stem.lastIndexOf(QLatin1Char('_'));
    // "Heat_12.jpg", when taken, gives "Heat_12-2.jpg", then "Heat_12-3.jpg" and so on. The loop
    // ends only on a free name, and the title keeps at least one character.
    const QString title = underscore > 0 ? stem.left(underscore) : stem;
    const QString id = underscore > 0 ? stem.mid(underscore) : QString();
    for (int n = 2;; ++n) {
        const QString tail = id + QLatin1Char('-') + QString::number(n) + extension;
        QString head = title;
        if (maxLength > 0 && head.size() + tail.size() > maxLength)
            head = head.left(qMax<qsizetype>(1, maxLength - tail.size()));
        if (!taken(head + tail))
            return head + tail;
    }
}

QStringList OrphanPictures(const QString& folder, const QStringList& cataloguePaths)
{
    QSet<QString> named;
    for (const QString& path : cataloguePaths) {
        // Names kept by the catalogue's backups count as used, so their files are never listed.
        named.unite(Backups::pictureNames(path));
        named.unite(Backups::picturesOfBackups(path));
    }
    QStringList orphans;
    // Hidden files are included; only those with a picture extension are checked.
    for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (IsPictureType(file) && !named.contains(file))
            orphans << file;
    return orphans;
}

void CopyPicture(const QString& sourceFile, const QString& folder, const QString& fileName)
{
    const QString target = PicturePath(folder, fileName);
    if (target.isEmpty())
        throw Error(TR("\"%1\" is not a file name.").arg(fileName));
    if (!QDir().mkpath(folder))
        throw Error(TR("The folder \"%1\" cannot be made.").arg(QDir::toNativeSeparators(folder)));
    QFile source(sourceFile);
    // Folders and missing files are refused before open.
    if (!QFileInfo(sourceFile).isFile() || !source.open(QIODevice::ReadOnly))
        throw Error(TR("The file \"%1\" cannot be read.").arg(QDir::toNativeSeparators(sourceFile)));
    // Written under a temporary name and given its own only while no file, and no link, has it.
    TFileWriter out(target);
    QByteArray chunk;
    // Reads 1 MB at a time; a failed write stops the loop.
    while (!(chunk = source.read(1 << 20)).isEmpty())
        if (!out.write(chunk))
            break;
    // On a read error the writer is cancelled and commitNew is never reached, so the target name
    // is not given to a partial copy.
    if (source.error() != QFileDevice::NoError) {
        out.cancel();
        throw Error(TR("The file \"%1\" cannot be read.").arg(QDir::toNativeSeparators(sourceFile)));
    }
    try {
        out.commitNew();
    } catch (const Error&) {
        // EEXIST means the name was taken after FreePictureName chose it. It becomes a message
        // naming the picture; any other error propagates unchanged.
        if (out.errorCode() == EEXIST)
            throw Error(TR("A picture named \"%1\" is there already; nothing was written over it.").arg(fileName));
        throw;
    }
}

QString AttachPicture(TdmSource& dm, const QString& sourceFile, const QString& folder)
{
    TDataSet* movies = dm.tbMovies;
    if (!movies->isActive() || movies->recNo() < 0)
        throw Error(TR("There is no movie to change."));
    // Runs before the type check and the copy, so a catalogue that takes no change copies nothing.
    if (!movies->canModify())
        startEditing(movies); // says why the catalogue takes no change
    if (!IsPictureType(sourceFile))
        throw Error(TR("The picture \"%1\" is in an unsupported picture format.").arg(QDir::toNativeSeparators(sourceFile)));
    const QString name = FreePictureName(folder,
                                         PictureFileName(movies->fieldText(QStringLiteral("NameMain")),
                                                         movies->fieldValue(QStringLiteral("Id")), sourceFile,
                                                         movies->field(kImage).size),
                                         movies->field(kImage).size);
    // A name the column cannot hold even so (an extension as long as the column) is refused before the
    // file is copied.
    TDataSet::normalize(movies->field(kImage), name);
    // The copy comes before Image is set, so a failed copy leaves the movie's fields as they were.
    CopyPicture(sourceFile, folder, name);
    startEditing(movies);
    movies->setFieldValue(kImage, name);
    return name;
}

QString RemovePicture(TdmSource& dm)
{
    TDataSet* movies = dm.tbMovies;
    startEditing(movies);
    // The path must be taken before clearField, which loses the name.
    const QString path = PicturePath(dm.ImagesFolder(), movies->fieldText(kImage));
    // The file stays until the movie is saved without it.
    movies->clearField(kImage);
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

QImage LoadPicture(const QString& path, const QSize& shownAt)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!QImageReader::supportedImageFormats().contains(format))
        throw Error(TR("The picture \"%1\" is in an unsupported picture format.").arg(shown));
    QImageReader reader(path, format);
    // The extension alone decides the format, so a file whose content does not match it fails in
    // read().
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    // A large picture is read at the size it is shown at, never whole: a photograph of 9000 x 9000
    // pixels would take 300 MB.
    const QSize full = reader.size();
    // reader.size() comes from the header. An unknown size skips both checks and the picture is
    // read whole. 30000 x 20000 = 600 million pixels is refused.
    if (full.isValid() && qint64(full.width()) * full.height() > MaxPicturePixels)
        throw Error(TR("The picture \"%1\" is %2 x %3 pixels: the program shows pictures of up to %4 million pixels.")
                        .arg(shown)
                        .arg(full.width())
                        .arg(full.height())
                        .arg(MaxPicturePixels / 1000000));
    if (full.isValid() && shownAt.isValid() && (full.width() > shownAt.width() || full.height() > shownAt.height()))
        reader.setScaledSize(full.scaled(shownAt, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        throw Error(TR("The picture \"%1\" cannot be read: %2").arg(shown, reader.errorString()));
    return image;
}

QString ExistingMovieFile(const QString& pathFile, const QString& fileName)
{
    // pathFile is joined as given, so it must end with its separator. A folder is not a file and
    // gives empty.
    const QString path = pathFile + fileName;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return path;
}

} // namespace reelnook::pictures
