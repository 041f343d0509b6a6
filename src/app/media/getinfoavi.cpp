/*
 * Provides the command that reads a video file's information into the catalogue: an action, a
 * button that pops up a menu holding it, and a submenu for each menu given to addTo, with commands
 * from addCommand joining all of them. The action asks for a file, reads it through a TReaderPool
 * created on first use and kept, under a progress window, and writes the result with WriteInfoAvi.
 * Errors go out through errorOccurred. The action and button are enabled or disabled whenever the
 * data module's read-only state changes.
 */
#include "app/media/getinfoavi.h"

#include "app/messages.h"
#include "app/progresswindow.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/infoavi.h"
#include "media/infoaviwriter.h"
#include "media/readerpool.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

namespace reelnook {

TGetInfoAvi::TGetInfoAvi(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("GetInfoAvi"));
    m_acGetInfoAVI = makeAction("acGetInfoAVI", TRN("from &File..."), TRN("Get information from File"));
    m_acGetInfoAVI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_acGetInfoAVI->setShortcutContext(Qt::WindowShortcut);
    m_acGetInfoAVI->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    connect(m_acGetInfoAVI, &QAction::triggered, this, &TGetInfoAvi::acGetInfoAVIExecute);
    // Nothing is read into a catalogue that can only be read.
    connect(&dm, &TdmSource::readOnlyChanged, this, &TGetInfoAvi::updateActions);

    m_ppGetInfo = new QMenu(window);
    m_ppGetInfo->setObjectName(QStringLiteral("ppGetInfo"));
    m_ppGetInfo->addAction(m_acGetInfoAVI);
    m_acCancel = m_ppGetInfo->addAction(QString()); // only closes the menu
    m_acCancel->setObjectName(QStringLiteral("miCancel"));
    m_captions.action(m_acCancel, TRN("&Cancel"));

    m_btGetInfoAvi = new QPushButton(window);
    m_btGetInfoAvi->setObjectName(QStringLiteral("btGetInfoAvi"));
    m_captions.add(TRN("Get information"), [this](const QString& t) {
        m_btGetInfoAvi->setText(t);
        m_btGetInfoAvi->setToolTip(t);
    });
    // The menu opens at the mouse pointer, not under the button.
    connect(m_btGetInfoAvi, &QPushButton::clicked, this, [this] { m_ppGetInfo->popup(QCursor::pos()); });

    // A replaceable member; by default it opens a file dialog in the folder of the last file
    // chosen.
    chooseFile = [this](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, TR("Get information from File"), m_lastFolder, fileFilter());
    };
    retranslate();
}

TGetInfoAvi::~TGetInfoAvi() = default;

void TGetInfoAvi::updateActions()
{
    m_acGetInfoAVI->setEnabled(!m_dm.isReadOnly());
    m_btGetInfoAvi->setEnabled(!m_dm.isReadOnly());
}

QString TGetInfoAvi::fileFilter()
{
    // Two filters separated by ";;", the separator QFileDialog expects: the video patterns, then
    // any file.
    return TR("Video files") +
           QStringLiteral(" (*.avi *.mpg *.dat *.mpeg *.mp4 *.divx *.vob *.mkv *.m4v *.mov *.ts *.wmv *.webm);;") +
           TR("Any files") + QStringLiteral(" (*)");
}

void TGetInfoAvi::addTo(QMenu* menu)
{
    QMenu* miGetInfo = menu->addMenu(QString());
    miGetInfo->setObjectName(QStringLiteral("miGetInfo"));
    miGetInfo->addAction(m_acGetInfoAVI);
    // Takes the commands added so far; addCommand appends later ones to every menu kept in
    // m_menus.
    miGetInfo->addActions(m_commands);
    m_menus.append(miGetInfo);
    m_captions.title(miGetInfo, TRN("Get &information"));
    retranslate();
}

void TGetInfoAvi::addCommand(QAction* action)
{
    m_commands.append(action);
    // Inserted before Cancel so that Cancel stays last in the popup.
    m_ppGetInfo->insertAction(m_acCancel, action);
    for (QMenu* menu : m_menus)
        if (menu)
            menu->addAction(action);
}

void TGetInfoAvi::acGetInfoAVIExecute()
{
    // When the callback is set and returns false, the command stops before anything is asked or
    // read.
    if (disksPageShown && !disksPageShown())
        return;
    runCommand(
        [this] {
            if (!m_dm.tbDisks->isActive())
                throw Error(TR("No catalogue is open."));
            if (m_dm.tbDisks->isEditing())
                m_dm.tbDisks->post();
            const QString path = chooseFile(this->window());
            // An empty path means the file dialog was cancelled: nothing is read or written.
            if (path.isEmpty())
                return;
            m_lastFolder = QFileInfo(path).absolutePath();
            if (!m_reader)
                m_reader = std::make_unique<TReaderPool>(TReaderPool::Options{1});
            // The reader process reads while the window keeps painting; the progress window's Cancel
            // stops it (a damaged file can keep it busy up to its time limit), and nothing is written.
            TReadResult read;
            bool answered = false;
            {
                TProgressWindow progress(this->window());
                progress.begin(TR("Reading the file"), 1);
                progress.step(0, QDir::toNativeSeparators(path));
                // The callback only copies the result and marks that one arrived.
                m_reader->read({path}, [&](int, const TReadResult& result) {
                    read = result;
                    answered = true;
                }, &progress);
                progress.end();
            }
            // No result means the read was stopped from the progress window; Cancelled is thrown
            // and nothing is written.
            if (!answered)
                throw Cancelled();
            // Any status other than Unreadable or ReaderStopped writes what was read.
            if (read.status != TReadResult::Status::Unreadable && read.status != TReadResult::Status::ReaderStopped) {
                WriteInfoAvi(read.info, m_dm);
                return;
            }
            // Nothing was read: the movie names the chosen file, and the technical values of a file
            // read before are cleared, so that no values of two files stand side by side.
            const QFileInfo file(path);
            // Starts from what the reader returned, then sets the name, folder and size from the
            // file itself.
            TInfoAvi nothing = read.info;
            nothing.FileName = file.fileName();
            nothing.PathFile = infoavi::folderOf(file.absoluteFilePath());
            // Size in mebibytes from the byte count; 0 when the path is no regular file or the
            // conversion gives no value.
            nothing.FileSize = file.isFile() ? infoavi::bytesToMebibytes(QString::number(file.size())).value_or(0) : 0;
            WriteInfoAvi(nothing, m_dm);
            // Thrown after the write, so the record already names the file when the message is
            // reported.
            throw Error(TR("Nothing could be read from the file \"%1\": %2.").arg(QDir::toNativeSeparators(path), read.reason));
        },
        [this](const QString& message) { emit errorOccurred(message); });
}

} // namespace reelnook
