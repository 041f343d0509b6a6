#pragma once

#include "args.h"

#include <QString>

namespace reelnook::cli {

// A catalogue argument: a path to a file, or the name of a catalogue in the Base folder (with or
// without its extension).
QString cataloguePath(const QString& arg);
int toInt(const QString& text, const QString& what);

// The help of the CATALOGUE argument, which most verbs take first.
inline const char* const kCatalogueHelp = "a path to a .rnk file, or the name of a catalogue in the Base folder";

} // namespace reelnook::cli
