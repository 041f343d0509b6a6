#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace reelnook {

class Database;

// The field the alphabetical filter searches (rgChooseField), in the order of its radio buttons.
enum class SearchField { Title, OriginalTitle, Production, Director, Actors, Directory, Filename };
// The field the numeric filter compares (rgNumber), in the order of its radio buttons.
enum class NumericField { Year, Size, Rating, VideoBitrate, AudioBitrate, AudioTracks };
// The comparison of the numeric filter: rbLess "<", rbMore ">", rbEqu "=", rbNotEqu "<>", rbMoreEqu ">=",
// rbLessEqu "<=".
enum class Comparison { Less, More, Equal, NotEqual, MoreEqual, LessEqual };

// The settings of the four filter panels of the Movies page. A panel's settings stay while it is
// rolled in; only a rolled-out panel adds its condition.
struct TMoviesFilterState
{
    // Rolled out (filter on): paFilterAlpha, paFilterNumber, paFilterGenres, paFilterMark.
    bool alphaOn = false;
    bool numberOn = false;
    bool genresOn = false;
    bool markOn = false;

    // Alphabetical filter: a letter button's caption (letter mode, a prefix test), or empty for the
    // substring mode with the text of edFind.
    QString FilterLetter;
    QString findText;
    SearchField searchField = SearchField::Title;

    // Numeric filter: the column, the comparison and the number of edNumber (-99 to 9999).
    NumericField numericField = NumericField::Year;
    Comparison comparison = Comparison::Equal;
    int number = 0;

    // Genres filter: the genre chosen in cbJanre; with exclusion the movies without it (and those
    // without any genre).
    QString genre;
    bool exclusion = false;

    // Mark filter: marked movies (chMarked) or unmarked ones.
    bool marked = true;
};

// The column a search field names in the condition ("namemain", "PathFile", ...); empty for Actors,
// which is searched through the roles.
QString SearchFieldName(SearchField field);
// The column a numeric field names in the condition ("YearCreate", "FileSize", ...).
QString NumericFieldName(NumericField field);
// The caption of a comparison button, which is also its operator in the condition.
QString ComparisonText(Comparison comparison);

// Where the "Actors" search looks things up. names: the distinct actors' names LIKE pattern (as LIKE
// takes it, not quoted), in byte order, at most limit of them, as MatchingActorNamesStatement selects
// them. rows: runs a statement of one column and returns the texts of its first column, in the order
// returned, at most limit of them.
struct ActorsLookup
{
    std::function<QStringList(const QString& pattern, int limit)> names;
    std::function<QStringList(const QString& sql, int limit)> rows;
};
// The lookups on a catalogue connection; the names are kept between searches until the catalogue changes.
ActorsLookup databaseLookup(Database& db);

// The movie identities of the roles whose actor's name is LIKE quotedPattern (a quoted SQL text), one
// per role: what "SELECT IDFilms FROM Roles WHERE NameAct LIKE pattern" selects, read through the index
// of the actors' names instead of every role.
QString MatchingRolesStatement(const QString& quotedPattern);
// The distinct actors' names LIKE quotedPattern, each once, in byte order.
QString MatchingActorNamesStatement(const QString& quotedPattern);
// The movie identities of the roles of exactly these actors' names, one per role.
QString RolesOfActorsStatement(const QStringList& names);

// How many movie identities of matching roles the "Actors" search writes into the condition; beyond
// that it names the roles by a sub-select, which selects the same movies. The matching names are
// looked up first; up to this many of them, that sub-select names them, beyond it the sub-select
// compares every name again.
constexpr int kActorsListBound = 1000;

// The condition of the four panels, joined with AND in the order alphabetical, genres, mark, numeric,
// each in parentheses; empty when no panel contributes. The "Actors" search looks the matching roles
// up through actors. Every text from the user is quoted by quotedStr.
QString BuildMoviesFilter(const TMoviesFilterState& state, const ActorsLookup& actors);
QString BuildMoviesFilter(const TMoviesFilterState& state, Database& db);

} // namespace reelnook
