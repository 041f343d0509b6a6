#pragma once

#include <QString>

namespace reelnook {

class TdmSource;
class TDataSet;

// How the window names a disk to the user: its number and its name in quotes (12 "Summer 2004"), or
// the one of the two it has.
QString DiskCaption(const TDataSet& disks);

// The question asked before the current row of ds is deleted, naming what goes: a disk with the number
// of its movies, a movie by its title, a role by its actor and movie, a value of a reference list with
// its list; "Delete record?" for anything else.
QString DeleteQuestion(TdmSource& dm, const TDataSet& ds);

} // namespace reelnook
