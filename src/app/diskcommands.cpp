#include "app/diskcommands.h"

#include "app/dbgrid.h"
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
    m_captions.add(TRN("Apply and move to \"%1\""),
                   [this](const QString& t) { m_sendName->setText(t.arg(TR("Title"))); });
    connect(m_sendName, &QAction::triggered, this, [this] {
        runCommand(this->window(), [this] {
            if (commitGridEditors(this->window()))
                sendName();
        });
    });

    m_diskReturn = makeAction("acDiskReturn", TRN("Disk is back"));
    m_diskReturn->setIcon(appIcon(Glyph::DiskBack));
    connect(m_diskReturn, &QAction::triggered, this, [this] {
        runCommand(this->window(), [this] {
            if (commitGridEditors(this->window()))
                diskReturn();
        });
        updateActions();
    });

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
