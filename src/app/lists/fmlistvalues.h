#pragma once

#include "app/captions.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTabWidget;

namespace reelnook {

class DBGrid;
class TDBMemo;
class TDBNavigator;
class TDataSource;
class TdmSource;

// "List values": the reference lists of the catalogue, one tab a list, each edited in place in its
// grid. The one navigator under the tabs acts on the list that last had the focus (none until a list
// gets it). Closing saves a pending row of a list; a row the catalogue refuses keeps the window open
// with the reason shown.
class TfmChildTable : public QDialog
{
    Q_OBJECT
public:
    TfmChildTable(TdmSource& dm, QWidget* parent = nullptr);

    // Shows the tab of the list with this index (the order of ReferenceLists()).
    void showTab(int index);
    QTabWidget* tabs() const { return m_tabs; }
    TDBNavigator* navigator() const { return m_navigator; }
    DBGrid* grid(int index) const { return m_grids.value(index); }
    TDBMemo* dmInfo() const { return m_dmInfo; }

    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showError(const QString& message);
    // Saves a pending row of every list; false (the reason shown) when one is refused.
    bool savePending();

    TdmSource& m_dm;
    QTabWidget* m_tabs;
    QList<DBGrid*> m_grids;
    TDBMemo* m_dmInfo = nullptr;
    TDataSource* m_dmInfoSource = nullptr; // the list whose comments m_dmInfo edits
    TDBNavigator* m_navigator;
    QPushButton* m_btClose;
    TCaptions m_captions;
};

} // namespace reelnook
