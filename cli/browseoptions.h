#pragma once

#include "browse/diskfilter.h"
#include "browse/moviesfilter.h"

#include "args.h"

#include <QStringList>

#include <vector>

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

// The filter options followed by a verb's own options.
std::vector<Option> withFilterOptions(std::vector<Option> own);

// The filters given as options (declared by withFilterOptions); throws Error for a value that is not
// allowed.
FilterOptions filterOptions(const Args& args);

} // namespace reelnook::cli
