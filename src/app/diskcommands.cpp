#include "app/diskcommands.h"

#include "app/dbgrid.h"
#include "app/lists/fmlistdisk.h"
#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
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
    m_removeDisk->setEnabled(movies->isActive() && movies->recordCount() > 0 && !m_dm.isReadOnly());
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
        TfmListDisks list(m_dm, window());
        if (!chooseDisk(list))
            return;
        MoveMovieToDisk(m_dm, list.DiskId());
        // The all-movies list, when it shows, names the movie's new disk.
        if (m_dm.qwMovies->isActive())
            m_dm.qwMovies->refresh();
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
