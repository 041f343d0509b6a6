/*
 * Counts the collection figures from the catalogue, one part at a time. CountOverviewParts runs
 * the queries of each requested part, all limited by the same disk condition through where. Each
 * part resets its own fields, fills them and adds its bit to counted; CountOverview does every
 * part into a fresh object. Genre, disk type and actor names are merged under nocaseSortKey folds,
 * and FoldedCounts tallies genres and actors, keeping the first spelling met. The other members
 * derive decades, decade years, fill percentages and fill bands from the counted fields.
 */
#include "overview/figures.h"

#include "catalogue/genretext.h"
#include "catalogue/sqlite.h"

#include <QHash>

#include <sqlite3.h>

#include <QSet>

#include <algorithm>
#include <numeric>

namespace reelnook {

namespace {

// The condition goes in parentheses so an OR inside it cannot bind with the extra term: "a OR b"
// with "d.Family <> ''" gives " WHERE (a OR b) AND d.Family <> ''". With neither, the result is
// empty.
QString where(const QString& condition, const QString& more = {})
{
    if (condition.isEmpty())
        return more.isEmpty() ? QString() : QStringLiteral(" WHERE ") + more;
    return QStringLiteral(" WHERE (") + condition + QLatin1Char(')') +
           (more.isEmpty() ? QString() : QStringLiteral(" AND ") + more);
}

QByteArray folded(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return nocaseSortKey(utf8.constData(), int(utf8.size()));
}

// Counts under names compared as the catalogue compares texts, each shown as it was first met.
class FoldedCounts
{
public:
    // The name is stored only when the key is new, so later adds may pass an empty one. m_index
    // maps a key to its slot in m_counts and m_keys, which grow together.
    void add(const QByteArray& key, const QString& name, qint64 n)
    {
        auto it = m_index.constFind(key);
        if (it == m_index.cend()) {
            it = m_index.insert(key, int(m_counts.size()));
            m_counts.append({name, 0});
            m_keys.append(key);
        }
        m_counts[*it].count += n;
    }
    // Most first, then by name as the catalogue orders texts.
    QVector<TOverviewFigures::Count> sorted(int limit = -1) const
    {
        QVector<int> order(m_counts.size());
        std::iota(order.begin(), order.end(), 0);
        // Equal counts fall to the folded keys, so the order does not depend on the order names
        // were met.
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            if (m_counts[a].count != m_counts[b].count)
                return m_counts[a].count > m_counts[b].count;
            return m_keys[a] < m_keys[b];
        });
        QVector<TOverviewFigures::Count> out;
        for (int i : order) {
            if (limit >= 0 && out.size() >= limit)
                break;
            out << m_counts[i];
        }
        return out;
    }

private:
    QHash<QByteArray, int> m_index;
    QVector<TOverviewFigures::Count> m_counts;
    QVector<QByteArray> m_keys;
};

// Null after any number; two nulls both read as 0 and compare equal.
int compareNumbers(const QVariant& a, const QVariant& b)
{
    if (a.isNull() != b.isNull())
        return a.isNull() ? 1 : -1;
    const qint64 x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

int TOverviewFigures::decadeOf(int year)
{
    // Rounds down on both sides of zero: 1995 gives 1990, -1 gives -((1+9)/10*10) = -10, -10 stays
    // -10 and -11 gives -20. Decade -10 thus holds -10 to -1, the years moviesInDecade(-10) walks.
    return year >= 0 ? year / 10 * 10 : -((-year + 9) / 10 * 10);
}

QMap<int, qint64> TOverviewFigures::moviesByDecade() const
{
    QMap<int, qint64> out;
    for (auto it = moviesByYear.cbegin(); it != moviesByYear.cend(); ++it)
        out[decadeOf(it.key())] += it.value();
    return out;
}

QMap<int, qint64> TOverviewFigures::moviesInDecade(int decade) const
{
    QMap<int, qint64> out;
    for (int y = decade; y < decade + 10; ++y)
        out[y] = moviesByYear.value(y, 0);
    return out;
}

double TOverviewFigures::DiskFill::percent() const
{
    if (capacityMb.isNull() || capacityMb.toLongLong() <= 0)
        return -1;
    // 1300 MB used of 700 gives about 185.7, which fillBands counts as over capacity.
    return 100.0 * double(usedMb) / double(capacityMb.toLongLong());
}

QVector<qint64> TOverviewFigures::fillBands() const
{
    QVector<qint64> bands(FillBandCount, 0);
    // 57.3 % goes to band 5, exactly 100 % gives int 10 clamped to band 9, 100.4 % goes to band 10
    // and an unknown capacity to band 11.
    for (const DiskFill& d : fill) {
        const double p = d.percent();
        if (p < 0)
            ++bands[11];
        else if (p > 100.0)
            ++bands[10];
        else
            ++bands[std::min(9, int(p / 10.0))];
    }
    return bands;
}

TOverviewFigures CountOverview(Database& db, const QString& diskCondition, const QDateTime& now)
{
    TOverviewFigures f;
    CountOverviewParts(db, diskCondition, now, TOverviewFigures::AllParts, f);
    return f;
}

void CountOverviewParts(Database& db, const QString& diskCondition, const QDateTime& now, int parts,
                        TOverviewFigures& f)
{
    const QString moviesOfDisks = QStringLiteral(" FROM Films f JOIN Disks d ON d.Id = f.IdDisk");

    // Years, the disks and the movies.
    if (parts & TOverviewFigures::Years) {
        // Each part clears its own fields first, so recounting a part into the same f replaces its
        // figures rather than adding to them.
        f.moviesByYear.clear();
        f.moviesWithoutYear = 0;
        f.movies = 0;
        // Counted from Disks alone, so disks without movies count; movies come from the join
        // below.
        Statement disks = db.prepare(QStringLiteral("SELECT count(*) FROM Disks d") + where(diskCondition), false);
        f.disks = disks.step() ? disks.int64(0) : 0;
        Statement st = db.prepare(QStringLiteral("SELECT f.YearCreate, count(*)") + moviesOfDisks +
                                      where(diskCondition) + QStringLiteral(" GROUP BY f.YearCreate"),
                                  false);
        while (st.step()) {
            if (st.isNull(0))
                f.moviesWithoutYear += st.int64(1);
            else
                f.moviesByYear[int(st.int64(0))] += st.int64(1);
            f.movies += st.int64(1);
        }
    }

    // Genres: the movies of one genre text counted at once.
    if (parts & TOverviewFigures::Genres) {
        f.moviesWithoutGenre = 0;
        FoldedCounts genres;
        // Grouping by exact text (BINARY) gives one row per distinct genre text. Texts differing
        // only in case merge afterwards through their folded keys.
        Statement st = db.prepare(QStringLiteral("SELECT f.Genres, count(*)") + moviesOfDisks + where(diskCondition) +
                                      QStringLiteral(" GROUP BY f.Genres COLLATE BINARY"),
                                  false);
        while (st.step()) {
            const QStringList names = SplitGenres(st.text(0));
            // seen keeps a genre written twice in one text, in any case, from counting that text's
            // movies twice. A text with no non-blank genre counts toward moviesWithoutGenre.
            QSet<QByteArray> seen;
            for (const QString& name : names) {
                const QString trimmed = name.trimmed();
                if (trimmed.isEmpty())
                    continue;
                const QByteArray key = folded(trimmed);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                genres.add(key, trimmed, st.int64(1));
            }
            if (seen.isEmpty())
                f.moviesWithoutGenre += st.int64(1);
        }
        f.moviesByGenre = genres.sorted();
    }

    // Disks: their movies, the sum of their file sizes and their type's capacity.
    if (parts & TOverviewFigures::DiskTypes) {
        f.fill.clear();
        f.byDiskType.clear();
        QHash<QByteArray, QVariant> capacity;
        Statement types = db.prepare(QStringLiteral("SELECT Name, Capacity FROM Types"), false);
        // When two type names fold alike, the first row's capacity is kept.
        while (types.step()) {
            const QByteArray key = folded(types.text(0));
            if (!capacity.contains(key))
                capacity.insert(key, types.value(1));
        }
        QHash<QByteArray, int> typeIndex;
        QVector<QByteArray> typeKeys;
        // total() gives 0.0 rather than NULL for a disk without sized files, so usedMb is 0 there;
        // the cast drops the fraction.
        Statement st = db.prepare(
            QStringLiteral("SELECT d.Id, d.Number, d.Name, d.TypeDisk, "
                           "(SELECT count(*) FROM Films f WHERE f.IdDisk = d.Id), "
                           "(SELECT total(f.FileSize) FROM Films f WHERE f.IdDisk = d.Id) FROM Disks d") +
                where(diskCondition),
            false);
        while (st.step()) {
            TOverviewFigures::DiskFill d;
            d.diskId = st.int64(0);
            d.number = st.value(1);
            d.name = st.text(2);
            d.type = st.text(3).trimmed();
            d.usedMb = qint64(st.value(5).toDouble());
            const QByteArray key = folded(d.type);
            // An empty type gets no capacity, and a type missing from Types reads as null from the
            // hash; both make percent() -1. All typeless disks share one byDiskType entry under
            // the empty key.
            d.capacityMb = d.type.isEmpty() ? QVariant() : capacity.value(key);
            f.fill << d;
            auto it = typeIndex.constFind(key);
            if (it == typeIndex.cend()) {
                it = typeIndex.insert(key, int(f.byDiskType.size()));
                f.byDiskType.append({d.type, 0, 0});
                typeKeys << key;
            }
            ++f.byDiskType[*it].disks;
            f.byDiskType[*it].movies += st.int64(4);
        }
        std::sort(f.fill.begin(), f.fill.end(), [](const auto& a, const auto& b) {
            if (const int c = compareNumbers(a.number, b.number))
                return c < 0;
            return a.diskId < b.diskId;
        });
        QVector<int> order(f.byDiskType.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            if (f.byDiskType[a].movies != f.byDiskType[b].movies)
                return f.byDiskType[a].movies > f.byDiskType[b].movies;
            return typeKeys[a] < typeKeys[b];
        });
        QVector<TOverviewFigures::TypeCount> sorted;
        for (int i : order)
            sorted << f.byDiskType[i];
        f.byDiskType = sorted;
    }

    // Actors: each actor's movies, a movie once however many roles the actor plays in it. The roles are
    // read by movie, so the roles of one movie come together.
    if (parts & TOverviewFigures::Actors) {
        QHash<QByteArray, qint64> lastMovie;
        FoldedCounts actors;
        // With a condition, Roles is joined to Films and Disks so the condition can refer to d.
        const QString sql =
            diskCondition.isEmpty()
                ? QStringLiteral("SELECT r.IDFilms, r.NameAct FROM Roles r ORDER BY r.IDFilms")
                : QStringLiteral("SELECT r.IDFilms, r.NameAct FROM Roles r JOIN Films f ON f.Id = r.IDFilms "
                                 "JOIN Disks d ON d.Id = f.IdDisk") +
                      where(diskCondition) + QStringLiteral(" ORDER BY r.IDFilms");
        Statement st = db.prepare(sql, false);
        sqlite3_stmt* h = st.handle();
        while (st.step()) {
            const qint64 movie = sqlite3_column_int64(h, 0);
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(h, 1));
            const int bytes = sqlite3_column_bytes(h, 1);
            if (!text)
                continue;
            // Only spaces are cut; a name of spaces alone is skipped.
            int from = 0, to = bytes;
            while (from < to && text[from] == ' ')
                ++from;
            while (to > from && text[to - 1] == ' ')
                --to;
            if (from == to)
                continue;
            const QByteArray key = nocaseSortKey(text + from, to - from);
            // lastMovie holds the movie each actor was last counted for. Rows come ordered by
            // movie, so an actor's roles in one movie are consecutive among that actor's rows.
            // Rows (7, Ann), (7, Ann), (9, Ann) count Ann 2.
            auto it = lastMovie.find(key);
            if (it == lastMovie.end()) {
                lastMovie.insert(key, movie);
                actors.add(key, QString::fromUtf8(text + from, to - from), 1);
            } else if (*it != movie) {
                *it = movie;
                // The name is kept only on a key's first add, so none is passed here.
                actors.add(key, QString(), 1);
            }
        }
        f.topActors = actors.sorted(TOverviewFigures::TopActorCount);
    }

    // Disks lent.
    if (parts & TOverviewFigures::Lent) {
        f.lent.clear();
        Statement st = db.prepare(QStringLiteral("SELECT d.Id, d.Number, d.Name, d.Family, d.DateOfLoan FROM Disks d") +
                                      where(diskCondition, QStringLiteral("d.Family <> ''")),
                                  false);
        while (st.step()) {
            TOverviewFigures::LentDisk l;
            l.diskId = st.int64(0);
            l.number = st.value(1);
            l.name = st.text(2);
            l.borrower = st.text(3);
            if (!st.isNull(4)) {
                // A date in any other form leaves since invalid and days at -1.
                l.since = QDateTime::fromString(st.text(4), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // Whole calendar days, ignoring times; a loan dated after now counts 0.
                if (l.since.isValid())
                    l.days = std::max<qint64>(0, l.since.date().daysTo(now.date()));
            }
            f.lent << l;
        }
        std::sort(f.lent.begin(), f.lent.end(), [](const auto& a, const auto& b) {
            // Descending days puts the undated (-1) last; then number, null last, then id.
            if (a.days != b.days)
                return a.days > b.days;
            if (const int c = compareNumbers(a.number, b.number))
                return c < 0;
            return a.diskId < b.diskId;
        });
    }
    // counted gathers parts across calls and is never cleared here.
    f.counted |= parts;
}

} // namespace reelnook
