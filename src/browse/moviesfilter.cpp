#include "browse/moviesfilter.h"

#include "catalogue/sqlite.h"

#include <algorithm>
#include <mutex>

namespace reelnook {

QString SearchFieldName(SearchField field)
{
    switch (field) {
    case SearchField::Title: return QStringLiteral("namemain");
    case SearchField::OriginalTitle: return QStringLiteral("namealt");
    case SearchField::Production: return QStringLiteral("Company");
    case SearchField::Director: return QStringLiteral("producer");
    case SearchField::Actors: return QString();
    case SearchField::Directory: return QStringLiteral("PathFile");
    case SearchField::Filename: return QStringLiteral("FileName");
    }
    return QString();
}

QString NumericFieldName(NumericField field)
{
    switch (field) {
    case NumericField::Year: return QStringLiteral("YearCreate");
    case NumericField::Size: return QStringLiteral("FileSize");
    case NumericField::Rating: return QStringLiteral("Rating");
    case NumericField::VideoBitrate: return QStringLiteral("BitRateVideo");
    case NumericField::AudioBitrate: return QStringLiteral("BitRateAudio");
    case NumericField::AudioTracks: return QStringLiteral("CountTrack");
    }
    return QString();
}

QString ComparisonText(Comparison comparison)
{
    switch (comparison) {
    case Comparison::Less: return QStringLiteral("<");
    case Comparison::More: return QStringLiteral(">");
    case Comparison::Equal: return QStringLiteral("=");
    case Comparison::NotEqual: return QStringLiteral("<>");
    case Comparison::MoreEqual: return QStringLiteral(">=");
    case Comparison::LessEqual: return QStringLiteral("<=");
    }
    return QStringLiteral(">");
}

namespace {

// Whether a name read from the catalogue comes back the same when written as a quoted text: not when
// it holds a zero or stood for bytes that are not UTF-8.
bool quotesExactly(const QString& name)
{
    return !name.contains(QChar(0)) && !name.contains(QChar::ReplacementCharacter);
}

// The distinct actors' names of the catalogue last asked for, in byte order, read through the index of
// names and read again once the catalogue has changed: the names of every role are walked once, not at
// each search of the "Actors" field.
struct KeptNames
{
    Database::DataVersion version;
    QStringList names;
    bool exact = true; // every name quotesExactly
};

KeptNames keptNames(Database& db)
{
    static std::mutex guard;
    static KeptNames kept;
    const std::lock_guard<std::mutex> lock(guard);
    const Database::DataVersion now = db.dataVersion();
    if (kept.version == now && now.connection != 0)
        return kept;
    KeptNames fresh;
    fresh.version = now;
    Statement st = db.prepare(MatchingActorNamesStatement(QStringLiteral("'%'")), false);
    while (st.step()) {
        fresh.names << st.text(0);
        fresh.exact = fresh.exact && quotesExactly(fresh.names.last());
    }
    kept = std::move(fresh);
    return kept;
}

QStringList firstTexts(Database& db, const QString& sql, int limit)
{
    QStringList out;
    Statement st = db.prepare(sql, false);
    while (out.size() < limit && st.step())
        out << st.text(0);
    return out;
}

} // namespace

ActorsLookup databaseLookup(Database& db)
{
    ActorsLookup lookup;
    // Names compared by the catalogue's own LIKE, as the names' statement compares them; names that do
    // not come back the same as texts are left to that statement.
    lookup.names = [&db](const QString& pattern, int limit) {
        const KeptNames kept = keptNames(db);
        if (!kept.exact)
            return firstTexts(db, MatchingActorNamesStatement(quotedStr(pattern)), limit);
        const LikeMatcher like(pattern);
        QStringList out;
        for (const QString& name : kept.names)
            if (out.size() < limit && like.matches(name))
                out << name;
        return out;
    };
    lookup.rows = [&db](const QString& sql, int limit) { return firstTexts(db, sql, limit); };
    return lookup;
}

QString MatchingActorNamesStatement(const QString& quotedPattern)
{
    // The distinct names are walked through the index of names one step to the next greater name, so
    // the pattern is compared once per name instead of once per role.
    return QStringLiteral("WITH RECURSIVE rn_names(rn_name) AS (SELECT min(NameAct COLLATE BINARY) FROM Roles "
                          "UNION ALL SELECT (SELECT min(NameAct COLLATE BINARY) FROM Roles "
                          "WHERE NameAct COLLATE BINARY > rn_name) FROM rn_names WHERE rn_name IS NOT NULL) "
                          "SELECT rn_name FROM rn_names WHERE rn_name LIKE ") +
           quotedPattern;
}

QString MatchingRolesStatement(const QString& quotedPattern)
{
    // The movies of the matching names are read from the same index as the names.
    return QStringLiteral("SELECT IDFilms FROM Roles WHERE NameAct COLLATE BINARY IN (") +
           MatchingActorNamesStatement(quotedPattern) + QLatin1Char(')');
}

QString RolesOfActorsStatement(const QStringList& names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& n : names)
        quoted << quotedStr(n);
    return QStringLiteral("SELECT IDFilms FROM Roles WHERE NameAct COLLATE BINARY IN (") +
           quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

namespace {

QString alphabeticalCondition(const TMoviesFilterState& s, const ActorsLookup& actors)
{
    if (s.FilterLetter.isEmpty() && s.findText.isEmpty())
        return QString();
    const QString like = s.FilterLetter.isEmpty() ? QLatin1Char('%') + s.findText + QLatin1Char('%')
                                                  : s.FilterLetter + QLatin1Char('%');
    const QString pattern = quotedStr(like);
    if (s.searchField != SearchField::Actors)
        return QLatin1Char('(') + SearchFieldName(s.searchField) + QStringLiteral(" LIKE ") + pattern +
               QLatin1Char(')');
    // The movies of the matching roles, one entry per role; a long list is named by the roles'
    // statement itself, which selects the same movies. A disk without movies has no Films.Id and is not
    // one of them: said first, it spares that row the roles' statement. The matching names are found
    // once, here: the roles' statement then names them instead of comparing every name again. A name
    // that would not come back the same as a quoted text leaves the comparison to the statement.
    const QStringList names = actors.names ? actors.names(like, kActorsListBound + 1) : QStringList();
    const bool exact =
        names.size() <= kActorsListBound && std::all_of(names.cbegin(), names.cend(), quotesExactly);
    const QString roles = exact ? RolesOfActorsStatement(names) : MatchingRolesStatement(pattern);
    const QStringList ids =
        names.isEmpty() || !actors.rows ? QStringList() : actors.rows(roles, kActorsListBound + 1);
    if (ids.size() > kActorsListBound)
        return QStringLiteral("Films.Id IS NOT NULL AND Films.Id in (") + roles + QLatin1Char(')');
    QString list = QStringLiteral("Films.Id in (-1");
    for (const QString& id : ids)
        list += QLatin1Char(',') + id;
    return list + QLatin1Char(')');
}

QString genresCondition(const TMoviesFilterState& s)
{
    const QString like = QStringLiteral("Genres LIKE ") + quotedStr(QLatin1Char('%') + s.genre + QLatin1Char('%'));
    if (!s.exclusion)
        return like;
    return QStringLiteral("(NOT ") + like + QStringLiteral(") OR (Genres is NULL) OR ( Genres = '') ");
}

} // namespace

QString BuildMoviesFilter(const TMoviesFilterState& s, const ActorsLookup& actors)
{
    const QString conditions[] = {
        s.alphaOn ? alphabeticalCondition(s, actors) : QString(),
        s.genresOn ? genresCondition(s) : QString(),
        s.markOn ? (s.marked ? QStringLiteral("Mark = True") : QStringLiteral("Mark = False")) : QString(),
        s.numberOn ? NumericFieldName(s.numericField) + ComparisonText(s.comparison) + QString::number(s.number)
                   : QString(),
    };
    QString joined;
    for (const QString& c : conditions) {
        if (c.isEmpty())
            continue;
        joined += (joined.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + c + QLatin1Char(')');
    }
    return joined;
}

QString BuildMoviesFilter(const TMoviesFilterState& state, Database& db)
{
    return BuildMoviesFilter(state, databaseLookup(db));
}

} // namespace reelnook
