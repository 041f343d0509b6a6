#pragma once

#include "verbs.h"

#include <QStringList>

namespace reelnook {
class TDataSet;
class TdmSource;
} // namespace reelnook

namespace reelnook::cli {

// Prints the rows of a data set: a tab-separated table with a header, or a JSON array of objects.
void printRows(TDataSet* ds, const QStringList& fields, bool json, Io& io);
// The stored (not lookup) columns of a data set.
QStringList storedFields(TDataSet* ds);
// Applies "--Field value" pairs to the current row of ds, which must be in edit or insert mode; the
// table object validates each value.
void applyFieldOptions(TDataSet* ds, QStringList& args);
// Makes the disk with this Id current, or throws Error.
void requireDisk(TdmSource& dm, const QString& id);

} // namespace reelnook::cli
