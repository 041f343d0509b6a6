#pragma once

#include <QString>

namespace reelnook {

// The title and year a video file's name stands for, read as media programs read release names: the
// video file's extension taken off, dots and underscores as spaces, a leading "[group]" dropped, the
// year in brackets or alone ("(1999)", "[1999]", "1999") and everything after it dropped, and, without a
// year, everything from the first release tag on (resolution, source, codec, audio, edition, language:
// "1080p", "BluRay", "x264", "AC3", "Extended", ...). "The.Matrix.1999.1080p.BluRay.x264-GRP" gives
// "The Matrix" and 1999; "Ёжик_в_тумане_(1975)_DVDRip" gives "Ёжик в тумане" and 1975. A number that
// opens the name is its title, not its year ("1917.2019.mkv" gives "1917" and 2019); of several years
// before the first tag the last one is the year ("Blade.Runner.2049.2017" gives "Blade Runner 2049").
struct TFileTitle
{
    QString title;
    int year = 0; // 0 when the name holds none
};
TFileTitle TitleFromFileName(const QString& fileName);

// A typed title that carries its year in brackets at its end ("Solaris (1972)", "Heat [1995]"): the
// title without it and the year. Any other title is given back whole, with year 0.
TFileTitle TitleAndYear(const QString& title);

// A title folded for comparing: small letters, accents and the diaeresis of "ё" taken off, every run of
// characters other than letters and digits a single space, no space at the ends.
QString FoldTitle(const QString& title);

} // namespace reelnook
