#include "browse/moviesfilter.h"

#include "catalogue/sqlite.h"

#include <algorithm>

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

ColumnLookup databaseLookup(Database& db)
{
    return [&db](const QString& sql, int limit) {
        QStringList out;
        Statement st = db.prepare(sql, false);
        while (out.size() < limit && st.step())
            out << st.text(0);
        return out;
    };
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

QString alphabeticalCondition(const TMoviesFilterState& s, const ColumnLookup& actorsLookup)
{
    if (s.FilterLetter.isEmpty() && s.findText.isEmpty())
        return QString();
    const QString pattern = quotedStr(s.FilterLetter.isEmpty()
                                          ? QLatin1Char('%') + s.findText + QLatin1Char('%')
                                          : s.FilterLetter + QLatin1Char('%'));
    if (s.searchField != SearchField::Actors)
        return QLatin1Char('(') + SearchFieldName(s.searchField) + QStringLiteral(" LIKE ") + pattern +
               QLatin1Char(')');
    // The movies of the matching roles, one entry per role; a long list is named by the roles'
    // statement itself, which selects the same movies. A disk without movies has no Films.Id and is not
    // one of them: said first, it spares that row the roles' statement. The matching names are found
    // once, here: the roles' statement then names them instead of comparing every name again. A name
    // that would not come back the same as a quoted text (a zero or a byte that is not UTF-8) leaves
    // the comparison to the statement.
    const QStringList names =
        actorsLookup ? actorsLookup(MatchingActorNamesStatement(pattern), kActorsListBound + 1) : QStringList();
    const bool exact = names.size() <= kActorsListBound &&
                       std::none_of(names.cbegin(), names.cend(), [](const QString& n) {
                           return n.contains(QChar(0)) || n.contains(QChar::ReplacementCharacter);
                       });
    const QString roles = exact ? RolesOfActorsStatement(names) : MatchingRolesStatement(pattern);
    const QStringList ids =
        names.isEmpty() || !actorsLookup ? QStringList() : actorsLookup(roles, kActorsListBound + 1);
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

QString BuildMoviesFilter(const TMoviesFilterState& s, const ColumnLookup& actorsLookup)
{
    const QString conditions[] = {
        s.alphaOn ? alphabeticalCondition(s, actorsLookup) : QString(),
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
