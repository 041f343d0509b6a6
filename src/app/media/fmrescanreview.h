#pragma once

#include "app/captions.h"
#include "media/rescan.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace reelnook {

// The review of a rescan: one list for each class of what the rescan found (moved, changed, new,
// missing, unreadable, unchanged), each titled with its count. Every row of a list but the unchanged
// one has a check box: ticked for what Apply writes, a missing movie unticked (it is deleted only when
// ticked). The disk is named in the title. Apply accepts the dialog; rescan() then gives the choices.
class TfmRescanReview : public QDialog
{
    Q_OBJECT
public:
    TfmRescanReview(const TRescan& rescan, QWidget* parent = nullptr);

    // The rescan with apply set from the check boxes.
    TRescan rescan() const;
    // The list of a class, and its tab's index.
    QTreeWidget* list(TRescanEntry::Kind kind) const;
    int tabOf(TRescanEntry::Kind kind) const;
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* btApply() const { return m_btApply; }
    QPushButton* btCancel() const { return m_btCancel; }
    // How many rows are ticked.
    int tickedCount() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void updateApply();

    TRescan m_rescan;
    QTabWidget* m_tabs;
    QList<QTreeWidget*> m_lists; // by TRescanEntry::Kind
    QLabel* m_summary;
    QPushButton* m_btApply;
    QPushButton* m_btCancel;
    TCaptions m_captions;
};

} // namespace reelnook
