#pragma once

#include "browse/diskfilter.h"
#include "browse/moviesfilter.h"

#include <QStringList>

namespace reelnook {
class TdmSource;
}

namespace reelnook::cli {

// The disk filter and the Movies page's filter panels as options of a verb.
struct FilterOptions
{
    DiskFilterState disks;
    TMoviesFilterState movies;

    // The condition line of the all-movies statement for these filters (empty or "WHERE ...").
    QString conditionLine(TdmSource& dm) const;
};

// The usage text of the filter options.
QString filterOptionsUsage();

// Removes the filter options from args into o; throws Error for a value that is not allowed.
void takeFilterOptions(QStringList& args, FilterOptions& o);

} // namespace reelnook::cli
