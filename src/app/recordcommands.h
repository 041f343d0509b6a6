#pragma once

#include "app/commandhandler.h"

#include <QList>
#include <QMetaObject>

#include <functional>

namespace reelnook {

class TdmSource;
class TDataSet;
class TDataSource;

// The record commands of the main window: acDataSetFirst, acDataSetLast, acDataSetInsert,
// acDataSetDelete ("Delete record?"), acDataSetPost (Ctrl+Enter) and acDataSetRefresh (F5). They act on
// the data set of the data link they are bound to, which follows the list that has the focus.
class TRecordCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TRecordCommands(TdmSource& dm, QWidget* window);

    QAction* acDataSetFirst() const { return m_first; }
    QAction* acDataSetLast() const { return m_last; }
    QAction* acDataSetInsert() const { return m_insert; }
    QAction* acDataSetDelete() const { return m_delete; }
    QAction* acDataSetPost() const { return m_post; }
    QAction* acDataSetRefresh() const { return m_refresh; }
    // First, Last, Add, Delete, Apply: the commands of the record tool bar and the lists' menus.
    QList<QAction*> editingActions() const;
    // First and Last: the commands of a list that cannot be edited.
    QList<QAction*> browsingActions() const { return {m_first, m_last}; }

    // "Add" is offered for the bound data link only while this says so (always without it).
    std::function<bool(const TDataSource* bound)> insertAllowed;

    // The commands act on this data link's data set from now on.
    void BindDatasetActions(TDataSource* source);
    TDataSource* boundSource() const { return m_bound; }
    void updateActions() override;

private:
    TDataSet* boundDataSet() const;
    void run(const std::function<void(TDataSet&)>& command);

    TdmSource& m_dm;
    QAction* m_first;
    QAction* m_last;
    QAction* m_insert;
    QAction* m_delete;
    QAction* m_post;
    QAction* m_refresh;
    TDataSource* m_bound = nullptr;
    QList<QMetaObject::Connection> m_boundConnections;
};

} // namespace reelnook
