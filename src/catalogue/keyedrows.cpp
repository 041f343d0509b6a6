#include "catalogue/keyedrows.h"

#include "catalogue/schema.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace reelnook {

namespace {

void bindParams(Statement& st, const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        try {
            st.bind(it.key(), it.value());
        } catch (const Error&) {
            // a parameter the statement does not use
        }
    }
}

// One read transaction around the lookups of a page: without it each lookup would be a transaction of
// its own, taking and releasing the file's lock and checking the file for changes, which costs more
// than the lookup. Inside a transaction someone else began, the lookups are part of it.
class ReadTransaction
{
public:
    explicit ReadTransaction(sqlite3* db)
        : m_db(db), m_began(sqlite3_get_autocommit(db) && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
    {
    }
    ~ReadTransaction()
    {
        if (m_began && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* m_db;
    bool m_began;
};

// The clauses of a statement "SELECT * FROM A LEFT [OUTER] JOIN B ON on [WHERE where] [ORDER BY order]",
// found outside quotes and parentheses; ok is false for a statement of any other form.
struct LeftJoin
{
    bool ok = false;
    QString left, right, on, where;
    QStringList orderTerms; // "column" or "table.column"
    QVector<bool> orderDescending;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Names of tables and columns compare without regard to case.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

LeftJoin splitLeftJoin(const QString& sql)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+([A-Za-z_]\\w*)\\s+LEFT\\s+(?:OUTER\\s+)?JOIN\\s+([A-Za-z_]\\w*)"
                       "\\s+ON\\s"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression term(QStringLiteral("^([A-Za-z_]\\w*(?:\\.[A-Za-z_]\\w*)?)(?:\\s+(ASC|DESC))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    LeftJoin j;
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return j;
    j.left = m.captured(1);
    j.right = m.captured(2);
    const QString rest = sql.mid(m.capturedEnd(0));
    // The words at the top level that end a clause; any other clause word makes the statement one this
    // does not take apart.
    qsizetype where = -1, order = -1;
    int depth = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = rest.indexOf(c, i + 1);
            if (close < 0)
                return j;
            i = close; // a doubled quote is two quoted texts in a row, which is the same here
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            continue;
        }
        if ((c == QLatin1Char('-') && rest.mid(i, 2) == QLatin1String("--")) ||
            (c == QLatin1Char('/') && rest.mid(i, 2) == QLatin1String("/*")) || c == QLatin1Char(';'))
            return j;
        if (depth != 0 || !isWordChar(c) || (i > 0 && isWordChar(rest[i - 1])))
            continue;
        qsizetype end = i;
        while (end < rest.size() && isWordChar(rest[end]))
            ++end;
        const QString word = rest.mid(i, end - i).toUpper();
        if (word == QLatin1String("WHERE") && where < 0 && order < 0)
            where = i;
        else if (word == QLatin1String("ORDER") && order < 0)
            order = i;
        else if (word == QLatin1String("JOIN") || word == QLatin1String("GROUP") || word == QLatin1String("HAVING") ||
                 word == QLatin1String("LIMIT") || word == QLatin1String("UNION") || word == QLatin1String("EXCEPT") ||
                 word == QLatin1String("INTERSECT") || word == QLatin1String("WINDOW") ||
                 word == QLatin1String("WHERE") || word == QLatin1String("ORDER"))
            return j;
        i = end - 1;
    }
    const qsizetype onEnd = where >= 0 ? where : order >= 0 ? order : rest.size();
    j.on = rest.left(onEnd).trimmed();
    if (where >= 0)
        j.where = rest.mid(where + 5, (order >= 0 ? order : rest.size()) - where - 5).trimmed();
    if (order >= 0) {
        static const QRegularExpression by(QStringLiteral("^ORDER\\s+BY\\s"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch b = by.match(rest.mid(order));
        if (!b.hasMatch())
            return j;
        for (const QString& t : rest.mid(order + b.capturedEnd(0)).split(QLatin1Char(','))) {
            const QRegularExpressionMatch tm = term.match(t.simplified());
            if (!tm.hasMatch())
                return j;
            j.orderTerms << tm.captured(1);
            j.orderDescending << (tm.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0);
        }
    }
    j.ok = !j.on.isEmpty() && (where < 0 || !j.where.isEmpty());
    return j;
}

// The ON of a left join "A.x = B.y" (either way round): a column of the right table B matched with one
// of the left table A, both named with their tables.
struct EquiJoin
{
    bool ok = false;
    QString leftColumn, rightColumn;
    bool leftFirst = true; // A.x is written first
};

EquiJoin parseEquiJoin(const LeftJoin& j)
{
    static const QRegularExpression re(QStringLiteral("^\\(?\\s*([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)\\s*=\\s*"
                                                      "([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)\\s*\\)?$"));
    const QRegularExpressionMatch m = re.match(j.on.trimmed());
    EquiJoin e;
    if (!m.hasMatch() || (m.captured(0).startsWith(QLatin1Char('(')) != m.captured(0).endsWith(QLatin1Char(')'))))
        return e;
    if (sameName(m.captured(1), j.left) && sameName(m.captured(3), j.right)) {
        e = {true, m.captured(2), m.captured(4), true};
    } else if (sameName(m.captured(1), j.right) && sameName(m.captured(3), j.left)) {
        e = {true, m.captured(4), m.captured(2), false};
    }
    if (sameName(j.left, j.right))
        e.ok = false;
    return e;
}

// The rows of "A LEFT JOIN B" that have no B row, with A's identity, NULL for B's and the sort columns.
// With a join on named columns, the A rows that have a B row are left out first by one look in B's index
// each, before the condition is tried on the row that every B column is null in.
QString unmatchedRowsStatement(const LeftJoin& j, const EquiJoin& e, const QString& columns)
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + j.left + QStringLiteral(" LEFT JOIN ") +
                  j.right + QStringLiteral(" ON ") + j.on + QStringLiteral(" WHERE ");
    if (e.ok) {
        const QString left = j.left + QLatin1Char('.') + e.leftColumn;
        const QString other = QStringLiteral("rn_other.") + e.rightColumn;
        sql += QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + j.right + QStringLiteral(" AS rn_other WHERE ") +
               (e.leftFirst ? left + QStringLiteral(" = ") + other : other + QStringLiteral(" = ") + left) +
               QStringLiteral(") AND ");
    }
    sql += j.right + QStringLiteral(".rowid IS NULL");
    if (!j.where.isEmpty())
        sql += QStringLiteral(" AND (") + j.where + QLatin1Char(')');
    return sql;
}

// The identities of the rows of "A LEFT JOIN B", selected as the rows that have a B row (an inner join
// that walks B in its stored order and looks each A row up by its identity: CROSS JOIN keeps that order
// of the walk) and then the A rows without one. Walking A and looking up its B rows would visit B in the order of A, which for
// movies and their disks means a lookup in the middle of the movies for every movie. The sort columns
// are selected after the identities, unsorted: the rows are put in order by sortRows, which folds each
// text once where SQLite's sorter would fold both texts at every comparison.
// The columns of a statement of identities: the tables' identities, then the sort columns.
QString keyAndSortColumns(const LeftJoin& j, const QStringList& keyColumns)
{
    QString columns = keyColumns.join(QStringLiteral(", "));
    for (int i = 0; i < j.orderTerms.size(); ++i)
        columns += QStringLiteral(", ") + j.orderTerms[i] + QStringLiteral(" AS rn_order_%1").arg(i);
    return columns;
}

QString splitKeyStatement(const LeftJoin& j, const QStringList& keyColumns)
{
    const QString columns = keyAndSortColumns(j, keyColumns);
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + j.right + QStringLiteral(" CROSS JOIN ") +
                  j.left + QStringLiteral(" ON ") + j.on;
    if (!j.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + j.where;
    return sql + QStringLiteral(" UNION ALL ") + unmatchedRowsStatement(j, parseEquiJoin(j), columns);
}

// The terms of a condition joined by AND outside parentheses and quotes, each trimmed; the whole
// condition as one term when it holds BETWEEN or CASE, whose own AND is not one of those.
QStringList topLevelTerms(const QString& where)
{
    QStringList terms;
    if (where.trimmed().isEmpty())
        return terms;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < where.size(); ++i) {
        const QChar c = where[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = where.indexOf(c, i + 1);
            if (close < 0)
                return {where.trimmed()};
            i = close;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (depth != 0 || !c.isLetter() || (i > 0 && isWordChar(where[i - 1])))
            continue;
        qsizetype end = i;
        while (end < where.size() && isWordChar(where[end]))
            ++end;
        const QString word = where.mid(i, end - i).toUpper();
        if (word == QLatin1String("BETWEEN") || word == QLatin1String("CASE"))
            return {where.trimmed()};
        if (word == QLatin1String("AND")) {
            terms << where.mid(start, i - start).trimmed();
            start = end;
        }
        i = end - 1;
    }
    terms << where.mid(start).trimmed();
    if (terms.contains(QString()))
        return {where.trimmed()};
    return terms;
}

// Whether an expression names a column of table: the table's name before a dot, or a column of the
// table's without one (texts in quotes are values, not names). A name in a sub-select counts too, so
// the answer errs on the side of yes.
bool namesTable(const QString& expr, const QString& table)
{
    const TableDef* def = Schema::table(table);
    for (qsizetype i = 0; i < expr.size(); ++i) {
        const QChar c = expr[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = expr.indexOf(c, i + 1);
            if (close < 0)
                return true;
            i = close;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('['))
            return true; // a quoted name: not taken apart here
        if (!(c.isLetter() || c == QLatin1Char('_')) || (i > 0 && isWordChar(expr[i - 1])))
            continue;
        qsizetype end = i;
        while (end < expr.size() && isWordChar(expr[end]))
            ++end;
        const QString word = expr.mid(i, end - i);
        const bool qualifier = end < expr.size() && expr[end] == QLatin1Char('.');
        const bool qualified = i > 0 && expr[i - 1] == QLatin1Char('.');
        if (qualifier && word.compare(table, Qt::CaseInsensitive) == 0)
            return true;
        if (!qualifier && !qualified) {
            if (word.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 ||
                word.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0 ||
                word.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0)
                return true;
            if (!def)
                return true;
            for (const ColumnDef& col : def->columns)
                if (col.name.compare(word, Qt::CaseInsensitive) == 0)
                    return true;
        }
        i = end - 1;
    }
    return false;
}

// The values of one sort column, one per row, in the order SQLite sorts values: null, then numbers,
// then texts (by the column's collation), then blobs. A text is held as its key under the collation, in
// one buffer for the column, with its first eight bytes as a number that settles most comparisons.
class SortColumn
{
public:
    explicit SortColumn(bool nocase) : m_nocase(nocase) {}
    bool isNocase() const { return m_nocase; }

    void add(sqlite3_stmt* h, int column)
    {
        Value v;
        switch (sqlite3_column_type(h, column)) {
        case SQLITE_INTEGER:
            v.kind = Number;
            v.i = sqlite3_column_int64(h, column);
            break;
        case SQLITE_FLOAT:
            v.kind = Number;
            v.integer = false;
            v.d = sqlite3_column_double(h, column);
            m_allIntegers = false;
            break;
        case SQLITE_TEXT: {
            v.kind = Text;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(h, column));
            const int n = sqlite3_column_bytes(h, column);
            addBytes(v, m_nocase ? nocaseSortKey(text, n) : QByteArray::fromRawData(text, n));
            m_allIntegers = false;
            break;
        }
        case SQLITE_BLOB:
            v.kind = Blob;
            addBytes(v, QByteArray::fromRawData(static_cast<const char*>(sqlite3_column_blob(h, column)),
                                                sqlite3_column_bytes(h, column)));
            m_allIntegers = false;
            break;
        default: m_allIntegers = false; break;
        }
        m_values.push_back(v);
    }

    // Adds the value of another column's row (a column of the same collation).
    void addFrom(const SortColumn& other, int row)
    {
        Value v = other.m_values[size_t(row)];
        if (v.kind == Text || v.kind == Blob) {
            const qsizetype offset = m_bytes.size();
            m_bytes.append(other.m_bytes.constData() + v.offset, v.size);
            v.offset = offset;
        }
        if (v.kind != Number || !v.integer)
            m_allIntegers = false;
        m_values.push_back(v);
    }

    // The rank of each row's value among the column's distinct values: rows compare as their ranks do.
    QVector<int> ranks() const
    {
        const int n = int(m_values.size());
        QVector<int> rank(n);
        if (m_allIntegers) {
            // Whole numbers only (a disk number, a year): the values themselves are sorted, with no
            // comparison through the rows.
            std::vector<std::pair<qint64, int>> sorted{size_t(n)};
            for (int i = 0; i < n; ++i)
                sorted[size_t(i)] = {m_values[size_t(i)].i, i};
            std::sort(sorted.begin(), sorted.end());
            int current = 0;
            for (int i = 0; i < n; ++i) {
                if (i > 0 && sorted[size_t(i - 1)].first != sorted[size_t(i)].first)
                    ++current;
                rank[sorted[size_t(i)].second] = current;
            }
            return rank;
        }
        QVector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [this](int a, int b) { return compare(a, b) < 0; });
        int current = 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && compare(order[i - 1], order[i]) != 0)
                ++current;
            rank[order[i]] = current;
        }
        return rank;
    }

private:
    enum Kind : quint8 { Null, Number, Text, Blob };
    struct Value
    {
        union {
            qint64 i = 0; // a whole number
            double d;     // any other number
            quint64 head; // the first eight bytes of a text's key or a blob, most significant first
        };
        qint64 offset = 0; // of the key or blob in the column's buffer
        qint32 size = 0;
        Kind kind = Null;
        bool integer = true;
    };

    void addBytes(Value& v, const QByteArray& bytes)
    {
        for (int b = 0; b < 8; ++b)
            v.head = (v.head << 8) | (b < bytes.size() ? quint8(bytes[b]) : 0);
        v.offset = m_bytes.size();
        v.size = qint32(bytes.size());
        m_bytes += bytes;
    }

    int compare(int row1, int row2) const
    {
        const Value& a = m_values[size_t(row1)];
        const Value& b = m_values[size_t(row2)];
        if (a.kind != b.kind)
            return a.kind < b.kind ? -1 : 1;
        switch (a.kind) {
        case Null: return 0;
        case Number: {
            if (a.integer && b.integer)
                return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
            const double da = a.integer ? double(a.i) : a.d, db = b.integer ? double(b.i) : b.d;
            return da < db ? -1 : da > db ? 1 : 0;
        }
        default:
            if (a.head != b.head)
                return a.head < b.head ? -1 : 1;
            const int c = std::memcmp(m_bytes.constData() + a.offset, m_bytes.constData() + b.offset,
                                      size_t(qMin(a.size, b.size)));
            return c != 0 ? c : a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
        }
    }

    bool m_nocase;
    bool m_allIntegers = true;
    std::vector<Value> m_values;
    QByteArray m_bytes;
};

// Puts the rows' identities (tables per row) in the order of the sort columns, keeping the order of the
// walk among rows that compare equal.
void sortRows(QVector<qint64>& keys, int tables, const std::vector<SortColumn>& columns,
              const QVector<bool>& descending)
{
    const int count = tables > 0 ? int(keys.size() / tables) : 0;
    QVector<QVector<int>> ranks;
    for (const SortColumn& c : columns)
        ranks << c.ranks();
    QVector<int> order(count);
    if (ranks.size() == 1) {
        // One column: the rows go to the places of their ranks, counted (a stable sort in one pass).
        const QVector<int>& rank = ranks.first();
        const int distinct = count > 0 ? *std::max_element(rank.cbegin(), rank.cend()) + 1 : 0;
        QVector<int> start(distinct + 1, 0);
        for (int r : rank)
            ++start[(descending.first() ? distinct - 1 - r : r) + 1];
        for (int i = 0; i < distinct; ++i)
            start[i + 1] += start[i];
        for (int row = 0; row < count; ++row)
            order[start[descending.first() ? distinct - 1 - rank[row] : rank[row]]++] = row;
    } else {
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (int t = 0; t < ranks.size(); ++t) {
                const int ra = ranks[t][a], rb = ranks[t][b];
                if (ra != rb)
                    return descending[t] ? ra > rb : ra < rb;
            }
            return false;
        });
    }
    QVector<qint64> sorted;
    sorted.reserve(keys.size());
    for (int r : std::as_const(order))
        for (int t = 0; t < tables; ++t)
            sorted.push_back(keys[qsizetype(r) * tables + t]);
    keys = std::move(sorted);
}

// Whether a column of a table compares its texts by the NOCASE collation.
bool isNocaseColumn(sqlite3* db, const QString& table, const QString& column)
{
    const char* collation = nullptr;
    if (table.isEmpty() || column.isEmpty() ||
        sqlite3_table_column_metadata(db, nullptr, table.toUtf8().constData(), column.toUtf8().constData(), nullptr,
                                      &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return collation && qstricmp(collation, "NOCASE") == 0;
}

// Steps through a statement whose first columns are the identities of tables tables (null for a row
// without that table's row) and whose next ones are the values of sortValues' columns, appending each
// row's identities to keys and its values to sortValues.
void collectRows(Statement& st, int tables, QVector<qint64>& keys, std::vector<SortColumn>& sortValues)
{
    sqlite3_stmt* h = st.handle();
    while (st.step()) {
        for (int t = 0; t < tables; ++t)
            keys.push_back(sqlite3_column_type(h, t) == SQLITE_NULL ? KeyedRows::kNoRow : sqlite3_column_int64(h, t));
        for (size_t c = 0; c < sortValues.size(); ++c)
            sortValues[c].add(h, tables + int(c));
    }
}

// The identities and sort values of "A LEFT JOIN B ON A.key = B.ref" read without the join, when A.key is
// A's identity and each term of the condition (its parts joined by AND) names the columns of one table
// only: A's rows that meet their terms are read first, then B's rows that meet theirs are walked in their
// stored order and each is matched with its A row in memory, then the A rows without a B row are
// selected as unmatchedRowsStatement does. The rows and their order are those
// of the split statement. Returns false, having added nothing, when it does not apply; the join is
// then left to SQLite.
bool readWithoutJoin(Database* db, const LeftJoin& j, const QStringList& tableNames, const QStringList& keyColumns,
                     const QVariantMap& params, QVector<qint64>& keys, std::vector<SortColumn>& sortValues)
{
    const EquiJoin e = parseEquiJoin(j);
    if (!e.ok || tableNames.size() != 2)
        return false;
    const ColumnDef* key = Schema::column(j.left, e.leftColumn);
    if (!key || key->type != FieldType::AutoInc || !Schema::column(j.right, e.rightColumn))
        return false;
    // Each term of the condition is tried where its columns are: on A's rows or on B's.
    QStringList leftWhere, rightWhere;
    for (const QString& term : topLevelTerms(j.where)) {
        const bool onLeft = namesTable(term, j.left);
        if (onLeft && namesTable(term, j.right))
            return false;
        (onLeft ? leftWhere : rightWhere) << QLatin1Char('(') + term + QLatin1Char(')');
    }
    const int leftAt = sameName(tableNames[0], j.left) ? 0 : sameName(tableNames[1], j.left) ? 1 : -1;
    if (leftAt < 0 || !sameName(tableNames[1 - leftAt], j.right))
        return false;

    // Which table each sort column is of, and its name there.
    struct Term
    {
        bool left;
        QString column;
    };
    QVector<Term> terms;
    for (const QString& t : j.orderTerms) {
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        const QString table = dot < 0 ? QString() : t.left(dot);
        const QString column = dot < 0 ? t : t.mid(dot + 1);
        const bool inLeft = Schema::column(j.left, column) != nullptr;
        const bool inRight = Schema::column(j.right, column) != nullptr;
        if (!table.isEmpty() && sameName(table, j.left) && inLeft)
            terms.push_back({true, column});
        else if (!table.isEmpty() && sameName(table, j.right) && inRight)
            terms.push_back({false, column});
        else if (table.isEmpty() && inLeft != inRight)
            terms.push_back({inLeft, column});
        else
            return false;
    }

    // A's rows: identity to place, and the values of A's sort columns.
    QString leftSql = QStringLiteral("SELECT rowid");
    std::vector<SortColumn> leftValues;
    for (const Term& t : std::as_const(terms)) {
        leftValues.emplace_back(isNocaseColumn(db->handle(), t.left ? j.left : j.right, t.column));
        if (t.left)
            leftSql += QStringLiteral(", ") + quotedIdentifier(t.column);
    }
    leftSql += QStringLiteral(" FROM ") + quotedIdentifier(j.left);
    if (!leftWhere.isEmpty())
        leftSql += QStringLiteral(" WHERE ") + leftWhere.join(QStringLiteral(" AND "));
    QHash<qint64, int> leftRows;
    {
        Statement st = db->prepare(leftSql, false);
        bindParams(st, params);
        sqlite3_stmt* h = st.handle();
        int row = 0;
        while (st.step()) {
            leftRows.insert(sqlite3_column_int64(h, 0), row++);
            for (int t = 0, c = 1; t < terms.size(); ++t)
                if (terms[t].left)
                    leftValues[size_t(t)].add(h, c++);
        }
    }

    // B's rows in their stored order, each with its A row.
    QString rightSql = QStringLiteral("SELECT ") + j.right + QStringLiteral(".rowid, ") + j.right + QLatin1Char('.') +
                       e.rightColumn;
    for (const Term& t : std::as_const(terms))
        if (!t.left)
            rightSql += QStringLiteral(", ") + j.right + QLatin1Char('.') + t.column;
    rightSql += QStringLiteral(" FROM ") + j.right + QStringLiteral(" WHERE ") + j.right + QLatin1Char('.') +
                e.rightColumn + QStringLiteral(" IS NOT NULL");
    if (!rightWhere.isEmpty())
        rightSql += QStringLiteral(" AND ") + rightWhere.join(QStringLiteral(" AND "));
    QVector<qint64> found;
    found.reserve(4096);
    std::vector<SortColumn> foundValues;
    for (const SortColumn& c : leftValues)
        foundValues.emplace_back(c.isNocase());
    {
        Statement st = db->prepare(rightSql, false);
        bindParams(st, params);
        sqlite3_stmt* h = st.handle();
        while (st.step()) {
            if (sqlite3_column_type(h, 1) != SQLITE_INTEGER)
                return false; // a reference that is not a whole number: matched as SQLite matches it
            const auto at = leftRows.constFind(sqlite3_column_int64(h, 1));
            if (at == leftRows.constEnd())
                continue; // no such A row: an inner join has no row for it
            const qint64 pair[2] = {sqlite3_column_int64(h, 1), sqlite3_column_int64(h, 0)};
            found.push_back(pair[leftAt == 0 ? 0 : 1]);
            found.push_back(pair[leftAt == 0 ? 1 : 0]);
            for (int t = 0, c = 2; t < terms.size(); ++t) {
                if (terms[t].left)
                    foundValues[size_t(t)].addFrom(leftValues[size_t(t)], *at);
                else
                    foundValues[size_t(t)].add(h, c++);
            }
        }
    }

    // The A rows without a B row.
    Statement st = db->prepare(unmatchedRowsStatement(j, e, keyAndSortColumns(j, keyColumns)), false);
    bindParams(st, params);
    collectRows(st, 2, found, foundValues);
    keys = std::move(found);
    sortValues = std::move(foundValues);
    return true;
}

} // namespace

std::unique_ptr<KeyedRows> KeyedRows::read(Database* db, const QString& sql, const QVariantMap& params,
                                           const QVector<Field>& fields)
{
    static const QRegularExpression selectAll(QStringLiteral("^\\s*SELECT\\s+(\\*)\\s"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = selectAll.match(sql);
    if (!m.hasMatch() || fields.isEmpty())
        return nullptr;

    std::unique_ptr<KeyedRows> rows(new KeyedRows);
    rows->m_db = db;
    rows->m_fields = fields;
    rows->m_sources.resize(fields.size());
    QStringList keyColumns;
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        const ColumnDef* def = f.table.isEmpty() ? nullptr : Schema::column(f.table, f.name);
        if (!def)
            return nullptr; // an expression, or a column the program does not know
        int t = 0;
        while (t < rows->m_tables.size() && rows->m_tables[t].name.compare(f.table, Qt::CaseInsensitive) != 0)
            ++t;
        if (t == rows->m_tables.size()) {
            rows->m_tables.push_back({f.table, QString(), {}});
            keyColumns << quotedIdentifier(f.table) + QStringLiteral(".rowid");
        }
        FieldSource& src = rows->m_sources[i];
        src.table = t;
        src.key = def->type == FieldType::AutoInc;
        src.memo = def->type == FieldType::Memo;
        if (!src.key && !src.memo) {
            src.column = int(rows->m_tables[t].columns.size());
            rows->m_tables[t].columns.push_back(i);
        }
    }
    for (Table& t : rows->m_tables) {
        QStringList cols;
        for (int i : std::as_const(t.columns))
            cols << quotedIdentifier(fields[i].name);
        if (cols.isEmpty())
            cols << QStringLiteral("NULL");
        t.selectSql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                      quotedIdentifier(t.name) + QStringLiteral(" WHERE rowid = ?");
    }

    // The statement with the identities for its columns; a left join of two tables split in two.
    QString plainSql = sql;
    plainSql.replace(m.capturedStart(1), 1, keyColumns.join(QStringLiteral(", ")));
    QStringList keySqls;
    const LeftJoin j = splitLeftJoin(sql);
    if (j.ok && rows->m_tables.size() == 2)
        keySqls << splitKeyStatement(j, keyColumns);
    keySqls << plainSql;
    const int tables = int(rows->m_tables.size());
    QVector<qint64> keys;
    keys.reserve(4096);
    std::vector<SortColumn> sortValues;
    bool read = false;
    if (j.ok && tables == 2) {
        try {
            read = readWithoutJoin(db, j, {rows->m_tables[0].name, rows->m_tables[1].name}, keyColumns, params, keys,
                                   sortValues);
        } catch (const Error&) {
            // the statement with the join is tried below and reports what is wrong
        }
    }
    if (!read) {
        try {
            std::optional<Statement> prepared;
            bool split = false;
            for (const QString& keySql : std::as_const(keySqls)) {
                try {
                    prepared.emplace(db->prepare(keySql, false));
                    split = &keySql != &keySqls.last();
                    break;
                } catch (const Error&) {
                    if (&keySql == &keySqls.last())
                        throw;
                }
            }
            Statement& st = *prepared;
            // The split statement leaves the order to the program: its sort columns follow the identities.
            const int sortColumns = split ? int(j.orderTerms.size()) : 0;
            if (st.columnCount() < tables + sortColumns)
                return nullptr;
            sortValues.clear();
            for (int c = 0; c < sortColumns; ++c)
                sortValues.emplace_back(
                    isNocaseColumn(db->handle(), st.columnTable(tables + c), st.columnOrigin(tables + c)));
            bindParams(st, params);
            keys.clear();
            collectRows(st, tables, keys, sortValues);
        } catch (const Error&) {
            // Identities that cannot be selected (a table named under another name): the caller reads the
            // statement whole and reports its own errors.
            return nullptr;
        }
    }
    if (!sortValues.empty())
        sortRows(keys, tables, sortValues, j.orderDescending);
    keys.squeeze();
    rows->m_keys = std::move(keys);
    rows->m_count = int(rows->m_keys.size() / tables);
    return rows;
}

bool KeyedRows::isKeyField(int field) const
{
    return field >= 0 && field < m_sources.size() && m_sources[field].key;
}

int KeyedRows::findKey(int field, qint64 k) const
{
    if (!isKeyField(field))
        return -1;
    const int t = m_sources[field].table;
    for (int r = 0; r < m_count; ++r)
        if (key(r, t) == k)
            return r;
    return -1;
}

void KeyedRows::clearCache()
{
    m_pages.clear();
    m_memoRow = m_memoField = -1;
    m_memoValue = QVariant();
}

QVariant KeyedRows::value(int row, int field) const
{
    if (row < 0 || row >= m_count || field < 0 || field >= m_sources.size())
        return QVariant();
    const FieldSource& src = m_sources[field];
    const qint64 k = key(row, src.table);
    if (k == kNoRow)
        return QVariant();
    if (src.key)
        return TDataSet::fromStorage(m_fields[field].type, k);
    if (src.memo)
        return memo(row, field);
    const Page* p = page(row / kPageRows);
    return p ? p->at(qsizetype(row % kPageRows) * m_fields.size() + field) : QVariant();
}

const KeyedRows::Page* KeyedRows::page(int index) const
{
    if (const Page* p = m_pages.object(index))
        return p;
    const int first = index * kPageRows;
    const int rows = qMin(kPageRows, m_count - first);
    const qsizetype width = m_fields.size();
    auto* p = new Page(rows * width);
    try {
        ReadTransaction transaction(m_db->handle());
        for (int t = 0; t < m_tables.size(); ++t) {
            const Table& table = m_tables[t];
            if (table.columns.isEmpty())
                continue;
            Statement st = m_db->prepare(table.selectSql);
            sqlite3_stmt* h = st.handle();
            // Rows of a page often share a row of a table (the movies of one disk): read it once.
            QHash<qint64, int> seen;
            for (int r = 0; r < rows; ++r) {
                const qint64 k = key(first + r, t);
                if (k == kNoRow)
                    continue;
                QVariant* out = p->data() + r * width;
                if (auto it = seen.constFind(k); it != seen.constEnd()) {
                    const QVariant* from = p->constData() + *it * width;
                    for (int i : table.columns)
                        out[i] = from[i];
                    continue;
                }
                sqlite3_reset(h);
                st.bind(1, k);
                if (st.step()) {
                    for (int c = 0; c < table.columns.size(); ++c) {
                        const int i = table.columns[c];
                        out[i] = TDataSet::fromStorage(m_fields[i].type, st.value(c));
                    }
                }
                seen.insert(k, r);
            }
        }
    } catch (const Error&) {
        // The catalogue could not be read: the rows show empty values, and are read again when asked
        // for next time.
        delete p;
        return nullptr;
    }
    m_pages.insert(index, p);
    return p;
}

QVariant KeyedRows::memo(int row, int field) const
{
    if (row == m_memoRow && field == m_memoField)
        return m_memoValue;
    const FieldSource& src = m_sources[field];
    QVariant v;
    try {
        Statement st = m_db->prepare(QStringLiteral("SELECT ") + quotedIdentifier(m_fields[field].name) +
                                     QStringLiteral(" FROM ") + quotedIdentifier(m_tables[src.table].name) +
                                     QStringLiteral(" WHERE rowid = ?"));
        st.bind(1, key(row, src.table));
        if (st.step())
            v = TDataSet::fromStorage(m_fields[field].type, st.value(0));
    } catch (const Error&) {
        return QVariant();
    }
    m_memoRow = row;
    m_memoField = field;
    m_memoValue = v;
    return v;
}

} // namespace reelnook
