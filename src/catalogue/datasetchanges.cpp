// The changes of a table object's rows: editing, inserting, posting (a new row then goes to its place
// in the order), cancelling and deleting.
#include "catalogue/dataset.h"

#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QDateTime>

namespace reelnook {

// True only for a table (not a query) that is open, on a catalogue not opened for reading only;
// with no database, only the first two conditions count.
bool TDataSet::canModify() const
{
    return !isQuery() && isActive() && !(m_db && m_db->isReadOnly());
}

// With no database nothing is refused; otherwise the database's own check decides and throws its
// Error.
void TDataSet::requireWritable() const
{
    if (m_db)
        m_db->requireWritable();
}

void TDataSet::edit()
{
    requireTable();
    // A second edit() while editing or inserting keeps the pending row and runs no hooks again.
    if (isEditing())
        return;
    requireWritable();
    // Editing an empty data set starts an insert instead, since there is no row to edit.
    if (m_rows.isEmpty()) {
        insert();
        return;
    }
    // beforeEdit runs before any state changes, so a rule that throws leaves the data set in
    // browse.
    if (beforeEdit)
        beforeEdit(*this);
    // The copy that cancel() puts back and that writePending compares against to find the changed
    // columns.
    m_original = m_rows[m_current];
    m_pendingRow = m_current;
    m_modified = false;
    setState(DataSetState::Edit);
    if (afterEdit)
        afterEdit(*this);
}

void TDataSet::insert()
{
    requireTable();
    requireWritable();
    // A pending change of another row is saved or dropped first, so only one row is ever pending.
    checkBrowseMode();
    if (m_master && m_master->state() == DataSetState::Insert)
        m_master->post(); // the new row needs its master's key
    if (beforeInsert)
        beforeInsert(*this);
    // The new row takes the current row's place, pushing it down: current 3 puts the new row at 3
    // and the old one at 4; with no rows it goes at 0.
    int pos = m_current < 0 ? 0 : m_current;
    Row r;
    r.key = -1;
    r.values.resize(m_fields.size());
    // Stored boolean columns start false rather than null; lookup columns are computed and stay
    // empty.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].type == FieldType::Boolean && !m_fields[i].lookup)
            r.values[i] = false;
    if (m_master) {
        QStringList order = m_order.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // The link column is the first order column without its direction: order "Disk DESC;Name"
        // gives "Disk", which then holds the master's key.
        int idx = order.isEmpty() ? -1 : fieldIndex(order.first().trimmed().section(QLatin1Char(' '), 0, 0));
        if (idx >= 0)
            r.values[idx] = masterKey();
    }
    emit aboutToInsertRow(pos);
    m_rows.insert(pos, r);
    m_original = r;
    m_pendingRow = pos;
    m_current = pos;
    m_currentKey = -1;
    m_modified = false;
    m_state = DataSetState::Insert;
    emit rowInserted(pos);
    emit stateChanged(m_state);
    emit currentChanged(pos);
    // If onNewRecord throws, the new row is removed again through cancel() before the exception
    // goes on.
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    // Values set by onNewRecord count as defaults, so checkBrowseMode drops a new row the user
    // never changed.
    m_modified = false;
    if (afterInsert)
        afterInsert(*this);
}

void TDataSet::setFieldValue(const QString& name, const QVariant& v)
{
    requireTable();
    if (!isEditing())
        throw Error(TR("%1 is not in edit or insert mode.").arg(objectName()));
    int idx = fieldIndex(name);
    if (idx < 0)
        throw Error(TR("%1: field \"%2\" not found.").arg(objectName(), name));
    const Field* f = &m_fields[idx];
    // A lookup column is written through its stored key column; the shown value follows from the
    // key.
    if (f->lookup) {
        idx = f->keyIndex;
        if (idx < 0)
            throw Error(TR("%1: field \"%2\" not found.").arg(objectName(), f->keyField));
        f = &m_fields[idx];
    }
    if (f->readOnly)
        throw Error(TR("The field \"%1\" cannot be modified.").arg(f->name));
    // normalize throws for a value that does not fit the field, before anything is stored.
    QVariant nv = normalize(*f, v);
    // The pending row lives in m_rows itself, which is why value() shows pending values while
    // editing.
    QVariant& slot = m_rows[m_pendingRow].values[idx];
    // The type is compared too, so a value that is equal but of another type is still stored and
    // marks the row modified.
    if (sameValue(slot, nv) && slot.typeId() == nv.typeId())
        return;
    slot = nv;
    m_modified = true;
    // Lookups of other data sets may have cached this row's old values.
    invalidateLookupCache();
    emit rowChanged(m_pendingRow);
}

void TDataSet::post()
{
    requireActive();
    if (!isEditing())
        return;
    // The editors' updaters store typed text first; they may end editing, so the state is checked
    // again.
    updateRecord();
    if (!isEditing())
        return;
    requireWritable();
    // Everything restorePending needs to put the row back into editing exactly as it was before
    // this call.
    const PendingSnapshot snapshot{m_state, m_pendingRow, m_rows[m_pendingRow], m_original, m_modified, m_loads};
    // The write lock is taken before the rules look at anything, and what they write after the row is
    // committed with it.
    Transaction transaction(*m_db);
    qint64 key = -1;
    try {
        if (beforePost)
            beforePost(*this);
        key = writePending();
        transaction.commit();
    } catch (...) {
        // The rollback comes before restorePending, so rows re-read by restorePending are read
        // without the failed writes.
        transaction.rollback();
        restorePending(snapshot);
        throw;
    }
    // Only after the commit: a row of another master leaves the rows, and a new row moves to its
    // place in the order.
    leaveIfOtherMaster(key);
    if (snapshot.state == DataSetState::Insert)
        placeInOrder(key);
}

namespace {

// Two stored values in the order the catalogue's ORDER BY puts them: null first, numbers by value, texts
// by the NOCASE collation, dates and times by their stored text (which sorts as they do).
int compareStored(const QVariant& a, const QVariant& b, FieldType type)
{
    // Null sorts before any value; two nulls are equal.
    const bool aNull = a.isNull(), bNull = b.isNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo: {
        // Texts are compared by their NOCASE sort keys of the UTF-8 bytes, so "apple" and "Apple"
        // compare equal.
        const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
        const QByteArray kx = nocaseSortKey(x.constData(), int(x.size()));
        const QByteArray ky = nocaseSortKey(y.constData(), int(y.size()));
        return kx < ky ? -1 : (ky < kx ? 1 : 0);
    }
    case FieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::Time: {
        const QTime x = a.toTime(), y = b.toTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default: {
        // Integers, numbers and booleans compare by value as doubles.
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
}

} // namespace

void TDataSet::placeInOrder(qint64 key)
{
    // The posted row is usually the current one; otherwise it is searched for from the end.
    int r = m_current >= 0 && m_current < m_rows.size() && m_rows[m_current].key == key ? m_current : -1;
    for (int i = int(m_rows.size()) - 1; i >= 0 && r < 0; --i)
        if (m_rows[i].key == key)
            r = i;
    if (r < 0)
        return;
    // The columns of the order as buildOrderBy reads them (a lookup column by its stored key), then rowid.
    struct Term
    {
        int field;
        FieldType type;
        bool desc;
    };
    QList<Term> terms;
    const QStringList names = m_order.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < names.size(); ++i) {
        QString n = names[i].trimmed();
        bool desc = false;
        // Only the last order column may carry DESC or ASC: "IdDisk;NameMain DESC" gives IdDisk
        // ascending and NameMain descending.
        if (i == names.size() - 1 && n.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            desc = true;
            n.chop(5);
        } else if (i == names.size() - 1 && n.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            n.chop(4);
        }
        int idx = fieldIndex(n.trimmed());
        // An order naming an unknown column is not sorted here; the row stays where it was
        // entered.
        if (idx < 0)
            return;
        if (m_fields[idx].lookup)
            idx = m_fields[idx].keyIndex;
        terms << Term{idx, m_fields[idx].type, desc};
    }
    const auto before = [&](const Row& a, const Row& b) {
        for (const Term& t : terms) {
            const int c = compareStored(a.values[t.field], b.values[t.field], t.type);
            if (c != 0)
                return t.desc ? c > 0 : c < 0;
        }
        // Rows equal in every order column keep rowid order, as the read query's ORDER BY ends
        // with rowid.
        return a.key < b.key;
    };
    // The other rows are in order already: the row goes before the first of them it sorts before
    // (searched by halves over the rows without it).
    const auto other = [&](int j) -> const Row& { return m_rows[j < r ? j : j + 1]; };
    int low = 0, high = int(m_rows.size()) - 1;
    while (low < high) {
        const int mid = (low + high) / 2;
        // Example: rows A, C and a new B at 2; the search over A, C gives 1, so B moves from 2 to
        // 1.
        if (before(m_rows[r], other(mid)))
            high = mid;
        else
            low = mid + 1;
    }
    const int target = low;
    if (target == r)
        return;
    // A copy, since the removal that follows would leave a reference dangling.
    const Row row = m_rows[r];
    emit aboutToRemoveRow(r);
    m_rows.remove(r);
    emit rowRemoved(r);
    emit aboutToInsertRow(target);
    m_rows.insert(target, row);
    emit rowInserted(target);
    invalidateLookupCache();
    if (m_current == r) {
        m_current = -2; // force the notification
        setCurrent(target, true);
    }
}

void TDataSet::restorePending(const PendingSnapshot& s)
{
    const bool inserting = s.state == DataSetState::Insert;
    int r = s.row;
    if (m_loads != s.loads) {
        // A rule re-read the rows inside the transaction that is gone now: read them again, then put the
        // edited row back.
        try {
            // A failed re-read is ignored so that the post's own Error is the one thrown.
            loadRows(inserting ? -1 : s.values.key);
        } catch (const Error&) {
        }
        r = -1;
        // An inserted row never has a rowid in the re-read rows, so it is always put back at its
        // old place.
        for (int i = 0; !inserting && i < m_rows.size(); ++i)
            if (m_rows[i].key == s.values.key)
                r = i;
        if (r < 0) {
            // The old index is clamped, since the re-read may have left fewer rows: with 2 rows
            // left, old index 5 becomes 2.
            r = qBound(0, s.row, int(m_rows.size()));
            emit aboutToInsertRow(r);
            m_rows.insert(r, s.values);
            emit rowInserted(r);
        }
    } else if (r >= m_rows.size()) {
        r = int(m_rows.size());
        emit aboutToInsertRow(r);
        m_rows.insert(r, s.values);
        emit rowInserted(r);
    }
    m_rows[r] = s.values;
    m_original = s.original;
    m_pendingRow = r;
    m_modified = s.modified;
    const qint64 key = inserting ? -1 : s.values.key;
    // currentChanged is emitted only when the index or key actually changes.
    const bool moved = m_current != r || m_currentKey != key;
    m_current = r;
    m_currentKey = key;
    invalidateLookupCache();
    setState(s.state);
    emit rowChanged(r);
    if (moved)
        emit currentChanged(r);
}

qint64 TDataSet::writePending()
{
    Row& row = m_rows[m_pendingRow];
    QStringList written;
    // The written columns are the stored, writable ones whose value differs from the one before
    // editing.
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        if (f.lookup || f.readOnly)
            continue;
        if (!sameValue(row.values[i], m_original.values[i]))
            written << f.name;
    }
    const bool inserting = m_state == DataSetState::Insert;
    // An insert writes every stored column, not only the changed ones, so defaults given by
    // onNewRecord reach the table.
    if (inserting) {
        QStringList cols, marks;
        QVariantList vals;
        for (int i = 0; i < m_fields.size(); ++i) {
            const Field& f = m_fields[i];
            if (f.lookup || f.readOnly)
                continue;
            cols << quotedIdentifier(f.name);
            marks << QStringLiteral("?");
            vals << toStorage(f.type, row.values[i]);
        }
        Statement st = m_db->prepare(QStringLiteral("INSERT INTO ") + quotedIdentifier(m_table) + QStringLiteral(" (") +
                                     cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                     marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
        for (int i = 0; i < vals.size(); ++i)
            st.bind(i + 1, vals[i]);
        st.run();
        qint64 key = m_db->lastInsertRowId();
        // Read the row back: its generated Id and any value the database filled in.
        Statement back = m_db->prepare(QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") +
                                       quotedIdentifier(m_table) + QStringLiteral(" WHERE rowid = ?"));
        back.bind(1, key);
        // When the row cannot be read back, it keeps the values entered and only gets its rowid.
        if (back.step())
            row = readRow(back);
        row.key = key;
    } else if (!written.isEmpty()) {
        QStringList sets;
        QVariantList vals;
        for (int i = 0; i < m_fields.size(); ++i) {
            const Field& f = m_fields[i];
            if (!written.contains(f.name))
                continue;
            sets << quotedIdentifier(f.name) + QStringLiteral(" = ?");
            vals << toStorage(f.type, row.values[i]);
        }
        Statement st = m_db->prepare(QStringLiteral("UPDATE ") + quotedIdentifier(m_table) + QStringLiteral(" SET ") +
                                     sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?"));
        int n = 0;
        for (; n < vals.size(); ++n)
            st.bind(n + 1, vals[n]);
        st.bind(n + 1, row.key);
        st.run();
        // Throwing here, inside post()'s transaction, rolls back and puts the row back into
        // editing.
        if (m_db->changes() == 0)
            throw Error(TR("The row was not found in the catalogue: another program may have deleted it. "
                           "Refresh the list."));
    }
    // The hooks here and afterPost run before post() commits, so what they write is stored with
    // the row.
    if (onFieldsWritten && !written.isEmpty())
        onFieldsWritten(*this, written);
    int r = m_pendingRow;
    m_pendingRow = -1;
    m_modified = false;
    invalidateLookupCache();
    setState(DataSetState::Browse);
    emit rowChanged(r);
    // Forced so the current key changes from -1 to the new rowid and listeners are told.
    if (inserting)
        setCurrent(r, true);
    const qint64 key = m_rows[r].key;
    if (afterPost)
        afterPost(*this);
    return key;
}

void TDataSet::cancel()
{
    if (!isEditing())
        return;
    int r = m_pendingRow;
    // A new row is given up entirely; the current row becomes the one now at its index, or the
    // last row, or -1 when none is left.
    if (m_state == DataSetState::Insert) {
        emit aboutToRemoveRow(r);
        m_rows.remove(r);
        m_pendingRow = -1;
        m_modified = false;
        m_state = DataSetState::Browse;
        emit rowRemoved(r);
        emit stateChanged(m_state);
        m_current = -2; // force the notification
        setCurrent(qMin(r, int(m_rows.size()) - 1), true);
        return;
    }
    // Restoring the copy taken at edit() discards every value set since then.
    m_rows[r] = m_original;
    m_pendingRow = -1;
    m_modified = false;
    invalidateLookupCache(); // it may have been built from the values given up
    setState(DataSetState::Browse);
    emit rowChanged(r);
}

bool TDataSet::remove(const std::function<bool(const QString& question)>& confirm)
{
    requireTable();
    const auto question = [this] {
        // deleteQuestion is used only when a stored row exists to be described; an empty data set
        // or a new row gets the plain question.
        return deleteQuestion && !m_rows.isEmpty() && m_state != DataSetState::Insert ? deleteQuestion(*this)
                                                                                         : TR("Delete record?");
    };
    QString asked;
    if (confirm) {
        asked = question();
        if (!confirm(asked))
            return false;
    }
    // A row being inserted is not in the table, so giving it up is the whole delete.
    if (m_state == DataSetState::Insert) {
        cancel();
        return true;
    }
    // Unsaved changes of the row being deleted are dropped, not saved.
    if (m_state == DataSetState::Edit)
        cancel();
    if (m_rows.isEmpty())
        throw Error(TR("There is no row to delete."));
    requireWritable();
    // Pending changes of detail rows are saved or dropped before their master row goes.
    for (TDataSet* d : std::as_const(m_details))
        d->checkBrowseMode();
    int r = m_current;
    for (;;) {
        // What the rules do first (the backup before a disk is deleted) sees what the delete removes:
        // nobody can write between them.
        Transaction transaction(*m_db);
        if (confirm && deleteQuestion) {
            const QString now = question();
            if (now != asked) {
                // The lock is released before the user is asked again, so nothing is held while
                // waiting; the loop then takes it anew.
                transaction.rollback();
                asked = now;
                if (!confirm(asked))
                    return false;
                continue;
            }
        }
        if (beforeDelete)
            beforeDelete(*this);
        {
            Statement st = m_db->prepare(QStringLiteral("DELETE FROM ") + quotedIdentifier(m_table) +
                                         QStringLiteral(" WHERE rowid = ?"));
            // The row is deleted by rowid, the key read with it, not by its position.
            st.bind(1, m_rows[r].key);
            st.run();
        }
        transaction.commit();
        break;
    }
    // The row leaves memory only after the commit, so a failed delete leaves the rows as they
    // were.
    emit aboutToRemoveRow(r);
    m_rows.remove(r);
    invalidateLookupCache();
    emit rowRemoved(r);
    m_current = -2;
    setCurrent(qMin(r, int(m_rows.size()) - 1), true);
    if (afterDelete)
        afterDelete(*this);
    return true;
}

} // namespace reelnook
