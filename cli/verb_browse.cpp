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

QString filterOptionsUsage()
{
    return QStringLiteral("[--category NAME] [--type NAME] [--given-out|--on-hand] [--letter L|--find TEXT] "
                          "[--field title|original|production|director|actors|directory|filename] "
                          "[--number N] [--number-field year|size|rating|video-bitrate|audio-bitrate|audio-tracks] "
                          "[--compare <|>|=|<>|>=|<=] [--genre NAME [--exclusion]] [--mark yes|no]");
}

namespace {

const QString kOptions = QStringLiteral("CATALOGUE ") + filterOptionsUsage() + QStringLiteral(" [--sort FIELD] [--asc] [--json]");

// A choice among named values; throws Error naming the option and the choices.
template <typename T>
T choose(const QString& option, const QString& value, const QList<QPair<QString, T>>& choices)
{
    QStringList names;
    for (const auto& c : choices) {
        if (c.first.compare(value, Qt::CaseInsensitive) == 0)
            return c.second;
        names << c.first;
    }
    throw Error(QStringLiteral("%1 takes one of %2, not \"%3\"").arg(option, names.join(QStringLiteral(", ")), value));
}

} // namespace

void takeFilterOptions(QStringList& args, FilterOptions& o)
{
    o.disks.category = takeOption(args, QStringLiteral("--category"), &o.disks.byCategory);
    o.disks.type = takeOption(args, QStringLiteral("--type"), &o.disks.byType);
    const bool out = takeFlag(args, QStringLiteral("--given-out"));
    const bool home = takeFlag(args, QStringLiteral("--on-hand"));
    if (out && home)
        throw Error(QStringLiteral("--given-out and --on-hand exclude each other"));
    o.disks.byPresence = out || home;
    o.disks.givenOut = out;

    TMoviesFilterState& m = o.movies;
    bool letter = false, find = false, field = false;
    m.FilterLetter = takeOption(args, QStringLiteral("--letter"), &letter);
    m.findText = takeOption(args, QStringLiteral("--find"), &find);
    const QString fieldName = takeOption(args, QStringLiteral("--field"), &field);
    if (letter && find)
        throw Error(QStringLiteral("--letter and --find exclude each other"));
    if (letter && QStringView(m.FilterLetter).toUcs4().size() != 1)
        throw Error(QStringLiteral("--letter takes one character, not \"%1\"").arg(m.FilterLetter));
    if (field)
        m.searchField = choose<SearchField>(QStringLiteral("--field"), fieldName,
                                            {{QStringLiteral("title"), SearchField::Title},
                                             {QStringLiteral("original"), SearchField::OriginalTitle},
                                             {QStringLiteral("production"), SearchField::Production},
                                             {QStringLiteral("director"), SearchField::Director},
                                             {QStringLiteral("actors"), SearchField::Actors},
                                             {QStringLiteral("directory"), SearchField::Directory},
                                             {QStringLiteral("filename"), SearchField::Filename}});
    m.alphaOn = letter || find || field;

    bool number = false, numberField = false, compare = false;
    const QString numberText = takeOption(args, QStringLiteral("--number"), &number);
    const QString numberFieldName = takeOption(args, QStringLiteral("--number-field"), &numberField);
    const QString compareText = takeOption(args, QStringLiteral("--compare"), &compare);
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
    m.numberOn = number || numberField || compare;

    m.genre = takeOption(args, QStringLiteral("--genre"), &m.genresOn);
    m.exclusion = takeFlag(args, QStringLiteral("--exclusion"));
    if (m.exclusion && !m.genresOn)
        throw Error(QStringLiteral("--exclusion needs --genre"));

    bool mark = false;
    const QString markText = takeOption(args, QStringLiteral("--mark"), &mark);
    if (mark)
        m.marked = choose<bool>(QStringLiteral("--mark"), markText,
                                {{QStringLiteral("yes"), true}, {QStringLiteral("no"), false}});
    m.markOn = mark;
}

namespace {

// The filter settings, the sort and the output form given as options; the catalogue is what is left.
struct BrowseOptions : FilterOptions
{
    QString sort = QStringLiteral("Number");
    bool ascending = false;
    bool json = false;
    QString catalogue;
};

BrowseOptions takeBrowseOptions(const QStringList& a, const QString& verb)
{
    QStringList args = a;
    BrowseOptions o;
    const QString usage = verb + QLatin1Char(' ') + kOptions;
    o.json = takeFlag(args, QStringLiteral("--json"));
    takeFilterOptions(args, o);

    bool sorted = false;
    const QString sort = takeOption(args, QStringLiteral("--sort"), &sorted);
    if (sorted) {
        // The field enters the statement as it is: only the grid's own fields are taken.
        o.sort = MoviesSortField(sort);
        if (o.sort.isEmpty())
            throw Error(QStringLiteral("--sort takes a column of the Movies grid (%1), not \"%2\"")
                            .arg(MoviesGridFields().join(QStringLiteral(", ")), sort));
    }
    o.ascending = takeFlag(args, QStringLiteral("--asc"));

    expectArgs(args, 1, 1, usage);
    o.catalogue = args[0];
    return o;
}

QStringList statementLines(const BrowseOptions& o, TdmSource& dm)
{
    return MoviesStatementLines(BuildDiskFilter(o.disks, QStringLiteral("is")),
                                BuildMoviesFilter(o.movies, dm.database()), o.sort, o.ascending);
}

} // namespace

QString FilterOptions::conditionLine(TdmSource& dm) const
{
    return MoviesConditionLine(MoviesStatement(BuildDiskFilter(disks, QStringLiteral("is")),
                                               BuildMoviesFilter(movies, dm.database()), QStringLiteral("Number"),
                                               false));
}

namespace {

Register statement({QStringLiteral("movies-statement"), kOptions,
                    QStringLiteral("print the all-movies statement of the Movies page for the given filters and sort "
                                   "(its lines as they are, or --json)"),
                    [](const QStringList& a, Io& io) {
                        const BrowseOptions o = takeBrowseOptions(a, QStringLiteral("movies-statement"));
                        TdmSource dm;
                        dm.openCatalogue(cataloguePath(o.catalogue));
                        const QStringList lines = statementLines(o, dm);
                        if (o.json) {
                            printJson(QJsonDocument(QJsonObject{{QStringLiteral("lines"),
                                                                 QJsonArray::fromStringList(lines)}}),
                                      io);
                            return 0;
                        }
                        for (const QString& line : lines)
                            io.out << terminalSafe(line, Shown::Cell) << '\n';
                        return 0;
                    }});

Register allMovies({QStringLiteral("all-movies"), kOptions,
                    QStringLiteral("list every movie with its disk as the Movies page shows them, through the given "
                                   "filters and sort (a disk without movies is one row)"),
                    [](const QStringList& a, Io& io) {
                        const BrowseOptions o = takeBrowseOptions(a, QStringLiteral("all-movies"));
                        TdmSource dm;
                        dm.openCatalogue(cataloguePath(o.catalogue));
                        TDataSet* q = dm.qwMovies;
                        q->close();
                        q->setSql(statementLines(o, dm).join(QLatin1Char('\n')));
                        q->open();
                        QStringList fields{QStringLiteral("Disks.Id"), QStringLiteral("Films.Id")};
                        fields << MoviesGridFields();
                        printRows(q, fields, o.json, io);
                        return 0;
                    }});

} // namespace
} // namespace reelnook::cli
