#pragma once

#include "catalogue/datasetmodel.h"

#include <QTableView>
#include <functional>

namespace reelnook {

class TDataSet;
class TSettings;

// A grid bound to a data set: it follows and moves the data set's current row, edits cells through the
// table object, offers drop-down lists for lookup columns (five rows visible), limits typed text to the
// column's width, highlights the sort column's title and reports title clicks, never starts a row at
// the end on Down, and saves a pending change when the focus leaves it.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(const QString& name, QWidget* parent = nullptr);

    void bind(TDataSet* dataSet, const QVector<GridColumnDef>& columns);
    TDataSet* dataSet() const { return m_ds; }
    TDataSetModel* dataModel() const { return m_model; }

    // The values offered by a lookup column's drop-down list.
    void setLookupList(const QString& field, std::function<QStringList()> values);
    // The field of the focused column ("" without one).
    QString currentField() const;
    int currentColumn() const;

    // Column layout in the settings, in the section windowSection\windowClass + grid name: one key per
    // column "grid.Field" = "position,width" (-1 hidden).
    void saveLayout(TSettings& settings, const QString& windowSection, const QString& windowClass) const;
    void restoreLayout(const TSettings& settings, const QString& windowSection, const QString& windowClass);

signals:
    void titleClicked(int column);
    // Delete pressed outside an editor; set handled to keep the key from its normal effect.
    void deletePressed(const QString& field, bool& handled);
    // Enter pressed on a cell outside an editor; set handled to take it.
    void enterPressed(const QString& field, bool& handled);
    void gotFocus();
    void lostFocus();
    void errorOccurred(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void syncFromDataSet();
    bool hasFocusInside() const;

    TDataSet* m_ds = nullptr;
    TDataSetModel* m_model = nullptr;
    bool m_syncing = false;
    bool m_focused = false;
    QHash<QString, std::function<QStringList()>> m_lookups;
    friend class DBGridDelegate;
};

} // namespace reelnook
