#include "app/webinfo/getinfonet.h"

#include "app/messages.h"
#include "app/webinfo/fmsite.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "text/filetitle.h"

#include <QAction>
#include <QLineEdit>

namespace reelnook {

TGetInfoNet::TGetInfoNet(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("GetInfoNet"));
    m_acGetInfoNet = makeAction("acGetInfoNet", TRN("from &Internet..."), TRN("Get Information from Internet"));
    m_acGetInfoNet->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    // The shortcut works while the owning window is active, not only when a particular widget has
    // focus.
    m_acGetInfoNet->setShortcutContext(Qt::WindowShortcut);
    m_acGetInfoNet->setIcon(QIcon::fromTheme(QStringLiteral("network-workgroup")));
    connect(m_acGetInfoNet, &QAction::triggered, this, &TGetInfoNet::acGetInfoNetExecute);
    // The action's enabled state follows every read-only change of the catalogue.
    connect(&dm, &TdmSource::readOnlyChanged, this, &TGetInfoNet::updateActions);
    retranslate();
}

void TGetInfoNet::updateActions()
{
    m_acGetInfoNet->setEnabled(!m_dm.isReadOnly());
}

void TGetInfoNet::acGetInfoNetExecute()
{
    // 1.
    if (disksPageShown && !disksPageShown())
        return;
    QString title, original;
    // Saving and reading run inside runCommand; its error messages are re-emitted as
    // errorOccurred, and a failure stops before any dialog opens.
    const bool ready = runCommand(
        [&] {
            // With no open catalogue, the throw ends the command before anything is saved.
            if (!m_dm.tbMovies->isActive())
                throw Error(TR("No catalogue is open."));
            // 2.
            SaveMovie(m_dm);
            // 4.
            title = m_dm.tbMovies->fieldText(QStringLiteral("NameMain"));
            original = m_dm.tbMovies->fieldText(QStringLiteral("NameAlt"));
        },
        [this](const QString& message) { emit errorOccurred(message); });
    if (!ready)
        return;
    // 3.
    TfmListSites dialog(m_dm, window());
    // The search language comes from the Lang value in the fmDisks section of the settings.
    dialog.FLang = m_dm.settings().readString(QStringLiteral("fmDisks"), QStringLiteral("Lang"));
    // A title that carries its year in brackets is searched without it, with the year as the year.
    const TFileTitle typed = TitleAndYear(title);
    dialog.edTitle()->setText(typed.title);
    dialog.FYear = typed.year;
    dialog.edOrigTitle()->setText(original);
    // Each time the dialog applies data to the movie, the editor is told through movieChanged.
    dialog.applied = [this] { emit movieChanged(); };
    if (aboutToShow)
        aboutToShow(&dialog);
    // 5.
    dialog.exec();
}

} // namespace reelnook
