/*
 * Splits a movie's genre text at ", " and joins it back, matches its names against the list of all
 * genres without regard to case, and checks its length against the field limit. MatchGenres works
 * on a copy of the list and takes each found genre out of it, so the copy ends as the genres the
 * movie lacks.
 */
#include "catalogue/genretext.h"

#include "common/errors.h"
#include "common/i18n.h"

namespace reelnook {

namespace {

const QString kSeparator = QStringLiteral(", ");

} // namespace

QStringList SplitGenres(const QString& text)
{
    // Without this, split would return one empty name for an empty text.
    if (text.isEmpty())
        return {};
    return text.split(kSeparator, Qt::KeepEmptyParts);
}

QString JoinGenres(const QStringList& names)
{
    return names.join(kSeparator);
}

int FindGenre(const QStringList& names, const QString& name)
{
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

GenreChoice MatchGenres(const QString& text, const QStringList& allGenres)
{
    GenreChoice choice;
    choice.remaining = allGenres;
    for (const QString& name : SplitGenres(text)) {
        // A genre already taken is no longer in the list, so a repeated name finds nothing.
        const int found = FindGenre(choice.remaining, name);
        // -1 for a name the list lacks or an empty name, which is then dropped.
        if (found >= 0)
            choice.movie << choice.remaining.takeAt(found);
    }
    return choice;
}

int GenresTextLength(const QString& text)
{
    // Counts code points, so a character stored as two UTF-16 units counts once.
    return int(text.toUcs4().size());
}

void CheckGenresText(const QString& text)
{
    const int length = GenresTextLength(text);
    if (length <= GenresTextMaxLength)
        return;
    const QString shown = text.left(40) + QStringLiteral("...");
    throw Error(TR("The genres \"%1\" are %2 characters long, too long for the field \"%3\": at most %4 "
                   "characters. Remove a genre.")
                    .arg(shown, QString::number(length), TR("Genres"), QString::number(GenresTextMaxLength)));
}

} // namespace reelnook
