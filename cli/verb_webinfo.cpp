// Verb on the movie sites: search a site for a title, list what it found, read a chosen card and print
// the values the info window would show; optionally apply chosen fields to a movie. The same readers and
// the same HTTP client as "Get information" > "from Internet...".
#include "common.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/paths.h"
#include "webinfo/secretstore.h"
#include "catalogue/settings.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "progress.h"
#include "webinfo/fetchall.h"
#include "webinfo/httpclient.h"
#include "webinfo/site.h"
#include "webinfo/sites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reelnook::cli {
namespace {

// The fields printed and put into the JSON "values", in this order; the picture is reported apart.
constexpr TInfoKind kKinds[] = {TInfoKind::ikOriginalTitle, TInfoKind::ikProduction, TInfoKind::ikDirector,
                                TInfoKind::ikActors,        TInfoKind::ikGenres,     TInfoKind::ikYear,
                                TInfoKind::ikDescription};

// The site name is matched without regard to case. Any other name goes to args.fail with the three
// accepted names.
TSiteKind siteKind(const QString& name, const Args& args)
{
    if (name.compare(QLatin1String("videoguide"), Qt::CaseInsensitive) == 0)
        return TSiteKind::VideoGuide;
    if (name.compare(QLatin1String("sharereactor"), Qt::CaseInsensitive) == 0)
        return TSiteKind::Sharereactor;
    if (name.compare(QLatin1String("tmdb"), Qt::CaseInsensitive) == 0)
        return TSiteKind::Tmdb;
    args.fail(QStringLiteral("unknown site \"%1\": videoguide, sharereactor or tmdb").arg(terminalSafe(name, Shown::Message)));
}

// The key of The Movie Database: REELNOOK_TMDB_TOKEN, else the one the site dialog keeps in the desktop's
// secret store. Never an option: other users would see it in the list of processes.
QString tmdbKey(TSiteKind kind)
{
    // Only The Movie Database takes a key, so for the other sites neither the environment nor the
    // secret store is read.
    if (kind != TSiteKind::Tmdb)
        return {};
    // The variable is trimmed, so one holding only spaces counts as unset and the stored key is
    // tried instead.
    const QString fromEnvironment = qEnvironmentVariable(sites::kTmdbKeyVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString stored = tmdbsecret::read().trimmed();
    // A missing key is reported before any request is made, and the message names both ways to
    // give one.
    if (stored.isEmpty())
        throw Error(QStringLiteral("The Movie Database needs your API key or API read access token: set %1, or enter it "
                                   "in the site dialog of the program")
                        .arg(QString::fromLatin1(sites::kTmdbKeyVariable)));
    return stored;
}

// Turns --proxy and --proxy-user into proxy settings. An empty --proxy returns the settings as
// default-constructed, and the user is ignored.
TProxySettings proxyOption(const QString& proxy, const QString& user)
{
    TProxySettings p;
    if (proxy.isEmpty())
        return p;
    // Splits at the last colon, so a host that contains colons keeps them: "::1:3128" gives server
    // "::1" and port 3128.
    const qsizetype colon = proxy.lastIndexOf(QLatin1Char(':'));
    // -1 means no colon, and 0 means an empty host, as in ":3128"; both are rejected.
    if (colon <= 0)
        throw Error(QStringLiteral("--proxy takes HOST:PORT"));
    p.use = true;
    p.server = proxy.left(colon);
    p.port = toInt(proxy.mid(colon + 1), QStringLiteral("the proxy port"));
    // toInt accepts any integer, so 0 or 70000 would pass it; this check holds the port to
    // 1..65535.
    if (p.port < 1 || p.port > 65535)
        throw Error(QStringLiteral("the proxy port %1 is not a port number: it is from 1 to 65535").arg(p.port));
    p.user = user;
    // Never on the command line, where other users see it.
    p.password = qEnvironmentVariable("REELNOOK_PROXY_PASSWORD");
    return p;
}

// The fields a list names ("Year,Genres,Picture"), by kind and the picture; Error for a name that is
// none of them.
void namedFields(const QString& list, std::array<bool, kInfoKindCount>& kinds, bool& picture)
{
    // Empty parts are dropped, and every name is trimmed and lowered, so " Year,,genres " reads as
    // "year" and "genres".
    QStringList names = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& n : names)
        n = n.trimmed().toLower();
    // removeAll drops every copy of a name, so a list like "Year,year" counts once, and whatever
    // is left afterwards names no known field.
    const auto known = [&](const QString& key) { return names.removeAll(key.toLower()) > 0; };
    // Every kind is set, named or not, so the kinds the list leaves out are cleared:
    // "Year,Picture" leaves only ikYear and the picture checked.
    for (int k = 0; k < kInfoKindCount; ++k)
        kinds[k] = known(InfoKindKey(TInfoKind(k)));
    picture = known(QStringLiteral("Picture"));
    if (!names.isEmpty())
        throw Error(QStringLiteral("unknown field \"%1\"; the fields are OriginalTitle, Year, Director, Actors, "
                                   "Production, Genres, Description, Picture")
                        .arg(terminalSafe(names.first(), Shown::Message)));
}

// Applies "--fields" to the values: the kinds named stay checked, the others are cleared.
void chooseFields(TInfoValues& values, const QString& list)
{
    // An empty --fields leaves the checks exactly as the values came with them.
    if (!list.isEmpty())
        namedFields(list, values.checked, values.pictureChecked);
}

// The language a site is asked in: --language, else the interface language the window was left in.
QString siteLanguage(const Args& args, const TSettings& settings)
{
    // The saved interface language, stored under group "fmDisks" and key "Lang".
    if (!args.isSet("language"))
        return Language::fromSetting(settings.readString(QStringLiteral("fmDisks"), QStringLiteral("Lang")));
    QString code = args.value("language").trimmed().toLower();
    // "uk" is taken as a second spelling of "ua".
    if (code == QLatin1String("uk"))
        code = QStringLiteral("ua");
    if (code != QLatin1String("en") && code != QLatin1String("ru") && code != QLatin1String("ua"))
        args.fail(QStringLiteral("--language takes en, ru or ua, not \"%1\"").arg(args.value("language")));
    return code;
}

// Runs the fetch verb. It checks every option before any request is made, then builds the site and
// gives it recorders in place of the pick and info windows. Search drives those recorders, then
// the first list and the values read are printed. Only with --apply is a catalogue opened and
// written.
int fetch(const Args& args, Io& io)
{
    const bool json = args.isSet("json");
    const QString proxy = args.value("proxy");
    const QString proxyUser = args.value("proxy-user");
    const bool applying = args.isSet("apply"), byMovie = args.isSet("movie"), byDisk = args.isSet("disk");
    const QString catalogue = args.value("apply");
    const QString movie = args.value("movie");
    const QString disk = args.value("disk");
    const QString fields = args.value("fields");
    const QString title = args.positional(1);
    const TSiteKind kind = siteKind(args.positional(0), args);
    const bool withYear = args.isSet("year");
    // Without --year the year is 0, which is what Search is given when there is none.
    const int year = withYear ? toInt(args.value("year"), QStringLiteral("the year")) : 0;
    if (withYear && (year < 1 || year > 9999))
        throw Error(QStringLiteral("the year %1 is not a year").arg(year));
    // Without --pick the index is 0, so choose returns -1 and the first list is cancelled, which
    // means no card is read. "--pick 3" chooses index 2.
    const int pickIndex = args.isSet("pick") ? toInt(args.value("pick"), QStringLiteral("the entry to pick")) : 0;
    // --apply needs exactly one target: both --movie and --disk fail, and so does neither.
    if (applying && byMovie == byDisk)
        args.fail(QStringLiteral("--apply needs either --movie or --disk"));

    TSettings settings;
    settings.load(AppPaths::settingsFile());
    // tmdbKey runs here, so a missing key stops the verb before any network request.
    const std::unique_ptr<TSite> site = sites::MakeSite(kind, settings, tmdbKey(kind), siteLanguage(args, settings));
    THttpClient http;
    http.setProxy(proxyOption(proxy, proxyUser));
    http.setTimeLimit(sites::RequestTimeLimit(settings));
    TPickRecorder pickList(http);
    // The entries are numbered from 1 in the order listed, headings included; the first pick of the
    // fetch takes --pick, any later one is cancelled. A heading chooses nothing.
    pickList.choose = [&](const QList<TPickRecorder::Entry>&) {
        // The list being chosen from is already recorded when choose runs, so a count of 1 means
        // this is the first list of the fetch.
        return pickList.picks().size() == 1 ? pickIndex - 1 : -1;
    };
    TInfoRecorder info;
    // The site reports what it found and read to these recorders, as it would to the windows.
    site->PickWindow = &pickList;
    site->InfoWindow = &info;
    site->Search(title, year);
    // Copied after Search, so later checks and field choices change this copy and leave the
    // recorder's values alone.
    TInfoValues values = info.values;

    // Only the first list is printed; value(0) gives an empty list when the site showed none.
    const QList<TPickRecorder::Entry> shown = pickList.picks().value(0);
    if (json) {
        QJsonArray list;
        for (qsizetype i = 0; i < shown.size(); ++i)
            list.append(QJsonObject{{QStringLiteral("number"), int(i + 1)},
                                    {QStringLiteral("caption"), shown[i].caption},
                                    {QStringLiteral("address"), AddressText(shown[i].address)},
                                    {QStringLiteral("heading"), shown[i].address.isEmpty()}});
        QJsonObject v;
        for (TInfoKind k : kKinds)
            v.insert(InfoKindKey(k), values[k]);
        QJsonObject out{{QStringLiteral("found"), list}, {QStringLiteral("values"), v}};
        // A missing picture is JSON null; otherwise only its width and height are given, never the
        // image itself.
        out.insert(QStringLiteral("picture"), values.picture.isNull()
                                                  ? QJsonValue()
                                                  : QJsonValue(QJsonObject{{QStringLiteral("width"), values.picture.width()},
                                                                           {QStringLiteral("height"), values.picture.height()}}));
        printJson(QJsonDocument(out), io);
    } else {
        if (pickList.noMovieFoundShown)
            io.out << "No movie found\n";
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // The number is right-aligned in three columns, and the caption is indented two spaces
            // per level: entry 12 at level 1 prints " 12" followed by four spaces and the caption.
            io.out << QString::number(i + 1).rightJustified(3) << "  " << QString(shown[i].level * 2, QLatin1Char(' '))
                   << terminalSafe(shown[i].caption, Shown::Cell);
            // Headings have no address, so they get no second column.
            if (!shown[i].address.isEmpty())
                io.out << "\t" << terminalSafe(AddressText(shown[i].address), Shown::Cell);
            io.out << '\n';
        }
        if (!shown.isEmpty())
            io.out << '\n';
        // Nothing found has no values to show.
        if (!pickList.noMovieFoundShown) {
            // The description uses Message mode and the other fields use Cell mode.
            for (TInfoKind k : kKinds)
                io.out << InfoKindKey(k) << ": "
                       << terminalSafe(values[k], k == TInfoKind::ikDescription ? Shown::Message : Shown::Cell) << '\n';
            io.out << "Picture: "
                   << (values.picture.isNull() ? QStringLiteral("none")
                                               : QStringLiteral("%1x%2").arg(values.picture.width()).arg(values.picture.height()))
                   << '\n';
        }
    }
    // A search that found nothing is no success.
    if (pickList.noMovieFoundShown && !applying) {
        // In JSON mode the notice goes to stderr, so standard output holds only the JSON; text
        // mode has already printed it.
        if (json)
            io.err << "No movie found\n";
        return 1;
    }
    if (!applying)
        return 0;
    // Nothing read (nothing found, a heading or no entry picked): there is nothing to apply.
    if (!info.anythingShown())
        throw Error(pickList.noMovieFoundShown ? QStringLiteral("No movie found; nothing was applied")
                                               : QStringLiteral("no movie card was read; nothing was applied"));
    // The field choice is applied only now, so the printout above shows every value read whatever
    // --fields says.
    chooseFields(values, fields);
    TdmSource dm;
    // The catalogue is opened only when applying, so a plain fetch never touches a catalogue.
    dm.openCatalogue(cataloguePath(catalogue));
    if (byMovie) {
        // The movie must exist, or nothing is written.
        if (!LocateMovie(dm, toInt(movie, QStringLiteral("the movie Id"))))
            throw Error(QStringLiteral("no movie with Id %1").arg(movie));
    } else {
        // The disk must exist before a movie row is added to it.
        requireDisk(dm, disk);
        // A new movie on that disk, named after the title searched for.
        dm.tbMovies->insert();
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), title);
    }
    // The picture the movie has stays with the backup taken now: restored, it shows again.
    if (values.pictureChecked && !values.picture.isNull() && !dm.tbMovies->fieldText(QStringLiteral("Image")).isEmpty())
        dm.backupBeforeChange();
    // ApplySequence writes the checked values and reports the movie's Id and any field it did not
    // write.
    const TApplyResult result = ApplySequence(dm, *site, values);
    io.err << "applied to movie " << result.movieId << '\n';
    for (const QString& line : result.skipped)
        io.err << "not applied: " << terminalSafe(line, Shown::Message) << '\n';
    // Some of the fields asked for were not written.
    return result.skipped.isEmpty() ? 0 : 1;
}

// Runs the fetch-all verb. It checks the options, opens the catalogue, and collects the marked
// movies or those of one disk. It then hands them to TFetchAll, which searches with a fresh site
// from the factory and reports an outcome for each movie. The report is printed as JSON or as
// lines, with the summary on stderr.
int fetchAll(const Args& args, Io& io)
{
    const bool json = args.isSet("json");
    const bool dryRun = args.isSet("dry-run");
    const bool marked = args.isSet("marked");
    const bool byDisk = args.isSet("disk");
    const QString disk = args.value("disk");
    const QString fields = args.value("fields");
    const QString replace = args.value("replace");
    const QString proxy = args.value("proxy");
    const QString proxyUser = args.value("proxy-user");
    // Exactly one source of movies: --disk and --marked together fail, and so does neither.
    if (byDisk == marked)
        args.fail(QStringLiteral("give either --disk ID or --marked"));
    if (!args.isSet("site"))
        args.fail(QStringLiteral("--site is needed"));
    const TSiteKind kind = siteKind(args.value("site"), args);

    TSettings settings;
    settings.load(AppPaths::settingsFile());
    // The key is read once, before the catalogue is opened, and every site the factory makes
    // shares it.
    const QString key = tmdbKey(kind);
    TdmSource dm;
    // A dry run opens the catalogue for reading only, since it writes nothing.
    dm.openCatalogue(cataloguePath(args.positional(0)), dryRun ? TOpenFor::Reading : TOpenFor::Changing);
    QList<TBatchMovie> movies;
    if (marked) {
        movies = TFetchAll::MarkedMovies(dm);
    } else {
        requireDisk(dm, disk);
        // requireDisk leaves tbDisks on that disk, so its Id is read from the current row.
        movies = TFetchAll::MoviesOfDisk(dm, dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong());
    }
    THttpClient http;
    http.setProxy(proxyOption(proxy, proxyUser));
    http.setTimeLimit(sites::RequestTimeLimit(settings));
    const QString language = siteLanguage(args, settings);
    // The factory captures by reference; settings, key and language live in this function's scope,
    // so they outlast batch.
    TFetchAll batch(dm, http, [&] { return sites::MakeSite(kind, settings, key, language); });
    batch.dryRun = dryRun;
    chooseFields(batch.fields, fields);
    // --replace is parsed like --fields; without it, no field is marked to replace what a movie
    // already holds.
    if (!replace.isEmpty())
        namedFields(replace, batch.replace, batch.replacePicture);
    TBatchReport report;
    {
        TTerminalProgress progress;
        report = batch.Run(movies, progress);
    }
    // Names every outcome; the empty string after the switch covers a value outside the enum.
    const auto outcomeName = [](TBatchOutcome o) {
        switch (o) {
        case TBatchOutcome::Applied:
            return QStringLiteral("applied");
        case TBatchOutcome::Chosen:
            return QStringLiteral("chosen");
        case TBatchOutcome::ToChoose:
            return QStringLiteral("to-choose");
        case TBatchOutcome::NotFound:
            return QStringLiteral("not-found");
        case TBatchOutcome::Skipped:
            return QStringLiteral("skipped");
        case TBatchOutcome::Failed:
            return QStringLiteral("failed");
        }
        return QString();
    };
    if (json) {
        QJsonArray list;
        for (const TBatchEntry& e : report.entries) {
            QJsonObject o{{QStringLiteral("id"), e.movie.id},
                          {QStringLiteral("title"), e.movie.title},
                          {QStringLiteral("searched"), e.movie.searchTitle},
                          {QStringLiteral("year"), e.movie.searchYear > 0 ? QJsonValue(e.movie.searchYear) : QJsonValue()},
                          {QStringLiteral("outcome"), outcomeName(e.outcome)}};
            // For an applied movie the note says what was found; for any other outcome a non-empty
            // note is the reason.
            if (e.outcome == TBatchOutcome::Applied)
                o.insert(QStringLiteral("found"), e.note);
            else if (!e.note.isEmpty())
                o.insert(QStringLiteral("reason"), e.note);
            if (!e.skippedFields.isEmpty())
                o.insert(QStringLiteral("notApplied"), QJsonArray::fromStringList(e.skippedFields));
            // Filled, replaced and kept fields are given only for movies that got values, applied
            // or chosen.
            if (e.outcome == TBatchOutcome::Applied || e.outcome == TBatchOutcome::Chosen) {
                o.insert(QStringLiteral("filled"), QJsonArray::fromStringList(e.filled()));
                QJsonArray replaced;
                for (const TFieldChange& c : e.changes)
                    if (c.replaced)
                        replaced.append(QJsonObject{{QStringLiteral("field"), c.field},
                                                    {QStringLiteral("old"), c.oldValue},
                                                    {QStringLiteral("new"), c.newValue}});
                o.insert(QStringLiteral("replaced"), replaced);
                o.insert(QStringLiteral("kept"), QJsonArray::fromStringList(e.kept));
            }
            // The candidates are listed only when there was no single match to apply.
            if (e.outcome == TBatchOutcome::ToChoose) {
                QJsonArray found;
                for (const TFoundMovie& f : e.found)
                    found.append(QJsonObject{{QStringLiteral("title"), f.title},
                                             {QStringLiteral("originalTitle"), f.originalTitle},
                                             {QStringLiteral("year"), f.year > 0 ? QJsonValue(f.year) : QJsonValue()},
                                             {QStringLiteral("address"), AddressText(f.address)}});
                o.insert(QStringLiteral("candidates"), found);
            }
            list.append(o);
        }
        // "backup" and "cancelled" come from the report, so a cancelled run still prints every
        // movie handled so far.
        printJson(QJsonDocument(QJsonObject{{QStringLiteral("movies"), list},
                                            {QStringLiteral("dryRun"), dryRun},
                                            {QStringLiteral("cancelled"), report.cancelled},
                                            {QStringLiteral("backup"), report.backup}}),
                  io);
    } else {
        for (const TBatchEntry& e : report.entries) {
            // One tab-separated line per movie: outcome, Id, title, then any note.
            io.out << outcomeName(e.outcome) << '\t' << e.movie.id << '\t' << terminalSafe(e.movie.title, Shown::Cell);
            if (!e.note.isEmpty())
                io.out << '\t' << terminalSafe(e.note, Shown::Cell);
            io.out << '\n';
            if (!e.filled().isEmpty())
                io.out << "\t\tfilled: " << e.filled().join(QStringLiteral(", ")) << '\n';
            for (const TFieldChange& c : e.changes)
                if (c.replaced)
                    io.out << "\t\treplaced: " << c.field << " (was: " << terminalSafe(c.oldValue, Shown::Cell) << ")\n";
            if (!e.kept.isEmpty())
                io.out << "\t\tkept: " << e.kept.join(QStringLiteral(", ")) << '\n';
            if (e.outcome == TBatchOutcome::ToChoose)
                for (const TFoundMovie& f : e.found)
                    io.out << "\t\t" << terminalSafe(f.title, Shown::Cell) << (f.year > 0 ? QStringLiteral(" (%1)").arg(f.year) : QString())
                           << (f.originalTitle.isEmpty() || f.originalTitle == f.title ? QString() : QStringLiteral(" / ") + terminalSafe(f.originalTitle, Shown::Cell))
                           << '\t' << terminalSafe(AddressText(f.address), Shown::Cell) << '\n';
        }
    }
    io.err << terminalSafe(report.summary(), Shown::Message) << '\n';
    // Cancellation is raised only after the report and summary are out, so what was done is still
    // shown.
    if (report.cancelled)
        throw Cancelled();
    // Exit status 1 when any movie failed; to-choose and not-found still give 0.
    return report.count(TBatchOutcome::Failed) > 0 ? 1 : 0;
}

// Options that fetch and fetch-all share: the proxy and the site language.
const std::vector<Option> kProxyOptions = {
    {"proxy", "HOST:PORT", "ask through this HTTP proxy"},
    {"proxy-user", "USER", "the proxy's user name"},
    {"language", "LANG", "the language The Movie Database answers in: en, ru or ua (the window's interface language "
                         "unless given)"}};

// Takes the verb's own options by value and appends the shared ones, so they always come last in
// the help.
std::vector<Option> withProxyOptions(std::vector<Option> options)
{
    options.insert(options.end(), kProxyOptions.begin(), kProxyOptions.end());
    return options;
}

Register fetchVerb(
    {.name = "fetch",
     .summary = "search a movie site for a title (and --year, which The Movie Database takes), list what it found, "
                "read the card of --pick N and print its values; --apply writes the chosen --fields into a movie (the "
                "proxy's password comes from REELNOOK_PROXY_PASSWORD, the key of The Movie Database from "
                "REELNOOK_TMDB_TOKEN or the desktop's secret store)",
     .args = {{"SITE", "videoguide, sharereactor or tmdb (The Movie Database)"}, {"TITLE", "the title to search for"}},
     .options = withProxyOptions(
         {{"year", "N", "the year the movie was made (The Movie Database searches with it)"},
          {"pick", "N", "read the card of entry N of the list found (numbered from 1, headings included)"},
          {"json", {}, "print what was found and read as a JSON object"},
          {"apply", "CATALOGUE", "write the values read into a movie of this catalogue"},
          {"movie", "ID", "with --apply: the movie with this Id"},
          {"disk", "ID", "with --apply: a new movie on the disk with this Id, named TITLE"},
          {"fields", "LIST", "with --apply: the values to write, parted by commas: OriginalTitle, Year, Director, "
                             "Actors, Production, Genres, Description, Picture (all unless given)"}}),
     .run = fetch});

Register fetchAllVerb(
    {.name = "fetch-all",
     .summary = "search a movie site for every movie of a disk or every marked movie (a title that is still the file's "
                "name searched as the title and year read from it); a movie with exactly one found movie of the same "
                "title and year gets the chosen --fields where it has none (--replace: also over what it has), the "
                "others are listed with what was found (to-choose), as not-found, or why they failed; the catalogue is "
                "backed up before the first write; exit status 1 when a movie failed",
     .args = {{"CATALOGUE", kCatalogueHelp}},
     .options = withProxyOptions(
         {{"disk", "ID", "the movies of the disk with this Id (or --marked)"},
          {"marked", {}, "the marked movies (or --disk)"},
          {"site", "SITE", "videoguide, sharereactor or tmdb (The Movie Database)"},
          {"dry-run", {}, "search and list, write nothing"},
          {"json", {}, "print the movies and what became of them as a JSON object"},
          {"fields", "LIST", "the values to write, parted by commas: OriginalTitle, Year, Director, Actors, "
                             "Production, Genres, Description, Picture (all unless given)"},
          {"replace", "LIST", "the fields of --fields that replace what a movie holds, parted by commas as there; "
                              "the others are written only where the movie has nothing (Actors: the whole cast)"}}),
     .run = fetchAll});

} // namespace
} // namespace reelnook::cli
