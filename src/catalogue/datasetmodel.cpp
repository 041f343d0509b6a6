/*
 * Adapts a TDataSet to Qt's table model: each grid column names a field, which is looked up as the
 * data set's field index on first use and cached until the data set resets. The constructor turns
 * the data set's reset, insert, remove and change signals into the matching begin/end model calls,
 * so views stay in step. data() gives each cell's display text, raw edit value or check state, and
 * flags() decides whether a cell is editable, checkable or read-only. setData() moves the data set
 * to the edited row, skips unchanged values, checks text, then edits the row and writes the field;
 * a refused edit is reported through errorOccurred.
 */
#include "catalogue/datasetmodel.h"

#include "catalogue/dataset.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QLocale>

namespace reelnook {

TDataSetModel::TDataSetModel(TDataSet* ds, QVector<GridColumnDef> columns, QObject* parent)
    : QAbstractTableModel(parent), m_ds(ds), m_columns(std::move(columns))
{
    // Each about-to signal opens one Qt model transaction that its completion signal closes, so
    // the data set must send them in pairs and in that order.
    connect(ds, &TDataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(ds, &TDataSet::reset, this, [this] {
        // Clearing the cache before endResetModel makes the next lookup match the columns against
        // the data set's fields again before the views ask for data.
        m_fieldIndex.clear();
        endResetModel();
    });
    connect(ds, &TDataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(ds, &TDataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(ds, &TDataSet::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(ds, &TDataSet::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(ds, &TDataSet::rowChanged, this, [this](int row) {
        // A change reported for a row outside the current count is ignored, so no invalid index is
        // built.
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int TDataSetModel::columnOfField(const QString& field) const
{
    // Field names match without regard to case, and the first matching column wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TDataSetModel::title(int column) const
{
    return column >= 0 && column < m_columns.size() ? translate(m_columns[column].title) : QString();
}

void TDataSetModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TDataSetModel::setSortColumn(int column)
{
    // The value is not range-checked: one outside the columns highlights no header.
    m_sortColumn = column;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TDataSetModel::fieldIndex(int column) const
{
    // The cache counts as stale while its size differs from the column count; after a reset it is
    // empty, so the next lookup fills every entry. While the data set is inactive, every entry is
    // -1.
    if (m_fieldIndex.size() != m_columns.size()) {
        m_fieldIndex.resize(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            m_fieldIndex[i] = m_ds->isActive() ? m_ds->fieldIndex(m_columns[i].field) : -1;
    }
    // value() turns a column outside the cache into -1 instead of reading past the vector.
    return m_fieldIndex.value(column, -1);
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    // An inactive data set shows no rows, and a valid parent gets none because the table is flat.
    return parent.isValid() || !m_ds->isActive() ? 0 : m_ds->recordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString TDataSetModel::displayText(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        // An empty format falls back to the short form of the date locale; otherwise the column's
        // format string is applied in that locale.
        return format.isEmpty() ? Language::dateLocale().toString(v.toDateTime(), QLocale::ShortFormat)
                                : Language::dateLocale().toString(v.toDateTime(), format);
    case QMetaType::QTime:
        return format.isEmpty() ? Language::dateLocale().toString(v.toTime(), QLocale::ShortFormat)
                                : Language::dateLocale().toString(v.toTime(), format);
    // Yes/no values get no text here: the grid draws them from CheckStateRole, and data() handles
    // the "words" format before calling this.
    case QMetaType::Bool: return {};
    default: return v.toString();
    }
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    int fi = fieldIndex(index.column());
    if (fi < 0)
        return {};
    QVariant v = m_ds->value(index.row(), fi);
    // A Boolean field whose column has the format "words" shows True/False text and no check box;
    // other Boolean fields show a check box.
    const bool words = m_ds->fieldAt(fi).type == FieldType::Boolean &&
                       m_columns[index.column()].displayFormat == QLatin1String("words");
    switch (role) {
    case Qt::DisplayRole:
        if (words)
            return v.isNull() ? QString() : v.toBool() ? TR("True") : TR("False");
        return displayText(v, m_columns[index.column()].displayFormat);
    // Editors get the typed value, not the formatted text, so a date editor starts from a
    // QDateTime.
    case Qt::EditRole: return v;
    case Qt::CheckStateRole:
        if (m_ds->fieldAt(fi).type == FieldType::Boolean && !words)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole: return background ? background(index.row(), index.column()) : QVariant();
    default: return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole: return title(section);
    case Qt::BackgroundRole:
        if (section == m_sortColumn)
            return QColor(0xBF, 0xCD, 0xDB); // the highlight of the sort column
        return {};
    case Qt::FontRole:
        if (section == m_sortColumn) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default: return {};
    }
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is selectable. It becomes changeable only when the grid column, the data
    // set and the field all allow changes.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    int fi = fieldIndex(index.column());
    if (fi < 0 || m_columns[index.column()].readOnly || !m_ds->canModify() || m_ds->fieldAt(fi).readOnly)
        return f;
    if (m_ds->fieldAt(fi).type == FieldType::Boolean)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Checking the flags here means a cell the view shows as read-only also refuses writes made
    // through code.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    int fi = fieldIndex(index.column());
    try {
        // Fields are written through the data set's current record, so it is moved to the edited
        // row first; a failed move is caught below.
        if (m_ds->recNo() != index.row())
            m_ds->moveTo(index.row());
        // An unchanged value leaves the row as it was, without putting it into editing.
        if (m_ds->state() == DataSetState::Browse) {
            QVariant current = m_ds->value(index.row(), fi);
            // A null field set to empty text counts as unchanged, so opening and closing the
            // editor of an empty cell starts no edit.
            if (current == v || (current.isNull() && v.toString().isEmpty()))
                return true;
        }
        // The control-character check runs before edit(), so refused text leaves the row out of
        // editing.
        m_ds->checkTyped(m_ds->fieldAt(fi).name, v);
        m_ds->edit();
        m_ds->setFieldValue(m_ds->fieldAt(fi).name, v);
        return true;
    } catch (const Error& e) {
        // An Error becomes a message for the view, and an Abort is dropped without one; both
        // return false.
        emit errorOccurred(e.message());
    } catch (const Abort&) {
    }
    return false;
}

} // namespace reelnook
