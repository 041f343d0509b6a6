/*
 * Wires the record actions to whichever data set is bound and keeps their enabled states current.
 * BindDatasetActions swaps the bound data link, cutting the old data set's signal connections
 * before connecting the new one's. Every action goes through run, which commits the grid editors,
 * applies the command to the bound data set and then refreshes the states.
 */
#include "app/recordcommands.h"

#include "app/dbgrid.h"
#include "app/messages.h"
#include "app/recordtexts.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"

#include <QAction>

namespace reelnook {

TRecordCommands::TRecordCommands(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("RecordCommands"));
    m_first = makeAction("acDataSetFirst", TRN("&First"));
    m_first->setIcon(appIcon(Glyph::First));
    connect(m_first, &QAction::triggered, this, [this] { run([](TDataSet& ds) { ds.first(); }); });

    m_last = makeAction("acDataSetLast", TRN("&Last"));
    m_last->setIcon(appIcon(Glyph::Last));
    connect(m_last, &QAction::triggered, this, [this] { run([](TDataSet& ds) { ds.last(); }); });

    m_insert = makeAction("acDataSetInsert", TRN("&Add"));
    m_insert->setIcon(appIcon(Glyph::Add));
    connect(m_insert, &QAction::triggered, this, [this] { run([](TDataSet& ds) { ds.insert(); }); });

    m_delete = makeAction("acDataSetDelete", TRN("&Delete"));
    m_delete->setIcon(appIcon(Glyph::Delete));
    connect(m_delete, &QAction::triggered, this, [this] {
        run([this](TDataSet& ds) {
            // A disk's question is asked by the delete itself, again when its movies changed meanwhile.
            ds.remove([this, &ds](const QString& question) {
                return Messages::confirm(this->window(), ds.deleteQuestion ? question : DeleteQuestion(m_dm, ds));
            });
        });
    });

    m_post = makeAction("acDataSetPost", TRN("A&pply"));
    m_post->setIcon(appIcon(Glyph::Apply));
    m_post->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connect(m_post, &QAction::triggered, this, [this] { run([](TDataSet& ds) { ds.post(); }); });

    m_refresh = makeAction("acDataSetRefresh", TRN("Refresh"));
    m_refresh->setIcon(appIcon(Glyph::Refresh));
    m_refresh->setShortcut(QKeySequence::Refresh);
    connect(m_refresh, &QAction::triggered, this, [this] { run([](TDataSet& ds) { ds.refresh(); }); });

    retranslate();
}

QList<QAction*> TRecordCommands::editingActions() const
{
    return {m_first, m_last, m_insert, m_delete, m_post};
}

void TRecordCommands::BindDatasetActions(TDataSource* source)
{
    // The old connections are cut first, so a data set that is no longer bound cannot update the
    // actions. Rebinding the same source therefore does not connect twice.
    for (const auto& c : std::as_const(m_boundConnections))
        disconnect(c);
    m_boundConnections.clear();
    m_bound = source;
    if (TDataSet* ds = boundDataSet()) {
        // Any change of state, position or rows can change which actions apply, so all six signals
        // lead to updateActions.
        m_boundConnections << connect(ds, &TDataSet::stateChanged, this, &TRecordCommands::updateActions)
                           << connect(ds, &TDataSet::currentChanged, this, &TRecordCommands::updateActions)
                           << connect(ds, &TDataSet::reset, this, &TRecordCommands::updateActions)
                           << connect(ds, &TDataSet::rowChanged, this, &TRecordCommands::updateActions)
                           << connect(ds, &TDataSet::rowInserted, this, &TRecordCommands::updateActions)
                           << connect(ds, &TDataSet::rowRemoved, this, &TRecordCommands::updateActions);
    }
    updateActions();
}

TDataSet* TRecordCommands::boundDataSet() const
{
    return m_bound ? m_bound->dataSet() : nullptr;
}

void TRecordCommands::updateActions()
{
    TDataSet* ds = boundDataSet();
    const bool active = ds && ds->isActive();
    m_post->setEnabled(active && ds->isEditing());
    // Delete needs a row position of at least 0 and a data set that allows changes.
    m_delete->setEnabled(active && ds->recNo() >= 0 && ds->canModify());
    m_first->setEnabled(active && !ds->bof());
    m_last->setEnabled(active && !ds->eof());
    m_refresh->setEnabled(active);
    // Add does not depend on the data set being active. Without insertAllowed it stays enabled;
    // otherwise the callback decides for the bound link, even when that link is null.
    m_insert->setEnabled(!insertAllowed || insertAllowed(m_bound));
}

void TRecordCommands::run(const std::function<void(TDataSet&)>& command)
{
    runCommand(this->window(), [&] {
        TDataSet* ds = boundDataSet();
        // Nothing runs when no data set is bound or when the grid editors fail to commit.
        if (!ds || !commitGridEditors(this->window()))
            return;
        command(*ds);
    });
    // The states are refreshed after every command, whether or not it ran.
    updateActions();
}

} // namespace reelnook
