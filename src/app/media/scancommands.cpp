#include "app/media/scancommands.h"

#include "app/dbgrid.h"
#include "app/media/fmchoosedir.h"
#include "app/media/fmscansummary.h"
#include "app/messages.h"
#include "app/progresswindow.h"
#include "app/recordtexts.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QAction>

namespace reelnook {

TScanCommands::TScanCommands(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("ScanCommands"));
    m_scanDisk = makeAction("acScanDisk", TRN("&Scan disk..."));
    m_scanDisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_scanDisk->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    connect(m_scanDisk, &QAction::triggered, this, [this] { run(false); });

    m_addDisk = makeAction("acAddDisk", TRN("Add disk (&wizard)..."));
    m_addDisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_addDisk->setIcon(QIcon::fromTheme(QStringLiteral("media-optical")));
    connect(m_addDisk, &QAction::triggered, this, [this] { run(true); });

    TDataSet* disks = dm.tbDisks;
    connect(disks, &TDataSet::reset, this, &TScanCommands::updateActions);
    connect(disks, &TDataSet::rowInserted, this, &TScanCommands::updateActions);
    connect(disks, &TDataSet::rowRemoved, this, &TScanCommands::updateActions);
    connect(disks, &TDataSet::stateChanged, this, &TScanCommands::updateActions);
    connect(&dm, &TdmSource::readOnlyChanged, this, &TScanCommands::updateActions);

    chooseFolder = [](TfmChooseDir& dialog) { return dialog.exec() == QDialog::Accepted; };
    showSummary = [this](const TScanSummary& summary, bool wizard) {
        auto* box = new TfmScanSummary(summary, wizard, this->window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    };
    retranslate();
    updateActions();
}

void TScanCommands::updateActions()
{
    TDataSet* disks = m_dm.tbDisks;
    const bool writable = disks->isActive() && !m_dm.isReadOnly();
    // A scan needs a disk to add to: one in the list, or one being entered.
    m_scanDisk->setEnabled(writable && (disks->recordCount() > 0 || disks->state() == DataSetState::Insert));
    m_addDisk->setEnabled(writable);
}

void TScanCommands::run(bool wizard)
{
    TScanSummary summary;
    bool ran = false;
    runCommand(this->window(), [&] {
        if (!commitGridEditors(this->window()))
            return;
        if (!m_dm.tbDisks->isActive())
            throw Error(TR("No catalogue is open."));
        // The disk being entered or edited is saved first: the movies go to it.
        if (m_dm.tbDisks->isEditing())
            m_dm.tbDisks->post();
        TfmChooseDir dialog(m_dm.settings(), this->window());
        if (moviesPageShown && moviesPageShown())
            dialog.setWindowTitle(wizard ? TR("Add disk %1 (wizard): choose the folder to read")
                                               .arg(NextDiskNumber(m_dm))
                                         : TR("Scan into disk %1: choose the folder to read")
                                               .arg(DiskCaption(*m_dm.tbDisks)));
        if (!chooseFolder(dialog))
            return;
        TScanSettings settings = scanSettings;
        if (!settings.reader)
            settings.reader = defaultReader(ScanReaderProcesses(m_dm.settings()));
        TProgressWindow progress(this->window());
        progress.setObjectName(QStringLiteral("fmProgressBar"));
        ran = true;
        try {
            if (wizard)
                AddDiskWizard(m_dm, dialog.folder(), dialog.options(), progress, summary, settings);
            else
                ScanDisk(m_dm, dialog.folder(), dialog.options(), progress, summary, settings);
        } catch (const Cancelled&) {
            // What was stored up to the cancel stays, and the summary tells it.
        }
    });
    updateActions();
    if (ran)
        emit scanned();
    if (ran && showSummary)
        showSummary(summary, wizard);
}

} // namespace reelnook
