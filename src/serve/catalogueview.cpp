#include "serve/catalogueview.h"

#include "catalogue/catalogues.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/pictures.h"

#include <sqlite3.h>

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_set>

namespace reelnook {

// Each text folded as the catalogue's NOCASE and LIKE fold it, one code point at a time: a text holds
// another, letter for letter without regard to case, exactly when its folded UTF-8 holds the other's,
// and two folded titles compare byte for byte in the order of the NOCASE collation. A search walks these
// in memory instead of running LIKE over every movie, actor and disk.
struct TCatalogueView::Index
{
    Database::DataVersion version;
    std::vector<qint64> movieIds;
    std::vector<QByteArray> titles;    // NameMain folded: also the order of the results
    std::vector<QByteArray> originals; // NameAlt folded
    std::vector<qint64> movieDisks;
    std::vector<QByteArray> actors;    // the distinct actors' names, folded
    std::vector<std::vector<int>> actorMovies; // for each name, its movies (positions in movieIds)
    std::vector<qint64> diskIds;
    std::vector<QByteArray> diskNames;
    std::vector<QVariant> diskNumbers;
};

namespace {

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

// The page's search reads "ё" as "е", as Russian readers type it ("ежик" finds "Ёжик в тумане"); both
// are two bytes in UTF-8, so the folded text keeps its length. The Movies page keeps the letters apart.
QByteArray asSearched(QByteArray key)
{
    return key.replace("\xD1\x91", "\xD0\xB5");
}

QByteArray folded(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return asSearched(nocaseSortKey(utf8.constData(), int(utf8.size())));
}

// A text column of the current row folded, straight from SQLite's UTF-8.
QByteArray foldedColumn(Statement& st, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.handle(), column));
    return text ? asSearched(nocaseSortKey(text, sqlite3_column_bytes(st.handle(), column))) : QByteArray();
}

bool contains(const QByteArray& text, const QByteArray& part)
{
    return part.isEmpty() ||
           ::memmem(text.constData(), size_t(text.size()), part.constData(), size_t(part.size())) != nullptr;
}

} // namespace

TCatalogueView::TCatalogueView(const QString& cataloguePath, const QString& imagesFolder)
    : m_path(QFileInfo(cataloguePath).absoluteFilePath()), m_imagesFolder(imagesFolder)
{
    if (!QFileInfo(m_path).isFile())
        throw Error(TR("The catalogue \"%1\" does not exist.").arg(cataloguePath));
    open();
}

TCatalogueView::~TCatalogueView() = default;

const TCatalogueView::Index& TCatalogueView::index()
{
    const Database::DataVersion version = m_db.dataVersion();
    if (m_index && m_index->version == version)
        return *m_index;
    auto index = std::make_unique<Index>();
    index->version = version;
    // Read in one snapshot: a change committed meanwhile changes the version, and the next search reads
    // again.
    m_db.exec(QStringLiteral("BEGIN"));
    try {
        {
            // In the order of their Ids, so that a movie's position is found by halving.
            Statement st =
                m_db.prepare(QStringLiteral("SELECT Id, NameMain, NameAlt, IdDisk FROM Films ORDER BY Id"), false);
            while (st.step()) {
                index->movieIds.push_back(st.int64(0));
                index->titles.push_back(foldedColumn(st, 1));
                index->originals.push_back(foldedColumn(st, 2));
                index->movieDisks.push_back(st.int64(3));
            }
        }
        {
            // The distinct names walked through the index of names, then each name's movies read from
            // the same index: numbers only, no text per role.
            Statement names = m_db.prepare(
                QStringLiteral("WITH RECURSIVE rn_names(rn_name) AS (SELECT min(NameAct COLLATE BINARY) FROM Roles "
                               "UNION ALL SELECT (SELECT min(NameAct COLLATE BINARY) FROM Roles "
                               "WHERE NameAct COLLATE BINARY > rn_name) FROM rn_names WHERE rn_name IS NOT NULL) "
                               "SELECT rn_name FROM rn_names WHERE rn_name IS NOT NULL"),
                false);
            QStringList all;
            while (names.step())
                all << names.text(0);
            const QString moviesOfName =
                QStringLiteral("SELECT IDFilms FROM Roles WHERE NameAct COLLATE BINARY = ?");
            for (const QString& name : std::as_const(all)) {
                index->actors.push_back(folded(name));
                std::vector<int>& movies = index->actorMovies.emplace_back();
                Statement st = m_db.prepare(moviesOfName);
                st.bind(1, name);
                while (st.step()) {
                    const qint64 id = st.int64(0);
                    const auto at = std::lower_bound(index->movieIds.begin(), index->movieIds.end(), id);
                    if (at != index->movieIds.end() && *at == id)
                        movies.push_back(int(at - index->movieIds.begin()));
                }
            }
        }
        {
            Statement st = m_db.prepare(QStringLiteral("SELECT Id, Name, Number FROM Disks"), false);
            while (st.step()) {
                index->diskIds.push_back(st.int64(0));
                index->diskNames.push_back(foldedColumn(st, 1));
                index->diskNumbers.push_back(st.value(2));
            }
        }
        m_db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const Error&) {
        }
        throw;
    }
    m_index = std::move(index);
    return *m_index;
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
    // A search reads every movie: a page cache that holds a large catalogue (64 MB at most, taken as
    // pages are read) keeps it in memory between searches.
    m_db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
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
    const Index& ix = index();
    const QByteArray part = folded(wanted);
    bool isNumber = false;
    const qint64 number = wanted.toLongLong(&isNumber);

    std::unordered_set<qint64> disks;
    std::vector<int> diskOrder;
    for (size_t i = 0; i < ix.diskIds.size(); ++i) {
        const QVariant& n = ix.diskNumbers[i];
        if (contains(ix.diskNames[i], part) || (isNumber && !n.isNull() && n.toLongLong() == number)) {
            disks.insert(ix.diskIds[i]);
            diskOrder.push_back(int(i));
        }
    }
    std::vector<char> hit(ix.movieIds.size(), 0);
    for (size_t i = 0; i < ix.movieIds.size(); ++i)
        hit[i] = contains(ix.titles[i], part) || contains(ix.originals[i], part) || disks.count(ix.movieDisks[i]);
    for (size_t a = 0; a < ix.actors.size(); ++a)
        if (contains(ix.actors[a], part))
            for (const int m : ix.actorMovies[a])
                hit[size_t(m)] = 1;
    std::vector<int> movies;
    for (size_t i = 0; i < hit.size(); ++i)
        if (hit[i])
            movies.push_back(int(i));
    // By title as the catalogue orders titles, then by Id.
    const auto before = [&ix](int a, int b) {
        const int c = ix.titles[size_t(a)].compare(ix.titles[size_t(b)]);
        return c != 0 ? c < 0 : ix.movieIds[size_t(a)] < ix.movieIds[size_t(b)];
    };
    const size_t shown = std::min(movies.size(), size_t(limit));
    std::partial_sort(movies.begin(), movies.begin() + qsizetype(shown), movies.end(), before);
    found.more = movies.size() > shown;

    const QString movieRow =
        QStringLiteral("SELECT %1 FROM Films f JOIN Disks d ON d.Id = f.IdDisk WHERE f.Id = ?").arg(kMovieColumns);
    for (size_t i = 0; i < shown; ++i) {
        Statement st = m_db.prepare(movieRow);
        st.bind(1, ix.movieIds[size_t(movies[i])]);
        found.movies << movieLines(st);
    }

    // The disks that match, by number (disks without one first), the first of them read as they are now.
    const auto diskBefore = [&ix](int a, int b) {
        const QVariant& x = ix.diskNumbers[size_t(a)];
        const QVariant& y = ix.diskNumbers[size_t(b)];
        if (x.isNull() != y.isNull())
            return x.isNull();
        if (!x.isNull() && x.toLongLong() != y.toLongLong())
            return x.toLongLong() < y.toLongLong();
        return ix.diskIds[size_t(a)] < ix.diskIds[size_t(b)];
    };
    const size_t disksShown = std::min(diskOrder.size(), size_t(limit));
    std::partial_sort(diskOrder.begin(), diskOrder.begin() + qsizetype(disksShown), diskOrder.end(), diskBefore);
    const QString diskRow = QStringLiteral("SELECT %1 FROM Disks d WHERE d.Id = ?").arg(kDiskColumns);
    for (size_t i = 0; i < disksShown; ++i) {
        Statement ds = m_db.prepare(diskRow);
        ds.bind(1, ix.diskIds[size_t(diskOrder[i])]);
        if (ds.step())
            found.disks << diskLine(ds, 0);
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
