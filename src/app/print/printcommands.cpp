/*
 * Creates the cover and disk-list printouts with the actions that open them, and keeps the cover
 * action in step with the window's current page. Both actions go through runCommand, commit the
 * open grid editors and show their report only when that commit returns true. updateActions reads
 * the current tab each time it runs, so it needs no stored page state.
 */
#include "app/print/printcommands.h"

#include "app/dbgrid.h"
#include "app/messages.h"
#include "app/print/fmcover.h"
#include "app/print/fmreportdisk.h"
#include "common/i18n.h"

#include <QAction>
#include <QIcon>
#include <QTabWidget>

namespace reelnook {

TPrintCommands::TPrintCommands(TdmSource& dm, QWidget* window, QTabWidget* pages, QWidget* disksPage)
    : TCommandHandler(window), m_pages(pages), m_disksPage(disksPage)
{
    setObjectName(QStringLiteral("PrintCommands"));
    m_cover = new TfmCover(dm, window);
    m_cover->setObjectName(QStringLiteral("fmCover"));
    m_reportDisk = new TfmReportDisk(dm, window);
    m_reportDisk->setObjectName(QStringLiteral("fmReportDisk"));

    m_callReport = makeAction("acCallReport", TRN("Print &cover"));
    m_callReport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_callReport->setIcon(QIcon::fromTheme(QStringLiteral("document-print-preview")));
    // The commit comes before ShowReport so that a value still open in a grid editor is part of
    // the data. When commitGridEditors returns false, no preview opens.
    connect(m_callReport, &QAction::triggered, this, [this] {
        runCommand(this->window(), [this] {
            if (commitGridEditors(this->window()))
                m_cover->ShowReport();
        });
    });

    m_reportDisks = makeAction("acReportDisks", TRN("Print &report"));
    m_reportDisks->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    connect(m_reportDisks, &QAction::triggered, this, [this] {
        runCommand(this->window(), [this] {
            if (commitGridEditors(this->window()))
                m_reportDisk->ShowReport();
        });
    });
    // Connected after the window's own handling of a page change, which may send the user back to the
    // Disks page: the state follows the page that is shown in the end.
    connect(m_pages, &QTabWidget::currentChanged, this, &TPrintCommands::updateActions);
    retranslate();
    // Called once here so that the cover action already matches the page shown at construction,
    // before any currentChanged arrives.
    updateActions();
}

void TPrintCommands::updateActions()
{
    m_callReport->setEnabled(m_pages->currentWidget() == m_disksPage);
    m_reportDisks->setEnabled(true);
}

} // namespace reelnook
