#pragma once

#include <QString>
#include <QStringList>

namespace reelnook {

// The first line of the all-movies statement: every disk joined with its movies.
QString MoviesSelectLine();

// The lines of the all-movies statement: the select; the condition line ("WHERE " and the condition,
// or empty); "ORDER BY " and sortField; and "DESC " only when the order is descending. The condition
// is the disk filter's condition (its "is" form, see BuildDiskFilter), the movie filters' condition
// (BuildMoviesFilter), or the first AND the second in parentheses when both are set.
QStringList MoviesStatementLines(const QString& diskCondition, const QString& moviesFilter, const QString& sortField,
                                 bool ascending);

// The all-movies statement as one text, its lines joined by line breaks.
QString MoviesStatement(const QString& diskCondition, const QString& moviesFilter, const QString& sortField,
                        bool ascending);
// The same without movie filters.
QString MoviesStatement(const QString& diskCondition, const QString& sortField, bool ascending);

// The fields of the Movies page's grid columns in their initial order: the fields that may order the
// statement.
const QStringList& MoviesGridFields();
// The grid field named by name, compared without regard to case, in its own spelling; empty when name
// is none of them.
QString MoviesSortField(const QString& name);

// The condition line of an all-movies statement (its second line), which the text export reuses.
QString MoviesConditionLine(const QString& statement);

} // namespace reelnook
