// The Movie Database's reader against a real HTTP server on 127.0.0.1 that answers as the service's
// interface version 3 does: search with and without a year, details with credits, no poster, a missing
// overview, Cyrillic titles, the error answers (401, 404, 429 with Retry-After), malformed JSON, an answer
// too large, silence; the key in its two forms and never shown; the values applied to a catalogue.
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/httpserver.h"
#include "helpers/testenv.h"
#include "webinfo/httpclient.h"
#include "webinfo/site.h"
#include "webinfo/sites.h"
#include "webinfo/sitetmdb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QElapsedTimer>

using namespace reelnook;
using reelnook::test::TestEnv;
using reelnook::test::THttpTestServer;

namespace {

const QString kToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJzZWNyZXQtYXVkIn0.c2lnbmF0dXJlLXRva2Vu");
const QString kApiKey = QStringLiteral("0123456789abcdef0123456789abcdef");

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject result(int id, const QString& title, const QString& original, const QString& date)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("original_title"), original},
            {QStringLiteral("release_date"), date}};
}

QByteArray results(const QList<QJsonObject>& list)
{
    QJsonArray a;
    for (const QJsonObject& o : list)
        a.append(o);
    return json({{QStringLiteral("page"), 1}, {QStringLiteral("results"), a}, {QStringLiteral("total_results"), int(list.size())}});
}

// A details answer with credits: cast of castCount, the director second in the crew.
QJsonObject details(int id, const QString& title, const QString& original, const QString& date, const QJsonValue& overview,
                    const QJsonValue& poster, int castCount = 3)
{
    QJsonArray cast;
    for (int i = 0; i < castCount; ++i)
        cast.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Actor %1").arg(i + 1)},
                                {QStringLiteral("character"), QStringLiteral("Role %1").arg(i + 1)},
                                {QStringLiteral("order"), i}});
    const QJsonArray crew{QJsonObject{{QStringLiteral("name"), QStringLiteral("Pat Writer")}, {QStringLiteral("job"), QStringLiteral("Screenplay")}},
                          QJsonObject{{QStringLiteral("name"), QStringLiteral("Dana Director")}, {QStringLiteral("job"), QStringLiteral("Director")}},
                          QJsonObject{{QStringLiteral("name"), QStringLiteral("Second Director")}, {QStringLiteral("job"), QStringLiteral("Director")}}};
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("original_title"), original},
            {QStringLiteral("release_date"), date},
            {QStringLiteral("overview"), overview},
            {QStringLiteral("poster_path"), poster},
            {QStringLiteral("genres"), QJsonArray{QJsonObject{{QStringLiteral("id"), 18}, {QStringLiteral("name"), QStringLiteral("Drama")}},
                                                 QJsonObject{{QStringLiteral("id"), 80}, {QStringLiteral("name"), QStringLiteral("Crime")}}}},
            {QStringLiteral("production_companies"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("North Pictures")}},
                                                               QJsonObject{{QStringLiteral("name"), QStringLiteral("Lake Films")}}}},
            {QStringLiteral("credits"), QJsonObject{{QStringLiteral("cast"), cast}, {QStringLiteral("crew"), crew}}}};
}

// One fetch without windows: a client, a pick list that takes the first movie (or what choose names), an
// info target.
struct Fetch
{
    THttpClient http;
    TPickRecorder pick{http};
    TInfoRecorder info;
    TSiteTmdb site;

    Fetch(const THttpTestServer& server, const QString& key, const QString& language = QStringLiteral("en"))
        : site(server.url(""), server.url("/img"), language, key)
    {
        site.PickWindow = &pick;
        site.InfoWindow = &info;
    }
    QString value(TInfoKind k) const { return info.values[k]; }
    // The message of the Error the search throws; empty when none.
    QString searchError(const QString& title, int year = 0)
    {
        try {
            site.Search(title, year);
        } catch (const Error& e) {
            return e.message();
        }
        return {};
    }
};

QStringList captions(const QList<TPickRecorder::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.caption;
    return out;
}

} // namespace

Q_DECLARE_METATYPE(reelnook::test::THttpTestServer::Response)

class TestTmdb : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void searchWithYearAndDetails();
    void searchWithoutYearAndApiKey();
    void cyrillicTitleAndEnglishOverview();
    void noPoster();
    void noResults();
    void errors_data();
    void errors();
    void tooManyRequestsWaitsOnce();
    void keyForms_data();
    void keyForms();
    void keyMissingSendsNothing();
    void addressesFromSettings();
    void applyFields();
    void commandLine();
    void commandLineLanguage_data();
    void commandLineLanguage();

private:
    THttpTestServer* m_server = nullptr;
    QByteArray m_poster;
};

void TestTmdb::init()
{
    delete m_server;
    m_server = new THttpTestServer(this);
    m_poster = THttpTestServer::jpeg(Qt::darkGreen, 50, 75);
    // Each answer also under its address with an API key at the end, as the service sees it then.
    struct Both
    {
        THttpTestServer& server;
        void page(const QByteArray& target, const QByteArray& body)
        {
            server.page(target, body);
            server.page(target + "&api_key=" + kApiKey.toLatin1(), body);
        }
        void route(const QByteArray& target, const THttpTestServer::Response& r) { server.route(target, r); }
    } s{*m_server};
    QList<QJsonObject> matrix{result(603, QStringLiteral("The Matrix"), QStringLiteral("The Matrix"), QStringLiteral("1999-03-30")),
                              result(604, QStringLiteral("The Matrix Reloaded"), QStringLiteral("The Matrix Reloaded"), QStringLiteral("2003-05-15")),
                              result(9, QStringLiteral("Matrix of Leadership"), QStringLiteral("Matrix des Anführers"), QString())};
    s.page("/3/search/movie?query=The Matrix&language=en-US&year=1999&include_adult=false", results({matrix[0]}));
    s.page("/3/search/movie?query=Matrix&language=en-US&include_adult=false", results(matrix));
    s.page("/3/search/movie?query=Nothing&language=en-US&include_adult=false", results({}));
    s.page("/3/movie/603?language=en-US&append_to_response=credits",
           json(details(603, QStringLiteral("The Matrix"), QStringLiteral("The Matrix"), QStringLiteral("1999-03-30"),
                        QStringLiteral("A hacker learns the truth."), QStringLiteral("/matrix.jpg"), 20)));
    s.page("/3/movie/604?language=en-US&append_to_response=credits",
           json(details(604, QStringLiteral("The Matrix Reloaded"), QStringLiteral("The Matrix Reloaded"), QStringLiteral("2003-05-15"),
                        QStringLiteral("Neo again."), QJsonValue::Null)));
    s.route("/img/w500/matrix.jpg", {200, m_poster, {{"Content-Type", "image/jpeg"}}});
    // Cyrillic: the interface in Russian, no Russian overview.
    s.page(u("/3/search/movie?query=Ёжик в тумане&language=ru-RU&year=1975&include_adult=false").toUtf8(),
           results({result(42, u("Ёжик в тумане"), u("Ёжик в тумане"), QStringLiteral("1975-01-01"))}));
    s.page("/3/movie/42?language=ru-RU&append_to_response=credits",
           json(details(42, u("Ёжик в тумане"), u("Ёжик в тумане"), QStringLiteral("1975-01-01"), QJsonValue::Null,
                        QStringLiteral("/hedgehog.jpg"), 1)));
    s.page("/3/movie/42?language=en-US", json({{QStringLiteral("id"), 42}, {QStringLiteral("overview"), QStringLiteral("A hedgehog in the fog.")}}));
    s.route("/img/w500/hedgehog.jpg", {200, m_poster});
}

void TestTmdb::searchWithYearAndDetails()
{
    Fetch f(*m_server, kToken);
    f.site.Search(QStringLiteral("The Matrix"), 1999);
    QCOMPARE(captions(f.pick.picks().value(0)), QStringList{QStringLiteral("The Matrix (1999)")});
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), QStringLiteral("The Matrix"));
    QCOMPARE(f.value(TInfoKind::ikYear), QStringLiteral("1999"));
    QCOMPARE(f.value(TInfoKind::ikGenres), QStringLiteral("Drama, Crime"));
    // The crew's first director, not the first of the crew.
    QCOMPARE(f.value(TInfoKind::ikDirector), QStringLiteral("Dana Director"));
    QCOMPARE(f.value(TInfoKind::ikProduction), QStringLiteral("North Pictures, Lake Films"));
    QCOMPARE(f.value(TInfoKind::ikDescription), QStringLiteral("A hacker learns the truth."));
    // At most 15 of the cast of 20, in the service's order, each with the role.
    const QStringList actors = f.value(TInfoKind::ikActors).split(QStringLiteral(", "));
    QCOMPARE(actors.size(), TSiteTmdb::kMaxActors);
    QCOMPARE(actors.first(), QStringLiteral("Actor 1 (Role 1)"));
    QCOMPARE(actors.last(), QStringLiteral("Actor 15 (Role 15)"));
    QCOMPARE(f.info.values.picture.size(), QSize(50, 75));

    // Exactly three requests: search, details, poster; the token as a Bearer header, never in an address.
    const auto& r = m_server->requests();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].target, QByteArray("/3/search/movie?query=The%20Matrix&language=en-US&year=1999&include_adult=false"));
    QCOMPARE(r[1].target, QByteArray("/3/movie/603?language=en-US&append_to_response=credits"));
    QCOMPARE(r[2].target, QByteArray("/img/w500/matrix.jpg"));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(r[i].method, QByteArray("GET"));
        QCOMPARE(r[i].headers.value("authorization"), "Bearer " + kToken.toLatin1());
        QCOMPARE(r[i].headers.value("accept"), QByteArray("application/json"));
    }
    // The picture server is not given the key.
    QVERIFY(!r[2].headers.contains("authorization"));
}

void TestTmdb::searchWithoutYearAndApiKey()
{
    Fetch f(*m_server, kApiKey);
    // The second movie is picked; the list is in the service's order, the original title where it differs.
    f.pick.choose = [](const QList<TPickRecorder::Entry>&) { return 1; };
    f.site.Search(QStringLiteral("Matrix"), 0);
    QCOMPARE(captions(f.pick.picks().value(0)),
             (QStringList{QStringLiteral("The Matrix (1999)"), QStringLiteral("The Matrix Reloaded (2003)"),
                          u("Matrix of Leadership / Matrix des Anführers")}));
    QCOMPARE(f.site.found().size(), 3);
    QCOMPARE(f.site.found()[2].originalTitle, u("Matrix des Anführers"));
    QCOMPARE(f.site.found()[2].year, 0);
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), QStringLiteral("The Matrix Reloaded"));
    // The API key goes into the query; no Authorization header.
    const auto& r = m_server->requests();
    QCOMPARE(r.size(), 2); // no poster: no third request
    QCOMPARE(r[0].target, "/3/search/movie?query=Matrix&language=en-US&include_adult=false&api_key=" + kApiKey.toLatin1());
    QVERIFY(!r[0].headers.contains("authorization"));
    QVERIFY(f.info.values.picture.isNull());
    QVERIFY(f.info.values.pictureProblem.isEmpty());
}

void TestTmdb::cyrillicTitleAndEnglishOverview()
{
    Fetch f(*m_server, kToken, QStringLiteral("ru"));
    f.site.Search(u("Ёжик в тумане"), 1975);
    QCOMPARE(captions(f.pick.picks().value(0)), QStringList{u("Ёжик в тумане (1975)")});
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("Ёжик в тумане"));
    // The overview is null in Russian: the English one, with one more request.
    QCOMPARE(f.value(TInfoKind::ikDescription), QStringLiteral("A hedgehog in the fog."));
    const auto& r = m_server->requests();
    QCOMPARE(r.size(), 4);
    // The title as UTF-8, each byte escaped once.
    QCOMPARE(r[0].target, QByteArray("/3/search/movie?query=%D0%81%D0%B6%D0%B8%D0%BA%20%D0%B2%20%D1%82%D1%83%D0%BC%D0%B0%D0%BD%D0%B5"
                                     "&language=ru-RU&year=1975&include_adult=false"));
    QCOMPARE(r[2].target, QByteArray("/3/movie/42?language=en-US"));
}

void TestTmdb::noPoster()
{
    Fetch f(*m_server, kToken);
    f.site.ReadAddress(f.site.DetailsAddress(604));
    QCOMPARE(f.value(TInfoKind::ikYear), QStringLiteral("2003"));
    QVERIFY(f.info.values.picture.isNull());
    QVERIFY(f.info.values.pictureProblem.isEmpty());
    QCOMPARE(m_server->requests().size(), 1);
}

void TestTmdb::noResults()
{
    Fetch f(*m_server, kToken);
    QCOMPARE(f.searchError(QStringLiteral("Nothing")), QString());
    QVERIFY(f.pick.noMovieFoundShown);
    QVERIFY(!f.info.anythingShown());
}

void TestTmdb::errors_data()
{
    QTest::addColumn<THttpTestServer::Response>("answer");
    QTest::addColumn<QString>("expected");
    // The same answer to the details of a found movie: empty when the message is the same.
    QTest::addColumn<QString>("expectedForDetails");
    const auto answer = [](int status, const QByteArray& body) { return THttpTestServer::Response{status, body}; };
    QTest::newRow("401") << answer(401, R"({"status_code":7,"status_message":"Invalid API key"})")
                         << QStringLiteral("The key was refused: check it in the site dialog") << QString();
    QTest::newRow("404") << answer(404, R"({"status_code":34})") << QStringLiteral("does not know the address")
                         << QStringLiteral("has no such movie");
    QTest::newRow("500") << answer(500, "oops") << QStringLiteral("The server answered 500") << QString();
    QTest::newRow("malformed JSON") << answer(200, R"({"page":1,"results":[{"id":1,)") << QStringLiteral("it is not JSON") << QString();
    QTest::newRow("JSON array") << answer(200, "[1,2]") << QStringLiteral("it is not a JSON object") << QString();
    QTest::newRow("no results list") << answer(200, R"({"page":1})") << QStringLiteral("it holds no list of results")
                                    << QStringLiteral("it names no movie");
    QTest::newRow("result without id") << answer(200, R"({"results":[{"title":"X"}]})") << QStringLiteral("a result has no movie number")
                                       << QStringLiteral("it names no movie");
    THttpTestServer::Response huge;
    huge.endlessBytes = 5 * 1024 * 1024;
    QTest::newRow("5 MB answer") << huge << QStringLiteral("larger than 4 MiB") << QString();
    THttpTestServer::Response silent;
    silent.silent = true;
    QTest::newRow("silence") << silent << QStringLiteral("did not answer") << QString();
}

void TestTmdb::errors()
{
    QFETCH(THttpTestServer::Response, answer);
    QFETCH(QString, expected);
    QFETCH(QString, expectedForDetails);
    // The API key goes at the end of each address.
    const QByteArray key = "&api_key=" + kApiKey.toLatin1();
    m_server->route("/3/search/movie?query=Broken&language=en-US&include_adult=false" + key, answer);
    // The details of a found movie fail the same way.
    m_server->page("/3/search/movie?query=Found&language=en-US&include_adult=false" + key,
                   results({result(77, QStringLiteral("Found"), QStringLiteral("Found"), QStringLiteral("2001-01-01"))}));
    m_server->route("/3/movie/77?language=en-US&append_to_response=credits" + key, answer);
    for (const QString& title : {QStringLiteral("Broken"), QStringLiteral("Found")}) {
        Fetch f(*m_server, kApiKey);
        f.http.setSilenceTimeout(300);
        const QString message = f.searchError(title);
        const QString wanted = title == QLatin1String("Found") && !expectedForDetails.isEmpty() ? expectedForDetails : expected;
        QVERIFY2(message.contains(wanted), qPrintable(title + QStringLiteral(": ") + message));
        // The key never shows, though it was in the address.
        QVERIFY2(!message.contains(kApiKey), qPrintable(message));
        // Nothing read, so nothing to apply.
        QVERIFY(!f.info.anythingShown());
    }
}

void TestTmdb::tooManyRequestsWaitsOnce()
{
    // First a 429 asking for one second, then the answer.
    int asked = 0;
    m_server->fallback = [&](const THttpTestServer::Request& r) -> THttpTestServer::Response {
        if (!r.decodedTarget.startsWith("/3/search/movie?query=Busy"))
            return {404, "{}"};
        if (++asked == 1)
            return {429, R"({"status_code":25})", {{"Retry-After", "1"}}};
        return {200, results({})};
    };
    {
        Fetch f(*m_server, kToken);
        QElapsedTimer t;
        t.start();
        QCOMPARE(f.searchError(QStringLiteral("Busy")), QString());
        QVERIFY(t.elapsed() >= 900);
        QCOMPARE(asked, 2);
        QVERIFY(f.pick.noMovieFoundShown);
    }
    // Always 429, asking for far longer than the program waits: one wait (cut to 10 s is not needed
    // here: 0 s asked), one retry, then the message.
    asked = 0;
    m_server->fallback = [&](const THttpTestServer::Request&) -> THttpTestServer::Response {
        ++asked;
        return {429, "{}", {{"Retry-After", "0"}}};
    };
    Fetch f(*m_server, kToken);
    QVERIFY(f.searchError(QStringLiteral("Busy")).contains(QStringLiteral("too many requests")));
    QCOMPARE(asked, 2);
}

void TestTmdb::keyForms_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("form"); // -1: refused
    QTest::newRow("token") << kToken << int(TSiteTmdb::TKeyForm::Token);
    QTest::newRow("token with blanks around") << QStringLiteral("  ") + kToken + QStringLiteral("\n") << int(TSiteTmdb::TKeyForm::Token);
    QTest::newRow("api key") << kApiKey << int(TSiteTmdb::TKeyForm::ApiKey);
    QTest::newRow("empty") << QString() << int(TSiteTmdb::TKeyForm::None);
    QTest::newRow("line break inside") << QStringLiteral("abc\r\nX-Evil: 1") << -1;
    QTest::newRow("Cyrillic letter") << u("abcд") << -1;
}

void TestTmdb::keyForms()
{
    QFETCH(QString, key);
    QFETCH(int, form);
    if (form < 0) {
        QVERIFY_THROWS_EXCEPTION(Error, TSiteTmdb::KeyForm(key));
        // Nothing is sent with such a key.
        Fetch f(*m_server, key);
        QVERIFY(!f.searchError(QStringLiteral("Matrix")).isEmpty());
        QCOMPARE(m_server->requests().size(), 0);
    } else {
        QCOMPARE(int(TSiteTmdb::KeyForm(key)), form);
    }
}

void TestTmdb::keyMissingSendsNothing()
{
    Fetch f(*m_server, QString());
    QVERIFY(f.searchError(QStringLiteral("Matrix")).contains(QStringLiteral("needs your API key")));
    QCOMPARE(m_server->requests().size(), 0);
}

void TestTmdb::addressesFromSettings()
{
    TSettings settings;
    QCOMPARE(sites::TmdbApiAddress(settings), QByteArray("https://api.themoviedb.org"));
    QCOMPARE(sites::TmdbImageAddress(settings), QByteArray("https://image.tmdb.org/t/p"));
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("TmdbApiAddress"), QString::fromLatin1(m_server->url("/")));
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("TmdbImageAddress"), QString::fromLatin1(m_server->url("/img/")));
    QCOMPARE(sites::TmdbApiAddress(settings), m_server->url(""));
    // A reader made from the settings reads from there.
    THttpClient http;
    TPickRecorder pick(http);
    TInfoRecorder info;
    auto site = sites::MakeSite(TSiteKind::Tmdb, settings, kToken, QStringLiteral("en"));
    site->PickWindow = &pick;
    site->InfoWindow = &info;
    site->Search(QStringLiteral("The Matrix"), 1999);
    QCOMPARE(info.values.picture.size(), QSize(50, 75));
}

void TestTmdb::applyFields()
{
    TestEnv env;
    const QString path = env.newCatalogue();
    {
        Database db;
        db.open(path);
        Catalogues::prepareConnection(db);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Disk')"));
        db.exec(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain) VALUES (5, 1, 'The.Matrix.1999.1080p')"));
    }
    TdmSource dm;
    dm.openCatalogue(path);
    dm.tbDisks->locate(QStringLiteral("Id"), 1);
    dm.tbMovies->locate(QStringLiteral("Id"), 5);
    Fetch f(*m_server, kToken);
    f.site.Search(QStringLiteral("The Matrix"), 1999);
    TInfoValues values = f.info.values;
    // A long role is kept whole.
    values[TInfoKind::ikActors] = QStringLiteral("Actor 1 (Role 1), Actor 2 (Himself, the Narrator of It All), Actor 3");
    const TApplyResult r = ApplySequence(dm, f.site, values);
    QCOMPARE(r.skipped, QStringList());
    const auto one = [&](const QString& sql) { return dm.queryColumn(sql).join(QLatin1Char('|')); };
    QCOMPARE(one(QStringLiteral("SELECT NameAlt || '/' || YearCreate || '/' || Genres || '/' || Producer || '/' || Company FROM Films WHERE Id = 5")),
             QStringLiteral("The Matrix/1999/Drama, Crime/Dana Director/North Pictures, Lake Films"));
    QCOMPARE(one(QStringLiteral("SELECT Name FROM Genres WHERE Name IN ('Drama', 'Crime') ORDER BY Name")), QStringLiteral("Crime|Drama"));
    QCOMPARE(one(QStringLiteral("SELECT NameAct || '=' || IFNULL(Role, '') FROM Roles WHERE IDFilms = 5 ORDER BY NameAct")),
             QStringLiteral("Actor 1=Role 1|Actor 2=Himself, the Narrator of It All|Actor 3="));
    QVERIFY(!one(QStringLiteral("SELECT Image FROM Films WHERE Id = 5")).isEmpty());

    // A role longer than the column's 200 characters is refused with the column named, never cut; the
    // movie's other fields are written.
    dm.database().exec(QStringLiteral("DELETE FROM Roles"));
    dm.reopenRecordTables();
    dm.tbDisks->locate(QStringLiteral("Id"), 1);
    dm.tbMovies->locate(QStringLiteral("Id"), 5);
    values[TInfoKind::ikActors] = QStringLiteral("Actor 4 (%1)").arg(QString(201, QLatin1Char('r')));
    const TApplyResult refused = ApplySequence(dm, f.site, values);
    QCOMPARE(refused.skipped.size(), 1);
    QVERIFY2(refused.skipped.first().contains(QLatin1String("\"Role\": at most 200 characters")),
             qPrintable(refused.skipped.first()));
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM Roles WHERE IDFilms = 5")), QStringLiteral("0"));
}

void TestTmdb::commandLine()
{
    TestEnv env;
    TSettings settings;
    settings.load(env.settingsFile());
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("TmdbApiAddress"), QString::fromLatin1(m_server->url("")));
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("TmdbImageAddress"), QString::fromLatin1(m_server->url("/img")));
    QCOMPARE(int(settings.save()), int(TSettings::SaveResult::Saved));
    const QString variable = QStringLiteral("REELNOOK_TMDB_TOKEN=") + kApiKey;

    // The pick list and the values of the first movie.
    test::CliRun r = test::runCliWith(env, {QStringLiteral("fetch"), QStringLiteral("tmdb"), QStringLiteral("Matrix"), QStringLiteral("--pick"),
                                               QStringLiteral("1"), QStringLiteral("--json")},
                                         {variable});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray found = json.value(QStringLiteral("found")).toArray();
    QCOMPARE(found.size(), 3);
    QCOMPARE(found[2].toObject().value(QStringLiteral("caption")).toString(), u("Matrix of Leadership / Matrix des Anführers"));
    QCOMPARE(found[0].toObject().value(QStringLiteral("address")).toString(),
             QString::fromLatin1(m_server->url("/3/movie/603?language=en-US&append_to_response=credits")));
    QCOMPARE(json.value(QStringLiteral("values")).toObject().value(QStringLiteral("Director")).toString(), QStringLiteral("Dana Director"));
    QCOMPARE(json.value(QStringLiteral("picture")).toObject().value(QStringLiteral("width")).toInt(), 50);

    // --year goes into the search; text output.
    m_server->clearRequests();
    r = test::runCliWith(env, {QStringLiteral("fetch"), QStringLiteral("tmdb"), QStringLiteral("The Matrix"), QStringLiteral("--year"),
                                  QStringLiteral("1999"), QStringLiteral("--pick"), QStringLiteral("1")},
                            {variable});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Year: 1999\n")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Genres: Drama, Crime\n")));
    QVERIFY(m_server->requests().value(0).target.contains("&year=1999&"));

    // A refused key: the message, exit status 1, and the key in neither output.
    m_server->fallback = [](const THttpTestServer::Request&) { return THttpTestServer::Response{401, "{}"}; };
    r = test::runCliWith(env, {QStringLiteral("fetch"), QStringLiteral("tmdb"), QStringLiteral("Refused")}, {variable});
    m_server->fallback = nullptr;
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("The key was refused")), qPrintable(r.err));
    // A search that fails in the client names the address, the key hidden in it.
    THttpTestServer::Response silent;
    silent.silent = true;
    m_server->route("/3/search/movie?query=Silent&language=en-US&include_adult=false&api_key=" + kApiKey.toLatin1(), silent);
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("RequestTimeLimit"), QStringLiteral("1"));
    settings.save();
    const test::CliRun slow = test::runCliWith(env, {QStringLiteral("fetch"), QStringLiteral("tmdb"), QStringLiteral("Silent")}, {variable});
    QCOMPARE(slow.code, 1);
    QVERIFY2(slow.err.contains(QStringLiteral("api_key=***")), qPrintable(slow.err));
    for (const test::CliRun& run : {r, slow})
        QVERIFY(!run.out.contains(kApiKey) && !run.err.contains(kApiKey));
    // No key in the environment (and none in the store): told so, nothing requested.
    m_server->clearRequests();
    r = test::runCliWith(env, {QStringLiteral("fetch"), QStringLiteral("tmdb"), QStringLiteral("Matrix")},
                            {QStringLiteral("REELNOOK_TMDB_TOKEN="), QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("REELNOOK_TMDB_TOKEN")), qPrintable(r.err));
    QCOMPARE(m_server->requests().size(), 0);
}

// fetch and fetch-all ask in the interface language the window was left in, or in the one --language names.
void TestTmdb::commandLineLanguage_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("stored"); // the window's language setting; empty for none
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("asked"); // the language of the search; empty: refused before asking
    for (const char* verb : {"fetch", "fetch-all"}) {
        QTest::addRow("%s, no setting", verb) << verb << QString() << QStringList() << QByteArray("en-US");
        QTest::addRow("%s, the window in Russian", verb) << verb << "ru" << QStringList() << QByteArray("ru-RU");
        QTest::addRow("%s, the window in Ukrainian", verb) << verb << "ua" << QStringList() << QByteArray("uk-UA");
        QTest::addRow("%s, --language over the setting", verb)
            << verb << "ru" << QStringList{QStringLiteral("--language"), QStringLiteral("en")} << QByteArray("en-US");
        QTest::addRow("%s, --language uk", verb) << verb << QString() << QStringList{QStringLiteral("--language"), QStringLiteral("uk")}
                                                << QByteArray("uk-UA");
        QTest::addRow("%s, an unknown language", verb)
            << verb << QString() << QStringList{QStringLiteral("--language"), QStringLiteral("de")} << QByteArray();
    }
}

void TestTmdb::commandLineLanguage()
{
    QFETCH(QString, verb);
    QFETCH(QString, stored);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, asked);
    TestEnv env;
    TSettings settings;
    settings.load(env.settingsFile());
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("TmdbApiAddress"), QString::fromLatin1(m_server->url("")));
    if (!stored.isEmpty())
        settings.writeString(QStringLiteral("fmDisks"), QStringLiteral("Lang"), stored);
    QCOMPARE(int(settings.save()), int(TSettings::SaveResult::Saved));
    QStringList arguments;
    if (verb == QLatin1String("fetch")) {
        arguments = {QStringLiteral("fetch"), QStringLiteral("tmdb"), QStringLiteral("Nothing")};
    } else {
        const QString path = env.newCatalogue();
        {
            Database db;
            db.open(path);
            db.exec(QStringLiteral("INSERT INTO Disks (Id, Number) VALUES (1, 1);"
                                   "INSERT INTO Films (IdDisk, NameMain) VALUES (1, 'Nothing')"));
        }
        arguments = {QStringLiteral("fetch-all"), path, QStringLiteral("--disk"), QStringLiteral("1"), QStringLiteral("--site"),
                     QStringLiteral("tmdb"), QStringLiteral("--dry-run")};
    }
    m_server->clearRequests();
    const test::CliRun r = test::runCliWith(env, arguments + options, {QStringLiteral("REELNOOK_TMDB_TOKEN=") + kApiKey});
    if (asked.isEmpty()) {
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("--language takes en, ru or ua")), qPrintable(r.err));
        QCOMPARE(m_server->requests().size(), 0);
        return;
    }
    // The search is asked (what the test server answers to it does not matter here).
    QVERIFY2(!m_server->requests().isEmpty(), qPrintable(r.err));
    const QByteArray target = m_server->requests().first().target;
    QVERIFY2(target.contains("&language=" + asked + "&"), target.constData());
}

QTEST_GUILESS_MAIN(TestTmdb)
#include "test_tmdb.moc"
