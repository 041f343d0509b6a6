// Verb on the movie sites: search a site for a title, list what it found, read a chosen card and print
// the values the info window would show; optionally apply chosen fields to a movie. The same readers and
// the same HTTP client as "Get information" > "from Internet...".
#include "common.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/paths.h"
#include "app/webinfo/proxysecret.h"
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

const QString kUsage = QStringLiteral(
    "fetch (videoguide | sharereactor | tmdb) TITLE [--year N] [--pick N] [--json] [--proxy HOST:PORT [--proxy-user USER]] "
    "[--apply CATALOGUE (--movie ID | --disk ID) [--fields LIST]]");
const QString kAllUsage = QStringLiteral(
    "fetch-all CATALOGUE (--disk ID | --marked) --site (videoguide | sharereactor | tmdb) [--dry-run] [--json] "
    "[--fields LIST] [--proxy HOST:PORT [--proxy-user USER]]");

constexpr TInfoKind kKinds[] = {TInfoKind::ikOriginalTitle, TInfoKind::ikProduction, TInfoKind::ikDirector,
                                TInfoKind::ikActors,        TInfoKind::ikGenres,     TInfoKind::ikYear,
                                TInfoKind::ikDescription};

TSiteKind siteKind(const QString& name)
{
    if (name.compare(QLatin1String("videoguide"), Qt::CaseInsensitive) == 0)
        return TSiteKind::VideoGuide;
    if (name.compare(QLatin1String("sharereactor"), Qt::CaseInsensitive) == 0)
        return TSiteKind::Sharereactor;
    if (name.compare(QLatin1String("tmdb"), Qt::CaseInsensitive) == 0)
        return TSiteKind::Tmdb;
    throw Error(QStringLiteral("unknown site \"%1\": videoguide, sharereactor or tmdb").arg(name));
}

// The key of The Movie Database: REELNOOK_TMDB_TOKEN, else the one the site dialog keeps in the desktop's
// secret store. Never an option: other users would see it in the list of processes.
QString tmdbKey(TSiteKind kind)
{
    if (kind != TSiteKind::Tmdb)
        return {};
    const QString fromEnvironment = qEnvironmentVariable(sites::kTmdbKeyVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString stored = tmdbsecret::read().trimmed();
    if (stored.isEmpty())
        throw Error(QStringLiteral("The Movie Database needs your API key or API read access token: set %1, or enter it "
                                   "in the site dialog of the program")
                        .arg(QString::fromLatin1(sites::kTmdbKeyVariable)));
    return stored;
}

TProxySettings proxyOption(const QString& proxy, const QString& user)
{
    TProxySettings p;
    if (proxy.isEmpty())
        return p;
    const qsizetype colon = proxy.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw Error(QStringLiteral("--proxy takes HOST:PORT"));
    p.use = true;
    p.server = proxy.left(colon);
    p.port = toInt(proxy.mid(colon + 1), QStringLiteral("the proxy port"));
    if (p.port < 1 || p.port > 65535)
        throw Error(QStringLiteral("the proxy port %1 is not a port number: it is from 1 to 65535").arg(p.port));
    p.user = user;
    // Never on the command line, where other users see it.
    p.password = qEnvironmentVariable("REELNOOK_PROXY_PASSWORD");
    return p;
}

// Applies "--fields" to the values: the kinds named stay checked, the others are cleared.
void chooseFields(TInfoValues& values, const QString& list)
{
    if (list.isEmpty())
        return;
    QStringList names = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& n : names)
        n = n.trimmed().toLower();
    const auto known = [&](const QString& key) { return names.removeAll(key.toLower()) > 0; };
    for (int k = 0; k < kInfoKindCount; ++k)
        values.checked[k] = known(InfoKindKey(TInfoKind(k)));
    values.pictureChecked = known(QStringLiteral("Picture"));
    if (!names.isEmpty())
        throw Error(QStringLiteral("unknown field \"%1\"; the fields are OriginalTitle, Year, Director, Actors, "
                                   "Production, Genres, Description, Picture")
                        .arg(names.first()));
}

int fetch(const QStringList& a, Io& io)
{
    QStringList args = a;
    const bool json = takeFlag(args, QStringLiteral("--json"));
    bool picked = false;
    const QString pick = takeOption(args, QStringLiteral("--pick"), &picked);
    const QString proxy = takeOption(args, QStringLiteral("--proxy"));
    const QString proxyUser = takeOption(args, QStringLiteral("--proxy-user"));
    bool applying = false, byMovie = false, byDisk = false;
    const QString catalogue = takeOption(args, QStringLiteral("--apply"), &applying);
    const QString movie = takeOption(args, QStringLiteral("--movie"), &byMovie);
    const QString disk = takeOption(args, QStringLiteral("--disk"), &byDisk);
    const QString fields = takeOption(args, QStringLiteral("--fields"));
    bool withYear = false;
    const QString yearText = takeOption(args, QStringLiteral("--year"), &withYear);
    expectArgs(args, 2, 2, kUsage);
    const TSiteKind kind = siteKind(args[0]);
    const int year = withYear ? toInt(yearText, QStringLiteral("the year")) : 0;
    if (withYear && (year < 1 || year > 9999))
        throw Error(QStringLiteral("the year %1 is not a year").arg(year));
    const int pickIndex = picked ? toInt(pick, QStringLiteral("the entry to pick")) : 0;
    if (applying && byMovie == byDisk)
        throw Error(QStringLiteral("--apply needs either --movie or --disk\nusage: %1").arg(kUsage));

    TSettings settings;
    settings.load(AppPaths::settingsFile());
    const std::unique_ptr<TSite> site = sites::MakeSite(kind, settings, tmdbKey(kind));
    THttpClient http;
    http.setProxy(proxyOption(proxy, proxyUser));
    http.setTimeLimit(sites::RequestTimeLimit(settings));
    TPickRecorder pickList(http);
    // The entries are numbered from 1 in the order listed, headings included; the first pick of the
    // fetch takes --pick, any later one is cancelled. A heading chooses nothing.
    pickList.choose = [&](const QList<TPickRecorder::Entry>&) {
        return pickList.picks().size() == 1 ? pickIndex - 1 : -1;
    };
    TInfoRecorder info;
    site->PickWindow = &pickList;
    site->InfoWindow = &info;
    site->Search(args[1], year);
    TInfoValues values = info.values;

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
        out.insert(QStringLiteral("picture"), values.picture.isNull()
                                                  ? QJsonValue()
                                                  : QJsonValue(QJsonObject{{QStringLiteral("width"), values.picture.width()},
                                                                           {QStringLiteral("height"), values.picture.height()}}));
        printJson(QJsonDocument(out), io);
    } else {
        if (pickList.noMovieFoundShown)
            io.out << "No movie found\n";
        for (qsizetype i = 0; i < shown.size(); ++i) {
            io.out << QString::number(i + 1).rightJustified(3) << "  " << QString(shown[i].level * 2, QLatin1Char(' '))
                   << terminalSafe(shown[i].caption, Shown::Cell);
            if (!shown[i].address.isEmpty())
                io.out << "\t" << terminalSafe(AddressText(shown[i].address), Shown::Cell);
            io.out << '\n';
        }
        if (!shown.isEmpty())
            io.out << '\n';
        for (TInfoKind k : kKinds)
            io.out << InfoKindKey(k) << ": "
                   << terminalSafe(values[k], k == TInfoKind::ikDescription ? Shown::Message : Shown::Cell) << '\n';
        io.out << "Picture: "
               << (values.picture.isNull() ? QStringLiteral("none")
                                           : QStringLiteral("%1x%2").arg(values.picture.width()).arg(values.picture.height()))
               << '\n';
    }
    if (!applying)
        return 0;
    // Nothing read (nothing found, a heading or no entry picked): there is nothing to apply.
    if (!info.anythingShown())
        throw Error(pickList.noMovieFoundShown ? QStringLiteral("No movie found; nothing was applied")
                                               : QStringLiteral("no movie card was read; nothing was applied"));
    chooseFields(values, fields);
    TdmSource dm;
    dm.openCatalogue(cataloguePath(catalogue));
    if (byMovie) {
        if (!LocateMovie(dm, toInt(movie, QStringLiteral("the movie Id"))))
            throw Error(QStringLiteral("no movie with Id %1").arg(movie));
    } else {
        requireDisk(dm, disk);
        // A new movie on that disk, named after the title searched for.
        dm.tbMovies->insert();
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), args[1]);
    }
    const TApplyResult result = ApplySequence(dm, *site, values);
    io.err << "applied to movie " << result.movieId << '\n';
    if (!result.keptPicture.isEmpty())
        io.err << "the picture it replaced is kept as " << terminalSafe(result.keptPicture, Shown::Message) << '\n';
    for (const QString& line : result.skipped)
        io.err << "not applied: " << terminalSafe(line, Shown::Message) << '\n';
    // Some of the fields asked for were not written.
    return result.skipped.isEmpty() ? 0 : 1;
}

int fetchAll(const QStringList& a, Io& io)
{
    QStringList args = a;
    const bool json = takeFlag(args, QStringLiteral("--json"));
    const bool dryRun = takeFlag(args, QStringLiteral("--dry-run"));
    const bool marked = takeFlag(args, QStringLiteral("--marked"));
    bool byDisk = false, bySite = false;
    const QString disk = takeOption(args, QStringLiteral("--disk"), &byDisk);
    const QString siteName = takeOption(args, QStringLiteral("--site"), &bySite);
    const QString fields = takeOption(args, QStringLiteral("--fields"));
    const QString proxy = takeOption(args, QStringLiteral("--proxy"));
    const QString proxyUser = takeOption(args, QStringLiteral("--proxy-user"));
    expectArgs(args, 1, 1, kAllUsage);
    if (byDisk == marked)
        throw Error(QStringLiteral("give either --disk ID or --marked\nusage: %1").arg(kAllUsage));
    if (!bySite)
        throw Error(QStringLiteral("--site is needed\nusage: %1").arg(kAllUsage));
    const TSiteKind kind = siteKind(siteName);

    TSettings settings;
    settings.load(AppPaths::settingsFile());
    const QString key = tmdbKey(kind);
    TdmSource dm;
    dm.openCatalogue(cataloguePath(args[0]));
    QList<TBatchMovie> movies;
    if (marked) {
        movies = TFetchAll::MarkedMovies(dm);
    } else {
        requireDisk(dm, disk);
        movies = TFetchAll::MoviesOfDisk(dm, dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong());
    }
    THttpClient http;
    http.setProxy(proxyOption(proxy, proxyUser));
    http.setTimeLimit(sites::RequestTimeLimit(settings));
    TFetchAll batch(dm, http, [&] { return sites::MakeSite(kind, settings, key, Language::current()); });
    batch.dryRun = dryRun;
    chooseFields(batch.fields, fields);
    TBatchReport report;
    {
        TTerminalProgress progress;
        report = batch.Run(movies, progress);
    }
    const auto outcomeName = [](TBatchOutcome o) {
        switch (o) {
        case TBatchOutcome::Applied:
            return QStringLiteral("applied");
        case TBatchOutcome::Chosen:
            return QStringLiteral("chosen");
        case TBatchOutcome::ToChoose:
            return QStringLiteral("to-choose");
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
            if (e.outcome == TBatchOutcome::Applied)
                o.insert(QStringLiteral("found"), e.note);
            else if (!e.note.isEmpty())
                o.insert(QStringLiteral("reason"), e.note);
            if (!e.skippedFields.isEmpty())
                o.insert(QStringLiteral("notApplied"), QJsonArray::fromStringList(e.skippedFields));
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
        printJson(QJsonDocument(QJsonObject{{QStringLiteral("movies"), list},
                                            {QStringLiteral("dryRun"), dryRun},
                                            {QStringLiteral("cancelled"), report.cancelled}}),
                  io);
    } else {
        for (const TBatchEntry& e : report.entries) {
            io.out << outcomeName(e.outcome) << '\t' << e.movie.id << '\t' << terminalSafe(e.movie.title, Shown::Cell);
            if (!e.note.isEmpty())
                io.out << '\t' << terminalSafe(e.note, Shown::Cell);
            io.out << '\n';
            if (e.outcome == TBatchOutcome::ToChoose)
                for (const TFoundMovie& f : e.found)
                    io.out << "\t\t" << terminalSafe(f.title, Shown::Cell) << (f.year > 0 ? QStringLiteral(" (%1)").arg(f.year) : QString())
                           << (f.originalTitle.isEmpty() || f.originalTitle == f.title ? QString() : QStringLiteral(" / ") + terminalSafe(f.originalTitle, Shown::Cell))
                           << '\t' << terminalSafe(AddressText(f.address), Shown::Cell) << '\n';
        }
    }
    io.err << terminalSafe(report.summary(), Shown::Message) << '\n';
    if (report.cancelled)
        throw Cancelled();
    return report.count(TBatchOutcome::Failed) > 0 ? 1 : 0;
}

Register fetchVerb({QStringLiteral("fetch"), kUsage.mid(6),
                    QStringLiteral("search a movie site for a title (and --year, which The Movie Database takes), list "
                                   "what it found, read the card of --pick N and print its values; --apply writes the "
                                   "chosen --fields into a movie (the proxy's password comes from REELNOOK_PROXY_PASSWORD, "
                                   "the key of The Movie Database from REELNOOK_TMDB_TOKEN or the desktop's secret store)"),
                    fetch});

Register fetchAllVerb({QStringLiteral("fetch-all"), kAllUsage.mid(10),
                       QStringLiteral("search a movie site for every movie of a disk or every marked movie (a title that "
                                      "is still the file's name searched as the title and year read from it); a movie "
                                      "with exactly one found movie of the same title and year gets the chosen --fields, "
                                      "the others are listed with what was found (to-choose) or why they failed; exit "
                                      "status 1 when a movie failed"),
                       fetchAll});

} // namespace
} // namespace reelnook::cli
