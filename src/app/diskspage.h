#pragma once

#include <QWidget>

class QSplitter;
class QToolBar;
class QAction;

namespace reelnook {

class DBGrid;
class TdmSource;
class TMoviePanel;

// The "Disks" page (tsDisks): on the left the disk grid grDisks with its sorting, its Delete key and
// the end of a loan; a splitter; on the right paRight with the movies of the current disk and the movie
// editor (TMoviePanel) over a small tool bar of record commands.
class TDisksPage : public QWidget
{
    Q_OBJECT
public:
    TDisksPage(TdmSource& dm, QWidget* parent = nullptr);

    DBGrid* grDisks() const { return m_grDisks; }
    TMoviePanel* moviePanel() const { return m_moviePanel; }
    QWidget* paRight() const { return m_paRight; }
    QSplitter* splitter() const { return m_splitter; }
    QToolBar* recordBar() const { return m_recordBar; }

    // Sort state of the disk grid: the column whose title is highlighted and the ascending flag.
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    // Back to the first column with the flag cleared; the first title is highlighted. The order already
    // set on the disks is kept.
    void resetSort();
    // The order chosen by a title click ("Name", "Name DESC"); empty for the order the catalogue opened in.
    QString sortState() const;
    // Sorts as sortState() gave; a state naming no column of the grid leaves the order as it is.
    void restoreSort(const QString& state);
    // A click on a column title: the same column flips the ascending flag, another column sets it; the
    // disks are ordered by the column (lookup columns by their stored column), the current disk stays.
    void grDisksTitleClick(int column);
    void sortBy(int column, bool ascending);
    // The Delete key on a cell: the disk goes into editing (an empty list starts a new disk) and the
    // borrower with the loan date, the category, the manufacturer or the type is cleared according to
    // the column. False for the other columns, where the key keeps its normal effect.
    bool grDisksDeleteKey(const QString& field);

    // Lays the record tool bar out again for the actions it was given.
    void retranslate();

protected:
    void changeEvent(QEvent* event) override;

private:

    TdmSource& m_dm;
    QSplitter* m_splitter;
    DBGrid* m_grDisks;
    QWidget* m_paRight;
    TMoviePanel* m_moviePanel;
    QToolBar* m_recordBar;
    int m_sortColumn = 0;
    bool m_sortAscending = false;
    bool m_sorted = false; // by a title click since the catalogue opened
};

} // namespace reelnook
