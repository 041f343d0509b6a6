#pragma once

#include "catalogue/dataset.h"

#include <QCache>
#include <QVariant>
#include <QVector>

#include <limits>
#include <memory>

namespace reelnook {

class Database;

// The rows of a query of the form "SELECT * FROM" tables and joins, with any condition and order, held
// as the identities (rowids) of each row's tables instead of its values. The statement runs once with
// the rowids as its only columns, so it neither carries nor sorts the values (a left join of a table to
// the identity of another is read without the join where its condition allows: each table's rows that
// meet their part of it, matched in memory); the values of a row are
// read by those identities, a page of rows at a time, when they are first asked for, and a few pages
// are kept. A memo column is read for the one row asked for and is never part of a page, so scrolling
// reads no descriptions.
//
// The values are read from the catalogue as it is when they are asked for: a row that another change
// deleted in the meantime shows empty values.
class KeyedRows
{
public:
    // Reads the identities of the rows of sql (parameters bound from params) whose columns are fields.
    // Returns null when the statement is not of that form: its text does not begin with "SELECT *", a
    // column is not a column of a catalogue table, or its identities cannot be selected.
    static std::unique_ptr<KeyedRows> read(Database* db, const QString& sql, const QVariantMap& params,
                                           const QVector<Field>& fields);

    int count() const { return m_count; }
    // A row's value, as TDataSet::fromStorage gives it; null for a row without that table's row.
    QVariant value(int row, int field) const;
    // Whether a field is its table's identity (its INTEGER PRIMARY KEY), held without reading the row.
    bool isKeyField(int field) const;
    // The first row whose key field holds key, -1 when none.
    int findKey(int field, qint64 key) const;
    // Forgets the values read so far; they are read again when asked for.
    void clearCache();

    // Rows in a page and pages kept.
    static constexpr int kPageRows = 128;
    static constexpr int kPagesKept = 48;

    // The identity held for a row that has no row of a table.
    static constexpr qint64 kNoRow = std::numeric_limits<qint64>::min();

private:

    struct Table
    {
        QString name;
        QString selectSql;    // the page columns of one row by rowid
        QVector<int> columns; // field index of each page column
    };
    struct FieldSource
    {
        int table = -1;
        int column = -1; // in the table's page columns; -1 for a key field or a memo
        bool key = false;
        bool memo = false;
    };
    using Page = QVector<QVariant>; // kPageRows x field count, row by row

    KeyedRows() = default;
    qint64 key(int row, int table) const { return m_keys[qsizetype(row) * m_tables.size() + table]; }
    const Page* page(int index) const;
    QVariant memo(int row, int field) const;

    Database* m_db = nullptr;
    QVector<Field> m_fields;
    QVector<Table> m_tables;
    QVector<FieldSource> m_sources;
    QVector<qint64> m_keys; // count x tables, row by row; kNoRow where a row has no row of that table
    int m_count = 0;
    mutable QCache<int, Page> m_pages{kPagesKept};
    // The memo value read last.
    mutable int m_memoRow = -1;
    mutable int m_memoField = -1;
    mutable QVariant m_memoValue;
};

} // namespace reelnook
