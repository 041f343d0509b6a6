#pragma once

#include "app/commandhandler.h"
#include "media/rescan.h"
#include "media/scan.h"

#include <functional>

namespace reelnook {

class TdmSource;
class TfmChooseDir;
class TfmRescanReview;

// The scanning commands of the disk list: acScanDisk ("Scan disk...", Ctrl+S), which adds to the
// current disk a movie for every video file found under a folder whose name the disk does not hold
// yet, and acAddDisk ("Add disk (wizard)...", Ctrl+D), which first adds a disk named after the volume
// and then a movie for every file found. Both ask for the folder in TfmChooseDir, show their progress
// with Cancel, and end with a summary of what was done. acRescanDisk ("Rescan disk...") compares the
// current disk's movies with the files under a folder (RescanDisk, reading with Cancel and writing
// nothing), shows what it found in TfmRescanReview and writes the ticked changes on Apply.
class TScanCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TScanCommands(TdmSource& dm, QWidget* window);

    QAction* acScanDisk() const { return m_scanDisk; }
    QAction* acAddDisk() const { return m_addDisk; }
    QAction* acRescanDisk() const { return m_rescanDisk; }
    // The commands in the order of the disk list's pop-up menu.
    QList<QAction*> menuActions() const { return {m_scanDisk, m_rescanDisk, m_addDisk}; }
    void updateActions() override;

signals:
    // A scan or the wizard ran (to its end, to a cancel or to an error): disks and movies may be new.
    void scanned();

public:
    // Lets the user choose the folder and the types; false on Cancel. The dialog by default; tests put
    // their own chooser here.
    std::function<bool(TfmChooseDir& dialog)> chooseFolder;
    // Shows the summary at the end; a window of its own by default.
    std::function<void(const TScanSummary& summary, bool wizard)> showSummary;
    // Where the reading is done; the settings' reader processes by default.
    TScanSettings scanSettings;
    // Whether the Movies page is shown (the window sets it): the disk to be filled is not on screen
    // then, and the folder dialog's title names it.
    std::function<bool()> moviesPageShown;
    // Lets the user tick the rescan's changes; true for Apply. The dialog by default; tests put their own.
    std::function<bool(TfmRescanReview& review)> reviewRescan;
    // The mounted volumes the rescan's folder dialog opens on; the system's by default.
    std::function<QList<TVolume>()> volumes;

    // Rescans the current disk from folder (the folder dialog when empty): the review, then Apply.
    void rescan(const QString& folder = QString());

private:
    void run(bool wizard);
    // Shows a message in the main window's status bar.
    void showStatus(const QString& text);

    TdmSource& m_dm;
    QAction* m_scanDisk;
    QAction* m_addDisk;
    QAction* m_rescanDisk;
};

} // namespace reelnook
