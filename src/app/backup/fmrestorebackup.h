#pragma once

#include "app/captions.h"
#include "catalogue/backups.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace reelnook {

// "Restore from backup...": the backups of the open catalogue, newest first, with the date they were
// taken, their size, how many disks and movies they hold and whether each passed its check (one that
// failed says why and cannot be chosen). "Restore" closes it with the chosen one.
class TfmRestoreBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TfmRestoreBackup(const QList<Backups::Entry>& backups, QWidget* parent = nullptr);

    QTreeWidget* lvBackups() const { return m_list; }
    QPushButton* btRestore() const { return m_btRestore; }
    // The chosen backup's entry; an empty path when none is chosen.
    Backups::Entry selected() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void fill();
    void retranslate();

    QList<Backups::Entry> m_backups;
    QLabel* m_lbNone;
    QTreeWidget* m_list;
    QPushButton* m_btRestore;
    QPushButton* m_btCancel;
    TCaptions m_captions;
};

} // namespace reelnook
