#pragma once

#include "app/captions.h"

#include <QDialog>

namespace reelnook {

class DBGrid;
class TdmSource;

// "List disks": every disk of the catalogue in a read-only grid (grListDisks over qwListDisks) to pick
// the disk a movie moves to. It opens by number, descending; a click on a column title sorts by that
// column, the same column again turning the direction, another column keeping the direction last used.
class TfmListDisks : public QDialog
{
    Q_OBJECT
public:
    TfmListDisks(TdmSource& dm, QWidget* parent = nullptr);

    DBGrid* grListDisks() const { return m_grid; }
    // The Id of the chosen disk, once closed with "OK".
    qint64 DiskId() const { return m_diskId; }
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_sortDescending; }

    void grListDisksTitleClick(int column);
    void btOKClick();

    // The statements the list is read with.
    static QString initialSql();
    static QString sortedSql(const QString& field, bool descending);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormShow();
    void reportError(const QString& message);

    TdmSource& m_dm;
    DBGrid* m_grid;
    qint64 m_diskId = 0;
    int m_sortColumn = 0;
    bool m_sortDescending = true;
    bool m_shown = false;
    TCaptions m_captions;
};

} // namespace reelnook
