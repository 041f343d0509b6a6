/*
 * Records and reads back the identity of a movie's file on disk: folder and name as raw bytes,
 * size, and modification time in nanoseconds. IdentifyFile takes it from stat, and FileIdentities
 * stores it in FilmFiles by movie id. When reading it back joined to Films, FileIdentities returns
 * it only while the movie row's folder and name still match, each cut to its column's width. The
 * size helpers turn byte counts into the texts shown.
 */
#include "media/fileidentity.h"

#include "catalogue/schema.h"
#include "catalogue/sqlite.h"
#include "common/i18n.h"
#include "media/infoavi.h"
#include "media/scan.h"

#include <QFile>

#include <sys/stat.h>

namespace reelnook {

namespace {

int columnWidth(const char* column)
{
    const ColumnDef* c = Schema::column(QStringLiteral("Films"), QLatin1String(column));
    // 0 when the schema has no such column.
    return c ? c->size : 0;
}

// Whether an identity still describes the movie row that holds folder and name (the user may have
// retyped them, or moved the movie's file by hand).
bool describes(const TFileIdentity& id, const QString& folder, const QString& name)
{
    // Static: the widths are looked up once.
    static const int folderWidth = columnWidth("PathFile");
    static const int nameWidth = columnWidth("FileName");
    // The raw bytes are decoded and cut to the column width before being compared with the row's
    // texts.
    return CutToLength(QFile::decodeName(id.folder), folderWidth) == folder &&
           CutToLength(QFile::decodeName(id.name), nameWidth) == name;
}

// Reads four columns from first on: folder bytes, name bytes, size, modified.
TFileIdentity fromRow(Statement& st, int first)
{
    TFileIdentity id;
    id.folder = st.value(first).toByteArray();
    id.name = st.value(first + 1).toByteArray();
    id.size = st.int64(first + 2);
    id.modified = st.int64(first + 3);
    return id;
}

} // namespace

std::optional<TFileIdentity> IdentifyFile(const QByteArray& path)
{
    struct stat st = {};
    // stat follows links; anything that is not a regular file gives nothing.
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    TFileIdentity id;
    // "/a/b.mkv" gives folder "/a/" and name "b.mkv"; with no slash, lastIndexOf gives -1, the
    // folder is empty and the name is the whole path.
    const qsizetype slash = path.lastIndexOf('/');
    id.folder = path.left(slash + 1);
    id.name = path.mid(slash + 1);
    id.size = qint64(st.st_size);
    // Example: 2 s and 5 ns give 2000000005.
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return id;
}

qint32 SizeInMebibytes(qint64 bytes)
{
    if (bytes <= 0)
        return 0;
    // The count is passed as decimal text; a failed conversion gives 0.
    return infoavi::bytesToMebibytes(QString::number(bytes)).value_or(0);
}

QString SizeText(qint64 bytes, qint32 storedMebibytes)
{
    // A negative count means the bytes are unknown, so the stored mebibytes are shown, with 0
    // shown as "< 1 MB".
    if (bytes < 0)
        return storedMebibytes == 0 ? TR("< 1 MB") : TR("%1 MB").arg(storedMebibytes);
    if (bytes < 1024 * 1024)
        return TR("%1 KB").arg(bytes == 0 ? 0 : qMax<qint64>(1, (bytes + 512) / 1024));
    return TR("%1 MB").arg(SizeInMebibytes(bytes));
}

namespace FileIdentities {

QHash<qint64, TFileIdentity> ofDisk(Database& db, qint64 diskId)
{
    QHash<qint64, TFileIdentity> found;
    Statement st = db.prepare(QStringLiteral(
        "SELECT f.Id, f.PathFile, f.FileName, i.FolderBytes, i.NameBytes, i.SizeBytes, i.Modified "
        "FROM Films f JOIN FilmFiles i ON i.IdFilm = f.Id WHERE f.IdDisk = ?"));
    st.bind(1, diskId);
    while (st.step()) {
        const TFileIdentity id = fromRow(st, 3);
        // Movies whose folder or name no longer match their identity are left out.
        if (describes(id, st.text(1), st.text(2)))
            found.insert(st.int64(0), id);
    }
    return found;
}

TFileIdentity ofMovie(Database& db, qint64 movieId)
{
    Statement st = db.prepare(QStringLiteral(
        "SELECT f.PathFile, f.FileName, i.FolderBytes, i.NameBytes, i.SizeBytes, i.Modified "
        "FROM Films f JOIN FilmFiles i ON i.IdFilm = f.Id WHERE f.Id = ?"));
    st.bind(1, movieId);
    // A movie with no FilmFiles row gives an empty identity.
    if (!st.step())
        return {};
    const TFileIdentity id = fromRow(st, 2);
    return describes(id, st.text(0), st.text(1)) ? id : TFileIdentity();
}

void store(Database& db, qint64 movieId, const TFileIdentity& identity)
{
    // An unknown identity writes nothing and leaves any stored row in place.
    if (!identity.isKnown())
        return;
    Statement st = db.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO FilmFiles (IdFilm, FolderBytes, NameBytes, SizeBytes, Modified) VALUES (?, ?, ?, ?, ?)"));
    st.bind(1, movieId);
    st.bind(2, identity.folder);
    st.bind(3, identity.name);
    st.bind(4, identity.size);
    st.bind(5, identity.modified);
    st.run();
}

} // namespace FileIdentities
} // namespace reelnook
