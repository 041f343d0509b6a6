#pragma once

#include "app/captions.h"
#include "media/scan.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QPushButton;
class QTreeView;

namespace reelnook {

class TSettings;

// The folder dialog of "Scan disk..." and "Add disk (wizard)...": the mounted volumes of this machine
// (cbDrive, each with its label), the folder tree of the chosen volume (lbDirectory), a preview of the
// chosen folder's video files (lbListFile), the six file types and "Search in subdirectories". The
// choices are kept in the settings file under fmChooseDir.
class TfmChooseDir : public QDialog
{
    Q_OBJECT
public:
    explicit TfmChooseDir(TSettings& settings, QWidget* parent = nullptr);

    QString folder() const;
    void setFolder(const QString& folder);
    TScanOptions options() const;
    // The preview's mask: "*.avi;" and the like for the checked types in a fixed order, "no" for none.
    QString mask() const;

    QComboBox* cbDrive() const { return m_cbDrive; }
    QTreeView* lbDirectory() const { return m_lbDirectory; }
    QListView* lbListFile() const { return m_lbListFile; }
    QCheckBox* box(const char* name) const;
    QPushButton* btOK() const { return m_btOK; }

public slots:
    void accept() override;

private:
    void fillDrives();
    void driveChosen(int index);
    void folderChosen();
    void updatePreview();
    void storeSettings();

    TSettings& m_settings;
    QComboBox* m_cbDrive;
    QTreeView* m_lbDirectory;
    QListView* m_lbListFile;
    QFileSystemModel* m_folders;
    QFileSystemModel* m_files;
    QCheckBox* m_chAvi;
    QCheckBox* m_chMpeg;
    QCheckBox* m_chDat;
    QCheckBox* m_chMp4;
    QCheckBox* m_chMPG;
    QCheckBox* m_chVOB;
    QCheckBox* m_chFindDir;
    QPushButton* m_btOK;
    QPushButton* m_btCancel;
    TCaptions m_captions;
};

} // namespace reelnook
