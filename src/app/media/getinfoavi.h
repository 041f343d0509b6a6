#pragma once

#include "app/commandhandler.h"

#include <functional>
#include <memory>

class QMenu;
class QPushButton;

namespace reelnook {

class TdmSource;
class TReaderPool;

// "Get information" of the movie editor: the command acGetInfoAVI ("from File...", Ctrl+F) that reads a
// video file's technical data into the current movie, the button btGetInfoAvi and its pop-up menu
// ppGetInfo.
class TGetInfoAvi : public TCommandHandler
{
    Q_OBJECT
public:
    TGetInfoAvi(TdmSource& dm, QWidget* window);
    ~TGetInfoAvi() override;

    QAction* acGetInfoAVI() const { return m_acGetInfoAVI; }
    QPushButton* btGetInfoAvi() const { return m_btGetInfoAvi; }
    QMenu* ppGetInfo() const { return m_ppGetInfo; }
    // Adds "Get information" with its commands to a pop-up menu.
    void addTo(QMenu* menu);
    // Offers another command of "Get information" (acGetInfoNet) in ppGetInfo and in every menu addTo
    // made or makes, after acGetInfoAVI.
    void addCommand(QAction* action);
    // The command acts only while the Disks page is shown.
    std::function<bool()> disksPageShown;
    // Asks for the file; the open-file dialog by default. Tests put their own chooser here.
    std::function<QString(QWidget* parent)> chooseFile;

    void updateActions() override;

    static QString fileFilter();

signals:
    void errorOccurred(const QString& message);

private:
    void acGetInfoAVIExecute();

    TdmSource& m_dm;
    QAction* m_acGetInfoAVI;
    QAction* m_acCancel;
    QList<QAction*> m_commands;
    QList<QMenu*> m_menus;
    QMenu* m_ppGetInfo;
    QPushButton* m_btGetInfoAvi;
    QString m_lastFolder;
    // The file is read in a reader process (started with the first file and kept) under the progress
    // window: a damaged file gives a message, the window paints meanwhile, and Cancel stops the reading
    // (or the reader's time limit does).
    std::unique_ptr<TReaderPool> m_reader;
};

} // namespace reelnook
