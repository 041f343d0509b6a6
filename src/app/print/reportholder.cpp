#include "app/print/reportholder.h"

#include "app/print/fmpreview.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QPrinter>

namespace reelnook {

TReportHolder::TReportHolder(TdmSource& dm, QWidget* window) : QObject(window), m_dm(dm), m_window(window)
{
    showPreview = [](TfmPreview& preview) { preview.exec(); };
}

TReportHolder::~TReportHolder() = default;

QPrinter* TReportHolder::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void TReportHolder::ShowReport()
{
    if (!m_dm.isConnected())
        throw Error(TR("No catalogue is open."));
    // The printouts show what is stored: what is typed into a disk or a movie is saved first.
    m_dm.tbDisks->checkBrowseMode();
    std::unique_ptr<TfmPreview> preview(prepare());
    showPreview(*preview);
}

} // namespace reelnook
