// Verbs of the Movies page: the all-movies statement for a given disk filter, movie filters and sort,
// and the rows it selects.
#include "browseoptions.h"
#include "common.h"
#include "verbs.h"

#include "browse/diskfilter.h"
#include "browse/moviesfilter.h"
#include "browse/moviesstatement.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reelnook::cli {

// Puts the shared filter options ahead of a verb's own options. This way every verb that reads
// them through filterOptions offers the same names and help text, in the same order.
std::vector<Option> withFilterOptions(std::vector<Option> own)
{
    std::vector<Option> list{
        {"category", "NAME", "only the disks of this category"},
        {"type", "NAME", "only the disks of this type"},
        {"given-out", {}, "only the disks lent out"},
        {"on-hand", {}, "only the disks at home"},
        {"letter", "L", "only the movies whose searched field begins with the letter L"},
        {"find", "TEXT", "only the movies whose searched field holds TEXT"},
        {"field", "FIELD", "the field --letter and --find search: title (the default), original, production, "
                           "director, actors, directory or filename"},
        {"number", "N", "only the movies whose --number-field compares with N (-99 to 9999) as --compare says"},
        {"number-field", "FIELD", "the field --number compares: year (the default), size, rating, video-bitrate, "
                                  "audio-bitrate or audio-tracks"},
        {"compare", "OP", "how --number compares: <, >, = (the default), <>, >= or <="},
        {"genre", "NAME", "only the movies of this genre"},
        {"exclusion", {}, "with --genre: only the movies not of that genre"},
        {"mark", "yes|no", "only the movies marked, or not marked"},
    };
    // The verb's own options are appended after the filters, so they come last in the list.
    list.insert(list.end(), own.begin(), own.end());
    return list;
}

namespace {

// A choice among named values; throws Error naming the option and the choices.
template <typename T>
T choose(const QString& option, const QString& value, const QList<QPair<QString, T>>& choices)
{
    // Matching ignores case and takes the first name that fits; for example, "YES" for --mark
    // gives true. The names are collected during the scan so that a failed match can list every
    // choice in order.
    QStringList names;
    for (const auto& c : choices) {
        if (c.first.compare(value, Qt::CaseInsensitive) == 0)
            return c.second;
        names << c.first;
    }
    throw Error(QStringLiteral("%1 takes one of %2, not \"%3\"").arg(option, names.join(QStringLiteral(", ")), value));
}

} // namespace

FilterOptions filterOptions(const Args& args)
{
    FilterOptions o;
    o.disks.byCategory = args.isSet("category");
    o.disks.category = args.value("category");
    o.disks.byType = args.isSet("type");
    o.disks.type = args.value("type");
    // Either presence option turns the presence filter on, and givenOut says which one was given.
    // For example, --on-hand alone gives byPresence true and givenOut false.
    const bool out = args.isSet("given-out");
    const bool home = args.isSet("on-hand");
    if (out && home)
        throw Error(QStringLiteral("--given-out and --on-hand exclude each other"));
    o.disks.byPresence = out || home;
    o.disks.givenOut = out;

    TMoviesFilterState& m = o.movies;
    // Each filter group is switched on only by its own options. A group with none of them given
    // stays off, whatever defaults its values hold.
    const bool letter = args.isSet("letter"), find = args.isSet("find"), field = args.isSet("field");
    m.FilterLetter = args.value("letter");
    m.findText = args.value("find");
    const QString fieldName = args.value("field");
    if (letter && find)
        throw Error(QStringLiteral("--letter and --find exclude each other"));
    // This counts code points, not UTF-16 units, so a letter outside the Basic Multilingual Plane
    // counts as one character. Both "ab" and an empty value are refused.
    if (letter && QStringView(m.FilterLetter).toUcs4().size() != 1)
        throw Error(QStringLiteral("--letter takes one character, not \"%1\"").arg(m.FilterLetter));
    // Without --field, searchField keeps the value that TMoviesFilterState starts with.
    if (field)
        m.searchField = choose<SearchField>(QStringLiteral("--field"), fieldName,
                                            {{QStringLiteral("title"), SearchField::Title},
                                             {QStringLiteral("original"), SearchField::OriginalTitle},
                                             {QStringLiteral("production"), SearchField::Production},
                                             {QStringLiteral("director"), SearchField::Director},
                                             {QStringLiteral("actors"), SearchField::Actors},
                                             {QStringLiteral("directory"), SearchField::Directory},
                                             {QStringLiteral("filename"), SearchField::Filename}});
    // The alphabetic filter is on when any of its three options is given, even --field alone with
    // no letter or text.
    m.alphaOn = letter || find || field;

    const bool number = args.isSet("number"), numberField = args.isSet("number-field"),
               compare = args.isSet("compare");
    const QString numberText = args.value("number");
    const QString numberFieldName = args.value("number-field");
    const QString compareText = args.value("compare");
    // toInt refuses text that is not a number, and the range check follows. For example, "100000"
    // and "-100" are both refused.
    if (number) {
        m.number = toInt(numberText, QStringLiteral("--number"));
        if (m.number < -99 || m.number > 9999)
            throw Error(QStringLiteral("--number takes a whole number from -99 to 9999, not %1").arg(numberText));
    }
    if (numberField)
        m.numericField = choose<NumericField>(QStringLiteral("--number-field"), numberFieldName,
                                              {{QStringLiteral("year"), NumericField::Year},
                                               {QStringLiteral("size"), NumericField::Size},
                                               {QStringLiteral("rating"), NumericField::Rating},
                                               {QStringLiteral("video-bitrate"), NumericField::VideoBitrate},
                                               {QStringLiteral("audio-bitrate"), NumericField::AudioBitrate},
                                               {QStringLiteral("audio-tracks"), NumericField::AudioTracks}});
    if (compare)
        m.comparison = choose<Comparison>(QStringLiteral("--compare"), compareText,
                                          {{QStringLiteral("<"), Comparison::Less},
                                           {QStringLiteral(">"), Comparison::More},
                                           {QStringLiteral("="), Comparison::Equal},
                                           {QStringLiteral("<>"), Comparison::NotEqual},
                                           {QStringLiteral(">="), Comparison::MoreEqual},
                                           {QStringLiteral("<="), Comparison::LessEqual}});
    // As with the letter filter, --compare or --number-field alone turns the numeric filter on.
    // m.number then keeps its starting value.
    m.numberOn = number || numberField || compare;

    m.genresOn = args.isSet("genre");
    m.genre = args.value("genre");
    m.exclusion = args.isSet("exclusion");
    // --exclusion only changes how --genre filters, so it is refused on its own rather than
    // quietly ignored.
    if (m.exclusion && !m.genresOn)
        throw Error(QStringLiteral("--exclusion needs --genre"));

    const bool mark = args.isSet("mark");
    const QString markText = args.value("mark");
    if (mark)
        m.marked = choose<bool>(QStringLiteral("--mark"), markText,
                                {{QStringLiteral("yes"), true}, {QStringLiteral("no"), false}});
    // markOn follows only --mark, and marked is changed only when that option names a valid
    // choice.
    m.markOn = mark;
    return o;
}

namespace {

// The filter settings, the sort and the output form given as options; the catalogue is what is left.
struct BrowseOptions : FilterOptions
{
    // With no --sort or --asc, movies are sorted by Number in descending order.
    QString sort = QStringLiteral("Number");
    bool ascending = false;
    bool json = false;
    QString catalogue;
};

BrowseOptions browseOptions(const Args& args)
{
    BrowseOptions o;
    // The filter part is filled by filterOptions, so these verbs get the same checks and errors as
    // every other verb that filters.
    static_cast<FilterOptions&>(o) = filterOptions(args);
    o.json = args.isSet("json");
    const QString sort = args.value("sort");
    if (args.isSet("sort")) {
        // The field enters the statement as it is: only the grid's own fields are taken.
        o.sort = MoviesSortField(sort);
        // MoviesSortField gives an empty string for any name that is not a grid column. That case
        // is refused, and the message lists the accepted columns.
        if (o.sort.isEmpty())
            throw Error(QStringLiteral("--sort takes a column of the Movies grid (%1), not \"%2\"")
                            .arg(MoviesGridFields().join(QStringLiteral(", ")), sort));
    }
    o.ascending = args.isSet("asc");
    o.catalogue = args.positional(0);
    return o;
}

// Shared by both verbs. The disk filter is built with "is" as its comparison text, and the movie
// filter needs the open database of dm.
QStringList statementLines(const BrowseOptions& o, TdmSource& dm)
{
    return MoviesStatementLines(BuildDiskFilter(o.disks, QStringLiteral("is")),
                                BuildMoviesFilter(o.movies, dm.database()), o.sort, o.ascending);
}

} // namespace

// The sort is fixed to Number descending here, because only the condition line of the statement is
// kept.
QString FilterOptions::conditionLine(TdmSource& dm) const
{
    return MoviesConditionLine(MoviesStatement(BuildDiskFilter(disks, QStringLiteral("is")),
                                               BuildMoviesFilter(movies, dm.database()), QStringLiteral("Number"),
                                               false));
}

namespace {

// The options of both verbs: the filters, the sort and the output form.
std::vector<Option> browseOptionList()
{
    return withFilterOptions(
        {{"sort", "FIELD", QStringLiteral("sort by this column of the Movies grid (Number unless given): %1")
                               .arg(MoviesGridFields().join(QStringLiteral(", ")))},
         {"asc", {}, "sort in ascending order (descending unless given)"},
         {"json", {}, "print JSON"}});
}

// Prints the statement text without running it. The catalogue is still opened, because the movie
// filter is built against its database.
Register statement({.name = "movies-statement",
                    .summary = "print the all-movies statement of the Movies page for the given filters and sort "
                               "(its lines as they are, or --json)",
                    .args = {{"CATALOGUE", kCatalogueHelp}},
                    .options = browseOptionList(),
                    .run = [](const Args& a, Io& io) {
                        const BrowseOptions o = browseOptions(a);
                        TdmSource dm;
                        dm.openCatalogue(cataloguePath(o.catalogue), TOpenFor::Reading);
                        const QStringList lines = statementLines(o, dm);
                        if (o.json) {
                            printJson(QJsonDocument(QJsonObject{{QStringLiteral("lines"),
                                                                 QJsonArray::fromStringList(lines)}}),
                                      io);
                            return 0;
                        }
                        // Each line goes through terminalSafe as a cell, while --json passes the
                        // lines as they are inside the array.
                        for (const QString& line : lines)
                            io.out << terminalSafe(line, Shown::Cell) << '\n';
                        return 0;
                    }});

Register allMovies({.name = "all-movies",
                    .summary = "list every movie with its disk as the Movies page shows them, through the given "
                               "filters and sort (a disk without movies is one row)",
                    .args = {{"CATALOGUE", kCatalogueHelp}},
                    .options = browseOptionList(),
                    .run = [](const Args& a, Io& io) {
                        const BrowseOptions o = browseOptions(a);
                        TdmSource dm;
                        dm.openCatalogue(cataloguePath(o.catalogue), TOpenFor::Reading);
                        // The dataset is closed before its text is replaced, so that open() runs
                        // the newly built statement.
                        TDataSet* q = dm.qwMovies;
                        q->close();
                        q->setSql(statementLines(o, dm).join(QLatin1Char('\n')));
                        q->open();
                        // The disk and movie Ids lead each row, followed by the grid's columns in
                        // the grid's order.
                        QStringList fields{QStringLiteral("Disks.Id"), QStringLiteral("Films.Id")};
                        fields << MoviesGridFields();
                        printRows(q, fields, o.json, io);
                        return 0;
                    }});

} // namespace
} // namespace reelnook::cli
