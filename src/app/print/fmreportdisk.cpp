/*
 * Prepares the list-of-disks printout: the pages PrepareReportDisks makes from the data module go
 * into a preview using this holder's printer.
 */
#include "app/print/fmreportdisk.h"

#include "app/print/fmpreview.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"
#include "print/reports.h"

namespace reelnook {

TfmPreview* TfmReportDisk::prepare()
{
    return new TfmPreview(PrepareReportDisks(m_dm), TR("Print report"), printer(), m_window);
}

} // namespace reelnook
