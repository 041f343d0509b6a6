#pragma once

#include <QString>
#include <QStringList>

namespace reelnook {

// A movie's genres as Films.Genres keeps them: the genre names in the user's order joined by ", "
// (comma and one blank), empty or null for none. The genre filter of the Movies page and the exports
// read the same text.

// Films.Genres holds at most this many characters.
constexpr int GenresTextMaxLength = 100;

// The names of a genre text, split at every ", " with nothing else trimmed ("Drama,Comedy" is one
// name, "Drama, " ends with an empty one). An empty text has no names.
QStringList SplitGenres(const QString& text);
// The names joined by ", "; empty for none.
QString JoinGenres(const QStringList& names);

// The first of names that equals name without regard to letter case; -1 when none does or name is
// empty.
int FindGenre(const QStringList& names, const QString& name);

// A movie's genres set against the list of all genres.
struct GenreChoice
{
    QStringList movie;     // the movie's genres in text order, spelled as the list spells them
    QStringList remaining; // the other genres of the list, in list order
};
// Takes the names of text in order out of allGenres (compared without regard to letter case); a name
// the list does not hold, an empty one and a repeated one are dropped.
GenreChoice MatchGenres(const QString& text, const QStringList& allGenres);

// The length of a genre text as the field counts it (in characters, not UTF-16 units).
int GenresTextLength(const QString& text);
// Throws Error when text does not fit Films.Genres, naming the text, its length and the limit, and
// asking to remove a genre.
void CheckGenresText(const QString& text);

} // namespace reelnook
