/*
 * Finds groups of catalogue movies taken for one film, and records groups the user marks as not
 * duplicates. Find makes one pass over Films that reads only the compared columns and builds keys
 * from them. A union-find joins the movies that share a key, and the result drops sets that lie on
 * one disk (file test) and sets already covered by NotDuplicates rows. Full details are read only
 * for the sets that survive, and the groups are then ordered. MarkNotDuplicate writes one
 * NotDuplicates row per movie under a new GroupId, which markedGroups and isMarked read back on
 * the next Find.
 */
#include "overview/duplicates.h"

#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

namespace reelnook::Duplicates {

QString testKey(Test test)
{
    // Every value other than Title gives "file". This text is what NotDuplicates.Test stores, so
    // changing it hides earlier marks from markedGroups.
    return test == Test::Title ? QStringLiteral("title") : QStringLiteral("file");
}

bool testFromKey(const QString& key, Test* test)
{
    // *test is written only on a match; on false the caller's value is left as it was.
    for (Test t : {Test::Title, Test::File})
        if (key.compare(testKey(t), Qt::CaseInsensitive) == 0) {
            *test = t;
            return true;
        }
    return false;
}

namespace {

// The folded text of a column without the blanks around it: two texts the catalogue takes for equal
// have the same key. Empty for a null or blank text.
QByteArray foldedKey(sqlite3_stmt* st, int column)
{
    // The text is fetched before its byte count, as SQLite requires for the count to match the
    // UTF-8 form. A null column gives a null pointer and an empty key.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    int n = sqlite3_column_bytes(st, column);
    if (!text)
        return {};
    // Spaces and tabs are cut by moving from and n inward without copying: for "\tAlien " (7
    // bytes) from becomes 1 and n becomes 6, leaving the five bytes of Alien.
    int from = 0;
    while (from < n && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (n > from && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    return nocaseSortKey(text + from, n - from);
}

// Disjoint sets over the scan's row indexes. unite always hangs the higher root under the lower,
// so each set's root is its lowest index, the first movie read of that set.
struct UnionFind
{
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(size_t(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int i)
    {
        while (parent[size_t(i)] != i) {
            // Path halving: each visited node is pointed at its grandparent, which shortens later
            // finds without recursion.
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
            i = parent[size_t(i)];
        }
        return i;
    }
    void unite(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[size_t(std::max(a, b))] = std::min(a, b);
    }
};

// The movies' details, read for the members of the groups only.
QHash<qint64, Movie> readMovies(Database& db, const QVector<qint64>& ids)
{
    QHash<qint64, Movie> out;
    out.reserve(ids.size());
    constexpr int Chunk = 500;
    // Ids go in chunks of 500 per IN list. The list holds only numbers formatted from qint64,
    // which is why it is built into the SQL text.
    for (int from = 0; from < ids.size(); from += Chunk) {
        QStringList list;
        for (int i = from; i < std::min<int>(from + Chunk, ids.size()); ++i)
            list << QString::number(ids[i]);
        Statement st = db.prepare(
            QStringLiteral("SELECT f.Id, f.IdDisk, d.Number, d.Name, f.NameMain, f.NameAlt, f.YearCreate, f.PathFile, "
                           "f.FileName, f.FileSize, d.Family FROM Films f JOIN Disks d ON d.Id = f.IdDisk "
                           "WHERE f.Id IN (%1)")
                .arg(list.join(QLatin1Char(','))),
            false);
        // An id without a row, including a film whose disk has no Disks row under the inner join,
        // is absent from the result; Find skips such ids.
        while (st.step()) {
            Movie m;
            m.id = st.int64(0);
            m.diskId = st.int64(1);
            m.diskNumber = st.value(2);
            m.diskName = st.text(3);
            m.title = st.text(4);
            m.originalTitle = st.text(5);
            m.year = st.value(6);
            m.path = st.text(7);
            m.fileName = st.text(8);
            m.fileSize = st.value(9);
            m.borrower = st.text(10);
            out.insert(m.id, m);
        }
    }
    return out;
}

// For each movie, the marked groups of the test it belongs to.
QHash<qint64, QVector<qint64>> markedGroups(Database& db, Test test)
{
    QHash<qint64, QVector<qint64>> out;
    Statement st = db.prepare(QStringLiteral("SELECT IdFilm, GroupId FROM NotDuplicates WHERE Test = ?"), false);
    st.bind(1, testKey(test));
    while (st.step())
        out[st.int64(0)] << st.int64(1);
    return out;
}

// True when one marked group holds every member. Only the first member's groups need trying, since
// such a group must hold it; members must not be empty. Marked {1,2,3} hides a group {1,3}, but
// {1,3,4} is shown because 4 shares no marked group with 1.
bool isMarked(const QVector<qint64>& members, const QHash<qint64, QVector<qint64>>& marked)
{
    const auto first = marked.constFind(members.first());
    if (first == marked.cend())
        return false;
    for (qint64 group : *first) {
        const bool all = std::all_of(members.begin() + 1, members.end(), [&](qint64 id) {
            const auto it = marked.constFind(id);
            return it != marked.cend() && it->contains(group);
        });
        if (all)
            return true;
    }
    return false;
}

// Null sorts after any value, so movies of disks without a number, or without a year, come last.
int compareNullable(const QVariant& a, const QVariant& b)
{
    if (a.isNull() != b.isNull())
        return a.isNull() ? 1 : -1;
    if (a.isNull())
        return 0;
    const qint64 x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

QVector<Group> Find(Database& db, Test test)
{
    // One pass over the movies reads only what the test compares; the details follow for the movies
    // that turn out to have copies.
    QVector<qint64> ids;
    QVector<qint64> disks;
    QHash<QByteArray, int> firstWithKey;
    {
        // The file query drops unknown or zero sizes and empty names, so such files never join a
        // group.
        const QString sql = test == Test::Title
                                ? QStringLiteral("SELECT Id, IdDisk, YearCreate, NameMain, NameAlt FROM Films")
                                : QStringLiteral("SELECT Id, IdDisk, FileSize, FileName FROM Films "
                                                 "WHERE FileSize IS NOT NULL AND FileSize > 0 AND FileName <> ''");
        Statement st = db.prepare(sql, false);
        sqlite3_stmt* h = st.handle();
        QVector<QPair<QByteArray, int>> keys;
        while (st.step()) {
            const int index = int(ids.size());
            ids << sqlite3_column_int64(h, 0);
            disks << sqlite3_column_int64(h, 1);
            // The year (or its absence) and the size head the key, so only movies of one year or files of
            // one size meet.
            const QByteArray head = sqlite3_column_type(h, 2) == SQLITE_NULL
                                        ? QByteArray("-")
                                        : QByteArray::number(sqlite3_column_int64(h, 2));
            // Titles in columns 3 and 4, or the file name in 3. Each non-empty folded text adds
            // one key after the year or size and a separator byte. A 2018 movie "Лето"/"Summer"
            // gives two keys; a 2018 "Summer"/"" gives one that matches the first movie's second
            // key.
            for (int c = 3; c < (test == Test::Title ? 5 : 4); ++c) {
                const QByteArray folded = foldedKey(h, c);
                if (!folded.isEmpty())
                    keys.append({head + '\x1f' + folded, index});
            }
        }
        firstWithKey.reserve(keys.size());
        UnionFind sets(int(ids.size()));
        // The first index with a key stands for it, and each later holder is united with it.
        // Sharing one key is enough and groups form transitively: the two movies above join
        // through Summer. A movie whose two titles fold alike unites with itself, which changes
        // nothing.
        for (const auto& [key, index] : std::as_const(keys)) {
            const auto it = firstWithKey.constFind(key);
            if (it == firstWithKey.cend())
                firstWithKey.insert(key, index);
            else
                sets.unite(*it, index);
        }
        // The members of each set of two or more, by the set's first movie.
        std::vector<int> sizes(size_t(ids.size()), 0);
        for (int i = 0; i < ids.size(); ++i)
            ++sizes[size_t(sets.find(i))];
        QHash<int, QVector<int>> members;
        for (int i = 0; i < ids.size(); ++i) {
            const int root = sets.find(i);
            if (sizes[size_t(root)] >= 2)
                members[root] << i;
        }
        QVector<QVector<qint64>> candidates;
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            const QVector<int>& m = it.value();
            // A file set lying all on one disk is dropped whole. A set spanning disks keeps all
            // its copies, including repeats on one disk.
            if (test == Test::File) {
                const qint64 disk = disks[m.first()];
                if (std::all_of(m.begin(), m.end(), [&](int i) { return disks[i] == disk; }))
                    continue;
            }
            QVector<qint64> group;
            for (int i : m)
                group << ids[i];
            candidates << group;
        }
        // A candidate is hidden only when all its members fall in one marked group, so a newcomer
        // sharing the key brings the group back.
        const QHash<qint64, QVector<qint64>> marked = markedGroups(db, test);
        QVector<qint64> wanted;
        // ids is reused for group sizes. wanted holds the kept groups' ids back to back, and at
        // walks them by those sizes.
        ids.clear();
        for (const QVector<qint64>& c : std::as_const(candidates)) {
            if (isMarked(c, marked))
                continue;
            wanted += c;
            ids << c.size(); // the size of each group kept, in order
        }
        const QHash<qint64, Movie> details = readMovies(db, wanted);
        QVector<Group> groups;
        int at = 0;
        for (qint64 size : std::as_const(ids)) {
            Group g;
            // at advances once per member whether or not its details were found, so a missing
            // movie cannot shift the next group. A group left with fewer than two is dropped.
            for (int i = 0; i < size; ++i, ++at) {
                const auto it = details.constFind(wanted[at]);
                if (it != details.cend())
                    g.movies << *it;
            }
            std::sort(g.movies.begin(), g.movies.end(), [](const Movie& a, const Movie& b) {
                if (const int c = compareNullable(a.diskNumber, b.diskNumber))
                    return c < 0;
                return a.id < b.id;
            });
            if (g.movies.size() >= 2)
                groups << g;
        }
        // Each group under its first movie's title; the keys are made once, not at every comparison.
        QVector<QPair<QByteArray, int>> order;
        order.reserve(groups.size());
        for (int i = 0; i < groups.size(); ++i) {
            const Movie& m = groups[i].movies.first();
            // The file test orders by the file name instead, folded like the titles. The first
            // movie is the lowest disk number after the sort above.
            const QByteArray title = (test == Test::Title ? m.title : m.fileName).trimmed().toUtf8();
            order.append({nocaseSortKey(title.constData(), int(title.size())), i});
        }
        // Ties fall to the year (null last) and then the unique id, so the result does not depend
        // on the hash order of members.
        std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            const Movie& x = groups[a.second].movies.first();
            const Movie& y = groups[b.second].movies.first();
            if (const int c = compareNullable(x.year, y.year))
                return c < 0;
            return x.id < y.id;
        });
        QVector<Group> sorted;
        sorted.reserve(groups.size());
        for (const auto& o : std::as_const(order))
            sorted << groups[o.second];
        return sorted;
    }
}

void MarkNotDuplicate(Database& db, Test test, const Group& group)
{
    if (group.movies.size() < 2)
        throw Error(TR("A group of duplicates holds at least two movies."));
    db.transaction([&] {
        // One more than the largest GroupId of either test (1 on an empty table), so group ids are
        // shared by both tests.
        Statement next = db.prepare(QStringLiteral("SELECT coalesce(max(GroupId), 0) + 1 FROM NotDuplicates"), false);
        next.step();
        const qint64 groupId = next.int64(0);
        for (const Movie& m : group.movies) {
            // Each movie is checked before its row is written, so a movie deleted since the search
            // stops the marking with an Error naming its title.
            Statement exists = db.prepare(QStringLiteral("SELECT count(*) FROM Films WHERE Id = ?"));
            exists.bind(1, m.id);
            exists.step();
            if (exists.int64(0) == 0)
                throw Error(TR("The movie \"%1\" is no longer in the catalogue: search for duplicates again.")
                                .arg(m.title));
            db.prepare(QStringLiteral("INSERT INTO NotDuplicates (Test, GroupId, IdFilm) VALUES (?, ?, ?)"))
                .bind(1, testKey(test))
                .bind(2, groupId)
                .bind(3, m.id)
                .run();
        }
    });
}

} // namespace reelnook::Duplicates
