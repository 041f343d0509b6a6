/*
 * Prepares the current disk's cover and hands it to a preview dialog on the holder's printer.
 */
#include "app/print/fmcover.h"

#include "app/print/fmpreview.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"
#include "print/reports.h"

namespace reelnook {

TfmPreview* TfmCover::prepare()
{
    TDataSet* disks = m_dm.tbDisks;
    // With no current record, the id passed on is a null QVariant.
    const QVariant id = disks->recNo() >= 0 ? disks->fieldValue(QStringLiteral("Id")) : QVariant();
    return new TfmPreview(PrepareCover(m_dm, id), TR("Print cover"), printer(), m_window);
}

} // namespace reelnook
