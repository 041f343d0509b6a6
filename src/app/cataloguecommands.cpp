/*
 * Provides the catalogue commands: New, an Open menu with one checkable entry per catalogue file
 * of the base folder, Open file, and Restore from backup. The owner supplies the base folder and
 * the opening function (m_open), which every command uses to open a catalogue again. Each
 * successful open, and each failed one, starts a check in TCatalogueCheck; its result goes through
 * checkFinished to askAboutDamage, which may switch the open catalogue to read-only and offer its
 * newest good backup. restoreFrom closes the catalogue, replaces its file through Backups::restore
 * and reopens it. m_failedOpen keeps the path that failed, so that its result is still shown while
 * another catalogue is open.
 */
#include "app/cataloguecommands.h"

#include "app/backup/fmrestorebackup.h"
#include "app/fmnewbase.h"
#include "app/messages.h"
#include "app/progresswindow.h"
#include "app/uihelpers.h"
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/paths.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace reelnook {

TCatalogueCommands::TCatalogueCommands(TdmSource& dm, QWidget* window, std::function<QString()> baseFolder,
                                       std::function<bool(const QString&)> open)
    : TCommandHandler(window), m_dm(dm), m_baseFolder(std::move(baseFolder)), m_open(std::move(open))
{
    setObjectName(QStringLiteral("CatalogueCommands"));
    m_new = makeAction("acNewBase", TRN("&New"), TRN("Add new database"));
    m_new->setIcon(appIcon(Glyph::NewBase));
    m_new->setShortcut(QKeySequence::New);
    connect(m_new, &QAction::triggered, this, [this] { runCommand(this->window(), [this] { NewCatalogue(); }); });

    m_miOpen = new QMenu(window);
    m_miOpen->setObjectName(QStringLiteral("miOpen"));
    m_captions.title(m_miOpen, TRN("&Open"));
    m_openGroup = new QActionGroup(this);
    // No entry is checked while no catalogue is open.
    m_openGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    connect(m_openGroup, &QActionGroup::triggered, this, &TCatalogueCommands::openEntryClicked);

    m_openFile = makeAction("acOpenFile", TRN("Open &file..."), TRN("Open a catalogue file from any folder"));
    m_openFile->setShortcut(QKeySequence::Open);
    m_openFile->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    chooseCatalogueFile = [this](QWidget* parent) {
        // The dialog starts in the folder of the open catalogue, or in the base folder when none
        // is open.
        const QString folder = m_dm.isConnected() ? QFileInfo(m_dm.cataloguePath()).absolutePath() : m_baseFolder();
        return QFileDialog::getOpenFileName(parent, TR("Open a catalogue"), folder,
                                            TR("Catalogues") + QStringLiteral(" (*") + Catalogues::Extension +
                                                QStringLiteral(");;") + TR("All files") + QStringLiteral(" (*)"));
    };
    connect(m_openFile, &QAction::triggered, this, [this] {
        const QString path = chooseCatalogueFile(this->window());
        if (!path.isEmpty())
            m_open(QFileInfo(path).absoluteFilePath());
    });

    m_restore = makeAction("acRestoreBackup", TRN("&Restore from backup..."),
                           TRN("Put a backup of the catalogue in its place"));
    connect(m_restore, &QAction::triggered, this, [this] { runCommand(this->window(), [this] { RestoreFromBackup(); }); });

    m_check = new TCatalogueCheck(this);
    connect(m_check, &TCatalogueCheck::finished, this, [this](const TCatalogueCheck::Result& r) {
        checkFinished(r.path, r.problems, r.newestGood, r.backupError);
    });
    // The check starts once the opening is over and the window has drawn itself.
    connect(&dm, &TdmSource::catalogueOpened, this,
            [this](const QString& path) { QTimer::singleShot(0, this, [this, path] { startCheck(path); }); });
    // A catalogue that cannot be opened may be damaged: the check tells, and offers its newest good backup
    // (the catalogue open before stays open meanwhile).
    connect(&dm, &TdmSource::openFailed, this, [this](const QString& path) {
        QTimer::singleShot(0, this, [this, path] {
            // Skipped when that path is open after all, or is no file, so there is nothing to
            // check.
            if (isOpen(path) || !QFileInfo(path).isFile())
                return;
            m_failedOpen = path;
            // Keep count 0: no backup is taken of a catalogue that failed to open; the backup
            // folder is that catalogue's own, not the open one's.
            m_check->start(path, 0, m_dm.backupFolder(path));
        });
    });
    // The backups taken before a change (a deleted disk, a scan, a schema upgrade) show the progress window.
    // The data module may outlive the window: then they show nothing.
    dm.setProgressFactory([shownOver = QPointer<QWidget>(window)]() -> std::unique_ptr<TProgress> {
        if (!shownOver)
            return nullptr;
        return std::make_unique<TProgressWindow>(shownOver);
    });
    connect(&dm, &TdmSource::backupFailed, this,
            [this](const QString& message) { Messages::error(this->window(), message); });
    retranslate();
    updateActions();
}

bool TCatalogueCommands::isOpen(const QString& path) const
{
    return m_dm.isConnected() && m_dm.cataloguePath() == path;
}

void TCatalogueCommands::updateActions()
{
    // Restoring needs an open catalogue: restoreFrom and RestoreFromBackup throw without one.
    m_restore->setEnabled(m_dm.isConnected());
}

void TCatalogueCommands::startCheck(const QString& path)
{
    // The open was queued on a timer; meanwhile another catalogue may have been opened or this one
    // closed.
    if (!m_dm.isConnected() || m_dm.cataloguePath() != path)
        return;
    // A catalogue that can only be read changes not, and its folder may take no backup.
    const int keep = m_dm.automaticBackups() && !m_dm.isReadOnly() ? Backups::keepCount(m_dm.settings()) : 0;
    m_check->start(path, keep, m_dm.backupFolder());
}

void TCatalogueCommands::checkFinished(const QString& path, const QString& problems, const QString& newestGood,
                                       const QString& backupError)
{
    const bool isOpen = this->isOpen(path);
    // Another catalogue may have been opened meanwhile; one that failed to open is told of whatever is open.
    if (!isOpen && m_dm.isConnected() && path != m_failedOpen)
        return;
    if (!backupError.isEmpty())
        m_dm.reportBackupFailure(backupError);
    if (problems.isEmpty())
        return;
    // The open catalogue is made read-only before the question, so that nothing writes to it while
    // the user decides.
    if (isOpen)
        m_dm.switchToReadOnly(TR("The catalogue is damaged: %1").arg(problems));
    else if (newestGood.isEmpty())
        return; // nothing to offer: the error of the opening said what is wrong
    askAboutDamage(path, problems, newestGood, isOpen);
}

void TCatalogueCommands::askAboutDamage(const QString& path, const QString& problems, const QString& newestGood,
                                        bool wasOpen)
{
    // A message of the opening (a page that could not be read) is answered first.
    if (QApplication::activeModalWidget()) {
        // Retried every 200 ms until no modal window is left; the arguments are captured by copy
        // because this call returns first.
        QTimer::singleShot(200, this, [=, this] { askAboutDamage(path, problems, newestGood, wasOpen); });
        return;
    }
    const bool isOpen = this->isOpen(path);
    // After the wait the catalogue may have been closed, opened, or replaced by another one; then
    // the question no longer applies.
    if (isOpen != wasOpen || (!isOpen && m_dm.isConnected() && path != m_failedOpen))
        return;
    const QString damaged = TR("The catalogue \"%1\" is damaged:\n%2").arg(QDir::toNativeSeparators(path), problems);
    // Reached only for the open catalogue, which checkFinished has already made read-only, as the
    // message says.
    if (newestGood.isEmpty()) {
        Messages::error(window(), damaged + QStringLiteral("\n\n") +
                                      TR("No backup of it passes the check. It stays open for reading only, so "
                                         "that what can be read may be copied."));
        return;
    }
    // The date shown is the backup file's modification time.
    const QString taken = Language::dateLocale().toString(QFileInfo(newestGood).lastModified(), QLocale::ShortFormat);
    if (!isOpen) {
        // The catalogue could not be opened at all.
        if (!Messages::confirm(window(), damaged + QStringLiteral("\n\n") +
                                             TR("Restore its newest backup that passes the check (taken %1)? The "
                                                "damaged catalogue is kept as a backup.")
                                                 .arg(taken)))
            return;
        const QString folder = m_dm.backupFolder(path);
        QString kept;
        if (runCommand(window(), [&] {
                TProgressWindow progress(window());
                // kept is the backup made of the damaged catalogue; the message names it.
                kept = Backups::restore(path, newestGood, Backups::keepCount(m_dm.settings()), folder, &progress);
                progress.end();
            })) {
            // Opened and reported only when runCommand reports success.
            m_open(path);
            Messages::information(window(), restoredText(path, newestGood, kept));
        }
        return;
    }
    const QString question =
        damaged + QStringLiteral("\n\n") +
        TR("Restore its newest backup that passes the check (taken %1)? The damaged catalogue is kept as a "
           "backup.\n\nNo keeps it open for reading only, so that what can be read may be copied.")
            .arg(taken);
    if (Messages::confirm(window(), question))
        runCommand(window(), [&] { restoreFrom(newestGood); });
}

void TCatalogueCommands::RestoreFromBackup()
{
    if (!m_dm.isConnected())
        throw Error(TR("No catalogue is open."));
    const QString path = m_dm.cataloguePath();
    QList<Backups::Entry> backups;
    {
        // Each backup is checked in full, so that the list can tell which ones can be restored.
        TProgressWindow progress(window());
        // The progress window lives in this block, so it is gone before the dialog opens.
        backups = Backups::list(path, m_dm.backupFolder(), &progress);
        progress.end();
    }
    TfmRestoreBackup dialog(backups, window());
    // A cancelled dialog, or one with no backup chosen, leaves everything as it is.
    if (dialog.exec() != QDialog::Accepted || dialog.selected().path.isEmpty())
        return;
    const Backups::Entry chosen = dialog.selected();
    if (!Messages::confirm(window(), TR("Restore the catalogue \"%1\" from the backup taken %2? The catalogue as it "
                                        "is now is kept as a backup, so this can be undone.")
                                         .arg(QFileInfo(path).completeBaseName(),
                                              Language::dateLocale().toString(chosen.taken, QLocale::ShortFormat))))
        return;
    restoreFrom(chosen.path);
}

QString TCatalogueCommands::restoredText(const QString& path, const QString& backupPath, const QString& kept) const
{
    // What the catalogue holds now is what the backup held.
    QString counts;
    if (m_dm.isConnected() && m_dm.cataloguePath() == path) {
        Database& db = m_dm.database();
        const auto count = [&db](const char* table) {
            Statement st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
            // A statement with no row counts as 0.
            return st.step() ? st.int64(0) : 0;
        };
        // The counts are shown only when the restored catalogue is actually open again.
        counts = TR(" (disks: %1, movies: %2)").arg(count("Disks")).arg(count("Films"));
    }
    const QDateTime taken = Backups::takenAt(backupPath);
    return TR("The catalogue \"%1\" was restored from the backup taken %2%3.\n\nThe catalogue as it was before is kept "
              "as the backup \"%4\": restoring that backup undoes this.")
        .arg(QFileInfo(path).completeBaseName(), Language::dateLocale().toString(taken, QLocale::ShortFormat), counts,
             QDir::toNativeSeparators(kept));
}

bool TCatalogueCommands::restoreFrom(const QString& backupPath)
{
    if (!m_dm.isConnected())
        throw Error(TR("No catalogue is open."));
    const QString path = m_dm.cataloguePath();
    const QString folder = m_dm.backupFolder();
    // The running check is waited for before the catalogue is closed and its file replaced.
    m_check->wait();
    // What is pending is saved first, unless the catalogue can only be read (a damaged one).
    m_dm.closeCatalogue(!m_dm.isReadOnly());
    bool restored = false;
    QString kept;
    runCommand(window(), [&] {
        TProgressWindow progress(window());
        kept = Backups::restore(path, backupPath, Backups::keepCount(m_dm.settings()), folder, &progress);
        progress.end();
        // Set only when the last step is reached, so a restore that throws leaves it false.
        restored = true;
    });
    // Restored or not, the catalogue is opened again.
    m_open(path);
    if (restored)
        Messages::information(window(), restoredText(path, backupPath, kept));
    return restored;
}

void TCatalogueCommands::FillOpenMenu()
{
    for (QAction* a : m_openGroup->actions()) {
        // Each old entry leaves the group and is deleted; deleting a QAction also removes it from
        // the menu.
        m_openGroup->removeAction(a);
        delete a;
    }
    for (const QString& name : Catalogues::list(m_baseFolder()))
        addOpenEntry(name);
    syncOpenMenu();
}

QAction* TCatalogueCommands::addOpenEntry(const QString& fileName)
{
    QString caption = QFileInfo(fileName).completeBaseName();
    // A single & would mark the next letter as a shortcut; doubled it shows as itself.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = m_miOpen->addAction(caption);
    entry->setData(fileName);
    entry->setStatusTip(fileName);
    entry->setCheckable(true);
    m_openGroup->addAction(entry);
    m_miOpen->menuAction()->setEnabled(true);
    return entry;
}

void TCatalogueCommands::syncOpenMenu()
{
    // Entries hold file names only, so the open catalogue's file name is compared; with none open,
    // every entry is unchecked.
    const QString open = m_dm.isConnected() ? QFileInfo(m_dm.cataloguePath()).fileName() : QString();
    for (QAction* a : m_openGroup->actions())
        a->setChecked(m_dm.isConnected() ? a->data().toString() == open : false);
    m_miOpen->menuAction()->setEnabled(!m_openGroup->actions().isEmpty());
    updateActions();
}

void TCatalogueCommands::openEntryClicked(QAction* entry)
{
    // The group is ExclusiveOptional, so a click on the checked entry unchecks it; it is checked
    // again here.
    entry->setChecked(true);
    // The path is the base folder text followed directly by the entry's file name.
    m_open(m_baseFolder() + entry->data().toString());
}

bool TCatalogueCommands::NewCatalogue()
{
    TfmNewDataBase dialog(window());
    const QString folder = m_baseFolder();
    // The file is made before the open catalogue is closed: a refused name leaves everything as it is.
    dialog.setCreate([folder](const QString& name) {
        return Catalogues::createFromTemplate(folder, name, AppPaths::templateFile());
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString path = dialog.createdPath();
    // The entry is added before the catalogue is opened, so it is listed even if the open fails.
    addOpenEntry(QFileInfo(path).fileName());
    return m_open(path);
}

} // namespace reelnook
