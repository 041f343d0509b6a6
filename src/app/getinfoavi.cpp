/*
 * Adds to a window a Ctrl+F action that reads media information from a chosen video file and
 * writes it into the open catalogue, plus a pop-up menu and a button that offer the action. The
 * button pops the menu up at the cursor. The action checks the optional disksPageShown hook and
 * commits a pending disk edit. It asks chooseFile for a path, reads the file with ReadInfoAvi
 * under a wait cursor, and passes the result to WriteInfoAvi. Error messages leave as
 * errorOccurred signals, and Abort is swallowed; chooseFile is a replaceable member whose default
 * is a file-open dialog starting in the last folder used.
 */
#include "app/getinfoavi.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/infoavi.h"
#include "media/infoaviwriter.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

namespace reelnook {

// Parented to the window, so this object is destroyed with it; m_dm is held by reference and must
// outlive it.
TGetInfoAvi::TGetInfoAvi(TdmSource& dm, QWidget* window) : QObject(window), m_dm(dm), m_window(window)
{
    setObjectName(QStringLiteral("GetInfoAvi"));
    m_acGetInfoAVI = new QAction(window);
    m_acGetInfoAVI->setObjectName(QStringLiteral("acGetInfoAVI"));
    m_acGetInfoAVI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_acGetInfoAVI->setShortcutContext(Qt::WindowShortcut);
    m_acGetInfoAVI->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    // Added to the window so Ctrl+F works even when the action sits in no visible menu.
    window->addAction(m_acGetInfoAVI);
    connect(m_acGetInfoAVI, &QAction::triggered, this, &TGetInfoAvi::acGetInfoAVIExecute);

    m_ppGetInfo = new QMenu(window);
    m_ppGetInfo->setObjectName(QStringLiteral("ppGetInfo"));
    m_ppGetInfo->addAction(m_acGetInfoAVI);
    // Nothing is connected to it: choosing it just dismisses the menu.
    m_acCancel = m_ppGetInfo->addAction(QString()); // only closes the menu
    m_acCancel->setObjectName(QStringLiteral("miCancel"));

    m_btGetInfoAvi = new QPushButton(window);
    m_btGetInfoAvi->setObjectName(QStringLiteral("btGetInfoAvi"));
    connect(m_btGetInfoAvi, &QPushButton::clicked, this, [this] { m_ppGetInfo->popup(QCursor::pos()); });

    // m_lastFolder is empty until a file has been chosen, so the first dialog opens in
    // QFileDialog's default folder.
    chooseFile = [this](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, TR("Get information from File"), m_lastFolder, fileFilter());
    };
    retranslate();
}

QString TGetInfoAvi::fileFilter()
{
    return TR("Video files") +
           QStringLiteral(" (*.avi *.mpg *.dat *.mpeg *.mp4 *.divx *.vob *.mkv *.m4v *.mov *.ts *.wmv *.webm);;") +
           TR("Any files") + QStringLiteral(" (*)");
}

void TGetInfoAvi::addTo(QMenu* menu)
{
    // The submenu exists only after addTo, which is why retranslate tests m_miGetInfo before
    // titling it.
    m_miGetInfo = menu->addMenu(QString());
    m_miGetInfo->setObjectName(QStringLiteral("miGetInfo"));
    m_miGetInfo->addAction(m_acGetInfoAVI);
    retranslate();
}

void TGetInfoAvi::retranslate()
{
    m_acGetInfoAVI->setText(TR("from File..."));
    m_acGetInfoAVI->setToolTip(TR("Get information from File"));
    m_acGetInfoAVI->setStatusTip(TR("Get information from File"));
    m_acCancel->setText(TR("Cancel"));
    m_btGetInfoAvi->setText(TR("Get information"));
    m_btGetInfoAvi->setToolTip(TR("Get information"));
    if (m_miGetInfo)
        m_miGetInfo->setTitle(TR("Get information"));
}

void TGetInfoAvi::acGetInfoAVIExecute()
{
    // With no hook set the action always proceeds; with one, it does nothing while the hook
    // returns false.
    if (disksPageShown && !disksPageShown())
        return;
    try {
        if (!m_dm.tbDisks->isActive())
            throw Error(TR("No catalogue is open."));
        // A pending edit of the current disk is posted before the file dialog opens and the
        // information is written.
        if (m_dm.tbDisks->isEditing())
            m_dm.tbDisks->post();
        const QString path = chooseFile(m_window);
        // A cancelled dialog returns an empty path: nothing changes and no error is raised.
        if (path.isEmpty())
            return;
        // The folder is remembered before reading, so even a file that fails to read sets where
        // the next dialog starts.
        m_lastFolder = QFileInfo(path).absolutePath();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TInfoAvi info = ReadInfoAvi(path);
        // Restored before writing, so the wait cursor covers only the file read.
        QApplication::restoreOverrideCursor();
        WriteInfoAvi(info, m_dm);
    } catch (const Error& e) {
        // A throw from ReadInfoAvi leaves the override cursor set, so it is removed here; a throw
        // from WriteInfoAvi comes after the restore, hence the check.
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // The message is only signalled; showing it is left to whatever is connected.
        emit errorOccurred(e.message());
    } catch (const Abort&) {
    }
}

} // namespace reelnook
