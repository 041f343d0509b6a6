/*
 * Creates the two actions and opens their windows on demand, at most one of each at a time. A
 * window is built on first use with WA_DeleteOnClose, so closing it deletes it, its QPointer turns
 * null and the next command builds it again. The windows' callbacks forward to this handler's own
 * members, which are read at the moment they are called.
 */
#include "app/overview/overviewcommands.h"

#include "app/overview/fmduplicates.h"
#include "app/overview/fmoverview.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"

#include <QAction>

namespace reelnook {

TOverviewCommands::TOverviewCommands(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    m_acFindDuplicates = makeAction("acFindDuplicates", TRN("Find &duplicates..."),
                                    TRN("Find the movies the collection holds more than once"));
    connect(m_acFindDuplicates, &QAction::triggered, this, &TOverviewCommands::acFindDuplicatesExecute);
    m_acOverview = makeAction("acOverview", TRN("&Collection overview"),
                              TRN("Charts of what the collection holds"));
    connect(m_acOverview, &QAction::triggered, this, &TOverviewCommands::acOverviewExecute);
    // What the windows show belongs to the catalogue that was open.
    connect(&dm, &TdmSource::catalogueOpened, this, [this] {
        // The windows are closed rather than recounted, so the next command builds fresh ones.
        closeWindows();
        updateActions();
    });
    connect(&dm, &TdmSource::openFailed, this, [this] {
        closeWindows();
        updateActions();
    });
    retranslate();
    updateActions();
}

TfmDuplicates* TOverviewCommands::duplicatesWindow() const
{
    return m_duplicates;
}

TfmOverview* TOverviewCommands::overviewWindow() const
{
    return m_overview;
}

void TOverviewCommands::updateActions()
{
    m_acFindDuplicates->setEnabled(m_dm.isConnected());
    m_acOverview->setEnabled(m_dm.isConnected());
}

void TOverviewCommands::closeWindows()
{
    // A window that was closed has been deleted and its QPointer is null, so only open windows are
    // closed here.
    if (m_duplicates)
        m_duplicates->close();
    if (m_overview)
        m_overview->close();
}

void TOverviewCommands::acFindDuplicatesExecute()
{
    if (!m_dm.isConnected())
        return;
    if (!m_duplicates) {
        m_duplicates = new TfmDuplicates(m_dm, window());
        m_duplicates->setAttribute(Qt::WA_DeleteOnClose);
        // Reads showMovie when a movie is chosen, not when the window is built, so a callback set
        // after the window opened still works; while it is unset, the choice is ignored.
        m_duplicates->showMovie = [this](qint64 diskId, qint64 movieId) {
            if (showMovie)
                showMovie(diskId, movieId);
        };
    }
    m_duplicates->show();
    m_duplicates->raise();
    m_duplicates->activateWindow();
    m_duplicates->search();
}

void TOverviewCommands::acOverviewExecute()
{
    if (!m_dm.isConnected())
        return;
    if (!m_overview) {
        m_overview = new TfmOverview(m_dm, window());
        m_overview->setAttribute(Qt::WA_DeleteOnClose);
        m_overview->diskCondition = [this] { return diskCondition ? diskCondition() : QString(); };
    }
    m_overview->show();
    m_overview->raise();
    m_overview->activateWindow();
    // Runs on each command, so a window that is already open is counted again as well as raised.
    m_overview->recount();
}

} // namespace reelnook
