#include "app/media/getinfoavi.h"

#include "app/messages.h"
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

namespace {

// The wait cursor for as long as it lives, also when the reading throws.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TGetInfoAvi::TGetInfoAvi(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("GetInfoAvi"));
    m_acGetInfoAVI = makeAction("acGetInfoAVI", TRN("from File..."), TRN("Get information from File"));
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
    m_captions.action(m_acCancel, TRN("Cancel"));

    m_btGetInfoAvi = new QPushButton(window);
    m_btGetInfoAvi->setObjectName(QStringLiteral("btGetInfoAvi"));
    m_captions.add(TRN("Get information"), [this](const QString& t) {
        m_btGetInfoAvi->setText(t);
        m_btGetInfoAvi->setToolTip(t);
    });
    connect(m_btGetInfoAvi, &QPushButton::clicked, this, [this] { m_ppGetInfo->popup(QCursor::pos()); });

    chooseFile = [this](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, TR("Get information from File"), m_lastFolder, fileFilter());
    };
    retranslate();
}

void TGetInfoAvi::updateActions()
{
    m_acGetInfoAVI->setEnabled(!m_dm.isReadOnly());
    m_btGetInfoAvi->setEnabled(!m_dm.isReadOnly());
}

QString TGetInfoAvi::fileFilter()
{
    return TR("Video files") +
           QStringLiteral(" (*.avi *.mpg *.dat *.mpeg *.mp4 *.divx *.vob *.mkv *.m4v *.mov *.ts *.wmv *.webm);;") +
           TR("Any files") + QStringLiteral(" (*)");
}

void TGetInfoAvi::addTo(QMenu* menu)
{
    QMenu* miGetInfo = menu->addMenu(QString());
    miGetInfo->setObjectName(QStringLiteral("miGetInfo"));
    miGetInfo->addAction(m_acGetInfoAVI);
    m_captions.title(miGetInfo, TRN("Get information"));
    retranslate();
}

void TGetInfoAvi::acGetInfoAVIExecute()
{
    if (disksPageShown && !disksPageShown())
        return;
    runCommand(
        [this] {
            if (!m_dm.tbDisks->isActive())
                throw Error(TR("No catalogue is open."));
            if (m_dm.tbDisks->isEditing())
                m_dm.tbDisks->post();
            const QString path = chooseFile(this->window());
            if (path.isEmpty())
                return;
            m_lastFolder = QFileInfo(path).absolutePath();
            TInfoAvi info;
            {
                WaitCursor wait;
                info = ReadInfoAvi(path);
            }
            WriteInfoAvi(info, m_dm);
        },
        [this](const QString& message) { emit errorOccurred(message); });
}

} // namespace reelnook
