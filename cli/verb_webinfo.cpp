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

const QString kUsage = QStringLiteral(
    "fetch (videoguide | sharereactor) TITLE [--pick N] [--json] [--proxy HOST:PORT [--proxy-user USER]] "
    "[--apply CATALOGUE (--movie ID | --disk ID) [--fields LIST]]");

constexpr TInfoKind kKinds[] = {TInfoKind::ikOriginalTitle, TInfoKind::ikProduction, TInfoKind::ikDirector,
                                TInfoKind::ikActors,        TInfoKind::ikGenres,     TInfoKind::ikYear,
                                TInfoKind::ikDescription};

TSiteKind siteKind(const QString& name)
{
    if (name.compare(QLatin1String("videoguide"), Qt::CaseInsensitive) == 0)
        return TSiteKind::VideoGuide;
    if (name.compare(QLatin1String("sharereactor"), Qt::CaseInsensitive) == 0)
        return TSiteKind::Sharereactor;
    throw Error(QStringLiteral("unknown site \"%1\": videoguide or sharereactor\nusage: %2").arg(name, kUsage));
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
    expectArgs(args, 2, 2, kUsage);
    const TSiteKind kind = siteKind(args[0]);
    const int pickIndex = picked ? toInt(pick, QStringLiteral("the entry to pick")) : 0;
    if (applying && byMovie == byDisk)
        throw Error(QStringLiteral("--apply needs either --movie or --disk\nusage: %1").arg(kUsage));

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
    site->ReadAddress(site->SearchAddress() + sites::SearchTitle(args[1]));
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

Register fetchVerb({QStringLiteral("fetch"), kUsage.mid(6),
                    QStringLiteral("search a movie site for a title, list what it found, read the card of --pick N and "
                                   "print its values; --apply writes the chosen --fields into a movie (the proxy's "
                                   "password comes from REELNOOK_PROXY_PASSWORD)"),
                    fetch});

} // namespace
} // namespace reelnook::cli
