#include "app/diskcommands.h"

#include "app/dbgrid.h"
#include "app/lists/fmlistdisk.h"
#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QAction>

namespace reelnook {

TDiskCommands::TDiskCommands(TdmSource& dm, QWidget* window, QWidget* moviesList)
    : TCommandHandler(window), m_dm(dm), m_moviesList(moviesList)
{
    setObjectName(QStringLiteral("DiskCommands"));
    m_sendName = makeAction("acSendName", nullptr);
    m_sendName->setIcon(appIcon(Glyph::SendName));
    m_sendName->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    // The caption names the title field in the interface language.
    m_captions.add(TRN("Apply and &move to \"%1\""),
                   [this](const QString& t) { m_sendName->setText(t.arg(TR("Title"))); });
    connect(m_sendName, &QAction::triggered, this, [this] {
        runCommand(this->window(), [this] {
            if (commitGridEditors(this->window()))
                sendName();
        });
    });

    m_diskReturn = makeAction("acDiskReturn", TRN("Disk is &back"));
    m_diskReturn->setIcon(appIcon(Glyph::DiskBack));
    connect(m_diskReturn, &QAction::triggered, this, [this] {
        runCommand(this->window(), [this] {
            if (commitGridEditors(this->window()))
                diskReturn();
        });
        updateActions();
    });

    m_removeDisk = makeAction("acRemoveDisk", TRN("&Move to disk..."));
    m_removeDisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_removeDisk->setShortcutContext(Qt::WindowShortcut);
    connect(m_removeDisk, &QAction::triggered, this, &TDiskCommands::acRemoveDiskExecute);
    chooseDisk = [](TfmListDisks& list) { return list.exec() == QDialog::Accepted; };
    // "Move to disk..." follows the movies of the current disk.
    TDataSet* movies = dm.tbMovies;
    connect(movies, &TDataSet::reset, this, &TDiskCommands::updateActions);
    connect(movies, &TDataSet::rowInserted, this, &TDiskCommands::updateActions);
    connect(movies, &TDataSet::rowRemoved, this, &TDiskCommands::updateActions);
    connect(movies, &TDataSet::stateChanged, this, &TDiskCommands::updateActions);
    // ... and on the Movies page the movie selected there.
    connect(dm.qwMovies, &TDataSet::reset, this, &TDiskCommands::updateActions);
    connect(dm.qwMovies, &TDataSet::currentChanged, this, &TDiskCommands::updateActions);

    // "Disk is back" follows the current disk whichever list the record commands are bound to.
    TDataSet* disks = dm.tbDisks;
    connect(disks, &TDataSet::currentChanged, this, &TDiskCommands::updateActions);
    connect(disks, &TDataSet::rowChanged, this, &TDiskCommands::updateActions);
    connect(disks, &TDataSet::reset, this, &TDiskCommands::updateActions);
    connect(disks, &TDataSet::stateChanged, this, &TDiskCommands::updateActions);
    connect(&dm, &TdmSource::readOnlyChanged, this, &TDiskCommands::updateActions);
    retranslate();
    updateActions();
}

void TDiskCommands::updateActions()
{
    m_diskReturn->setEnabled(canReturnDisk());
    m_sendName->setEnabled(!m_dm.isReadOnly());
    TDataSet* movies = m_dm.tbMovies;
    const bool hasMovie = moviesPageShown && moviesPageShown() ? moviesPageMovie() != 0
                                                               : movies->isActive() && movies->recordCount() > 0;
    m_removeDisk->setEnabled(hasMovie && !m_dm.isReadOnly());
}

qint64 TDiskCommands::moviesPageMovie() const
{
    TDataSet* q = m_dm.qwMovies;
    if (!moviesPageShown || !moviesPageShown() || !q->isActive() || q->recNo() < 0)
        return 0;
    // A disk without movies has a row of its own, without a movie.
    return q->fieldValue(QStringLiteral("Films.Id")).toLongLong();
}

bool TDiskCommands::canReturnDisk() const
{
    TDataSet* disks = m_dm.tbDisks;
    return disks->canModify() && disks->recNo() >= 0 && !disks->fieldText(QStringLiteral("Family")).isEmpty();
}

void TDiskCommands::diskReturn()
{
    ReturnDisk(m_dm);
}

void TDiskCommands::acRemoveDiskExecute()
{
    // Ctrl+M reaches the command also while it is disabled; it then does nothing.
    updateActions();
    if (!m_removeDisk->isEnabled())
        return;
    runCommand(window(), [this] {
        if (!commitGridEditors(window()))
            return;
        // On the Movies page the command moves the movie selected there, which need not be the one
        // last current on the Disks page.
        const bool moviesPage = moviesPageShown && moviesPageShown();
        const qint64 movie = moviesPage ? moviesPageMovie() : 0;
        if (moviesPage && movie == 0)
            return;
        TfmListDisks list(m_dm, window());
        if (!chooseDisk(list))
            return;
        if (moviesPage && !LocateMovie(m_dm, int(movie)))
            throw Error(TR("The movie cannot be found on the Disks page; it is not moved."));
        MoveMovieToDisk(m_dm, list.DiskId());
        // The all-movies list, when it shows, names the movie's new disk; the moved movie stays selected
        // there while the disk filter lets it through.
        if (m_dm.qwMovies->isActive()) {
            m_dm.qwMovies->refresh();
            if (moviesPage)
                m_dm.qwMovies->locate(QStringLiteral("Films.Id"), movie);
        }
    });
    updateActions();
}

void TDiskCommands::sendName()
{
    TDataSet* disks = m_dm.tbDisks;
    TDataSet* movies = m_dm.tbMovies;
    if (disks->state() == DataSetState::Insert)
        disks->post();
    if (movies->isEmpty())
        movies->insert();
    else
        movies->edit();
    if (movies->fieldText(QStringLiteral("NameMain")).isEmpty() && disks->recNo() >= 0)
        movies->setFieldValue(QStringLiteral("NameMain"), disks->fieldValue(QStringLiteral("Name")));
    m_moviesList->setFocus(Qt::OtherFocusReason);
}

} // namespace reelnook
