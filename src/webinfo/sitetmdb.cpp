/*
 * Fetches movie data from The Movie Database's JSON service and feeds it to the pick list, the
 * info window and the catalogue tables. Search builds a search address and fetches it through
 * getJson. Each result becomes a pick entry whose address is a details address, and the entry
 * picked goes to ReadAddress. ReadAddress fetches the details with credits, turns them into
 * TDetails through ParseDetails and shows them. Every request passes through getJson, which wraps
 * getJsonOnce with one retry on a 429 answer; getJsonOnce adds the key in the form KeyForm chooses
 * and parses the body. SaveActors later writes the actors text back as Actors and Roles records.
 */
#include "webinfo/sitetmdb.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

#include <algorithm>

namespace reelnook {

namespace {

// A missing key or a value that is not a string gives an empty text, since QJsonValue::toString
// returns an empty string for non-strings; blanks at both ends are dropped.
QString text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString().trimmed();
}

// Splits at the commas that stand outside parentheses: "A (Himself, Narrator), B" gives two items.
QStringList actorItems(const QString& s)
{
    // depth counts open parentheses so that commas inside a role stay in their item; a ")" with no
    // open "(" is ignored rather than making depth negative. ParseDetails replaces commas in names
    // but keeps them in roles, so this split gives back each "Name (role)" item.
    QStringList out;
    QString item;
    int depth = 0;
    const auto flush = [&] {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            out << t;
        item.clear();
    };
    for (QChar ch : s) {
        if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')') && depth > 0)
            --depth;
        if (ch == QLatin1Char(',') && depth == 0)
            flush();
        else
            item += ch;
    }
    // The last item has no comma after it and is flushed here; blank items, as in "A,,B", are
    // dropped.
    flush();
    return out;
}

QString invalidAnswer(const QByteArray& address, const QString& why)
{
    return TR("The answer of The Movie Database for %1 cannot be read: %2").arg(AddressText(address), why);
}

} // namespace

TSiteTmdb::TSiteTmdb(const QByteArray& api, const QByteArray& images, const QString& language, const QString& key)
    : m_api(api), m_images(images), m_language(ServiceLanguage(language)), m_key(key.trimmed())
{
    // All final slashes are cut so that the paths added later, which begin with "/", join with
    // exactly one slash.
    while (m_api.endsWith('/'))
        m_api.chop(1);
    while (m_images.endsWith('/'))
        m_images.chop(1);
}

QString TSiteTmdb::ServiceLanguage(const QString& language)
{
    // Any other language, "en" included, falls back to "en-US".
    if (language == QLatin1String("ru"))
        return QStringLiteral("ru-RU");
    if (language == QLatin1String("ua"))
        return QStringLiteral("uk-UA");
    return QStringLiteral("en-US");
}

TSiteTmdb::TKeyForm TSiteTmdb::KeyForm(const QString& key)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return TKeyForm::None;
    // Runs on the trimmed key, so blanks around it are allowed; space, control codes and anything
    // from 127 up are refused.
    for (QChar ch : k)
        if (ch.unicode() <= 32 || ch.unicode() >= 127)
            throw Error(TR("The key of The Movie Database holds a character that no key has (a blank or a letter "
                           "outside ASCII): check it in the site dialog."));
    // Exactly two dots means three parts: "aaa.bbb.ccc" is a Token, while "abc123" or "a.b" is an
    // ApiKey.
    return k.count(QLatin1Char('.')) == 2 ? TKeyForm::Token : TKeyForm::ApiKey;
}

QByteArray TSiteTmdb::SearchAddress() const
{
    return m_api + "/3/search/movie?query=";
}

QByteArray TSiteTmdb::DetailsAddress(qint64 id) const
{
    // append_to_response=credits brings cast and crew in the same answer, which ParseDetails
    // reads.
    return m_api + "/3/movie/" + QByteArray::number(id) + "?language=" + m_language.toLatin1() +
           "&append_to_response=credits";
}

QJsonObject TSiteTmdb::getJson(const QByteArray& address)
{
    try {
        return getJsonOnce(address);
    } catch (const THttpClient::StatusError& e) {
        // Only a 429 is retried; every other status error goes on to the caller unchanged.
        if (e.status() != 429)
            throw;
        // Asked to wait: once, as long as the service asks up to kMaxRetryWait seconds, then once more.
        bool ok = false;
        // Retry-After must be a whole number of seconds; anything else, or a negative value, waits
        // one second. Example: "30" is capped at kMaxRetryWait and waits 10000 ms.
        int seconds = e.retryAfter().trimmed().toInt(&ok);
        if (!ok || seconds < 0)
            seconds = 1;
        PickWindow->http().wait(std::min(seconds, kMaxRetryWait) * 1000);
    }
    // The second try is the last; a second 429 becomes a plain Error that tells the user to wait.
    try {
        return getJsonOnce(address);
    } catch (const THttpClient::StatusError& e) {
        if (e.status() != 429)
            throw;
        throw Error(TR("The Movie Database still answers that too many requests were sent; try again in a while."));
    }
}

QJsonObject TSiteTmdb::getJsonOnce(const QByteArray& address)
{
    THttpClient& http = PickWindow->http();
    QList<THttpClient::Header> headers{{"Accept", "application/json"}};
    QByteArray target = address;
    // KeyForm runs on each request, so an empty or malformed key stops the request before anything
    // is sent.
    switch (KeyForm(m_key)) {
    case TKeyForm::None:
        throw Error(TR("The Movie Database needs your API key or API read access token: enter it in the site dialog."));
    case TKeyForm::Token:
        headers.append({"Authorization", "Bearer " + m_key.toLatin1()});
        break;
    case TKeyForm::ApiKey:
        // Joined with "&" when the address already has a query, as search and details addresses
        // do, else with "?".
        target += (target.contains('?') ? "&api_key=" : "?api_key=") + m_key.toLatin1();
        break;
    }
    // Handed to the client before the request so that it can hide the key in any address it names.
    http.setHiddenValue(m_key.toLatin1());
    QByteArray body;
    try {
        body = http.get(target, headers);
    } catch (const THttpClient::StatusError& e) {
        // Statuses are turned into texts the user can act on; the address passed in is named, not
        // target, so the api_key part is not in the text.
        if (e.status() == 401)
            throw THttpClient::StatusError(TR("The key was refused: check it in the site dialog"), 401, {});
        // A 404 on a details address means the movie number is unknown; on any other address it
        // points to a wrong API address in the settings.
        if (e.status() == 404 && address.startsWith(m_api + "/3/movie/"))
            throw THttpClient::StatusError(TR("The Movie Database has no such movie (%1, answer 404).").arg(AddressText(address)), 404, {});
        if (e.status() == 404)
            throw THttpClient::StatusError(
                TR("The Movie Database does not know the address %1 (answer 404): check TmdbApiAddress in the settings file.")
                    .arg(AddressText(address)),
                404, {});
        throw;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // The parser's offset is reported so that a cut or non-JSON answer can be located.
    if (error.error != QJsonParseError::NoError)
        throw Error(invalidAnswer(address, TR("it is not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset)));
    if (!doc.isObject())
        throw Error(invalidAnswer(address, TR("it is not a JSON object")));
    return doc.object();
}

void TSiteTmdb::Search(const QString& title, int year)
{
    // The title is percent-encoded; the year is added only when positive, so 0 searches all years.
    QByteArray address = SearchAddress() + QUrl::toPercentEncoding(title.trimmed()) + "&language=" + m_language.toLatin1();
    if (year > 0)
        address += "&year=" + QByteArray::number(year);
    address += "&include_adult=false";
    const QJsonObject answer = getJson(address);
    const QJsonValue results = answer.value(QLatin1String("results"));
    if (!results.isArray())
        throw Error(invalidAnswer(address, TR("it holds no list of results")));
    // ClearFound is reached only after the answer has passed both checks above, so a failed
    // request does not clear the list.
    ClearFound();
    for (const QJsonValue& v : results.toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QLatin1String("id"));
        // One result without a positive numeric id stops the whole search instead of being
        // skipped.
        if (!id.isDouble() || id.toDouble() <= 0)
            throw Error(invalidAnswer(address, TR("a result has no movie number")));
        TFoundMovie movie;
        movie.address = DetailsAddress(qint64(id.toDouble()));
        movie.title = text(o, "title");
        movie.originalTitle = text(o, "original_title");
        // The year is the first four characters of the date; an empty or non-numeric date gives 0,
        // and then no year goes into the caption.
        movie.year = text(o, "release_date").left(4).toInt();
        // Example: title "Blue Road", original "Camino Azul" and a date beginning "2004" give
        // "Blue Road (2004) / Camino Azul". With an empty title the caption starts with the
        // original title, which is then not repeated.
        QString caption = movie.title.isEmpty() ? movie.originalTitle : movie.title;
        if (movie.year > 0)
            caption += QStringLiteral(" (%1)").arg(movie.year);
        if (!movie.originalTitle.isEmpty() && movie.originalTitle != movie.title && !movie.title.isEmpty())
            caption += QStringLiteral(" / ") + movie.originalTitle;
        AddFoundMovie(caption, movie);
    }
    QByteArray picked;
    if (PickFound(picked))
        ReadAddress(picked);
}

TSiteTmdb::TDetails TSiteTmdb::ParseDetails(const QJsonObject& movie)
{
    TDetails d;
    d.title = text(movie, "title");
    d.originalTitle = text(movie, "original_title");
    const QString date = text(movie, "release_date");
    // A year is kept only when the date's first four characters form a positive number; otherwise
    // it stays empty.
    if (date.size() >= 4 && date.left(4).toInt() > 0)
        d.year = date.left(4);
    QStringList names;
    for (const QJsonValue& g : movie.value(QLatin1String("genres")).toArray())
        if (const QString n = text(g.toObject(), "name"); !n.isEmpty())
            names << n;
    d.genres = names.join(QStringLiteral(", "));
    names.clear();
    for (const QJsonValue& c : movie.value(QLatin1String("production_companies")).toArray())
        if (const QString n = text(c.toObject(), "name"); !n.isEmpty())
            names << n;
    d.production = names.join(QStringLiteral(", "));
    d.description = text(movie, "overview");
    const QJsonObject credits = movie.value(QLatin1String("credits")).toObject();
    for (const QJsonValue& c : credits.value(QLatin1String("crew")).toArray()) {
        const QJsonObject o = c.toObject();
        // The first crew member whose job is exactly "Director" and who has a name is taken; later
        // directors are not listed.
        if (text(o, "job") == QLatin1String("Director") && !text(o, "name").isEmpty()) {
            d.director = text(o, "name");
            break;
        }
    }
    QStringList actors;
    for (const QJsonValue& c : credits.value(QLatin1String("cast")).toArray()) {
        // The limit counts actors taken, so nameless cast entries skipped below do not use up
        // places.
        if (actors.size() >= kMaxActors)
            break;
        const QJsonObject o = c.toObject();
        // A comma in a name would split it in two when saved.
        const QString name = text(o, "name").replace(QLatin1Char(','), QLatin1Char(' ')).simplified();
        if (name.isEmpty())
            continue;
        const QString role = text(o, "character");
        // Roles keep their commas; actorItems keeps them in the item because they stand within
        // parentheses.
        actors << (role.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, role));
    }
    d.actors = actors.join(QStringLiteral(", "));
    const QJsonValue poster = movie.value(QLatin1String("poster_path"));
    // Only a path starting with "/" is taken, so that it can follow BaseAddress directly; it is
    // percent-encoded with "/" left as it is.
    if (poster.isString() && poster.toString().startsWith(QLatin1Char('/')))
        d.posterPath = QUrl::toPercentEncoding(poster.toString(), "/");
    return d;
}

void TSiteTmdb::ReadAddress(const QByteArray& address)
{
    const QJsonObject movie = getJson(address);
    // The answer must carry a numeric id and at least one title as a string; otherwise it is
    // refused before anything is shown.
    if (!movie.value(QLatin1String("id")).isDouble() ||
        (!movie.value(QLatin1String("title")).isString() && !movie.value(QLatin1String("original_title")).isString()))
        throw Error(invalidAnswer(address, TR("it names no movie")));
    TDetails d = ParseDetails(movie);
    // A third request is made only when the overview is empty and the language is not already
    // English; its overview may also be empty.
    if (d.description.isEmpty() && m_language != QLatin1String("en-US")) {
        // No overview in the interface language: the English one.
        const QByteArray english =
            m_api + "/3/movie/" + QByteArray::number(qint64(movie.value(QLatin1String("id")).toDouble())) + "?language=en-US";
        d.description = text(getJson(english), "overview");
    }
    // The original title falls back to the localized title when the service gives none.
    InfoWindow->ShowValue(TInfoKind::ikOriginalTitle, d.originalTitle.isEmpty() ? d.title : d.originalTitle);
    InfoWindow->ShowValue(TInfoKind::ikYear, d.year);
    InfoWindow->ShowValue(TInfoKind::ikDirector, d.director);
    InfoWindow->ShowValue(TInfoKind::ikActors, d.actors);
    InfoWindow->ShowValue(TInfoKind::ikProduction, d.production);
    InfoWindow->ShowValue(TInfoKind::ikGenres, d.genres);
    InfoWindow->ShowValue(TInfoKind::ikDescription, d.description);
    LoadPicture(d.posterPath);
}

void TSiteTmdb::SaveActors(TApplyContext& c)
{
    if (!wanted(c, TInfoKind::ikActors))
        return;
    TDataSet* roles = c.dm.tbRoles;
    // Roles are tied to the Movies record that is current when this runs.
    const int movieId = c.dm.tbMovies->fieldValue(QStringLiteral("Id")).toInt();
    for (const QString& item : actorItems(AfterColonText(c.values[TInfoKind::ikActors]))) {
        QString name = item;
        QString role;
        // The split is at the first "(", so a role may contain parentheses: "A (B (C))" gives name
        // "A" and role "B (C)". An item starting with "(" or not ending with ")" is kept whole as
        // a name.
        const qsizetype open = item.indexOf(QLatin1Char('('));
        if (open > 0 && item.endsWith(QLatin1Char(')'))) {
            name = item.left(open).trimmed();
            // Example: "Ann Lee (Mary)" has open 8 and size 14, so mid(9, 4) gives "Mary" without
            // either parenthesis.
            role = item.mid(open + 1, item.size() - open - 2).trimmed();
        }
        if (name.isEmpty())
            continue;
        // A role is kept whole; one longer than the column takes is refused by the table object, which
        // names the column, rather than stored cut.
        c.dm.addWhenMissing(c.dm.tbActors, QStringLiteral("Name"), name);
        // An actor already linked to this movie is skipped, so saving twice adds no duplicate
        // role.
        if (c.dm.RecordExists(QStringLiteral("Roles"), QStringLiteral("NameAct"), name,
                              QStringLiteral("AND IDFilms = ") + QString::number(movieId)))
            continue;
        roles->insert();
        // On any failure the pending insert is cancelled before the error goes on, so the Roles
        // table is not left in insert state.
        try {
            roles->setFieldValue(QStringLiteral("NameAct"), name);
            roles->setFieldValue(QStringLiteral("IDFilms"), movieId);
            if (!role.isEmpty())
                roles->setFieldValue(QStringLiteral("Role"), role);
            roles->post();
        } catch (...) {
            roles->cancel();
            throw;
        }
    }
}

} // namespace reelnook
