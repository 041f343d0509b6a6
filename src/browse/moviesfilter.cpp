#include "browse/moviesfilter.h"

#include "catalogue/sqlite.h"

#include <algorithm>
#include <mutex>
#include <optional>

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

// The statement of the matching names up to its pattern.
QString namesStatementHead()
{
    static const QString head = [] {
        const QString any = MatchingActorNamesStatement(QStringLiteral("''"));
        return any.left(any.size() - 2);
    }();
    return head;
}

// The pattern of a statement of the matching names (the text between its quotes, doubled quotes made
// single); nothing for any other statement.
std::optional<QString> namesPattern(const QString& sql)
{
    const QString head = namesStatementHead();
    if (!sql.startsWith(head) || sql.size() < head.size() + 2 || sql.back() != QLatin1Char('\''))
        return std::nullopt;
    const QString quoted = sql.mid(head.size());
    if (!quoted.startsWith(QLatin1Char('\'')))
        return std::nullopt;
    const QString inner = quoted.mid(1, quoted.size() - 2);
    if (QString(inner).remove(QStringLiteral("''")).contains(QLatin1Char('\'')))
        return std::nullopt;
    return QString(inner).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// The distinct actors' names of the catalogue last asked for, in byte order, read through the index of
// names and read again once the catalogue has changed: the names of every role are walked once, not at
// each search of the "Actors" field. Names that would not compare the same as texts (a zero, a byte that
// is not UTF-8) leave the search to SQLite.
struct KeptNames
{
    Database::DataVersion version;
    QStringList names;
    bool exact = true;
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
        const QString name = st.text(0);
        if (name.contains(QChar(0)) || name.contains(QChar::ReplacementCharacter))
            fresh.exact = false;
        fresh.names << name;
    }
    kept = std::move(fresh);
    return kept;
}

} // namespace

ColumnLookup databaseLookup(Database& db)
{
    return [&db](const QString& sql, int limit) {
        QStringList out;
        if (const std::optional<QString> pattern = namesPattern(sql)) {
            const KeptNames kept = keptNames(db);
            if (kept.exact) {
                for (const QString& name : kept.names)
                    if (out.size() < limit && likeMatches(*pattern, name))
                        out << name;
                return out;
            }
        }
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
