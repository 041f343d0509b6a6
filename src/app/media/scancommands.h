#pragma once

#include "app/commandhandler.h"
#include "media/rescan.h"
#include "media/scan.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;

namespace reelnook {

class TdmSource;
class TfmChooseDir;
class TfmRescanReview;
class TVolumeWatcher;

// The scanning commands of the disk list: acScanDisk ("Scan disk...", Ctrl+S), which adds to the
// current disk a movie for every video file found under a folder whose name the disk does not hold
// yet, and acAddDisk ("Add disk (wizard)...", Ctrl+D), which first adds a disk named after the volume
// and then a movie for every file found. Both ask for the folder in TfmChooseDir, show their progress
// with Cancel, and end with a summary of what was done. acRescanDisk ("Rescan disk...") compares the
// current disk's movies with the files under a folder (RescanDisk, reading with Cancel and writing
// nothing), shows what it found in TfmRescanReview and writes the ticked changes on Apply. While the
// program runs, a volume mounted later that is a disk of the open catalogue shows a notice in the status
// bar with "Show" (the disk becomes the current disk) and "Rescan". acWriteNfo ("Write .nfo files...")
// writes the current disk's movies as the media centres' .nfo files into a folder the user chooses.
class TScanCommands : public TCommandHandler
{
    Q_OBJECT
public:
    TScanCommands(TdmSource& dm, QWidget* window);

    QAction* acScanDisk() const { return m_scanDisk; }
    QAction* acAddDisk() const { return m_addDisk; }
    QAction* acRescanDisk() const { return m_rescanDisk; }
    QAction* acWriteNfo() const { return m_writeNfo; }
    // The commands in the order of the disk list's pop-up menu.
    QList<QAction*> menuActions() const { return {m_scanDisk, m_rescanDisk, m_addDisk, m_writeNfo}; }
    void updateActions() override;

    // Where the mounted volumes come from (the system's unless a test gives its own); the watcher of the
    // notice looks at it.
    void setVolumeSource(std::unique_ptr<TVolumeSource> source);
    TVolumeWatcher* volumeWatcher() const { return m_watcher; }
    // The notice "Disk N "name" is in the drive" and its buttons.
    QWidget* diskNotice() const { return m_notice; }
    QLabel* diskNoticeText() const { return m_noticeText; }
    QPushButton* diskNoticeShow() const { return m_noticeShow; }
    QPushButton* diskNoticeRescan() const { return m_noticeRescan; }

signals:
    // The notice's disk became the current disk: the disk list should be shown.
    void diskShown();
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

    // Lets the user choose the folder the .nfo files go to (folder holds the first choice) and whether
    // files of the same name are replaced; false on Cancel. A small dialog by default; tests put their own.
    std::function<bool(QString& folder, bool& overwrite)> chooseNfoFolder;
    // Shows what "Write .nfo files..." did; an information box by default.
    std::function<void(const QString& text)> showNfoSummary;

    // "Write .nfo files...": the current disk's movies as .nfo files with their pictures.
    void writeNfo();

    // Rescans the current disk from folder (the folder dialog when empty): the review, then Apply.
    void rescan(const QString& folder = QString());

private:
    void run(bool wizard);
    // Shows a message in the main window's status bar.
    void showStatus(const QString& text);
    void retranslated() override;
    void buildNotice();
    void diskInDrive(qint64 diskId, int number, const QString& name);
    // Makes the notice's disk the current disk; false (with a message) when the list does not show it.
    bool showNoticeDisk();

    TdmSource& m_dm;
    QAction* m_scanDisk;
    QAction* m_addDisk;
    QAction* m_rescanDisk;
    QAction* m_writeNfo;
    std::unique_ptr<TVolumeSource> m_volumeSource;
    TVolumeWatcher* m_watcher = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    QPushButton* m_noticeShow = nullptr;
    QPushButton* m_noticeRescan = nullptr;
    qint64 m_noticeDisk = -1;
    int m_noticeNumber = 0;
    QString m_noticeName;
};

} // namespace reelnook
