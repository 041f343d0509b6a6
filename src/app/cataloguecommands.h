#pragma once

#include "app/commandhandler.h"

#include <functional>

class QActionGroup;
class QMenu;

namespace reelnook {

class TdmSource;
class TCatalogueCheck;

// The catalogue commands of the Database menu: acNewBase "New", the "Open" menu (one checked entry a
// catalogue of the Base folder), acOpenFile "Open file..." (a catalogue file from anywhere) and
// acRestoreBackup "Restore from backup...". Opening a catalogue is
// the window's (open is called with its path). Each catalogue opened is checked once the window is
// free, on a thread of its own, and backed up once a day: a catalogue found damaged can then only be
// read, and the user is offered its newest good backup.
class TCatalogueCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TCatalogueCommands(TdmSource& dm, QWidget* window, std::function<QString()> baseFolder,
                       std::function<bool(const QString& path)> open);

    QAction* acNewBase() const { return m_new; }
    QMenu* openMenu() const { return m_miOpen; }
    QAction* acRestoreBackup() const { return m_restore; }
    // "Open file...": a catalogue file from any folder.
    QAction* acOpenFile() const { return m_openFile; }
    // Asks for the catalogue file to open; empty for Cancel. The file dialog by default; tests put
    // their own chooser here.
    std::function<QString(QWidget* parent)> chooseCatalogueFile;
    // The check of the open catalogue (tests wait for it).
    TCatalogueCheck* catalogueCheck() const { return m_check; }
    void updateActions() override;

    // Lists the catalogues of the Base folder under "Open" again, the open one checked.
    void FillOpenMenu();
    // Checks the entry of the open catalogue (none without one).
    void syncOpenMenu();
    // "New": asks for a name, makes the catalogue from the template, lists it under "Open" and opens
    // it. A refused name changes nothing; false when nothing was opened.
    bool NewCatalogue();
    // "Restore from backup...": lists the backups of the open catalogue and restores the chosen one.
    void RestoreFromBackup();
    // Puts the backup into the open catalogue (kept as a backup first) and opens it again; false when
    // nothing was restored.
    bool restoreFrom(const QString& backupPath);

private:
    // What a restore did: the backup's time, what the catalogue holds now, where its state before is kept.
    QString restoredText(const QString& path, const QString& backupPath, const QString& kept) const;
    bool isOpen(const QString& path) const;
    QAction* addOpenEntry(const QString& fileName);
    void openEntryClicked(QAction* entry);
    void startCheck(const QString& path);
    void checkFinished(const QString& path, const QString& problems, const QString& newestGood,
                       const QString& backupError);
    // Tells the user of a damaged catalogue, offering its newest good backup, once no other message
    // is waiting for an answer.
    void askAboutDamage(const QString& path, const QString& problems, const QString& newestGood, bool wasOpen);

    TdmSource& m_dm;
    std::function<QString()> m_baseFolder;
    std::function<bool(const QString&)> m_open;
    QAction* m_new;
    QAction* m_restore;
    QAction* m_openFile;
    TCatalogueCheck* m_check;
    QMenu* m_miOpen;
    QActionGroup* m_openGroup;
    // The last catalogue that could not be opened: its check may offer its backup while another is open.
    QString m_failedOpen;
};

} // namespace reelnook
