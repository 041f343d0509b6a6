#pragma once

#include "catalogue/datasetmodel.h"

#include <QTableView>
#include <functional>
#include <utility>

namespace reelnook {

class TDataSet;
class TSettings;

// A grid bound to a data set: it follows and moves the data set's current row, edits cells through the
// table object, offers drop-down lists for lookup columns (five rows visible), limits typed text to the
// column's width, highlights the sort column's title and reports title clicks, and never starts a row at
// the end on Down. Opening a cell editor puts the row into editing; Escape outside an editor drops the
// pending change of the row. gotFocus and lostFocus follow the focus into and out of the grid and its
// cell editors within the window (a dialog or pop-up menu taking the focus for a while does not count);
// the window saves a pending change on lostFocus. A column with an edit button shows a "..." button in
// the current cell; clicking it reports editButtonClicked.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(const QString& name, QWidget* parent = nullptr);
    ~DBGrid() override;

    // Designed widths are 96-dpi pixels; each column is made at least wide enough for its title.
    void bind(TDataSet* dataSet, const QVector<GridColumnDef>& columns);
    TDataSet* dataSet() const { return m_ds; }
    TDataSetModel* dataModel() const { return m_model; }
    // The column titles come from the column definitions in the interface language. When the language
    // changes, a column whose title changed is widened where the new title would be cut; widths the
    // user chose stay as long as the titles do.
    void retranslate();

    // The values offered by a lookup column's drop-down list.
    void setLookupList(const QString& field, std::function<QStringList()> values);
    // The field of the focused column ("" without one).
    QString currentField() const;
    int currentColumn() const;
    // Writes the text of an open cell editor into the data set and closes the editor. False when the
    // value was refused (the reason went out through errorOccurred); true when nothing was open.
    bool commitEditor();
    // Where the "..." button of a cell is drawn in the viewport: only the current cell of a column with
    // an edit button has one, and not while the cell is being edited. Empty otherwise.
    QRect editButtonRect(const QModelIndex& index) const;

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
    // The "..." button of the current cell was clicked.
    void editButtonClicked(const QString& field);
    void gotFocus();
    void lostFocus();
    void errorOccurred(const QString& message);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    // Runs a command on the data set; its error goes out through errorOccurred.
    bool run(const std::function<void()>& command);
    void syncFromDataSet();
    bool hasFocusInside() const;
    void focusMoved(QWidget* now);
    int titleWidth(const QString& title) const;

    TDataSet* m_ds = nullptr;
    TDataSetModel* m_model = nullptr;
    bool m_syncing = false;
    bool m_focused = false;
    int m_refusedEdits = 0;
    // The cell whose "..." button is held down by the mouse.
    QPersistentModelIndex m_editButtonDown;
    QHash<QString, std::function<QStringList()>> m_lookups;
    QStringList m_shownTitles;
    friend class DBGridDelegate;
};

// Writes the open cell editor of every grid of window into its data set; false when a value was
// refused (the grid reported why).
bool commitGridEditors(QWidget* window);

// A grid's order as the settings keep it: "Field" ascending, "Field DESC" descending.
QString SortText(const QString& field, bool ascending);
// The column of grid and the direction such a text names; column -1 when it names none of the grid's.
std::pair<int, bool> SortOfText(const DBGrid* grid, const QString& text);

} // namespace reelnook
