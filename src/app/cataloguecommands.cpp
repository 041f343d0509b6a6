#include "app/cataloguecommands.h"

#include "app/fmnewbase.h"
#include "app/messages.h"
#include "app/uihelpers.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/paths.h"
#include "common/i18n.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

namespace reelnook {

TCatalogueCommands::TCatalogueCommands(TdmSource& dm, QWidget* window, std::function<QString()> baseFolder,
                                       std::function<bool(const QString&)> open)
    : TCommandHandler(window), m_dm(dm), m_baseFolder(std::move(baseFolder)), m_open(std::move(open))
{
    setObjectName(QStringLiteral("CatalogueCommands"));
    m_new = makeAction("acNewBase", TRN("New"), TRN("Add new database"));
    m_new->setIcon(appIcon(Glyph::NewBase));
    connect(m_new, &QAction::triggered, this, [this] { runCommand(this->window(), [this] { NewCatalogue(); }); });

    m_miOpen = new QMenu(window);
    m_miOpen->setObjectName(QStringLiteral("miOpen"));
    m_captions.title(m_miOpen, TRN("Open"));
    m_openGroup = new QActionGroup(this);
    // No entry is checked while no catalogue is open.
    m_openGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    connect(m_openGroup, &QActionGroup::triggered, this, &TCatalogueCommands::openEntryClicked);
    retranslate();
}

void TCatalogueCommands::FillOpenMenu()
{
    for (QAction* a : m_openGroup->actions()) {
        m_openGroup->removeAction(a);
        delete a;
    }
    for (const QString& name : Catalogues::list(m_baseFolder()))
        addOpenEntry(name);
    syncOpenMenu();
}

QAction* TCatalogueCommands::addOpenEntry(const QString& fileName)
{
    QString caption = QFileInfo(fileName).completeBaseName();
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = m_miOpen->addAction(caption);
    entry->setData(fileName);
    entry->setStatusTip(fileName);
    entry->setCheckable(true);
    m_openGroup->addAction(entry);
    m_miOpen->menuAction()->setEnabled(true);
    return entry;
}

void TCatalogueCommands::syncOpenMenu()
{
    const QString open = m_dm.isConnected() ? QFileInfo(m_dm.cataloguePath()).fileName() : QString();
    for (QAction* a : m_openGroup->actions())
        a->setChecked(m_dm.isConnected() ? a->data().toString() == open : false);
    m_miOpen->menuAction()->setEnabled(!m_openGroup->actions().isEmpty());
}

void TCatalogueCommands::openEntryClicked(QAction* entry)
{
    entry->setChecked(true);
    m_open(m_baseFolder() + entry->data().toString());
}

bool TCatalogueCommands::NewCatalogue()
{
    TfmNewDataBase dialog(window());
    const QString folder = m_baseFolder();
    // The file is made before the open catalogue is closed: a refused name leaves everything as it is.
    dialog.setCreate([folder](const QString& name) {
        return Catalogues::createFromTemplate(folder, name, AppPaths::templateFile());
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString path = dialog.createdPath();
    addOpenEntry(QFileInfo(path).fileName());
    return m_open(path);
}

} // namespace reelnook
