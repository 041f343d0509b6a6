#pragma once

#include "app/captions.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace reelnook {

class DBGrid;

// "Select columns": one check box per column of a grid, in the grid's current order, captioned with
// the column's title and checked while the column shows. Closing it, by "OK" or by its close box alike,
// shows exactly the checked columns. Moving columns is done in the grid itself (right mouse button).
class TfmColumn : public QDialog
{
    Q_OBJECT
public:
    TfmColumn(DBGrid* grid, QWidget* parent = nullptr);

    QList<QCheckBox*> checkBoxes() const { return m_checks; }
    QScrollArea* sbColumn() const { return m_sbColumn; }

    // Shows the grid's columns as the boxes say.
    void apply();

protected:
    void done(int result) override;
    void changeEvent(QEvent* event) override;

private:
    DBGrid* m_grid;
    QScrollArea* m_sbColumn;
    QVBoxLayout* m_boxes;
    QList<QCheckBox*> m_checks;
    // The grid's logical column behind each box.
    QList<int> m_columns;
    bool m_applied = false;
    TCaptions m_captions;
};

} // namespace reelnook
