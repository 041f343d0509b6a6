#pragma once

#include "app/print/reportholder.h"

namespace reelnook {

// The cover of the current disk: a landscape sleeve with the disk's number, name, type, category and
// manufacturer and its numbered movies, over the rows of qwCover.
class TfmCover : public TReportHolder
{
    Q_OBJECT
public:
    using TReportHolder::TReportHolder;

protected:
    TfmPreview* prepare() override;
};

} // namespace reelnook
