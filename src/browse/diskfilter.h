#pragma once

#include <QString>

namespace reelnook {

// The three disk filter buttons of the bottom bar and the texts chosen in their lists.
struct DiskFilterState
{
    bool byCategory = false;
    QString category;
    bool byType = false;
    QString type;
    bool byPresence = false;
    bool givenOut = true; // "Given out" chosen; false for "On hand"
};

// The disk filter expression. word is "=" for the disk table's filter (Family = NULL) and "is" for the
// condition of the all-movies statement (Family is NULL). Values are quoted by quotedStr.
QString BuildDiskFilter(const DiskFilterState& state, const QString& word);

} // namespace reelnook
