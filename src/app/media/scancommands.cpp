/*
 * Holds the disk-scanning commands and the notice that a known disk is in a drive. Scan and Add
 * disk go through run, Rescan through rescan, and .nfo writing through writeNfo. Each wraps its
 * work in runCommand, commits grid editors and posts a disk being edited before reading the disk
 * table. User choices go through hooks (chooseFolder, reviewRescan, chooseNfoFolder, showSummary,
 * showNfoSummary) that the constructor sets to real dialogs. A TVolumeWatcher over the current
 * volume source reports a catalogued disk in a drive; this fills a status-bar notice whose buttons
 * locate that disk and can then rescan it.
 */
#include "app/media/scancommands.h"

#include "app/dbgrid.h"
#include "app/media/fmchoosedir.h"
#include "app/media/fmrescanreview.h"
#include "app/media/fmscansummary.h"
#include "app/messages.h"
#include "app/progresswindow.h"
#include "app/recordtexts.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/nfo.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

namespace reelnook {

TScanCommands::TScanCommands(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("ScanCommands"));
    m_scanDisk = makeAction("acScanDisk", TRN("&Scan disk..."));
    m_scanDisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_scanDisk->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    // The same run serves both actions; its flag chooses between ScanDisk and AddDiskWizard.
    connect(m_scanDisk, &QAction::triggered, this, [this] { run(false); });

    m_addDisk = makeAction("acAddDisk", TRN("Add disk (&wizard)..."));
    m_addDisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_addDisk->setIcon(QIcon::fromTheme(QStringLiteral("media-optical")));
    connect(m_addDisk, &QAction::triggered, this, [this] { run(true); });

    m_rescanDisk = makeAction("acRescanDisk", TRN("Rescan dis&k..."),
                              TRN("What changed on the disk since it was scanned: moved, changed, new and missing "
                                  "files, reviewed before anything is written"));
    m_rescanDisk->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    connect(m_rescanDisk, &QAction::triggered, this, [this] { rescan(); });
    m_writeNfo = makeAction("acWriteNfo", TRN("Wr&ite .nfo files..."),
                            TRN("The disk's movies as .nfo files beside their videos, for media-centre programs"));
    m_writeNfo->setIcon(QIcon::fromTheme(QStringLiteral("document-export")));
    connect(m_writeNfo, &QAction::triggered, this, [this] { writeNfo(); });

    // Rows inserted or removed change recordCount, on which three of the actions depend.
    TDataSet* disks = dm.tbDisks;
    connect(disks, &TDataSet::reset, this, &TScanCommands::updateActions);
    connect(disks, &TDataSet::rowInserted, this, &TScanCommands::updateActions);
    connect(disks, &TDataSet::rowRemoved, this, &TScanCommands::updateActions);
    connect(disks, &TDataSet::stateChanged, this, &TScanCommands::updateActions);
    connect(&dm, &TdmSource::readOnlyChanged, this, &TScanCommands::updateActions);

    chooseFolder = [](TfmChooseDir& dialog) { return dialog.exec() == QDialog::Accepted; };
    // The summary box is modeless and deletes itself on close, so run returns while it is still
    // open.
    showSummary = [this](const TScanSummary& summary, bool wizard) {
        auto* box = new TfmScanSummary(summary, wizard, this->window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    };
    reviewRescan = [](TfmRescanReview& review) { return review.exec() == QDialog::Accepted; };
    // folder is passed in as the proposed start and returned as the choice, with overwrite. A
    // false return means the user cancelled.
    chooseNfoFolder = [this](QString& folder, bool& overwrite) {
        QDialog dialog(this->window());
        dialog.setObjectName(QStringLiteral("fmWriteNfo"));
        dialog.setWindowTitle(TR("Write .nfo files"));
        auto* edit = new QLineEdit(folder, &dialog);
        edit->setObjectName(QStringLiteral("edFolder"));
        auto* browse = new QPushButton(TR("Browse..."), &dialog);
        auto* replace = new QCheckBox(TR("Replace files of the same name"), &dialog);
        replace->setObjectName(QStringLiteral("chOverwrite"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(TR("Folder for the .nfo files:"), &dialog));
        layout->addLayout(row);
        layout->addWidget(replace);
        layout->addWidget(buttons);
        // These lambdas capture the locals by reference and run only during exec below, while
        // those locals exist.
        connect(browse, &QPushButton::clicked, &dialog, [&] {
            const QString chosen = QFileDialog::getExistingDirectory(&dialog, TR("Folder for the .nfo files:"), edit->text());
            if (!chosen.isEmpty())
                edit->setText(chosen);
        });
        // OK closes the dialog only with a non-blank folder; otherwise a warning appears and the
        // dialog stays open.
        connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            if (edit->text().trimmed().isEmpty())
                Messages::warning(&dialog, TR("Choose the folder for the .nfo files."));
            else
                dialog.accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // The width is fixed at 520 so a long path fits, and the height follows the layout.
        dialog.resize(520, dialog.sizeHint().height());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        folder = edit->text().trimmed();
        overwrite = replace->isChecked();
        return true;
    };
    showNfoSummary = [this](const QString& text) { Messages::information(this->window(), text); };
    // The hook reads m_volumeSource at call time, so a source set later by setVolumeSource is
    // used.
    volumes = [this] { return m_volumeSource->volumes(); };
    // The notice is built before the watcher is set up, so it exists when the watcher first
    // reports.
    buildNotice();
    // Opening a catalogue hides any notice left from before it was opened.
    connect(&dm, &TdmSource::catalogueOpened, this, [this] {
        if (m_notice)
            m_notice->hide();
    });
    setVolumeSource(std::make_unique<TSystemVolumes>());
    retranslate();
    updateActions();
}

void TScanCommands::setVolumeSource(std::unique_ptr<TVolumeSource> source)
{
    // The old watcher is deleted before its source is replaced by the move below.
    delete m_watcher;
    m_volumeSource = std::move(source);
    m_watcher = new TVolumeWatcher(m_dm, *m_volumeSource, this);
    // The volume passed with the signal is not needed; the notice uses only the disk's id, number
    // and name.
    connect(m_watcher, &TVolumeWatcher::diskInDrive, this,
            [this](qint64 id, int number, const QString& name, const TVolume&) { diskInDrive(id, number, name); });
    // A look every few seconds: mounting sends no signal this program could wait on without more
    // libraries, and listing the mounts is cheap.
    m_watcher->start(3000);
}

void TScanCommands::buildNotice()
{
    // Without a main window no notice is built, and diskInDrive and retranslated then do nothing.
    auto* main = qobject_cast<QMainWindow*>(this->window());
    if (!main)
        return;
    m_notice = new QWidget(main->statusBar());
    m_notice->setObjectName(QStringLiteral("pnDiskInDrive"));
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setObjectName(QStringLiteral("lbDiskInDrive"));
    m_noticeShow = new QPushButton(m_notice);
    m_noticeShow->setObjectName(QStringLiteral("btDiskShow"));
    m_noticeRescan = new QPushButton(m_notice);
    m_noticeRescan->setObjectName(QStringLiteral("btDiskRescan"));
    auto* close = new QToolButton(m_notice);
    close->setObjectName(QStringLiteral("btDiskNoticeClose"));
    close->setAutoRaise(true);
    close->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    close->setText(QStringLiteral("×"));
    // The buttons take no focus, so a click leaves the focus where the user was working.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(m_noticeShow), static_cast<QAbstractButton*>(m_noticeRescan),
                               static_cast<QAbstractButton*>(close)})
        b->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(m_notice);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_noticeText);
    layout->addWidget(m_noticeShow);
    layout->addWidget(m_noticeRescan);
    layout->addWidget(close);
    // As a permanent widget, the notice sits at the right and is not covered by the temporary
    // messages from showStatus.
    main->statusBar()->addPermanentWidget(m_notice);
    m_notice->hide();
    connect(close, &QToolButton::clicked, m_notice, &QWidget::hide);
    // The notice closes only when the disk was found. On failure it stays, so the user can clear
    // the filter and click again.
    connect(m_noticeShow, &QPushButton::clicked, this, [this] {
        if (showNoticeDisk())
            m_notice->hide();
    });
    // The disk is located first, so rescan works on that disk as the current row.
    connect(m_noticeRescan, &QPushButton::clicked, this, [this] {
        if (!showNoticeDisk())
            return;
        m_notice->hide();
        rescan();
    });
}

void TScanCommands::retranslated()
{
    if (!m_notice)
        return;
    m_noticeShow->setText(TR("Show"));
    m_noticeRescan->setText(TR("Rescan"));
    // A non-negative id means a disk has been reported. Its text is rebuilt from the stored number
    // and name in the current language.
    if (m_noticeDisk >= 0)
        m_noticeText->setText(TR("Disk %1 \"%2\" is in the drive").arg(m_noticeNumber).arg(m_noticeName));
    // The notice is read whole: the path panel beside it gives way.
    m_noticeText->setMinimumWidth(m_noticeText->sizeHint().width());
}

void TScanCommands::diskInDrive(qint64 diskId, int number, const QString& name)
{
    if (!m_notice)
        return;
    // These are stored so that retranslated can rebuild the text after a language change.
    m_noticeDisk = diskId;
    m_noticeNumber = number;
    m_noticeName = name;
    retranslated();
    m_notice->show();
}

bool TScanCommands::showNoticeDisk()
{
    bool shown = false;
    // shown becomes true only when every step succeeds. A failed locate throws, and runCommand
    // reports the error.
    runCommand(this->window(), [&] {
        if (!commitGridEditors(this->window()))
            return;
        TDataSet* disks = m_dm.tbDisks;
        if (disks->isEditing())
            disks->post();
        // locate fails when the disk is hidden by the disk filter, which the message tells the
        // user to clear.
        if (!disks->locate(QStringLiteral("Id"), m_noticeDisk))
            throw Error(TR("The disk %1 \"%2\" is not in the list of disks: clear the disk filter to see it.")
                            .arg(m_noticeNumber)
                            .arg(m_noticeName));
        shown = true;
        emit diskShown();
    });
    return shown;
}

void TScanCommands::updateActions()
{
    TDataSet* disks = m_dm.tbDisks;
    const bool writable = disks->isActive() && !m_dm.isReadOnly();
    // A scan needs a disk to add to: one in the list, or one being entered.
    m_scanDisk->setEnabled(writable && (disks->recordCount() > 0 || disks->state() == DataSetState::Insert));
    m_addDisk->setEnabled(writable);
    // A rescan compares against movies already stored, so it needs a disk that is not being
    // inserted.
    m_rescanDisk->setEnabled(writable && disks->recordCount() > 0 && disks->state() != DataSetState::Insert);
    // Writing files changes nothing in the catalogue: a read-only one will do.
    m_writeNfo->setEnabled(disks->isActive() && disks->recordCount() > 0 && disks->state() != DataSetState::Insert);
}

void TScanCommands::writeNfo()
{
    runCommand(this->window(), [&] {
        if (!commitGridEditors(this->window()))
            return;
        TDataSet* disks = m_dm.tbDisks;
        if (!disks->isActive() || disks->isEmpty())
            throw Error(TR("Choose a disk first."));
        if (disks->isEditing())
            disks->post();
        const qint64 diskId = disks->fieldValue(QStringLiteral("Id")).toLongLong();
        // The folder dialog opens at the folder that RescanStartFolder proposes for the current
        // disk from the mounted volumes.
        QString folder = RescanStartFolder(m_dm, volumes());
        bool overwrite = false;
        if (!chooseNfoFolder(folder, overwrite))
            return;
        TProgressWindow progress(this->window());
        progress.setObjectName(QStringLiteral("fmProgressBar"));
        const nfo::TNfoWriteSummary s =
            nfo::WriteNfoFiles(m_dm.database(), diskId, folder, m_dm.ImagesFolder(), overwrite, progress);
        QStringList lines;
        // A line might read "written: 3 of 5 movies; pictures written: 2". Failures and skips
        // follow, each with its own path and reason.
        lines << TR(".nfo files written: %1 of %2 movies; pictures written: %3.").arg(s.written).arg(s.movies).arg(s.pictures);
        if (!s.failed.isEmpty()) {
            lines << TR("Could not be written: %1").arg(s.failed.size());
            for (const nfo::TNfoWriteSummary::File& f : s.failed)
                lines << f.path + QStringLiteral(": ") + f.reason;
        }
        if (!s.skipped.isEmpty()) {
            lines << TR("Left alone: %1").arg(s.skipped.size());
            for (const nfo::TNfoWriteSummary::File& f : s.skipped)
                lines << f.path + QStringLiteral(": ") + f.reason;
        }
        showNfoSummary(lines.join(QLatin1Char('\n')));
    });
}

void TScanCommands::showStatus(const QString& text)
{
    // The message stays for 15 seconds, and only under a main window.
    if (auto* main = qobject_cast<QMainWindow*>(this->window()))
        main->statusBar()->showMessage(text, 15000);
}

void TScanCommands::rescan(const QString& folder)
{
    // This is set only after the changes are applied, so scanned is emitted only for a rescan that
    // wrote something.
    bool applied = false;
    runCommand(this->window(), [&] {
        if (!commitGridEditors(this->window()))
            return;
        if (!m_dm.tbDisks->isActive())
            throw Error(TR("No catalogue is open."));
        if (m_dm.tbDisks->isEditing())
            m_dm.tbDisks->post();
        if (m_dm.tbDisks->isEmpty())
            throw Error(TR("There is no disk to rescan."));
        QString chosen = folder;
        TScanOptions options;
        // A folder passed in skips the dialog. A dialog is still built, though never shown, only
        // to read the options it gives from the settings.
        if (chosen.isEmpty()) {
            TfmChooseDir dialog(m_dm.settings(), this->window());
            dialog.setWindowTitle(TR("Rescan disk %1: choose the folder to read").arg(DiskCaption(*m_dm.tbDisks)));
            // With the volumes hook unset, an empty volume list is used.
            const QString start = RescanStartFolder(m_dm, volumes ? volumes() : QList<TVolume>());
            if (!start.isEmpty())
                dialog.setFolder(start);
            if (!chooseFolder(dialog))
                return;
            chosen = dialog.folder();
            options = dialog.options();
        } else {
            TfmChooseDir dialog(m_dm.settings(), this->window());
            options = dialog.options();
        }
        // The caller's scanSettings are copied. A missing reader is replaced by the default, sized
        // by the reader-process count in the settings.
        TScanSettings settings = scanSettings;
        if (!settings.reader)
            settings.reader = defaultReader(ScanReaderProcesses(m_dm.settings()));
        TRescan found;
        {
            TProgressWindow progress(this->window());
            progress.setObjectName(QStringLiteral("fmProgressBar"));
            try {
                found = RescanDisk(m_dm, chosen, options, progress, settings);
            } catch (const Cancelled&) {
                showStatus(TR("Rescan cancelled: nothing was written."));
                return;
            }
        }
        // If, for example, 12 entries are all unchanged and no folder was left unread, nothing
        // needs review. Applying the rescan only stores the volume identity.
        if (found.count(TRescanEntry::Kind::Unchanged) == found.entries.size() && found.foldersNotRead.isEmpty()) {
            // Nothing to review: only the volume's identity is stored.
            TProgressWindow progress(this->window());
            ApplyRescan(m_dm, found, progress);
            showStatus(TR("Disk rescanned: nothing changed, %1 movies as they were.").arg(found.entries.size()));
            return;
        }
        TfmRescanReview review(found, this->window());
        if (!reviewRescan(review)) {
            showStatus(TR("Rescan not applied: nothing was written."));
            return;
        }
        // The review returns the set of changes the user kept, and only that set is applied.
        const TRescan chosenChanges = review.rescan();
        TProgressWindow progress(this->window());
        progress.setObjectName(QStringLiteral("fmProgressBar"));
        const TRescanApplied done = ApplyRescan(m_dm, chosenChanges, progress);
        // If ApplyRescan throws, this is never reached, so applied stays false and scanned is not
        // emitted.
        applied = true;
        showStatus(TR("Disk rescanned: %1 moved, %2 changed, %3 added, %4 deleted, %5 unchanged.")
                       .arg(done.moved)
                       .arg(done.changed)
                       .arg(done.added)
                       .arg(done.deleted)
                       .arg(chosenChanges.count(TRescanEntry::Kind::Unchanged)));
        if (!done.descriptionNotRead.isEmpty()) {
            QStringList lines;
            for (const TScanSummary::File& f : done.descriptionNotRead)
                lines << f.path + QStringLiteral(": ") + TR("description not read: %1").arg(f.reason);
            Messages::warning(this->window(), lines.join(QLatin1Char('\n')));
        }
    });
    // The actions are refreshed whatever the outcome, since posting or adding a disk changes what
    // they depend on.
    updateActions();
    if (applied)
        emit scanned();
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
        // The title shows the disk number only when the movies-page hook is set and returns true;
        // otherwise the dialog keeps its own title.
        if (moviesPageShown && moviesPageShown())
            dialog.setWindowTitle(wizard ? TR("Add disk %1 (wizard): choose the folder to read")
                                               .arg(NextDiskNumber(m_dm))
                                         : TR("Scan into disk %1: choose the folder to read")
                                               .arg(DiskCaption(*m_dm.tbDisks)));
        if (!chooseFolder(dialog))
            return;
        // The settings follow the same default-reader rule as in rescan.
        TScanSettings settings = scanSettings;
        if (!settings.reader)
            settings.reader = defaultReader(ScanReaderProcesses(m_dm.settings()));
        TProgressWindow progress(this->window());
        progress.setObjectName(QStringLiteral("fmProgressBar"));
        // ran is set before the scan, so after a cancel, or an error thrown by the scan, scanned
        // is still emitted and the summary is shown for what was stored.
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
    // Tests or callers may clear showSummary to suppress the summary box.
    if (ran && showSummary)
        showSummary(summary, wizard);
}

} // namespace reelnook
