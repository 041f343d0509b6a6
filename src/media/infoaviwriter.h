#pragma once

#include "media/infoavi.h"

namespace reelnook {

class TdmSource;

// Writes the technical data of a video file into the current movie of tbMovies, which it puts into
// editing (or, on a disk without movies, starts as a new movie). Codec names the reference lists do
// not hold yet are added to them first (TdmSource::addWhenMissing: the look and the add hold the write
// lock). Titles already present are kept. Nothing is posted: the user (or the caller) applies or
// cancels. Throws Error when a value does not fit its column (a running time of a day or more); the
// values written before stay in the unposted row.
// A Failed record writes the values that were read (a frame size with both numbers, a valid running
// time, codecs, aspect ratio, sampling rate, track count), leaves the bit rates empty and clears every
// value that was not read, so that nothing of a file read before stays beside the new file's name.
void WriteInfoAvi(const TInfoAvi& info, TdmSource& dm);

// The title a file gives a movie: its name without the extension.
QString titleFromFileName(const QString& fileName);

// A movie just added for a video file (tbMovies inserting or editing it, not posted) takes its title and
// year from the file's name as release names are read (TitleFromFileName: "Solaris (1972).avi" gives
// "Solaris" and 1972), and no original title; a description file read afterwards may give both.
void TitleNewMovie(TdmSource& dm, const QString& fileName);

} // namespace reelnook
