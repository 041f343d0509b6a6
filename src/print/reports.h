#pragma once

#include "print/bandreport.h"

#include <QDate>
#include <QLocale>

namespace reelnook {

class TDataSet;
class TdmSource;

// The program's two printouts: the cover of one disk (a landscape sleeve with the disk's data and its
// numbered movies, over the rows of qwCover) and the list of all disks (portrait pages with a heading
// per disk and its movies, over the rows of qwReportDisks).

// The cover's template; its sleeve outline is the picture kept with the program.
TReportTemplate CoverTemplate();
// The list of disks' template.
TReportTemplate ReportDisksTemplate();

// The rows of an open data set, its fields read by name.
TReportRows RowsOf(const TDataSet& ds);

// Reads qwCover again for the disk with this Id and prepares its cover.
TPreparedReport PrepareCover(TdmSource& dm, const QVariant& diskId, const QDate& printed = QDate::currentDate(),
                             const QLocale& locale = QLocale());
// Reads qwReportDisks again and prepares the list of all disks.
TPreparedReport PrepareReportDisks(TdmSource& dm, const QDate& printed = QDate::currentDate(),
                                   const QLocale& locale = QLocale());

} // namespace reelnook
