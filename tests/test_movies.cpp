// The Movies page's core: the condition of the four filter panels, the all-movies statement line by
// line, and the rows the statement selects from a small catalogue.
#include "browse/diskfilter.h"
#include "browse/moviesfilter.h"
#include "browse/moviesstatement.h"
#include "catalogue/catalogues.h"
#include "catalogue/dataset.h"
#include "catalogue/sqlite.h"
#include "helpers/testenv.h"

#include <QTest>

#include <algorithm>

using namespace reelnook;
using reelnook::test::TestEnv;

// Lets QTest::addColumn and QFETCH carry the two filter states as row values.
Q_DECLARE_METATYPE(reelnook::TMoviesFilterState)
Q_DECLARE_METATYPE(reelnook::DiskFilterState)

namespace {

using Ids = QList<qint64>;

// Lookups that answer the matching actors' names with fixed names and the roles' statement with fixed
// movie identities, and record what they were asked: a question for names as the statement that
// selects them.
struct FakeRoles
{
    // What the names lookup answers, cut to the limit asked for.
    QStringList names{QStringLiteral("Rock Hudson")};
    // Movie Ids as texts, answered to whatever roles' statement is asked.
    QStringList ids;
    // Every question in the order asked: a names question is kept as the statement
    // MatchingActorNamesStatement builds from the quoted pattern, so a row can compare the list
    // with the statements the catalogue's own lookup would run.
    QStringList askedSqls;
    QList<int> askedLimits;
    int calls = 0;
    ActorsLookup lookup()
    {
        ActorsLookup l;
        l.names = [this](const QString& pattern, int limit) {
            ++calls;
            askedSqls << MatchingActorNamesStatement(quotedStr(pattern));
            askedLimits << limit;
            // mid(0, limit) gives at most limit names; the filter asks for kActorsListBound + 1,
            // so a list one past the bound still comes back whole and shows the bound is passed.
            return names.mid(0, limit);
        };
        // The roles question arrives as finished SQL and is recorded as it stands.
        l.rows = [this](const QString& sql, int limit) {
            ++calls;
            askedSqls << sql;
            askedLimits << limit;
            return ids.mid(0, limit);
        };
        return l;
    }
};

// Rolls out only the alphabetical panel, with a letter; find below fills the search text instead.
TMoviesFilterState letter(const QString& l, SearchField field = SearchField::Title)
{
    TMoviesFilterState s;
    s.alphaOn = true;
    s.FilterLetter = l;
    s.searchField = field;
    return s;
}

TMoviesFilterState find(const QString& text, SearchField field = SearchField::Title)
{
    TMoviesFilterState s;
    s.alphaOn = true;
    s.findText = text;
    s.searchField = field;
    return s;
}

// exclusion true selects movies without the genre rather than with it.
TMoviesFilterState genre(const QString& g, bool exclusion)
{
    TMoviesFilterState s;
    s.genresOn = true;
    s.genre = g;
    s.exclusion = exclusion;
    return s;
}

TMoviesFilterState mark(bool marked)
{
    TMoviesFilterState s;
    s.markOn = true;
    s.marked = marked;
    return s;
}

// Rolls out only the numeric panel, with its column, comparison and number.
TMoviesFilterState number(NumericField field, Comparison c, int n)
{
    TMoviesFilterState s;
    s.numberOn = true;
    s.numericField = field;
    s.comparison = c;
    s.number = n;
    return s;
}

// The settings of the worked example: letter A on "Title", Comedy excluded, marked, year >= 2000.
TMoviesFilterState fourPanels()
{
    TMoviesFilterState s = letter(QStringLiteral("A"));
    s.genresOn = true;
    s.genre = QStringLiteral("Comedy");
    s.exclusion = true;
    s.markOn = true;
    s.marked = true;
    s.numberOn = true;
    s.numericField = NumericField::Year;
    s.comparison = Comparison::MoreEqual;
    s.number = 2000;
    return s;
}

// Only the category button of the disk filter is on.
DiskFilterState category(const QString& name)
{
    DiskFilterState d;
    d.byCategory = true;
    d.category = name;
    return d;
}

// A small catalogue: three disks (one without movies, one lent out), movies whose titles start with
// Latin, Russian and Ukrainian letters of either case, genres empty, null or set, and roles.
struct Catalogue
{
    TestEnv env;
    Database db;
    Catalogue()
    {
        db.open(env.newCatalogue());
        Catalogues::prepareConnection(db);
        // Movie 14 has both Rock Hudson and Kid ROCK, so "rock" finds two roles of one movie;
        // Genres is empty on 15 and NULL on 14, 16 has no year, 14's Rating is NULL, 13's path
        // holds a Cyrillic letter and 15's file name a percent sign.
        db.exec(QStringLiteral(
            "INSERT INTO Disks (Id, Number, Name, Category, Family) VALUES "
            "(1, 10, 'First', 'DVD', NULL), (2, 20, 'Second', 'CD', 'Ann'), (3, 30, 'Empty', 'DVD', NULL);"
            "INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, Genres, Producer, Company, YearCreate, Rating, "
            "FileSize, PathFile, FileName, Mark) VALUES "
            "(11, 1, 'Apple story', 'Der Apfel', 'Comedy, Drama', 'Ann Lee', 'Mosfilm', 2001, 5, 700, '/m/a', "
            "'apple.avi', 1),"
            "(12, 1, 'another day', NULL, 'comedy', 'Bob', 'Lenfilm', 1999, 7, 1400, '/m/b', 'day.mkv', 0),"
            "(13, 1, 'бригада', 'Brigada', 'Drama', 'Сидоров', 'Мосфильм', 2002, 9, 2100, '/m/Ё', 'br.avi', 0),"
            "(14, 2, 'ёлки', NULL, NULL, NULL, NULL, 2010, NULL, NULL, NULL, NULL, 1),"
            "(15, 2, 'O''Brien''s day', NULL, '', 'Mc''Kay', NULL, 1985, 3, 350, NULL, '100% true.avi', 0),"
            "(16, 2, 'їжак', 'Hedgehog', 'Drama, Comedy', NULL, NULL, NULL, 0, 90, NULL, NULL, 0),"
            "(17, 2, 'Єва', NULL, 'Romance', NULL, NULL, 1975, 4, 100, NULL, 'eva.avi', 1);"
            "INSERT INTO Roles (IDFilms, NameAct, Role) VALUES "
            "(14, 'Rock Hudson', 'a'), (11, 'Ann Lee', 'b'), (14, 'Kid ROCK', 'c'), (13, 'Рокки', 'd'),"
            "(17, 'Ирина', 'e')"));
    }
    // The movie of each row selected by a statement (0 for a disk without movies), in order; read whole
    // or on demand.
    Ids movies(const QString& sql, bool onDemand)
    {
        TDataSet q(&db, QStringLiteral("qwMovies"));
        // Set before the statement and the opening, so the rows are read whole or on demand from
        // the start.
        q.setRowsOnDemand(onDemand);
        q.setSql(sql);
        q.open();
        Ids out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, QStringLiteral("Films.Id")).toLongLong();
        return out;
    }
};

} // namespace

class TestMovies : public QObject
{
    Q_OBJECT

private slots:
    void likeComparison_data();
    void likeComparison();
    void likeWithPatternsPerRow();
    void fieldNames();
    void conditions_data();
    void conditions();
    void actorsList_data();
    void actorsList();
    void statementLines_data();
    void statementLines();
    void statementKeepsDiskOnlyForm();
    void sortFields();
    void rows_data();
    void rows();
    void actorsBeyondTheBound();
    void matchingRolesAsEveryRoleCompared();
    void keptActorNamesFollowTheCatalogue();
    void conditionOfUserTextStaysAValue();
};

void TestMovies::likeComparison_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("escape"); // empty: none
    QTest::addColumn<bool>("matches");

    // Each case names a row; an empty escape means no ESCAPE clause.
    const struct
    {
        const char* name;
        const char* text;
        const char* pattern;
        const char* escape;
        bool matches;
    } cases[] = {
        {"same", "abc", "abc", "", true},
        {"shorter pattern", "abc", "ab", "", false},
        {"longer pattern", "ab", "abc", "", false},
        {"both empty", "", "", "", true},
        {"empty text, any run", "", "%", "", true},
        {"empty text, one character", "", "_", "", false},
        {"runs in a row", "a", "%%", "", true},
        {"run inside", "abc", "a%c", "", true},
        {"run inside, wrong end", "abc", "a%b", "", false},
        {"run first, end found late", "abcbc", "%bc", "", true},
        {"several runs, either case", "aXbXc", "%x%X%", "", true},
        {"more letters than the text has", "aaa", "%a%a%a%a%", "", false},
        {"one character after a run", "abc", "%_c", "", true},
        {"Russian inside", "Ёлки-палки", "%ЛКИ-П%", "", true},
        {"Russian one character each", "Ёлки", "ё___", "", true},
        {"Russian one character too few", "Ёлки", "ё__", "", false},
        {"Ukrainian capitals", "їжак і ґава", "ЇЖАК І Ґ%", "", true},
        {"outside the basic plane is one character", "\xF0\x9F\x98\x80x", "_X", "", true},
        {"escaped percent", "100%", "100!%", "!", true},
        {"escaped percent is no run", "1000", "100!%", "!", false},
        {"escaped underscore", "a_b", "a!_b", "!", true},
        {"escaped underscore is no wildcard", "axb", "a!_b", "!", false},
        {"escape at the end is itself", "ab!", "ab!", "!", true},
        {"start", "Apple", "aP%", "", true},
        {"start longer than the text", "Ap", "app%", "", false},
        {"start of an empty text", "", "a%", "", false},
        {"start, Ukrainian", "ґава", "Ґ%", "", true},
        {"start with an escaped percent", "100%x", "100!%%", "!", true},
        {"start with an escaped percent, none there", "1000x", "100!%%", "!", false},
    };
    // Text and pattern are read as UTF-8, so the Cyrillic rows reach SQLite as whole letters.
    for (const auto& c : cases)
        QTest::addRow("%s", c.name) << QString::fromUtf8(c.text) << QString::fromUtf8(c.pattern)
                                    << QString::fromUtf8(c.escape) << c.matches;
}

// The comparison every text filter relies on: LIKE with "%" and "_", every letter without regard to case.
void TestMovies::likeComparison()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, escape);
    QFETCH(bool, matches);
    Catalogue c;
    // Text and pattern are bound as parameters here, so nothing needs quoting.
    const QString sql = escape.isEmpty() ? QStringLiteral("SELECT ? LIKE ?") : QStringLiteral("SELECT ? LIKE ? ESCAPE ?");
    QVariantList params{text, pattern};
    if (!escape.isEmpty())
        params << escape;
    QCOMPARE(test::scalar(c.db, sql, params), matches ? 1 : 0);
    // The same pattern against several rows, as a filter runs it.
    c.db.exec(QStringLiteral("CREATE TEMP TABLE probe (t TEXT)"));
    // Three rows with NULL in the middle: NULL LIKE anything gives NULL, so a match counts 2 rows,
    // not 3, and a miss counts 0.
    for (int i = 0; i < 3; ++i)
        test::scalar(c.db, QStringLiteral("INSERT INTO probe VALUES (?)"), {i == 1 ? QVariant() : QVariant(text)});
    // This time the pattern is written into the statement through quotedStr, as the filters write
    // it.
    QCOMPARE(test::scalar(c.db, QStringLiteral("SELECT count(*) FROM probe WHERE t LIKE ") + quotedStr(pattern) +
                                    (escape.isEmpty() ? QString() : QStringLiteral(" ESCAPE ") + quotedStr(escape))),
             matches ? 2 : 0);
}

// A pattern that changes from row to row is compared as it is on each row.
void TestMovies::likeWithPatternsPerRow()
{
    Catalogue c;
    // Worked count: 'apple' LIKE 'A%', 'Ёж' LIKE 'ё_' and 'b' LIKE '_' match; 'pear' fails, 'ёж'
    // fails against the one-character 'Ё', and both rows holding NULL give NULL, which WHERE
    // drops: 3.
    QCOMPARE(test::scalar(c.db, QStringLiteral("SELECT count(*) FROM (VALUES ('apple', 'A%'), ('pear', 'A%'), "
                                               "('Ёж', 'ё_'), ('ёж', 'Ё'), ('x', NULL), (NULL, '%'), ('b', '_'))"
                                               " WHERE column1 LIKE column2")),
             3);
    // The escape may differ per row: '|' and '#' each make "%" literal, so 'a%b' matches twice and
    // 'axb' does not: 2.
    QCOMPARE(test::scalar(c.db, QStringLiteral("SELECT count(*) FROM (VALUES ('a%b', 'a|%b', '|'), ('axb', 'a|%b', '|'),"
                                               " ('a%b', 'a#%b', '#')) WHERE column1 LIKE column2 ESCAPE column3")),
             2);
    // typeof shows the comparison gives NULL rather than 0.
    QVERIFY(test::firstText(c.db, QStringLiteral("SELECT typeof(NULL LIKE 'a')")) == QLatin1String("null"));
}

void TestMovies::fieldNames()
{
    // Actors maps to no column, since that search goes through the roles; the names keep their
    // spelling, as the conditions are compared character for character.
    const QPair<SearchField, const char*> search[] = {
        {SearchField::Title, "namemain"},     {SearchField::OriginalTitle, "namealt"},
        {SearchField::Production, "Company"}, {SearchField::Director, "producer"},
        {SearchField::Actors, ""},            {SearchField::Directory, "PathFile"},
        {SearchField::Filename, "FileName"}};
    for (const auto& [field, name] : search)
        QCOMPARE(SearchFieldName(field), QString::fromLatin1(name));
    const QPair<NumericField, const char*> numeric[] = {
        {NumericField::Year, "YearCreate"},           {NumericField::Size, "FileSize"},
        {NumericField::Rating, "Rating"},             {NumericField::VideoBitrate, "BitRateVideo"},
        {NumericField::AudioBitrate, "BitRateAudio"}, {NumericField::AudioTracks, "CountTrack"}};
    for (const auto& [field, name] : numeric)
        QCOMPARE(NumericFieldName(field), QString::fromLatin1(name));
    // Each comparison's operator as written into a condition.
    const QPair<Comparison, const char*> comparisons[] = {
        {Comparison::Less, "<"},     {Comparison::More, ">"},       {Comparison::Equal, "="},
        {Comparison::NotEqual, "<>"}, {Comparison::MoreEqual, ">="}, {Comparison::LessEqual, "<="}};
    for (const auto& [c, text] : comparisons)
        QCOMPARE(ComparisonText(c), QString::fromLatin1(text));
}

void TestMovies::conditions_data()
{
    QTest::addColumn<TMoviesFilterState>("state");
    QTest::addColumn<QString>("condition");

    // A default state has every panel rolled in and gives no condition.
    QTest::addRow("no panel rolled out") << TMoviesFilterState() << QString();
    TMoviesFilterState off = fourPanels();
    // Settings kept in rolled-in panels add nothing.
    off.alphaOn = off.genresOn = off.markOn = off.numberOn = false;
    QTest::addRow("panels rolled in keep their settings out") << off << QString();
    // The search text mode with nothing typed adds no condition.
    QTest::addRow("substring mode with an empty search box") << find(QString()) << QString();

    // Alphabetical: a prefix test for a letter, a substring test for the text, on each column.
    QTest::addRow("letter A on title") << letter(QStringLiteral("A")) << QStringLiteral("((namemain LIKE 'A%'))");
    QTest::addRow("Russian letter") << letter(QStringLiteral("Ё")) << QStringLiteral("((namemain LIKE 'Ё%'))");
    const QPair<SearchField, const char*> columns[] = {
        {SearchField::Title, "namemain"},    {SearchField::OriginalTitle, "namealt"},
        {SearchField::Production, "Company"}, {SearchField::Director, "producer"},
        {SearchField::Directory, "PathFile"}, {SearchField::Filename, "FileName"}};
    for (const auto& [field, column] : columns) {
        QTest::addRow("substring on %s", column)
            << find(QStringLiteral("ab"), field) << QStringLiteral("((%1 LIKE '%ab%'))").arg(QLatin1String(column));
        QTest::addRow("letter on %s", column)
            << letter(QStringLiteral("Z"), field) << QStringLiteral("((%1 LIKE 'Z%'))").arg(QLatin1String(column));
    }
    // The quote is doubled inside the SQL literal.
    QTest::addRow("quote doubled") << find(QStringLiteral("O'Brien")) << QStringLiteral("((namemain LIKE '%O''Brien%'))");
    // A typed "%" or "_" is not escaped, so it stays a wildcard; rows() runs both on the
    // catalogue.
    QTest::addRow("percent typed stays a wildcard") << find(QStringLiteral("%"))
                                                    << QStringLiteral("((namemain LIKE '%%%'))");
    QTest::addRow("underscore typed stays a wildcard") << find(QStringLiteral("a_c"))
                                                       << QStringLiteral("((namemain LIKE '%a_c%'))");
    // When a letter is set the typed text is ignored.
    TMoviesFilterState both = letter(QStringLiteral("B"));
    both.findText = QStringLiteral("ignored");
    QTest::addRow("a letter wins over the search text") << both << QStringLiteral("((namemain LIKE 'B%'))");

    // Genres: a substring test, or its exclusion with the movies without genres.
    QTest::addRow("genre") << genre(QStringLiteral("Comedy"), false) << QStringLiteral("(Genres LIKE '%Comedy%')");
    // The exclusion also keeps movies with NULL or empty Genres: NOT LIKE on NULL gives NULL,
    // which alone would drop them.
    QTest::addRow("genre excluded")
        << genre(QStringLiteral("Comedy"), true)
        << QStringLiteral("((NOT Genres LIKE '%Comedy%') OR (Genres is NULL) OR ( Genres = '') )");
    QTest::addRow("genre with a quote") << genre(QStringLiteral("Kid's"), false)
                                        << QStringLiteral("(Genres LIKE '%Kid''s%')");

    QTest::addRow("marked") << mark(true) << QStringLiteral("(Mark = True)");
    QTest::addRow("not marked") << mark(false) << QStringLiteral("(Mark = False)");

    // Numeric: column, comparison and number with no blanks.
    const QPair<Comparison, const char*> comparisons[] = {
        {Comparison::Less, "<"},     {Comparison::More, ">"},       {Comparison::Equal, "="},
        {Comparison::NotEqual, "<>"}, {Comparison::MoreEqual, ">="}, {Comparison::LessEqual, "<="}};
    // Column, operator and number are joined with no blanks.
    for (const auto& [c, text] : comparisons)
        QTest::addRow("year %s", text) << number(NumericField::Year, c, 2000)
                                       << QStringLiteral("(YearCreate") + QLatin1String(text) + QStringLiteral("2000)");
    const QPair<NumericField, const char*> numerics[] = {
        {NumericField::Size, "FileSize"},           {NumericField::Rating, "Rating"},
        {NumericField::VideoBitrate, "BitRateVideo"}, {NumericField::AudioBitrate, "BitRateAudio"},
        {NumericField::AudioTracks, "CountTrack"}};
    // A negative number follows the operator directly, e.g. (Rating<-99).
    for (const auto& [field, column] : numerics)
        QTest::addRow("%s, negative number", column)
            << number(field, Comparison::Less, -99) << QStringLiteral("(%1<-99)").arg(QLatin1String(column));
    QTest::addRow("initial number") << number(NumericField::Year, Comparison::Equal, 0)
                                    << QStringLiteral("(YearCreate=0)");

    // Joined in the order alphabetical, genres, mark, numeric.
    QTest::addRow("four panels")
        << fourPanels()
        << QStringLiteral("((namemain LIKE 'A%')) AND ((NOT Genres LIKE '%Comedy%') OR (Genres is NULL) OR ( Genres "
                          "= '') ) AND (Mark = True) AND (YearCreate>=2000)");
    // Mark is written before the numeric test whatever the order the state was filled in.
    TMoviesFilterState two = number(NumericField::Rating, Comparison::More, 5);
    two.markOn = true;
    two.marked = false;
    QTest::addRow("mark before numeric") << two << QStringLiteral("(Mark = False) AND (Rating>5)");
    // numberOn alone, with its defaults, gives (YearCreate=0): Year, Equal and 0 are the numeric
    // panel's defaults.
    TMoviesFilterState three = genre(QStringLiteral("Drama"), false);
    three.alphaOn = true;
    three.findText = QStringLiteral("x");
    three.numberOn = true;
    QTest::addRow("alphabetical, genres, numeric")
        << three << QStringLiteral("((namemain LIKE '%x%')) AND (Genres LIKE '%Drama%') AND (YearCreate=0)");
}

void TestMovies::conditions()
{
    QFETCH(TMoviesFilterState, state);
    QFETCH(QString, condition);
    FakeRoles roles;
    QCOMPARE(BuildMoviesFilter(state, roles.lookup()), condition);
    QCOMPARE(roles.calls, 0); // only the "Actors" search looks roles up
}

void TestMovies::actorsList_data()
{
    QTest::addColumn<TMoviesFilterState>("state");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("condition");

    // RolesOfActorsStatement compares with COLLATE BINARY, so only the exact names found select
    // roles.
    const QStringList hudson{QStringLiteral("Rock Hudson")};
    const QString rockNames = MatchingActorNamesStatement(QStringLiteral("'%rock%'"));
    const QString hudsonRoles = RolesOfActorsStatement(hudson);
    QCOMPARE(hudsonRoles, QStringLiteral("SELECT IDFilms FROM Roles WHERE NameAct COLLATE BINARY IN ('Rock Hudson')"));
    // Worked example: names answer Rock Hudson, roles answer 12, 12, 57; the condition lists -1
    // and then each Id in the order returned, duplicates kept.
    QTest::addRow("one entry per role, duplicates kept, in the order returned")
        << find(QStringLiteral("rock"), SearchField::Actors) << hudson
        << QStringList{QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("57")}
        << QStringList{rockNames, hudsonRoles} << QStringLiteral("(Films.Id in (-1,12,12,57))");
    QTest::addRow("order as returned") << find(QStringLiteral("rock"), SearchField::Actors) << hudson
                                       << QStringList{QStringLiteral("57"), QStringLiteral("3")}
                                       << QStringList{rockNames, hudsonRoles}
                                       << QStringLiteral("(Films.Id in (-1,57,3))");
    // With no matching name the roles are never asked; the leading -1 keeps the list from being
    // empty, and (Films.Id in (-1)) selects no movie of this catalogue.
    QTest::addRow("no matching name: no roles asked for")
        << find(QStringLiteral("rock"), SearchField::Actors) << QStringList() << QStringList{QStringLiteral("1")}
        << QStringList{rockNames} << QStringLiteral("(Films.Id in (-1))");
    QTest::addRow("letter") << letter(QStringLiteral("R"), SearchField::Actors) << hudson
                            << QStringList{QStringLiteral("4")}
                            << QStringList{MatchingActorNamesStatement(QStringLiteral("'R%'")), hudsonRoles}
                            << QStringLiteral("(Films.Id in (-1,4))");
    // Quotes are doubled both in the names pattern and in each name of the roles' statement.
    const QStringList oneil{QStringLiteral("Ann O'Neil"), QStringLiteral("O'Neil")};
    QTest::addRow("quotes in the pattern and in the names")
        << find(QStringLiteral("O'Neil"), SearchField::Actors) << oneil << QStringList{QStringLiteral("8")}
        << QStringList{MatchingActorNamesStatement(QStringLiteral("'%O''Neil%'")),
                       QStringLiteral("SELECT IDFilms FROM Roles WHERE NameAct COLLATE BINARY IN ('Ann O''Neil','O''Neil')")}
        << QStringLiteral("(Films.Id in (-1,8))");

    // atBound has exactly kActorsListBound Ids, beyond one more.
    QStringList atBound, beyond;
    for (int i = 1; i <= kActorsListBound; ++i)
        atBound << QString::number(i);
    beyond = atBound;
    beyond << QStringLiteral("1001");
    // At the bound the Ids are still written into the condition.
    QTest::addRow("as many as the bound: listed")
        << find(QStringLiteral("rock"), SearchField::Actors) << hudson << atBound << QStringList{rockNames, hudsonRoles}
        << QStringLiteral("(Films.Id in (-1,") + atBound.join(QLatin1Char(',')) + QStringLiteral("))");
    // One past the bound, the condition holds the roles' statement itself as a subquery instead of
    // a list.
    QTest::addRow("beyond the bound: the roles' statement")
        << find(QStringLiteral("rock"), SearchField::Actors) << hudson << beyond << QStringList{rockNames, hudsonRoles}
        << QStringLiteral("(Films.Id IS NOT NULL AND Films.Id in (") + hudsonRoles + QStringLiteral("))");
    const QString rockRoles = MatchingRolesStatement(QStringLiteral("'%rock%'"));
    // More names than the bound: the names are not written out, and MatchingRolesStatement
    // compares the pattern inside SQL.
    QTest::addRow("names beyond the bound: the names compared by the roles' statement")
        << find(QStringLiteral("rock"), SearchField::Actors) << beyond << beyond << QStringList{rockNames, rockRoles}
        << QStringLiteral("(Films.Id IS NOT NULL AND Films.Id in (") + rockRoles + QStringLiteral("))");
    // A name holding a zero character is not written into a statement; the roles are asked for
    // through MatchingRolesStatement, and its one Id is listed as usual.
    QTest::addRow("a name with a zero: compared by the roles' statement")
        << find(QStringLiteral("rock"), SearchField::Actors) << QStringList{QStringLiteral("Rock") + QChar(0)}
        << QStringList{QStringLiteral("9")} << QStringList{rockNames, rockRoles} << QStringLiteral("(Films.Id in (-1,9))");

    // The actors' condition comes first, then the mark panel's.
    TMoviesFilterState withMark = find(QStringLiteral("rock"), SearchField::Actors);
    withMark.markOn = true;
    QTest::addRow("with another panel") << withMark << hudson << QStringList{QStringLiteral("5")}
                                        << QStringList{rockNames, hudsonRoles}
                                        << QStringLiteral("(Films.Id in (-1,5)) AND (Mark = True)");
}

void TestMovies::actorsList()
{
    QFETCH(TMoviesFilterState, state);
    QFETCH(QStringList, names);
    QFETCH(QStringList, found);
    QFETCH(QStringList, asked);
    QFETCH(QString, condition);
    FakeRoles roles;
    roles.names = names;
    roles.ids = found;
    QCOMPARE(BuildMoviesFilter(state, roles.lookup()), condition);
    QCOMPARE(roles.askedSqls, asked);
    // Enough of each to tell whether the bound is passed.
    QCOMPARE(roles.askedLimits, QList<int>(asked.size(), kActorsListBound + 1));
}

void TestMovies::statementLines_data()
{
    QTest::addColumn<DiskFilterState>("disks");
    QTest::addColumn<TMoviesFilterState>("state");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("lines");

    // The first line of every statement, with the two blanks after disks.
    const QString select = QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk ");
    // Worked example: the disk filter, AND, then the whole movie condition in another pair of
    // parentheses; each line ends in a blank.
    QTest::addRow("worked example: DVD, four panels, by title")
        << category(QStringLiteral("DVD")) << fourPanels() << QStringList() << QStringLiteral("NameMain") << true
        << QStringList{select,
                       QStringLiteral("WHERE Category = 'DVD' AND (((namemain LIKE 'A%')) AND ((NOT Genres LIKE "
                                      "'%Comedy%') OR (Genres is NULL) OR ( Genres = '') ) AND (Mark = True) AND "
                                      "(YearCreate>=2000)) "),
                       QStringLiteral("ORDER BY NameMain ")};
    // Without a disk filter the movie condition is not wrapped again; descending adds a DESC line
    // of its own.
    QTest::addRow("worked example: actors, initial sort")
        << DiskFilterState() << find(QStringLiteral("rock"), SearchField::Actors)
        << QStringList{QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("57")} << QStringLiteral("Number")
        << false
        << QStringList{select, QStringLiteral("WHERE (Films.Id in (-1,12,12,57)) "), QStringLiteral("ORDER BY Number "),
                       QStringLiteral("DESC ")};
    // The condition line stays, empty, so the condition is always the second line.
    QTest::addRow("no condition: the condition line is empty")
        << DiskFilterState() << TMoviesFilterState() << QStringList() << QStringLiteral("Number") << false
        << QStringList{select, QString(), QStringLiteral("ORDER BY Number "), QStringLiteral("DESC ")};
    // Presence with givenOut selects lent disks through Family <>''.
    DiskFilterState lent;
    lent.byPresence = true;
    lent.givenOut = true;
    QTest::addRow("disk filter only") << lent << TMoviesFilterState() << QStringList() << QStringLiteral("Rating")
                                      << true
                                      << QStringList{select, QStringLiteral("WHERE Family <>'' "),
                                                     QStringLiteral("ORDER BY Rating ")};
    // Presence without givenOut selects disks at hand through Family is NULL.
    DiskFilterState home;
    home.byPresence = true;
    home.givenOut = false;
    QTest::addRow("disk filter on hand with a movie filter")
        << home << mark(false) << QStringList() << QStringLiteral("Mark") << false
        << QStringList{select, QStringLiteral("WHERE Family is NULL AND ((Mark = False)) "),
                       QStringLiteral("ORDER BY Mark "), QStringLiteral("DESC ")};
    // givenOut is left at its default, which selects lent disks; the tests join in the order
    // Category, Family, TypeDisk, and the quote in Kid's is doubled.
    DiskFilterState three = category(QStringLiteral("Kid's"));
    three.byType = true;
    three.type = QStringLiteral("DVD-R");
    three.byPresence = true;
    QTest::addRow("three disk buttons and two panels")
        << three << number(NumericField::Size, Comparison::LessEqual, 700) << QStringList() << QStringLiteral("FileSize")
        << true
        << QStringList{select,
                       QStringLiteral("WHERE Category = 'Kid''s' AND Family <>'' AND TypeDisk = 'DVD-R' AND "
                                      "((FileSize<=700)) "),
                       QStringLiteral("ORDER BY FileSize ")};
    QTest::addRow("movie filter only") << DiskFilterState() << genre(QStringLiteral("Drama"), false) << QStringList()
                                       << QStringLiteral("Genres") << true
                                       << QStringList{select, QStringLiteral("WHERE (Genres LIKE '%Drama%') "),
                                                      QStringLiteral("ORDER BY Genres ")};
}

void TestMovies::statementLines()
{
    QFETCH(DiskFilterState, disks);
    QFETCH(TMoviesFilterState, state);
    QFETCH(QStringList, found);
    QFETCH(QString, sort);
    QFETCH(bool, ascending);
    QFETCH(QStringList, lines);
    FakeRoles roles;
    roles.ids = found;
    const QString d = BuildDiskFilter(disks, QStringLiteral("is"));
    const QString f = BuildMoviesFilter(state, roles.lookup());
    // The lines joined by newlines are the statement, and MoviesConditionLine takes the second
    // line back out of it.
    QCOMPARE(MoviesStatementLines(d, f, sort, ascending), lines);
    const QString text = MoviesStatement(d, f, sort, ascending);
    QCOMPARE(text, lines.join(QLatin1Char('\n')));
    QCOMPARE(MoviesConditionLine(text), lines[1]);
}

// The form without movie filters that the page used so far gives the same text.
void TestMovies::statementKeepsDiskOnlyForm()
{
    // The three-argument form takes no movie filter.
    const QString d = BuildDiskFilter(category(QStringLiteral("DVD")), QStringLiteral("is"));
    for (bool ascending : {false, true}) {
        QCOMPARE(MoviesStatement(d, QStringLiteral("Name"), ascending),
                 MoviesStatement(d, QString(), QStringLiteral("Name"), ascending));
        QCOMPARE(MoviesStatement(QString(), QStringLiteral("Name"), ascending),
                 MoviesStatement(QString(), QString(), QStringLiteral("Name"), ascending));
    }
    // Ascending gives three lines and no DESC line.
    QCOMPARE(MoviesStatement(d, QStringLiteral("Number"), true),
             QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk \n"
                            "WHERE Category = 'DVD' \nORDER BY Number "));
}

void TestMovies::sortFields()
{
    // 21 grid fields, Number first and Mark last.
    QCOMPARE(MoviesGridFields().size(), 21);
    QCOMPARE(MoviesGridFields().first(), QStringLiteral("Number"));
    QCOMPARE(MoviesGridFields().last(), QStringLiteral("Mark"));
    // A name matching without regard to case comes back in the grid's spelling.
    QCOMPARE(MoviesSortField(QStringLiteral("namemain")), QStringLiteral("NameMain"));
    QCOMPARE(MoviesSortField(QStringLiteral("CountTrack")), QStringLiteral("CountTrack"));
    // Info and Id are Films columns yet no grid fields, and any text beyond a bare name is
    // refused, so ORDER BY only ever gets a grid field's name.
    for (const char* refused : {"", "Info", "Id", "Number DESC", "Number; DELETE FROM Films", "1"})
        QVERIFY2(MoviesSortField(QString::fromLatin1(refused)).isEmpty(), refused);
}

void TestMovies::rows_data()
{
    QTest::addColumn<DiskFilterState>("disks");
    QTest::addColumn<TMoviesFilterState>("state");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<Ids>("movies");

    // Titles in ascending order, the disk without movies (0) first: 0, 12 another day, 11 Apple story,
    // 15 O'Brien's day, 13 бригада, 14 ёлки, 17 Єва, 16 їжак.
    const DiskFilterState none;
    const QString title = QStringLiteral("NameMain");
    // The disk without movies is a row of its own with a NULL title, first when ascending;
    // 'another day' before 'Apple story' and 'Єва' before 'їжак' show titles are ordered without
    // regard to case.
    QTest::addRow("no filter: a disk without movies is a row") << none << TMoviesFilterState() << title << true
                                                                << Ids{0, 12, 11, 15, 13, 14, 17, 16};
    QTest::addRow("descending") << none << TMoviesFilterState() << title << false
                                << Ids{16, 17, 14, 13, 15, 11, 12, 0};
    // Disk 3 has the highest Number (30), so its row 0 comes first descending; the other rows
    // share disks, and rows() checks them only as a set.
    QTest::addRow("by disk number, descending") << none << TMoviesFilterState() << QStringLiteral("Number") << false
                                                << Ids{0};

    // 'another day' and 'Apple story' both start with A in one case or the other.
    QTest::addRow("letter A: either case") << none << letter(QStringLiteral("A")) << title << true << Ids{12, 11};
    QTest::addRow("letter a") << none << letter(QStringLiteral("a")) << title << true << Ids{12, 11};
    QTest::addRow("letter Б finds бригада") << none << letter(QStringLiteral("Б")) << title << true << Ids{13};
    QTest::addRow("letter Ё finds ёлки") << none << letter(QStringLiteral("Ё")) << title << true << Ids{14};
    // Е and Ё are different letters, so ёлки does not start with Е.
    QTest::addRow("letter Е is not Ё") << none << letter(QStringLiteral("Е")) << title << true << Ids{};
    QTest::addRow("letter Ї finds їжак") << none << letter(QStringLiteral("Ї")) << title << true << Ids{16};
    QTest::addRow("letter є finds Єва") << none << letter(QStringLiteral("є")) << title << true << Ids{17};
    QTest::addRow("Russian substring in capitals") << none << find(QStringLiteral("РИГ")) << title << true << Ids{13};
    QTest::addRow("quote in the search text") << none << find(QStringLiteral("o'brien")) << title << true << Ids{15};
    // Every movie matches; the disk row's NULL title gives NULL and is left out.
    QTest::addRow("percent typed matches every movie") << none << find(QStringLiteral("%")) << title << true
                                                       << Ids{12, 11, 15, 13, 14, 17, 16};
    // 'another day' holds 'her', which H_R matches.
    QTest::addRow("underscore typed matches any character") << none << find(QStringLiteral("H_R")) << title << true
                                                            << Ids{12};
    QTest::addRow("original title") << none << find(QStringLiteral("APF"), SearchField::OriginalTitle) << title
                                     << true << Ids{11};
    QTest::addRow("production") << none << find(QStringLiteral("мос"), SearchField::Production) << title << true
                                << Ids{13};
    QTest::addRow("director with a quote") << none << find(QStringLiteral("c'k"), SearchField::Director) << title
                                           << true << Ids{15};
    // Only the three movies with a PathFile start with "/".
    QTest::addRow("directory") << none << letter(QStringLiteral("/"), SearchField::Directory) << title << true
                               << Ids{12, 11, 13};
    QTest::addRow("directory, Cyrillic") << none << find(QStringLiteral("ё"), SearchField::Directory) << title << true
                                         << Ids{13};
    QTest::addRow("file name with a percent sign") << none << find(QStringLiteral("0% t"), SearchField::Filename)
                                                   << title << true << Ids{15};
    // Movie 14 has two matching roles, so its Id is listed twice, yet IN selects its row once.
    QTest::addRow("actors: duplicates select the movie once")
        << none << find(QStringLiteral("rock"), SearchField::Actors) << title << true << Ids{14};
    // 'Рокки' on 13 starts with р in the other case; 'Ирина' does not.
    QTest::addRow("actors: Russian letter") << none << letter(QStringLiteral("р"), SearchField::Actors) << title
                                            << true << Ids{13};
    QTest::addRow("actors: no match") << none << find(QStringLiteral("nobody"), SearchField::Actors) << title << true
                                      << Ids{};

    // 'comedy' on 12 and 'Comedy' in 11 and 16 all match.
    QTest::addRow("genre: either case") << none << genre(QStringLiteral("Comedy"), false) << title << true
                                        << Ids{12, 11, 16};
    // Selected: the disk row and 14 with no genres, 15 with an empty one, 13 Drama and 17 Romance.
    QTest::addRow("genre excluded: with the disk without movies and movies without genres")
        << none << genre(QStringLiteral("COMEDY"), true) << title << true << Ids{0, 15, 13, 14, 17};
    QTest::addRow("marked") << none << mark(true) << title << true << Ids{11, 14, 17};
    // The disk row's Mark is NULL, so Mark = False leaves it out.
    QTest::addRow("not marked: not the disk without movies") << none << mark(false) << title << true
                                                             << Ids{12, 15, 13, 16};
    QTest::addRow("year >= 2000") << none << number(NumericField::Year, Comparison::MoreEqual, 2000) << title << true
                                  << Ids{11, 13, 14};
    // 16's NULL year gives NULL against 1999 and is left out, as is the disk row.
    QTest::addRow("year <> 1999: not a movie without a year")
        << none << number(NumericField::Year, Comparison::NotEqual, 1999) << title << true << Ids{11, 15, 13, 14, 17};
    // 14's NULL rating is left out; 16's rating of 0 is selected.
    QTest::addRow("rating < 5") << none << number(NumericField::Rating, Comparison::Less, 5) << title << true
                                << Ids{15, 17, 16};
    QTest::addRow("size <= 350") << none << number(NumericField::Size, Comparison::LessEqual, 350) << title << true
                                 << Ids{15, 17, 16};

    // 'dvd' matches disks stored as 'DVD', as the expected rows show, and the empty disk 3 is one
    // of them.
    QTest::addRow("disk category DVD: its disk without movies too")
        << category(QStringLiteral("dvd")) << TMoviesFilterState() << title << true << Ids{0, 12, 11, 13};
    QTest::addRow("DVD and not marked") << category(QStringLiteral("DVD")) << mark(false) << title << true
                                        << Ids{12, 13};
    // Lent means disk 2; excluding Drama drops 16, whose genres are 'Drama, Comedy'.
    DiskFilterState lent;
    lent.byPresence = true;
    QTest::addRow("lent disks, genre excluded")
        << lent << genre(QStringLiteral("Drama"), true) << title << true << Ids{15, 14, 17};
    TMoviesFilterState combined = letter(QStringLiteral("a"));
    combined.genresOn = true;
    combined.genre = QStringLiteral("comedy");
    combined.markOn = true;
    combined.marked = false;
    combined.numberOn = true;
    combined.comparison = Comparison::Less;
    combined.number = 2000;
    // Only 12 passes: title with a, comedy, not marked, 1999 < 2000; 11 is marked and from 2001.
    QTest::addRow("four panels") << none << combined << title << true << Ids{12};
    // An exclusion holds an OR: beside another panel, its condition stays whole.
    TMoviesFilterState letterAndExclusion = letter(QStringLiteral("A"));
    letterAndExclusion.genresOn = true;
    letterAndExclusion.genre = QStringLiteral("comedy");
    letterAndExclusion.exclusion = true;
    // Both A titles are comedies, so nothing is selected; AND binds tighter than OR, so without
    // the exclusion's own parentheses its NULL and empty tests would stand apart from the letter
    // test and let 14, 15 and the disk row through.
    QTest::addRow("letter A, comedy excluded") << none << letterAndExclusion << title << true << Ids{};
    TMoviesFilterState exclusionAndYear = number(NumericField::Year, Comparison::MoreEqual, 2000);
    exclusionAndYear.genresOn = true;
    exclusionAndYear.genre = QStringLiteral("Comedy");
    exclusionAndYear.exclusion = true;
    // 13 (Drama, 2002) and 14 (no genres, 2010) remain; 11 is a comedy.
    QTest::addRow("comedy excluded, year >= 2000") << none << exclusionAndYear << title << true << Ids{13, 14};
}

// Each statement runs on a real catalogue; the rows are the same whether read whole or on demand.
void TestMovies::rows()
{
    QFETCH(DiskFilterState, disks);
    QFETCH(TMoviesFilterState, state);
    QFETCH(QString, sort);
    QFETCH(bool, ascending);
    QFETCH(Ids, movies);
    Catalogue c;
    // Given c.db, the actors' lookups are answered by the catalogue itself.
    const QString sql = MoviesStatement(BuildDiskFilter(disks, QStringLiteral("is")), BuildMoviesFilter(state, c.db),
                                        sort, ascending);
    Ids whole = c.movies(sql, false);
    Ids onDemand = c.movies(sql, true);
    // Only sorting by disk number leaves ties, within one disk.
    if (sort == QLatin1String("Number")) {
        // The movies of one disk come in any order.
        QCOMPARE(whole.value(0), movies.first());
        QCOMPARE(onDemand.value(0), movies.first());
        std::sort(whole.begin(), whole.end());
        std::sort(onDemand.begin(), onDemand.end());
        // Sorted, both reads still hold all eight rows.
        QCOMPARE(whole, (Ids{0, 11, 12, 13, 14, 15, 16, 17}));
    } else {
        QCOMPARE(whole, movies);
    }
    // Both reads give the same rows in the same order.
    QCOMPARE(onDemand, whole);
}

// Past the bound the roles are named by their statement, and the same movies are selected.
void TestMovies::actorsBeyondTheBound()
{
    Catalogue c;
    // kActorsListBound + 1 roles named Extra 0 upward: odd i on movie 12, even i on movie 16, so
    // both names and Ids pass the bound.
    c.db.transaction([&] {
        for (int i = 0; i <= kActorsListBound; ++i)
            c.db.exec(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct) VALUES (%1, 'Extra %2')")
                          .arg(i % 2 ? 12 : 16)
                          .arg(i));
    });
    const TMoviesFilterState extras = find(QStringLiteral("extra"), SearchField::Actors);
    const QString condition = BuildMoviesFilter(extras, c.db);
    QCOMPARE(condition, QStringLiteral("(Films.Id IS NOT NULL AND Films.Id in (") +
                            MatchingRolesStatement(QStringLiteral("'%extra%'")) + QStringLiteral("))"));
    const QString sql = MoviesStatement(QString(), condition, QStringLiteral("NameMain"), true);
    // 12 before 16 in title order, each once however many roles it has.
    QCOMPARE(c.movies(sql, true), (Ids{12, 16}));

    // One role fewer: listed, with the same result.
    c.db.exec(QStringLiteral("DELETE FROM Roles WHERE NameAct = 'Extra 0'"));
    const QString listed = BuildMoviesFilter(extras, c.db);
    QVERIFY(listed.startsWith(QLatin1String("(Films.Id in (-1,")));
    // "-1," followed by N Ids joined by commas gives N commas, here kActorsListBound.
    QCOMPARE(listed.count(QLatin1Char(',')), kActorsListBound);
    QCOMPARE(c.movies(MoviesStatement(QString(), listed, QStringLiteral("NameMain"), true), true), (Ids{12, 16}));
}

// The roles found through the index of names are the roles a comparison of every role finds, each as
// often: names that differ only in case, a name on several movies, several roles of one movie, empty and
// missing names, Cyrillic.
void TestMovies::matchingRolesAsEveryRoleCompared()
{
    Catalogue c;
    // Names differing only in case on 12, 14 and 15, a NULL and an empty name on 16, and Cyrillic
    // capitals on 12.
    c.db.exec(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct, Role) VALUES "
                             "(12, 'rock hudson', 'x'), (15, 'Rock Hudson', 'y'), (14, 'Rock Hudson', 'z'),"
                             "(16, NULL, 'n'), (16, '', 'e'), (12, 'РОККИ', 'r'), (11, 'Zed', 'z')"));
    // The Ids are sorted so order does not count, while duplicates still do.
    auto ids = [&](const QString& sql) {
        QStringList found;
        Statement st = c.db.prepare(sql, false);
        while (st.step())
            found << st.text(0);
        found.sort();
        return found;
    };
    // The empty pattern matches only the empty name; each pattern is written in through quotedStr.
    const QString patterns[] = {QStringLiteral("%rock%"), QStringLiteral("R%"),   QStringLiteral("%"),
                                QStringLiteral("_ock%"),  QStringLiteral("%рок%"), QStringLiteral(""),
                                QStringLiteral("%nobody%"), QStringLiteral("%'%")};
    for (const QString& p : patterns) {
        const QString quoted = quotedStr(p);
        const QStringList everyRole = ids(QStringLiteral("SELECT IDFilms FROM Roles WHERE NameAct LIKE ") + quoted);
        QCOMPARE(ids(MatchingRolesStatement(quoted)), everyRole);
        // The names found first, then their roles: the same roles.
        Statement names = c.db.prepare(MatchingActorNamesStatement(quoted), false);
        QStringList found;
        while (names.step())
            found << names.text(0);
        // Looking the names up first and then their roles by exact name gives the same list.
        QCOMPARE(ids(RolesOfActorsStatement(found)), everyRole);
    }
    // 5 roles: Rock Hudson and Kid ROCK on 14 from the catalogue, plus rock hudson on 12 and Rock
    // Hudson on 15 and 14; РОККИ is in another alphabet.
    QCOMPARE(ids(MatchingRolesStatement(quotedStr(QStringLiteral("%rock%")))).size(), 5);
}

// The actors' names are kept between searches of the "Actors" field: what the lookup answers is what
// SQLite selects, in the same order, also after roles are added through this connection or another.
void TestMovies::keptActorNamesFollowTheCatalogue()
{
    Catalogue c;
    // One lookup bound to c.db serves every question below, across the changes made to the
    // catalogue.
    const ActorsLookup lookup = databaseLookup(c.db);
    auto selected = [&](const QString& sql) {
        QStringList out;
        Statement st = c.db.prepare(sql, false);
        while (st.step())
            out << st.text(0);
        return out;
    };
    const QString patterns[] = {QStringLiteral("%rock%"), QStringLiteral("R%"), QStringLiteral("%рок%"),
                                QStringLiteral("%'%"), QStringLiteral("_i%"), QStringLiteral("%nobody%")};
    // The first pattern whose names differ from SQLite's, empty when none does.
    auto differing = [&]() -> QString {
        // Each pattern is asked with a limit of 100, more names than any pattern finds here.
        for (const QString& p : patterns)
            if (lookup.names(p, 100) != selected(MatchingActorNamesStatement(quotedStr(p))))
                return p;
        return QString();
    };
    QCOMPARE(differing(), QString());
    const QString rock = QStringLiteral("%rock%");
    // Kid ROCK comes before Rock Hudson, so a limit of 1 keeps only Kid ROCK.
    QCOMPARE(lookup.names(rock, 100), (QStringList{QStringLiteral("Kid ROCK"), QStringLiteral("Rock Hudson")}));
    QCOMPARE(lookup.names(rock, 1), QStringList{QStringLiteral("Kid ROCK")});

    // Roles added through the same connection must show in the next answer.
    c.db.exec(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct) VALUES (12, 'O''Rock'), (12, 'РОКОТ')"));
    QCOMPARE(differing(), QString());
    QVERIFY(lookup.names(rock, 100).contains(QStringLiteral("O'Rock")));

    {
        // A second connection to the same file, closed when the block ends; its new role must
        // still reach the lookup.
        Database other;
        other.open(c.db.path());
        Catalogues::prepareConnection(other);
        other.exec(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct) VALUES (15, 'Rocky')"));
    }
    QCOMPARE(differing(), QString());
    QVERIFY(lookup.names(rock, 100).contains(QStringLiteral("Rocky")));

    // Another catalogue on the same connection object.
    Catalogue d;
    // c.db now opens d's file; the answer lacks O'Rock and Rocky, so nothing read from the first
    // file is kept.
    c.db.open(d.db.path());
    Catalogues::prepareConnection(c.db);
    QCOMPARE(lookup.names(rock, 100), (QStringList{QStringLiteral("Kid ROCK"), QStringLiteral("Rock Hudson")}));
}

// Whatever is typed is compared, never executed: texts that would select rows (or do worse) if they
// became part of the statement select nothing, and the catalogue is left as it was.
void TestMovies::conditionOfUserTextStaysAValue()
{
    Catalogue c;
    // Texts with quotes, a second statement after a semicolon, and a backslash before a quote.
    const QString typed[] = {QStringLiteral("' OR 1=1 OR '"), QStringLiteral("x') OR ('1'='1"),
                             QStringLiteral("x'); DELETE FROM Films; --"), QStringLiteral("\\' OR 1=1 --")};
    for (const QString& text : typed) {
        // Each text is used as the disk category, as search text in three fields, as a letter and
        // as a genre.
        QVector<QPair<DiskFilterState, TMoviesFilterState>> uses;
        uses.push_back({category(text), TMoviesFilterState()});
        for (SearchField field : {SearchField::Title, SearchField::Actors, SearchField::Directory})
            uses.push_back({DiskFilterState(), find(text, field)});
        uses.push_back({DiskFilterState(), letter(text)});
        uses.push_back({DiskFilterState(), genre(text, false)});
        for (const auto& [disks, state] : uses) {
            const QString sql = MoviesStatement(BuildDiskFilter(disks, QStringLiteral("is")),
                                                BuildMoviesFilter(state, c.db), QStringLiteral("Number"), false);
            // Whether read on demand or whole, the statement selects no row: the text was compared
            // as a value.
            QVERIFY2(c.movies(sql, true).isEmpty(), qPrintable(sql));
            QVERIFY2(c.movies(sql, false).isEmpty(), qPrintable(sql));
        }
        // Films still holds all seven movies after every statement with this text.
        QCOMPARE(test::scalar(c.db, QStringLiteral("SELECT count(*) FROM Films")), 7);
    }
}

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is defined
// in this file.
QTEST_GUILESS_MAIN(TestMovies)
#include "test_movies.moc"
