/*
 * Implements the in-memory data set that stands for one catalogue table or one read-only query,
 * with its current row, master–detail link, lookup columns, filter and order. open() builds the
 * field list: a table's comes from Schema with its lookups after it, and a query's comes from the
 * prepared statement. loadRows() then reads every row, or a query's identities when it reads rows
 * on demand, and announces reset, state and current row. Moves, reloads and order or filter
 * changes go through checkBrowseMode(), which saves or drops a pending edit in every detail first
 * and then in this set. A detail listens to its master's currentChanged and reset and reads its
 * rows again when the master key differs.
 */
#include "catalogue/dataset.h"

#include "catalogue/filtertext.h"
#include "catalogue/keyedrows.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QDateTime>

namespace reelnook {

// Two empty values are equal, and an empty value never equals a filled one. When either side is
// text, both are compared as text, so the number 5 and the string "5" are the same value, but
// "Drama" and "drama" differ.
bool TDataSet::sameValue(const QVariant& a, const QVariant& b)
{
    bool an = !a.isValid() || a.isNull();
    bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString(); // exact: a change of case is a change
    return a == b;
}

TDataSet::TDataSet(Database* db, const QString& name, QObject* parent) : QObject(parent), m_db(db)
{
    setObjectName(name);
}

// Unlinks both ways, so the master keeps no pointer to this set and no detail keeps a pointer to
// it as master.
TDataSet::~TDataSet()
{
    if (m_master)
        m_master->m_details.removeAll(this);
    for (TDataSet* d : std::as_const(m_details))
        d->m_master = nullptr;
}

// Table name and statement exclude each other: setting one clears the other. The set is closed
// first because its fields and rows belong to the old source.
void TDataSet::setTableName(const QString& table)
{
    if (isActive())
        close();
    m_table = table;
    m_sql.clear();
}

void TDataSet::setSql(const QString& sql)
{
    if (isActive())
        close();
    m_table.clear();
    m_sql = sql;
}

void TDataSet::setParam(const QString& name, const QVariant& value)
{
    // "id" and ":id" name the same parameter, so callers may write either.
    m_params[name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name] = value;
}

// On an open table the rows are read again in the new order, keeping the current row by its rowid;
// a pending edit is saved first. A query keeps the text but is not reordered. When the save or the
// read throws, the old order is restored before the error goes on.
void TDataSet::setOrder(const QString& order)
{
    if (order == m_order)
        return;
    QString old = m_order;
    m_order = order;
    if (isActive() && !isQuery()) {
        try {
            checkBrowseMode();
            loadRows(m_current >= 0 ? rowKey(m_current) : -1);
        } catch (...) {
            m_order = old;
            throw;
        }
    }
}

// Same pattern as setOrder: an open table is read again with the new filter, and on failure the
// old filter stays in force.
void TDataSet::setFilterText(const QString& filter)
{
    if (filter == m_filter)
        return;
    QString old = m_filter;
    m_filter = filter;
    if (isActive() && !isQuery()) {
        try {
            checkBrowseMode();
            loadRows(m_current >= 0 ? rowKey(m_current) : -1);
        } catch (...) {
            m_filter = old;
            throw;
        }
    }
}

// Any earlier link is dropped first, so a detail sits in one master's list only. Nothing is read
// here; the next open, or the master's next move or reset, loads the matching rows.
void TDataSet::setMasterLink(TDataSet* master, const QString& masterField)
{
    clearMasterLink();
    m_master = master;
    m_masterField = masterField;
    if (master) {
        master->m_details.push_back(this);
        connect(master, &TDataSet::currentChanged, this, &TDataSet::masterChanged);
        connect(master, &TDataSet::reset, this, &TDataSet::masterChanged);
    }
}

void TDataSet::clearMasterLink()
{
    if (!m_master)
        return;
    disconnect(m_master, nullptr, this, nullptr);
    m_master->m_details.removeAll(this);
    m_master = nullptr;
    m_masterField.clear();
}

// Kept apart from the fields, because resolveFields() rebuilds the field list on each open. The
// lookup field is appended there and its key column's index is found then. Its type is always
// Text.
void TDataSet::addLookup(const QString& name, const QString& keyField, TDataSet* lookupDataSet,
                         const QString& lookupKeyField, const QString& lookupResultField, int size)
{
    Field f;
    f.name = name;
    f.type = FieldType::Text;
    f.size = size;
    f.lookup = true;
    f.keyField = keyField;
    f.lookupDataSet = lookupDataSet;
    f.lookupKeyField = lookupKeyField;
    f.lookupResultField = lookupResultField;
    m_lookupDefs.push_back(f);
}

void TDataSet::requireActive() const
{
    if (!isActive())
        throw Error(TR("Cannot perform this operation on a closed data set (%1). Open a catalogue first.")
                        .arg(objectName()));
}

void TDataSet::requireTable() const
{
    requireActive();
    if (isQuery())
        throw Error(TR("The data set %1 is read-only.").arg(objectName()));
}

QStringList TDataSet::storedFieldNames() const
{
    QStringList names;
    for (const Field& f : m_fields)
        if (!f.lookup)
            names << f.name;
    return names;
}

// Stored columns come first, in schema order, and each AutoInc column is read-only. The lookups
// follow, so a stored column's index is the same whether or not lookups exist.
void TDataSet::resolveFields()
{
    m_fields.clear();
    const TableDef* def = Schema::table(m_table);
    if (!def)
        throw Error(QStringLiteral("Unknown table %1").arg(m_table));
    for (const ColumnDef& c : def->columns) {
        Field f;
        f.name = c.name;
        f.table = def->name;
        f.type = c.type;
        f.size = c.size;
        f.readOnly = c.type == FieldType::AutoInc;
        m_fields.push_back(f);
    }
    // Taken by value so keyIndex is set on the copy in m_fields and not on the definition. A key
    // field the table lacks leaves keyIndex at -1, and such a lookup then always reads empty.
    for (Field f : std::as_const(m_lookupDefs)) {
        f.keyIndex = fieldIndex(f.keyField);
        m_fields.push_back(f);
    }
    applyLabels();
}

// Stored under the lower-cased name, so labels match field names without regard to case.
void TDataSet::setFieldLabel(const QString& name, const char* english)
{
    m_labels.insert(name.toLower(), english);
    applyLabels();
}

// A lookup's label is also put on its key column unless that column has a label of its own. For
// example, a labelled lookup over CategoryId makes CategoryId show the same label when CategoryId
// has none.
void TDataSet::applyLabels()
{
    for (Field& f : m_fields)
        f.label = m_labels.value(f.name.toLower(), nullptr);
    for (const Field& f : std::as_const(m_fields))
        if (f.lookup && f.label && f.keyIndex >= 0 && !m_labels.contains(f.keyField.toLower()))
            m_fields[f.keyIndex].label = f.label;
}

// rowid is always the first column, and readRow() depends on that: it takes the key from column 0
// and the stored fields from column 1 on.
QString TDataSet::selectList() const
{
    QStringList cols{QStringLiteral("rowid")};
    for (const Field& f : m_fields)
        if (!f.lookup)
            cols << quotedIdentifier(f.name);
    return cols.join(QStringLiteral(", "));
}

// The master condition, when linked, is the first part and its key the first parameter, so
// positional parameters match the parts in order. A condition without a value becomes IS NULL for
// "=" and IS NOT NULL for "<>". Any other operator becomes 0, which matches no row. Lookup columns
// are refused because they are not stored.
TDataSet::FilterSql TDataSet::buildFilter() const
{
    FilterSql out;
    QStringList parts;
    if (m_master) {
        const int idx = linkFieldIndex();
        if (idx < 0)
            throw Error(QStringLiteral("The detail %1 needs its link column first in its order").arg(objectName()));
        parts << quotedIdentifier(m_fields[idx].name) + QStringLiteral(" = ?");
        out.params << masterKey();
    }
    for (const FilterCondition& c : ParseFilterText(m_filter)) {
        int idx = fieldIndex(c.column);
        if (idx < 0 || m_fields[idx].lookup)
            throw Error(TR("The filter names an unknown column \"%1\".").arg(c.column));
        QString col = quotedIdentifier(m_fields[idx].name);
        if (!c.value.isValid()) {
            if (c.op == QLatin1String("="))
                parts << col + QStringLiteral(" IS NULL");
            else if (c.op == QLatin1String("<>"))
                parts << col + QStringLiteral(" IS NOT NULL");
            else
                parts << QStringLiteral("0");
        } else {
            parts << col + QLatin1Char(' ') + c.op + QStringLiteral(" ?");
            out.params << c.value;
        }
    }
    if (!parts.isEmpty())
        out.where = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return out;
}

// Terms are separated by ";" and only the last one may end in ASC or DESC. For example,
// "Disk;Title DESC" gives ORDER BY Disk, Title DESC, rowid, while "Disk DESC;Title" is refused as
// the unknown column "Disk DESC". A lookup sorts by its key column, and rowid is added last so
// rows with equal terms keep a fixed order.
QString TDataSet::buildOrderBy() const
{
    QStringList terms;
    const QStringList names = m_order.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < names.size(); ++i) {
        QString n = names[i].trimmed();
        bool desc = false;
        if (i == names.size() - 1) {
            if (n.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
                desc = true;
                n.chop(5);
            } else if (n.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
                n.chop(4);
            }
            n = n.trimmed();
        }
        int idx = fieldIndex(n);
        if (idx < 0)
            throw Error(TR("The order names an unknown column \"%1\".").arg(n));
        const Field& f = m_fields[idx];
        QString col = quotedIdentifier(f.lookup ? m_fields[f.keyIndex].name : f.name);
        terms << (desc ? col + QStringLiteral(" DESC") : col);
    }
    terms << QStringLiteral("rowid");
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

// The link column is the first word of the first order term. It must be a stored column; otherwise
// the result is -1 and buildFilter() refuses the detail.
int TDataSet::linkFieldIndex() const
{
    if (!m_master)
        return -1;
    const QStringList order = m_order.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QString linkField = order.isEmpty() ? QString() : order.first().trimmed().section(QLatin1Char(' '), 0, 0);
    const int idx = fieldIndex(linkField);
    return idx < 0 || m_fields[idx].lookup ? -1 : idx;
}

// Called with the rowid of a row just written. The check is skipped while editing and before the
// first load, because there is no loaded master key to compare with.
void TDataSet::leaveIfOtherMaster(qint64 key)
{
    const int link = linkFieldIndex();
    if (link < 0 || isEditing() || m_loads == 0)
        return;
    int r = -1;
    for (int i = 0; i < m_rows.size() && r < 0; ++i)
        if (m_rows[i].key == key)
            r = i;
    if (r < 0 || sameValue(m_rows[r].values[link], m_loadedMasterKey))
        return;
    // The row now belongs to another master row: it leaves this one's rows, as a delete would take it.
    emit aboutToRemoveRow(r);
    m_rows.remove(r);
    emit rowRemoved(r);
    invalidateLookupCache();
    if (m_current == r) {
        m_current = -2; // force the notification
        // The row that took its place becomes current, or the new last row when the removed one
        // was last. With no rows left, setCurrent() settles on -1.
        setCurrent(qMin(r, int(m_rows.size()) - 1), true);
    } else if (m_current > r) {
        setCurrent(m_current - 1, true);
    }
}

// This is an empty value when there is no master, the master is closed or it has no current row.
// loadRows() then reads no rows at all.
QVariant TDataSet::masterKey() const
{
    if (!m_master || !m_master->isActive() || m_master->recNo() < 0)
        return QVariant();
    return m_master->fieldValue(m_masterField);
}

// A query row keeps its columns one to one and has no rowid; rowKey() uses the row's position
// instead. Lookup values of a table row stay empty, because value() computes them on each read.
TDataSet::Row TDataSet::readRow(Statement& st) const
{
    Row r;
    r.values.resize(m_fields.size());
    if (isQuery()) {
        r.key = -1;
        for (int i = 0; i < m_fields.size(); ++i)
            r.values[i] = fromStorage(m_fields[i].type, st.value(i));
        return r;
    }
    r.key = st.int64(0);
    int col = 1;
    for (int i = 0; i < m_fields.size(); ++i)
        if (!m_fields[i].lookup)
            r.values[i] = fromStorage(m_fields[i].type, st.value(col++));
    return r;
}

// A query column that traces back to a known schema column takes that column's declared name,
// table, type and size. Every query field is read-only.
void TDataSet::open()
{
    if (isActive())
        return;
    if (!m_db || !m_db->isOpen())
        throw Error(TR("No catalogue is open."));
    if (isQuery()) {
        Statement st = m_db->prepare(m_sql, false);
        m_fields.clear();
        for (int i = 0; i < st.columnCount(); ++i) {
            Field f;
            f.name = st.columnName(i);
            f.table = st.columnTable(i);
            QString origin = st.columnOrigin(i);
            const ColumnDef* def = origin.isEmpty() ? nullptr : Schema::column(f.table, origin);
            if (def) {
                f.name = def->name;
                f.table = Schema::table(f.table)->name;
                f.type = def->type;
                f.size = def->size;
            }
            f.readOnly = true;
            m_fields.push_back(f);
        }
    } else {
        resolveFields();
    }
    m_state = DataSetState::Browse;
    try {
        loadRows(-1);
    } catch (...) {
        // A failed first read leaves the set closed, so a later open() starts again from nothing.
        m_state = DataSetState::Inactive;
        m_rows.clear();
        m_current = -1;
        throw;
    }
    emit stateChanged(m_state);
}

void TDataSet::close()
{
    if (!isActive())
        return;
    // aboutToReset comes before the rows are cleared. The reset signal makes each linked detail
    // read again; with no current master row it finds no key and holds no rows.
    emit aboutToReset();
    m_rows.clear();
    m_keyed.reset();
    m_current = -1;
    m_currentKey = -1;
    m_pendingRow = -1;
    m_modified = false;
    m_loadedMasterKey = QVariant();
    m_state = DataSetState::Inactive;
    invalidateLookupCache();
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(-1);
}

void TDataSet::refresh()
{
    requireActive();
    checkBrowseMode();
    loadRows(m_current >= 0 ? rowKey(m_current) : -1);
}

// Rows are read into locals and put in place only after the read succeeds, so a failing statement
// leaves the previous rows and state untouched.
void TDataSet::loadRows(qint64 keepKey)
{
    QVector<Row> rows;
    QVariant mkey;
    std::unique_ptr<KeyedRows> keyed;
    if (isQuery() && m_rowsOnDemand)
        keyed = KeyedRows::read(m_db, m_sql, m_params, m_fields);
    if (isQuery() && !keyed) {
        Statement st = m_db->prepare(m_sql, false);
        for (auto it = m_params.cbegin(); it != m_params.cend(); ++it) {
            try {
                // Parameters are bound by name, and a bind the statement rejects is skipped, so
                // one set of parameters can serve several statements.
                st.bind(it.key(), it.value());
            } catch (const Error&) {
                // a parameter the statement does not use
            }
        }
        while (st.step())
            rows.push_back(readRow(st));
    } else if (!isQuery()) {
        FilterSql filter = buildFilter();
        mkey = m_master ? masterKey() : QVariant();
        // A detail whose master has no current row reads no rows; nothing is run against the
        // table.
        bool skip = m_master && (!mkey.isValid() || mkey.isNull());
        if (!skip) {
            QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + quotedIdentifier(m_table) +
                          filter.where + buildOrderBy();
            Statement st = m_db->prepare(sql, true);
            for (int i = 0; i < filter.params.size(); ++i)
                st.bind(i + 1, filter.params[i]);
            while (st.step())
                rows.push_back(readRow(st));
        }
    }
    emit aboutToReset();
    m_rows = std::move(rows);
    m_keyed = std::move(keyed);
    ++m_loads;
    // Remembered so that masterChanged() can skip reading again for the same key and
    // leaveIfOtherMaster() can tell when a row has moved away.
    m_loadedMasterKey = mkey;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_pendingRow = -1;
    invalidateLookupCache();
    int cur = recordCount() == 0 ? -1 : 0;
    // keepKey is a rowid for a table and a row position for a query. For example, keepKey 42 makes
    // the row whose rowid is 42 current wherever the new order puts it; if that row is gone, the
    // first row is current.
    if (keepKey >= 0 && !isQuery()) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].key == keepKey) {
                cur = i;
                break;
            }
    } else if (isQuery() && keepKey >= 0 && keepKey < recordCount()) {
        cur = int(keepKey);
    }
    m_current = cur;
    m_currentKey = cur >= 0 ? rowKey(cur) : -1;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

// Reads again only when the master key has changed, or when the master is now empty while this set
// still holds rows. A pending edit is saved when it was changed and dropped otherwise.
void TDataSet::masterChanged()
{
    if (!isActive())
        return;
    QVariant key = masterKey();
    if (sameValue(key, m_loadedMasterKey) && !(m_master && m_master->isEmpty() && !m_rows.isEmpty()))
        return;
    if (isEditing()) {
        if (m_modified)
            post();
        else
            cancel();
    }
    loadRows(-1);
}

// "table.column" must match both parts, while a plain name takes the first field of that name from
// any table. Both comparisons ignore case.
int TDataSet::fieldIndex(const QString& name) const
{
    int dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        QStringView table = QStringView(name).left(dot);
        QStringView col = QStringView(name).mid(dot + 1);
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name.compare(col, Qt::CaseInsensitive) == 0 &&
                m_fields[i].table.compare(table, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Field& TDataSet::field(const QString& name) const
{
    int i = fieldIndex(name);
    if (i < 0)
        throw Error(TR("%1: field \"%2\" not found.").arg(objectName(), name));
    return m_fields[i];
}

int TDataSet::recordCount() const
{
    return m_keyed ? m_keyed->count() : int(m_rows.size());
}

qint64 TDataSet::rowKey(int row) const
{
    if (row < 0 || row >= recordCount())
        return -1;
    return isQuery() ? row : m_rows[row].key;
}

// A set that reads rows on demand answers every column from its keyed rows. A lookup reads its key
// column and asks the lookup set; an empty key gives an empty value.
QVariant TDataSet::value(int row, int fieldIndex) const
{
    if (m_keyed)
        return m_keyed->value(row, fieldIndex);
    if (row < 0 || row >= m_rows.size() || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return QVariant();
    const Field& f = m_fields[fieldIndex];
    if (f.lookup) {
        if (!f.lookupDataSet || f.keyIndex < 0)
            return QVariant();
        QVariant key = m_rows[row].values[f.keyIndex];
        if (!key.isValid() || key.isNull())
            return QVariant();
        return f.lookupDataSet->lookupValue(f.lookupKeyField, key, f.lookupResultField);
    }
    return m_rows[row].values[fieldIndex];
}

QStringList TDataSet::columnValues(const QString& field) const
{
    QStringList values;
    if (!isActive())
        return values;
    const int fi = fieldIndex(field);
    values.reserve(recordCount());
    for (int row = 0; row < recordCount(); ++row)
        values << value(row, fi).toString();
    return values;
}

// With no current row, m_current is -1 and the result is an empty value.
QVariant TDataSet::fieldValue(const QString& name) const
{
    int i = fieldIndex(name);
    if (i < 0)
        throw Error(TR("%1: field \"%2\" not found.").arg(objectName(), name));
    return value(m_current, i);
}

// A map is built on first use for each pair of key and result fields and kept until the rows
// change. Keys are case-folded, so "drama" finds the row holding "Drama". The first of several
// equal keys wins, and a row still being inserted is left out.
QVariant TDataSet::lookupValue(const QString& keyField, const QVariant& key, const QString& resultField) const
{
    if (!isActive())
        return QVariant();
    // The separator keeps pairs apart that would otherwise join to the same text, such as "a"+"bc"
    // and "ab"+"c".
    QString cacheKey = keyField + QLatin1Char('\x1f') + resultField;
    auto it = m_lookupCache.find(cacheKey);
    if (it == m_lookupCache.end()) {
        QHash<QString, QVariant> map;
        int k = fieldIndex(keyField);
        int r = fieldIndex(resultField);
        if (k >= 0 && r >= 0) {
            for (int i = 0; i < m_rows.size(); ++i) {
                if (i == m_pendingRow && m_state == DataSetState::Insert)
                    continue;
                QString folded = foldCase(m_rows[i].values[k].toString());
                if (!map.contains(folded))
                    map.insert(folded, m_rows[i].values[r]);
            }
        }
        it = m_lookupCache.insert(cacheKey, map);
    }
    return it->value(foldCase(key.toString()));
}

void TDataSet::invalidateLookupCache()
{
    m_lookupCache.clear();
}

// A row past the end goes to the last row, a negative row goes to the first when rows exist, and
// an empty set gets -1. Without force, the signal fires only when the position or the row's key
// changes. The key check catches a reload that puts a different row at the same position.
void TDataSet::setCurrent(int row, bool force)
{
    const int count = recordCount();
    if (row >= count)
        row = count - 1;
    if (row < 0 && count > 0)
        row = 0;
    qint64 key = rowKey(row);
    if (!force && row == m_current && key == m_currentKey)
        return;
    m_current = row;
    m_currentKey = key;
    emit currentChanged(row);
}

void TDataSet::setState(DataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

// checkBrowseMode() saves the pending row before the move, so the move lands on the rows as they
// are after the save.
void TDataSet::first()
{
    requireActive();
    checkBrowseMode();
    moveTo(0);
}

void TDataSet::last()
{
    // The row being entered is saved first: it may be the last one once in its place.
    requireActive();
    checkBrowseMode();
    moveTo(recordCount() - 1);
}

// At the last row nothing moves, but a pending edit is still saved or dropped.
void TDataSet::next()
{
    if (m_current < recordCount() - 1)
        moveTo(m_current + 1);
    else
        checkBrowseMode();
}

void TDataSet::prior()
{
    if (m_current > 0)
        moveTo(m_current - 1);
    else
        checkBrowseMode();
}

void TDataSet::moveTo(int row)
{
    requireActive();
    if (recordCount() == 0)
        return;
    row = qBound(0, row, recordCount() - 1);
    // Returning on the same row is allowed only when not editing; otherwise the move still has to
    // finish the edit.
    if (row == m_current && !isEditing())
        return;
    int pendingBefore = m_state == DataSetState::Insert ? m_pendingRow : -1;
    // The target's key is taken before the save, because saving or dropping a new row can shift
    // the rows. For example, with a new row pending at 5 and a move to row 8 whose key is K,
    // dropping row 5 puts K at 7, and the loop finds 7.
    qint64 target = rowKey(row);
    checkBrowseMode();
    // A dropped new row shifts the rows after it; a saved one may have moved to its place in the order.
    if (pendingBefore >= 0 && !isQuery() && target != -1 && m_rows.size() > 0 &&
        (row >= m_rows.size() || rowKey(row) != target)) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].key == target) {
                row = i;
                break;
            }
    }
    setCurrent(row);
}

bool TDataSet::locate(const QString& fieldName, const QVariant& v)
{
    requireActive();
    int idx = fieldIndex(fieldName);
    if (idx < 0)
        throw Error(TR("%1: field \"%2\" not found.").arg(objectName(), fieldName));
    // A query read on demand holds identities only: any other column would have every row read.
    if (m_keyed && !m_keyed->isKeyField(idx))
        throw Error(QStringLiteral("%1 reads its rows on demand: a row is located by an Id column, not by \"%2\"")
                        .arg(objectName(), fieldName));
    QVariant want = v;
    const Field& f = m_fields[idx];
    try {
        // The value is converted to the field's type first, and a value that cannot be converted
        // simply matches no row.
        want = normalize(f, v);
    } catch (const Error&) {
        return false;
    }
    if (m_keyed && m_keyed->isKeyField(idx)) {
        // An identity is found among the identities held, without reading a row.
        if (!want.isValid() || want.isNull())
            return false;
        const int row = m_keyed->findKey(idx, want.toLongLong());
        if (row < 0)
            return false;
        moveTo(row);
        return true;
    }
    const int count = recordCount();
    // A linear scan with sameValue(), so text must match exactly, including case; the first
    // matching row becomes current.
    for (int i = 0; i < count; ++i) {
        if (sameValue(value(i, idx), want)) {
            moveTo(i);
            return true;
        }
    }
    return false;
}

// Details are handled before this set, so their pending rows are saved while their master row is
// still current. The record updaters copy editor contents into the row before the choice is made;
// an edit that changed nothing is cancelled.
void TDataSet::checkBrowseMode()
{
    if (!isActive())
        return;
    for (TDataSet* d : std::as_const(m_details))
        d->checkBrowseMode();
    if (!isEditing())
        return;
    updateRecord();
    if (m_modified)
        post();
    else
        cancel();
}

// Each updater is tied to its owner and is dropped on the next updateRecord() once that owner is
// destroyed.
void TDataSet::addRecordUpdater(QObject* owner, std::function<void()> update)
{
    m_updaters.push_back({owner, std::move(update)});
}

void TDataSet::removeRecordUpdaters(QObject* owner)
{
    m_updaters.removeIf([owner](const RecordUpdater& u) { return u.owner == owner; });
}

void TDataSet::updateRecord()
{
    m_updaters.removeIf([](const RecordUpdater& u) { return u.owner.isNull(); });
    const auto updaters = m_updaters; // an updater may register or drop others
    for (const RecordUpdater& u : updaters)
        if (u.owner)
            u.update();
}

} // namespace reelnook
