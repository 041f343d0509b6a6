#pragma once

#include "app/print/reportholder.h"

namespace reelnook {

// The list of all disks: portrait pages with a heading per disk and its movies, over the rows of
// qwReportDisks (not narrowed by the disk filter).
class TfmReportDisk : public TReportHolder
{
    Q_OBJECT
public:
    using TReportHolder::TReportHolder;

protected:
    TfmPreview* prepare() override;
};

} // namespace reelnook
