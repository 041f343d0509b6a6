// Verb on the movie sites: search a site for a title, list what it found, read a chosen card and print
// the values the info window would show; optionally apply chosen fields to a movie. The same readers and
// the same HTTP client as "Get information" > "from Internet...".
#include "common.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "catalogue/paths.h"
#include "catalogue/settings.h"
#include "common/errors.h"
#include "webinfo/httpclient.h"
#include "webinfo/site.h"
#include "webinfo/sites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reelnook::cli {
namespace {

constexpr TInfoKind kKinds[] = {TInfoKind::ikOriginalTitle, TInfoKind::ikProduction, TInfoKind::ikDirector,
                                TInfoKind::ikActors,        TInfoKind::ikGenres,     TInfoKind::ikYear,
                                TInfoKind::ikDescription};

TSiteKind siteKind(const QString& name, const Args& args)
{
    if (name.compare(QLatin1String("videoguide"), Qt::CaseInsensitive) == 0)
        return TSiteKind::VideoGuide;
    if (name.compare(QLatin1String("sharereactor"), Qt::CaseInsensitive) == 0)
        return TSiteKind::Sharereactor;
    args.fail(QStringLiteral("unknown site \"%1\": videoguide or sharereactor").arg(terminalSafe(name, Shown::Message)));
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
    const int pickIndex = args.isSet("pick") ? toInt(args.value("pick"), QStringLiteral("the entry to pick")) : 0;
    if (applying && byMovie == byDisk)
        args.fail(QStringLiteral("--apply needs either --movie or --disk"));

    TSettings settings;
    settings.load(AppPaths::settingsFile());
    const std::unique_ptr<TSite> site = sites::MakeSite(kind, settings);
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
    site->ReadAddress(site->SearchAddress() + sites::SearchTitle(title));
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
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), title);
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

Register fetchVerb(
    {.name = "fetch",
     .summary = "search a movie site for a title, list what it found, read the card of --pick N and print its values; "
                "--apply writes the chosen --fields into a movie (the proxy's password comes from "
                "REELNOOK_PROXY_PASSWORD)",
     .args = {{"SITE", "videoguide or sharereactor"}, {"TITLE", "the title to search for"}},
     .options = {{"pick", "N", "read the card of entry N of the list found (numbered from 1, headings included)"},
                 {"json", {}, "print what was found and read as a JSON object"},
                 {"proxy", "HOST:PORT", "ask through this HTTP proxy"},
                 {"proxy-user", "USER", "the proxy's user name"},
                 {"apply", "CATALOGUE", "write the values read into a movie of this catalogue"},
                 {"movie", "ID", "with --apply: the movie with this Id"},
                 {"disk", "ID", "with --apply: a new movie on the disk with this Id, named TITLE"},
                 {"fields", "LIST", "with --apply: the values to write, parted by commas: OriginalTitle, Year, "
                                    "Director, Actors, Production, Genres, Description, Picture (all unless given)"}},
     .run = fetch});

} // namespace
} // namespace reelnook::cli
