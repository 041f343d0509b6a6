#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include <functional>

namespace reelnook {

class TDataSet;

// One column of a grid: the field it shows, its title and designed width.
struct GridColumnDef
{
    QString field;
    const char* title = ""; // English, marked with TRN(); shown in the interface language
    int width = 64;         // pixels; 0 keeps the view's default
    bool readOnly = false;
    QString displayFormat;  // for dates: a QDateTime format such as "dd MMM yyyy"; for a yes/no field
                            // "words": the words for true and false instead of a check box
    bool editButton = false; // a "..." button in the current cell, for a value chosen in a dialog
};

// Shows a data set's rows through the chosen columns to a view, and writes edits back through the
// table object (which validates them). A refused edit is reported by errorOccurred and leaves the cell.
class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TDataSetModel(TDataSet* dataSet, QVector<GridColumnDef> columns, QObject* parent = nullptr);

    TDataSet* dataSet() const { return m_ds; }
    const QVector<GridColumnDef>& columns() const { return m_columns; }
    int columnOfField(const QString& field) const;
    // A column's title in the interface language.
    QString title(int column) const;
    // The interface language changed: the views ask for the titles again.
    void retranslate();
    // The title shown highlighted as the sort column (-1 for none).
    void setSortColumn(int column);
    int sortColumn() const { return m_sortColumn; }
    // Background of a row's cell, e.g. marked movies; an invalid QVariant keeps the default.
    std::function<QVariant(int row, int column)> background;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Text of a value as a grid shows it.
    static QString displayText(const QVariant& value, const QString& format);

signals:
    void errorOccurred(const QString& message);

private:
    int fieldIndex(int column) const;

    TDataSet* m_ds;
    QVector<GridColumnDef> m_columns;
    mutable QVector<int> m_fieldIndex;
    int m_sortColumn = -1;
};

} // namespace reelnook
