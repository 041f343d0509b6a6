#pragma once

#include <QString>

namespace reelnook {

// The all-movies statement: every disk joined with its movies, restricted by the disk filter's condition
// (its "is" form, see BuildDiskFilter) when there is one, in the order of sortField, descending unless
// ascending.
QString MoviesStatement(const QString& diskCondition, const QString& sortField, bool ascending);

} // namespace reelnook
