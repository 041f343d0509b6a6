#include "catalogue/keyedrows.h"

#include "catalogue/schema.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <sqlite3.h>

namespace reelnook {

namespace {

QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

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
            keyColumns << quoteIdent(f.table) + QStringLiteral(".rowid");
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
            cols << quoteIdent(fields[i].name);
        if (cols.isEmpty())
            cols << QStringLiteral("NULL");
        t.selectSql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                      quoteIdent(t.name) + QStringLiteral(" WHERE rowid = ?");
    }

    QString keySql = sql;
    keySql.replace(m.capturedStart(1), 1, keyColumns.join(QStringLiteral(", ")));
    const int tables = int(rows->m_tables.size());
    try {
        Statement st = db->prepare(keySql, false);
        if (st.columnCount() != tables)
            return nullptr;
        bindParams(st, params);
        sqlite3_stmt* h = st.handle();
        QVector<qint64> keys;
        keys.reserve(1024);
        while (st.step()) {
            for (int t = 0; t < tables; ++t)
                keys.push_back(sqlite3_column_type(h, t) == SQLITE_NULL ? kNoRow : sqlite3_column_int64(h, t));
        }
        keys.squeeze();
        rows->m_keys = std::move(keys);
    } catch (const Error&) {
        // Identities that cannot be selected (a table named under another name): the caller reads the
        // statement whole and reports its own errors.
        return nullptr;
    }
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
        Statement st = m_db->prepare(QStringLiteral("SELECT ") + quoteIdent(m_fields[field].name) +
                                     QStringLiteral(" FROM ") + quoteIdent(m_tables[src.table].name) +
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
