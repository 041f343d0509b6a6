#pragma once

#include "app/captions.h"
#include "media/scan.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

namespace reelnook {

class TSettings;

// The folder dialog of "Scan disk..." and "Add disk (wizard)...": the mounted volumes of this machine
// (cbDrive, each with its label), the folder tree of the chosen volume (lbDirectory) opened on the
// folder OK scans, that folder's path, which can be typed (edPath), the video files of the ticked types
// in that folder (lbListFile; a line saying so when it has none), the video file types (TScanOptions::types()) and "Search in subdirectories". The
// choices are kept in the settings file under fmChooseDir.
class TfmChooseDir : public QDialog
{
    Q_OBJECT
public:
    explicit TfmChooseDir(TSettings& settings, QWidget* parent = nullptr);

    // The folder OK scans: the one chosen in the tree or typed in edPath, shown in both.
    QString folder() const;
    // Chooses folder in the tree and in edPath; false (nothing changed) when it is not a folder.
    bool setFolder(const QString& folder);
    TScanOptions options() const;
    // The preview's mask: "*.avi;" and the like for the checked types in a fixed order, "no" for none.
    QString mask() const;

    QComboBox* cbDrive() const { return m_cbDrive; }
    QTreeView* lbDirectory() const { return m_lbDirectory; }
    QLineEdit* edPath() const { return m_edPath; }
    QListWidget* lbListFile() const { return m_lbListFile; }
    QCheckBox* box(const char* name) const;
    QPushButton* btOK() const { return m_btOK; }

public slots:
    // Takes a path typed in edPath first; a path that is no folder is refused with a message.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillDrives();
    void driveChosen(int index);
    void folderChosen();
    // Opens the tree down to the chosen folder and scrolls it into view, as the tree is read.
    void revealFolder();
    bool chooseFolder(const QString& folder, bool showPath);
    // Shows the chosen folder in the drive box and the preview, and in edPath when showPath.
    void showFolder(bool showPath);
    // Chooses the folder typed in edPath; false when it is not one, with a message when accepting.
    bool pathTyped(bool accepting);
    void updatePreview();
    void storeSettings();

    TSettings& m_settings;
    QComboBox* m_cbDrive;
    QTreeView* m_lbDirectory;
    QLineEdit* m_edPath;
    QListWidget* m_lbListFile;
    QFileSystemModel* m_folders;
    QCheckBox* m_chFindDir;
    QPushButton* m_btOK;
    QPushButton* m_btCancel;
    QString m_folder;
    // Whether the tree still follows the folder set by setFolder (false once the user picks one).
    bool m_reveal = false;
    bool m_revealing = false;
    TCaptions m_captions;
};

} // namespace reelnook
