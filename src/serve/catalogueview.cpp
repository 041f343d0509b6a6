#include "serve/catalogueview.h"

#include "catalogue/catalogues.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/pictures.h"

#include <QFileInfo>

namespace reelnook {

namespace {

// A LIKE pattern that finds text anywhere, its "%", "_" and "\" taken as themselves (escape "\").
QString containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QDateTime storedDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    QString text = v.toString();
    if (text.size() > 10 && text[10] == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    return QDateTime::fromString(text, Qt::ISODate);
}

const QString kMovieColumns = QStringLiteral(
    "f.Id, f.NameMain, f.NameAlt, f.YearCreate, d.Id, d.Number, d.Name, d.Family, d.DateOfLoan");
const QString kDiskColumns = QStringLiteral("d.Id, d.Number, d.Name, d.Family, d.DateOfLoan");

TCatalogueView::DiskLine diskLine(Statement& st, int first)
{
    TCatalogueView::DiskLine d;
    d.id = st.int64(first);
    d.number = st.value(first + 1);
    d.name = st.text(first + 2);
    d.lentTo = st.text(first + 3);
    d.lentOn = storedDateTime(st.value(first + 4));
    return d;
}

// The distinct actors' names are walked through the index of names (a few thousand steps even in a
// large collection), so the pattern is compared once per name instead of once per role.
const QString kSearchStatement = QStringLiteral(
    "WITH RECURSIVE rn_names(rn_name) AS (SELECT min(NameAct COLLATE BINARY) FROM Roles "
    "UNION ALL SELECT (SELECT min(NameAct COLLATE BINARY) FROM Roles WHERE NameAct COLLATE BINARY > rn_name) "
    "FROM rn_names WHERE rn_name IS NOT NULL), "
    "rn_cast(IdFilm) AS (SELECT IDFilms FROM Roles WHERE NameAct COLLATE BINARY IN "
    "(SELECT rn_name FROM rn_names WHERE rn_name LIKE :pattern ESCAPE '\\')) "
    "SELECT %1 FROM Films f JOIN Disks d ON d.Id = f.IdDisk "
    "WHERE f.NameMain LIKE :pattern ESCAPE '\\' OR f.NameAlt LIKE :pattern ESCAPE '\\' "
    "OR d.Name LIKE :pattern ESCAPE '\\' OR d.Number = :number OR f.Id IN (SELECT IdFilm FROM rn_cast) "
    "ORDER BY f.NameMain, f.Id LIMIT :limit");

} // namespace

TCatalogueView::TCatalogueView(const QString& cataloguePath, const QString& imagesFolder)
    : m_path(QFileInfo(cataloguePath).absoluteFilePath()), m_imagesFolder(imagesFolder)
{
    if (!QFileInfo(m_path).isFile())
        throw Error(TR("The catalogue \"%1\" does not exist.").arg(cataloguePath));
    open();
}

void TCatalogueView::open()
{
    const QFileInfo file(m_path);
    m_modified = file.lastModified();
    m_size = file.size();
    m_unchanging = !QFileInfo::exists(m_path + QStringLiteral("-wal"));
    m_db.open(m_path, Database::OpenMode::ReadOnly);
    if (const QString why = Catalogues::notReadable(m_db); !why.isEmpty()) {
        m_db.close();
        throw Error(why);
    }
}

void TCatalogueView::catchUp()
{
    // A connection on a file with a rollback journal, or on a log that was there when it was opened,
    // sees every commit by itself. Only a log-less opening, read as an unchanging file, is made again.
    if (!m_unchanging)
        return;
    const QFileInfo file(m_path);
    if (QFileInfo::exists(m_path + QStringLiteral("-wal")) || file.lastModified() != m_modified ||
        file.size() != m_size)
        open();
}

QList<TCatalogueView::MovieLine> TCatalogueView::movieLines(Statement& st)
{
    QList<MovieLine> out;
    while (st.step()) {
        MovieLine m;
        m.id = st.int64(0);
        m.title = st.text(1);
        m.originalTitle = st.text(2);
        m.year = st.value(3);
        m.disk = diskLine(st, 4);
        out << m;
    }
    return out;
}

TCatalogueView::Found TCatalogueView::search(const QString& text, int limit)
{
    Found found;
    const QString wanted = text.trimmed();
    if (wanted.isEmpty() || limit <= 0)
        return found;
    catchUp();
    const QString pattern = containsPattern(wanted);
    bool isNumber = false;
    const qint64 number = wanted.toLongLong(&isNumber);
    const QVariant numberValue = isNumber ? QVariant(number) : QVariant();

    Statement disks = m_db.prepare(QStringLiteral("SELECT %1 FROM Disks d WHERE d.Name LIKE :pattern ESCAPE '\\' "
                                                  "OR d.Number = :number ORDER BY d.Number, d.Id LIMIT :limit")
                                       .arg(kDiskColumns));
    disks.bind(QStringLiteral(":pattern"), pattern);
    disks.bind(QStringLiteral(":number"), numberValue);
    disks.bind(QStringLiteral(":limit"), limit);
    while (disks.step())
        found.disks << diskLine(disks, 0);

    Statement movies = m_db.prepare(kSearchStatement.arg(kMovieColumns));
    movies.bind(QStringLiteral(":pattern"), pattern);
    movies.bind(QStringLiteral(":number"), numberValue);
    movies.bind(QStringLiteral(":limit"), limit + 1);
    found.movies = movieLines(movies);
    if (found.movies.size() > limit) {
        found.more = true;
        found.movies.removeLast();
    }
    return found;
}

std::optional<TCatalogueView::MovieCard> TCatalogueView::movie(qint64 id)
{
    catchUp();
    MovieCard card;
    {
        Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM Films f JOIN Disks d ON d.Id = f.IdDisk "
                                                   "WHERE f.Id = ?")
                                        .arg(kMovieColumns));
        st.bind(1, id);
        const QList<MovieLine> lines = movieLines(st);
        if (lines.isEmpty())
            return std::nullopt;
        card.line = lines.first();
    }
    {
        Statement st = m_db.prepare(QStringLiteral("SELECT * FROM Films WHERE Id = ?"));
        st.bind(1, id);
        if (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c) {
                const QVariant v = st.value(c);
                if (!v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                    card.fields << qMakePair(st.columnName(c), v);
                if (st.columnName(c) == QLatin1String("Image"))
                    card.hasPicture = !pictures::PicturePath(m_imagesFolder, st.text(c)).isEmpty();
            }
        }
    }
    Statement roles = m_db.prepare(QStringLiteral("SELECT NameAct, Role FROM Roles WHERE IDFilms = ? ORDER BY rowid"));
    roles.bind(1, id);
    while (roles.step())
        card.roles << Role{roles.text(0), roles.text(1)};
    return card;
}

std::optional<TCatalogueView::DiskCard> TCatalogueView::disk(qint64 id)
{
    catchUp();
    DiskCard card;
    {
        Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM Disks d WHERE d.Id = ?").arg(kDiskColumns));
        st.bind(1, id);
        if (!st.step())
            return std::nullopt;
        card.line = diskLine(st, 0);
    }
    {
        Statement st = m_db.prepare(QStringLiteral("SELECT * FROM Disks WHERE Id = ?"));
        st.bind(1, id);
        if (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c) {
                const QVariant v = st.value(c);
                if (!v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                    card.fields << qMakePair(st.columnName(c), v);
            }
        }
    }
    Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM Films f JOIN Disks d ON d.Id = f.IdDisk "
                                               "WHERE f.IdDisk = ? ORDER BY f.NameMain, f.Id")
                                    .arg(kMovieColumns));
    st.bind(1, id);
    card.movies = movieLines(st);
    return card;
}

QString TCatalogueView::picturePath(qint64 id)
{
    catchUp();
    Statement st = m_db.prepare(QStringLiteral("SELECT Image FROM Films WHERE Id = ?"));
    st.bind(1, id);
    if (!st.step())
        return {};
    const QString path = pictures::PicturePath(m_imagesFolder, st.text(0));
    if (path.isEmpty() || !pictures::IsPictureType(path))
        return {};
    return path;
}

} // namespace reelnook
