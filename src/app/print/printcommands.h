#pragma once

#include "app/commandhandler.h"

class QTabWidget;

namespace reelnook {

class TdmSource;
class TfmCover;
class TfmReportDisk;

// The print commands: acCallReport ("Print cover", Ctrl+P), the cover of the current disk, enabled
// while the Disks page is shown; and acReportDisks ("Print report"), the list of all disks, always
// enabled. Both show their pages in the print preview, from which the user prints or saves a PDF.
class TPrintCommands : public TCommandHandler
{
    Q_OBJECT
public:
    // pages is the window's page control and disksPage its Disks page; the cover follows which page
    // is shown.
    TPrintCommands(TdmSource& dm, QWidget* window, QTabWidget* pages, QWidget* disksPage);

    QAction* acCallReport() const { return m_callReport; }
    QAction* acReportDisks() const { return m_reportDisks; }
    // The commands in the order of the Print menu.
    QList<QAction*> menuActions() const { return {m_callReport, m_reportDisks}; }
    TfmCover* cover() const { return m_cover; }
    TfmReportDisk* reportDisk() const { return m_reportDisk; }
    void updateActions() override;

private:
    QTabWidget* m_pages;
    QWidget* m_disksPage;
    TfmCover* m_cover;
    TfmReportDisk* m_reportDisk;
    QAction* m_callReport;
    QAction* m_reportDisks;
};

} // namespace reelnook
