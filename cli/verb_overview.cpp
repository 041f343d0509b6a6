// Verbs of the collection overview: the movies held more than once, and the figures of the charts.
#include "common.h"
#include "verbs.h"

#include "browse/diskfilter.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "overview/duplicates.h"
#include "overview/figures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reelnook::cli {
namespace {

// A null value becomes JSON null rather than 0, so a movie without a year gets "year": null; any
// other value is turned into a 64-bit integer, for example a year of 1999 gives 1999.
QJsonValue jsonOf(const QVariant& v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toLongLong());
}

// Text columns go through terminalSafe in its cell mode before they reach the tab-separated table.
QString cell(const QString& text)
{
    return terminalSafe(text, Shown::Cell);
}

// A null value gives an empty column instead of "0", so a movie without a year leaves that column
// blank; a QString argument picks the overload above instead.
QString cell(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The run lambda checks --by, opens the catalogue read-only, asks Duplicates::Find for the groups
// and prints them either as JSON or as one table row per movie.
Register duplicates(
    {.name = "duplicates",
     .summary = "the groups of movies held more than once, as \"Find duplicates...\" finds them: by the same title "
                "(main or original, letter case aside) and year (the default), or by the same file name and size on "
                "different disks; groups marked \"Not a duplicate\" are left out",
     .args = {{"CATALOGUE", kCatalogueHelp}},
     .options = {{"by", "TEST", "title (the same title and year, the default) or file (the same file name and size "
                                "on different disks)"},
                 {"json", {}, "print a JSON array of groups, each with its movies"}},
     .run = [](const Args& args, Io& io) {
         const bool json = args.isSet("json");
         // Title is the default; --by is parsed only when given, and an unknown key makes
         // testFromKey return false, so the user's text is echoed back through terminalSafe in
         // message mode.
         Duplicates::Test test = Duplicates::Test::Title;
         if (args.isSet("by") && !Duplicates::testFromKey(args.value("by"), &test))
             args.fail(QStringLiteral("--by takes title or file, not \"%1\"").arg(terminalSafe(args.value("by"), Shown::Message)));
         TdmSource dm;
         // All options are checked before this point, so a bad --by never opens the catalogue.
         dm.openCatalogue(cataloguePath(args.positional(0)), TOpenFor::Reading);
         const QVector<Duplicates::Group> groups = Duplicates::Find(dm.database(), test);
         if (json) {
             QJsonArray out;
             // Each group becomes an object whose only key is "movies"; groups keep the order Find
             // returns them in.
             for (const Duplicates::Group& g : groups) {
                 QJsonArray movies;
                 // The disk number, year and size pass through jsonOf, so missing values come out
                 // as null; lentTo is null unless the movie is lent.
                 for (const Duplicates::Movie& m : g.movies)
                     movies.append(QJsonObject{{QStringLiteral("movie"), m.id},
                                               {QStringLiteral("diskId"), m.diskId},
                                               {QStringLiteral("disk"), jsonOf(m.diskNumber)},
                                               {QStringLiteral("diskName"), m.diskName},
                                               {QStringLiteral("title"), m.title},
                                               {QStringLiteral("originalTitle"), m.originalTitle},
                                               {QStringLiteral("year"), jsonOf(m.year)},
                                               {QStringLiteral("path"), m.path},
                                               {QStringLiteral("file"), m.fileName},
                                               {QStringLiteral("size"), jsonOf(m.fileSize)},
                                               {QStringLiteral("lentTo"), m.lent() ? QJsonValue(m.borrower) : QJsonValue()}});
                 out.append(QJsonObject{{QStringLiteral("movies"), movies}});
             }
             // Returning here keeps the table below from being printed after the JSON.
             printJson(QJsonDocument(out), io);
             return 0;
         }
         // The column order of this header must match the row written below it.
         io.out << "group\tdisk\tdisk name\tmovie\ttitle\toriginal title\tyear\tfile\tsize\tlent to\n";
         // The group number starts at 1 and grows once per group, so every movie of the first
         // group shows 1 and every movie of the second group shows 2.
         int n = 0;
         for (const Duplicates::Group& g : groups) {
             ++n;
             for (const Duplicates::Movie& m : g.movies)
                 io.out << n << '\t' << cell(m.diskNumber) << '\t' << cell(m.diskName) << '\t' << m.id << '\t'
                        << cell(m.title) << '\t' << cell(m.originalTitle) << '\t' << cell(m.year) << '\t'
                        << cell(m.path + m.fileName) << '\t' << cell(m.fileSize) << '\t' << cell(m.borrower) << '\n';
         }
         return 0;
     }});

// The run lambda turns the disk options into a DiskFilterState, opens the catalogue read-only and
// passes the filter built by BuildDiskFilter to CountOverview, then prints the figures as one JSON
// object or as bracketed text sections.
Register stats(
    {.name = "stats",
     .summary = "the figures of \"Collection overview\": movies by year and decade, by genre and by disk type, the "
                "disks' fill against their type's capacity, the 20 actors in most movies and the disks lent with the "
                "days since; the disk options count only the disks they keep, as the bottom bar's filters do",
     .args = {{"CATALOGUE", kCatalogueHelp}},
     .options = {{"category", "NAME", "only the disks of this category"},
                 {"type", "NAME", "only the disks of this type"},
                 {"given-out", {}, "only the disks lent to a friend"},
                 {"on-hand", {}, "only the disks at home (not with --given-out)"},
                 {"json", {}, "print one JSON object"}},
     .run = [](const Args& args, Io& io) {
         const bool json = args.isSet("json");
         DiskFilterState filter;
         // Each filter keeps a flag telling whether it is on next to its value; the value is read
         // even when the option is absent.
         filter.byCategory = args.isSet("category");
         filter.category = args.value("category");
         filter.byType = args.isSet("type");
         filter.type = args.value("type");
         const bool out = args.isSet("given-out");
         const bool home = args.isSet("on-hand");
         // Both presence options at once are refused.
         if (out && home)
             args.fail(QStringLiteral("--given-out and --on-hand exclude each other"));
         // The presence filter is on for either option, and givenOut then chooses the side:
         // --on-hand gives byPresence true with givenOut false, --given-out gives both true.
         filter.byPresence = out || home;
         filter.givenOut = out;
         TdmSource dm;
         dm.openCatalogue(cataloguePath(args.positional(0)), TOpenFor::Reading);
         // The current time is read once and handed to CountOverview, which takes it as the point
         // the days since lending are counted to.
         const QDateTime now = QDateTime::currentDateTime();
         const TOverviewFigures f = CountOverview(dm.database(), BuildDiskFilter(filter, QStringLiteral("is")), now);
         const QVector<qint64> bands = f.fillBands();
         // Bands 0 to 9 are ten-percent steps, 10 is "over" and any other index is "unknown": band
         // 3 gives "30-40%", band 10 gives "over" and band 11 gives "unknown".
         auto bandName = [](int b) {
             return b < 10 ? QStringLiteral("%1-%2%").arg(b * 10).arg(b * 10 + 10)
                           : b == 10 ? QStringLiteral("over") : QStringLiteral("unknown");
         };
         if (json) {
             QJsonObject years, decades, bandsJson;
             // JSON object keys must be strings, so each year such as 1994 becomes the key "1994".
             for (auto it = f.moviesByYear.cbegin(); it != f.moviesByYear.cend(); ++it)
                 years.insert(QString::number(it.key()), it.value());
             const QMap<int, qint64> byDecade = f.moviesByDecade();
             for (auto it = byDecade.cbegin(); it != byDecade.cend(); ++it)
                 decades.insert(QString::number(it.key()), it.value());
             // The bands are keyed by bandName instead of being stored as an array.
             for (int b = 0; b < bands.size(); ++b)
                 bandsJson.insert(bandName(b), bands[b]);
             QJsonArray genres, types, fill, actors, lent;
             for (const auto& g : f.moviesByGenre)
                 genres.append(QJsonObject{{QStringLiteral("genre"), g.name}, {QStringLiteral("movies"), g.count}});
             for (const auto& t : f.byDiskType)
                 types.append(QJsonObject{{QStringLiteral("type"), t.type},
                                          {QStringLiteral("disks"), t.disks},
                                          {QStringLiteral("movies"), t.movies}});
             // An unknown capacity comes out as null through jsonOf, while usedMb is written as it
             // is.
             for (const auto& d : f.fill)
                 fill.append(QJsonObject{{QStringLiteral("diskId"), d.diskId},
                                         {QStringLiteral("disk"), jsonOf(d.number)},
                                         {QStringLiteral("name"), d.name},
                                         {QStringLiteral("type"), d.type},
                                         {QStringLiteral("usedMb"), d.usedMb},
                                         {QStringLiteral("capacityMb"), jsonOf(d.capacityMb)}});
             for (const auto& c : f.topActors)
                 actors.append(QJsonObject{{QStringLiteral("actor"), c.name}, {QStringLiteral("movies"), c.count}});
             // An invalid lending date and a negative day count both become null instead of being
             // printed.
             for (const auto& l : f.lent)
                 lent.append(QJsonObject{
                     {QStringLiteral("diskId"), l.diskId},
                     {QStringLiteral("disk"), jsonOf(l.number)},
                     {QStringLiteral("name"), l.name},
                     {QStringLiteral("lentTo"), l.borrower},
                     {QStringLiteral("since"), l.since.isValid() ? QJsonValue(l.since.toString(Qt::ISODate)) : QJsonValue()},
                     {QStringLiteral("days"), l.days < 0 ? QJsonValue() : QJsonValue(l.days)}});
             printJson(QJsonDocument(QJsonObject{{QStringLiteral("disks"), f.disks},
                                                 {QStringLiteral("movies"), f.movies},
                                                 {QStringLiteral("moviesByYear"), years},
                                                 {QStringLiteral("moviesWithoutYear"), f.moviesWithoutYear},
                                                 {QStringLiteral("moviesByDecade"), decades},
                                                 {QStringLiteral("moviesByGenre"), genres},
                                                 {QStringLiteral("moviesWithoutGenre"), f.moviesWithoutGenre},
                                                 {QStringLiteral("byDiskType"), types},
                                                 {QStringLiteral("fill"), fill},
                                                 {QStringLiteral("fillBands"), bandsJson},
                                                 {QStringLiteral("topActors"), actors},
                                                 {QStringLiteral("lent"), lent}}),
                       io);
             return 0;
         }
         // The text sections come in a different order than the JSON keys: decades come before
         // years.
         io.out << "disks\t" << f.disks << "\nmovies\t" << f.movies << "\n\n[decades]\n";
         const QMap<int, qint64> byDecade = f.moviesByDecade();
         for (auto it = byDecade.cbegin(); it != byDecade.cend(); ++it)
             io.out << it.key() << "s\t" << it.value() << '\n';
         io.out << "no year\t" << f.moviesWithoutYear << "\n\n[years]\n";
         for (auto it = f.moviesByYear.cbegin(); it != f.moviesByYear.cend(); ++it)
             io.out << it.key() << '\t' << it.value() << '\n';
         io.out << "\n[genres]\n";
         for (const auto& g : f.moviesByGenre)
             io.out << cell(g.name) << '\t' << g.count << '\n';
         io.out << "no genre\t" << f.moviesWithoutGenre << "\n\n[disk types]\ntype\tdisks\tmovies\n";
         for (const auto& t : f.byDiskType)
             io.out << cell(t.type) << '\t' << t.disks << '\t' << t.movies << '\n';
         io.out << "\n[fill]\n";
         // The text output shows only the band counts; the fill of each disk is listed only in the
         // JSON output.
         for (int b = 0; b < bands.size(); ++b)
             io.out << bandName(b) << '\t' << bands[b] << '\n';
         io.out << "\n[actors]\n";
         for (const auto& c : f.topActors)
             io.out << cell(c.name) << '\t' << c.count << '\n';
         // An invalid date and a negative day count leave empty columns, matching the nulls of the
         // JSON output.
         io.out << "\n[lent]\ndisk\tname\tlent to\tsince\tdays\n";
         for (const auto& l : f.lent)
             io.out << cell(l.number) << '\t' << cell(l.name) << '\t' << cell(l.borrower) << '\t'
                    << (l.since.isValid() ? l.since.toString(QStringLiteral("yyyy-MM-dd")) : QString()) << '\t'
                    << (l.days < 0 ? QString() : QString::number(l.days)) << '\n';
         return 0;
     }});

} // namespace
} // namespace reelnook::cli
