// "Fetch for all movies" over a disk of ten movies against a real HTTP server on 127.0.0.1 answering as
// The Movie Database does: sure matches applied (each in its transaction, a movie named after its file
// renamed), unsure ones left to choose, failures listed with their reasons; a choice applied afterwards;
// a cancel keeping what was applied; a dry run writing nothing; the requests paced.
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/progress.h"
#include "helpers/httpserver.h"
#include "helpers/testenv.h"
#include "webinfo/fetchall.h"
#include "webinfo/httpclient.h"
#include "webinfo/sitetmdb.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace reelnook;
using reelnook::test::TestEnv;
using reelnook::test::THttpTestServer;

namespace {

const QString kToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJiYXRjaCJ9.c2lnbmF0dXJl");

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray results(const QList<std::tuple<int, QString, QString, QString>>& list)
{
    QJsonArray a;
    for (const auto& [id, title, original, date] : list)
        a.append(QJsonObject{{QStringLiteral("id"), id},
                             {QStringLiteral("title"), title},
                             {QStringLiteral("original_title"), original},
                             {QStringLiteral("release_date"), date}});
    return json({{QStringLiteral("page"), 1}, {QStringLiteral("results"), a}});
}

QByteArray details(int id, const QString& title, const QString& original, const QString& date)
{
    return json({{QStringLiteral("id"), id},
                 {QStringLiteral("title"), title},
                 {QStringLiteral("original_title"), original},
                 {QStringLiteral("release_date"), date},
                 {QStringLiteral("overview"), QStringLiteral("About ") + title},
                 {QStringLiteral("poster_path"), QJsonValue::Null},
                 {QStringLiteral("genres"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Drama")}}}},
                 {QStringLiteral("production_companies"), QJsonArray{}},
                 {QStringLiteral("credits"),
                  QJsonObject{{QStringLiteral("cast"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Lead of ") + title},
                                                                              {QStringLiteral("character"), QStringLiteral("Hero")}}}},
                              {QStringLiteral("crew"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Director of ") + title},
                                                                              {QStringLiteral("job"), QStringLiteral("Director")}}}}}}});
}

QByteArray search(const QString& title, int year = 0)
{
    QByteArray t = "/3/search/movie?query=" + title.toUtf8() + "&language=en-US";
    if (year > 0)
        t += "&year=" + QByteArray::number(year);
    return t + "&include_adult=false";
}

QByteArray movie(int id)
{
    return "/3/movie/" + QByteArray::number(id) + "?language=en-US&append_to_response=credits";
}

// Cancels when told to by the server's handler.
class TestProgress : public TProgress
{
public:
    bool ask(const QString&) override { return false; }

protected:
    void progressChanged(Change) override {}
};

} // namespace

class TestFetchAll : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchTerms();
    void diskOfTenMovies();
    void dryRunWritesNothing();
    void cancelKeepsWhatWasApplied();
    void refusedKeyStopsTheFetch();
    void markedMovies();
    void commandLine();
    void sureMatch_data();
    void sureMatch();
    void keepsWhatTheUserEntered();
    void replacesOnlyWhatIsAsked();

private:
    struct Run
    {
        THttpClient http;
        TFetchAll batch;
        Run(TdmSource& dm, const THttpTestServer& server)
            : batch(dm, http, [&server] {
                  return std::make_unique<TSiteTmdb>(server.url(""), server.url("/img"), QStringLiteral("en"), kToken);
              })
        {
        }
    };
    // Casablanca (movie 5) as its owner entered it: a note, a cover, genres and a director read from a
    // description file, two actors; its card has a poster of its own.
    void userEntered();
    // The command-line tool's settings name the test's server as The Movie Database.
    void pointCliAtServer()
    {
        TSettings settings;
        settings.load(m_env->settingsFile());
        settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("TmdbApiAddress"), QString::fromLatin1(m_server->url("")));
        settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("TmdbImageAddress"), QString::fromLatin1(m_server->url("/img")));
        QCOMPARE(int(settings.save()), int(TSettings::SaveResult::Saved));
    }
    QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString field(qint64 id, const QString& column)
    {
        return m_dm->queryColumn(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM Films WHERE Id = %2").arg(column).arg(id)).value(0);
    }

    THttpTestServer* m_server = nullptr;
    QHash<QByteArray, THttpTestServer::Response> m_answers;
    QList<qint64> m_times;
    QElapsedTimer m_clock;
    std::function<void(const QByteArray&)> m_onRequest;
    TestEnv* m_env = nullptr;
    TdmSource* m_dm = nullptr;
};

void TestFetchAll::init()
{
    m_server = new THttpTestServer(this);
    m_times.clear();
    m_clock.start();
    m_onRequest = nullptr;
    m_server->fallback = [this](const THttpTestServer::Request& r) {
        m_times.append(m_clock.elapsed());
        if (m_onRequest)
            m_onRequest(r.decodedTarget);
        return m_answers.value(r.decodedTarget, THttpTestServer::Response{404, R"({"status_code":34})"});
    };
    m_answers.clear();
    auto& a = m_answers;
    const auto ok = [](const QByteArray& body) { return THttpTestServer::Response{200, body}; };
    a[search(QStringLiteral("The Matrix"), 1999)] =
        ok(results({{603, QStringLiteral("The Matrix"), QStringLiteral("The Matrix"), QStringLiteral("1999-03-30")},
                    {604, QStringLiteral("The Matrix Reloaded"), QStringLiteral("The Matrix Reloaded"), QStringLiteral("2003-05-15")}}));
    a[movie(603)] = ok(details(603, QStringLiteral("The Matrix"), QStringLiteral("The Matrix"), QStringLiteral("1999-03-30")));
    a[search(u("Ёжик в тумане"), 1975)] = ok(results({{42, QStringLiteral("Hedgehog in the Fog"), u("Ёжик в тумане"), QStringLiteral("1975-01-01")}}));
    a[movie(42)] = ok(details(42, QStringLiteral("Hedgehog in the Fog"), u("Ёжик в тумане"), QStringLiteral("1975-01-01")));
    a[search(QStringLiteral("Heat"), 1995)] = ok(results({{949, QStringLiteral("Heat"), QStringLiteral("Heat"), QStringLiteral("1995-12-15")},
                                                           {950, QStringLiteral("Heat"), QStringLiteral("Heat"), QStringLiteral("1995-02-01")}}));
    a[movie(950)] = ok(details(950, QStringLiteral("Heat"), QStringLiteral("Heat"), QStringLiteral("1995-02-01")));
    a[search(QStringLiteral("Solaris"))] = ok(results({{593, QStringLiteral("Solaris"), u("Солярис"), QStringLiteral("1972-03-20")},
                                                         {2103, QStringLiteral("Solaris"), QStringLiteral("Solaris"), QStringLiteral("2002-11-27")}}));
    a[search(QStringLiteral("Casablanca"), 1942)] =
        ok(results({{289, QStringLiteral("Casablanca"), QStringLiteral("Casablanca"), QStringLiteral("1942-11-26")},
                    {290, QStringLiteral("Casablanca Express"), QStringLiteral("Casablanca Express"), QStringLiteral("1989-01-01")}}));
    a[movie(289)] = ok(details(289, QStringLiteral("Casablanca"), QStringLiteral("Casablanca"), QStringLiteral("1942-11-26")));
    a[search(QStringLiteral("Nothing Here"))] = ok(results({}));
    a[search(QStringLiteral("Broken"))] = ok("{\"results\": [");
    a[search(QStringLiteral("Alien"), 1979)] = ok(results({{348, QStringLiteral("Alien"), QStringLiteral("Alien"), QStringLiteral("1979-05-25")}}));
    // movie(348) is missing: 404.
    a[search(QStringLiteral("Up"), 2009)] = ok(results({{14160, QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("2010-01-01")}}));
    a[search(QStringLiteral("Stalker"), 1979)] = ok(results({{1398, QStringLiteral("Stalker"), u("Сталкер"), QStringLiteral("1979-05-25")}}));
    a[movie(1398)] = ok(details(1398, QStringLiteral("Stalker"), u("Сталкер"), QStringLiteral("1979-05-25")));

    m_env = new TestEnv;
    const QString path = m_env->newCatalogue();
    {
        Database db;
        db.open(path);
        Catalogues::prepareConnection(db);
        db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Ten movies'), (2, 2, 'Other')"));
        // Two scanned movies whose titles are still their files' names; the others typed in.
        db.exec(u("INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, FileName, YearCreate, Mark) VALUES "
                  "(1, 1, 'The.Matrix.1999.1080p.BluRay.x264-GRP', 'The.Matrix.1999.1080p.BluRay.x264-GRP', "
                  "'The.Matrix.1999.1080p.BluRay.x264-GRP.mkv', NULL, 1),"
                  "(2, 1, 'Ёжик_в_тумане_(1975)_DVDRip', NULL, 'Ёжик_в_тумане_(1975)_DVDRip.avi', NULL, 0),"
                  "(3, 1, 'Heat', NULL, NULL, 1995, 0),"
                  "(4, 1, 'Solaris', NULL, NULL, NULL, 0),"
                  "(5, 1, 'Casablanca', NULL, NULL, 1942, 1),"
                  "(6, 1, 'Nothing Here', NULL, NULL, NULL, 0),"
                  "(7, 1, 'Broken', NULL, NULL, NULL, 0),"
                  "(8, 1, 'Alien', NULL, NULL, 1979, 0),"
                  "(9, 1, 'Up', NULL, NULL, 2009, 0),"
                  "(10, 1, 'Stalker', NULL, NULL, 1979, 0),"
                  "(11, 2, 'Stalker', NULL, NULL, 1979, 1)"));
    }
    m_dm = new TdmSource;
    m_dm->openCatalogue(path);
}

void TestFetchAll::cleanup()
{
    delete m_dm;
    m_dm = nullptr;
    delete m_env;
    m_env = nullptr;
    delete m_server;
    m_server = nullptr;
}

void TestFetchAll::searchTerms()
{
    const QList<TBatchMovie> movies = TFetchAll::MoviesOfDisk(*m_dm, 1);
    QCOMPARE(movies.size(), 10);
    QStringList terms;
    for (const TBatchMovie& m : movies)
        terms << QStringLiteral("%1|%2|%3").arg(m.searchTitle).arg(m.searchYear).arg(m.titleIsFileName ? 1 : 0);
    QCOMPARE(terms, (QStringList{QStringLiteral("Alien|1979|0"), QStringLiteral("Broken|0|0"), QStringLiteral("Casablanca|1942|0"),
                                 QStringLiteral("Heat|1995|0"), QStringLiteral("Nothing Here|0|0"), QStringLiteral("Solaris|0|0"),
                                 QStringLiteral("Stalker|1979|0"), QStringLiteral("The Matrix|1999|1"), QStringLiteral("Up|2009|0"),
                                 u("Ёжик в тумане|1975|1")}));
}

void TestFetchAll::diskOfTenMovies()
{
    Run run(*m_dm, *m_server);
    TNullProgress progress;
    TBatchReport report = run.batch.Run(TFetchAll::MoviesOfDisk(*m_dm, 1), progress);
    QVERIFY(!report.cancelled);
    QStringList outcomes;
    for (const TBatchEntry& e : report.entries)
        outcomes << QStringLiteral("%1=%2").arg(e.movie.id).arg(int(e.outcome));
    const auto of = [&](qint64 id) -> TBatchEntry& {
        for (TBatchEntry& e : report.entries)
            if (e.movie.id == id)
                return e;
        qFatal("no entry");
    };
    QCOMPARE(report.count(TBatchOutcome::Applied), 4);
    QCOMPARE(report.count(TBatchOutcome::ToChoose), 3);
    QCOMPARE(report.count(TBatchOutcome::NotFound), 1);
    QCOMPARE(report.count(TBatchOutcome::Failed), 2);
    for (qint64 id : {1, 2, 5, 10})
        QCOMPARE(of(id).outcome, TBatchOutcome::Applied);
    for (qint64 id : {3, 4, 9})
        QCOMPARE(of(id).outcome, TBatchOutcome::ToChoose);
    QCOMPARE(of(6).note, QStringLiteral("No movie found"));
    QVERIFY2(of(7).note.contains(QStringLiteral("it is not JSON")), qPrintable(of(7).note));
    QVERIFY2(of(8).note.contains(QStringLiteral("has no such movie")), qPrintable(of(8).note));
    QCOMPARE(of(4).found.size(), 2);

    // A movie named after its file takes the found title; the fields are written.
    QCOMPARE(field(1, QStringLiteral("NameMain")), QStringLiteral("The Matrix"));
    QCOMPARE(field(1, QStringLiteral("NameAlt")), QStringLiteral("The Matrix"));
    QCOMPARE(field(1, QStringLiteral("YearCreate")), QStringLiteral("1999"));
    QCOMPARE(field(1, QStringLiteral("Producer")), QStringLiteral("Director of The Matrix"));
    QCOMPARE(field(2, QStringLiteral("NameMain")), QStringLiteral("Hedgehog in the Fog"));
    QCOMPARE(field(2, QStringLiteral("NameAlt")), u("Ёжик в тумане"));
    // A typed title stays.
    QCOMPARE(field(10, QStringLiteral("NameMain")), QStringLiteral("Stalker"));
    QCOMPARE(field(10, QStringLiteral("NameAlt")), u("Сталкер"));
    QCOMPARE(m_dm->queryColumn(QStringLiteral("SELECT NameAct || '=' || Role FROM Roles WHERE IDFilms = 10")),
             QStringList{QStringLiteral("Lead of Stalker=Hero")});
    // Not sure, failed: untouched. The other disk's Stalker too.
    for (qint64 id : {3, 4, 6, 7, 8, 9, 11})
        QCOMPARE(field(id, QStringLiteral("Info")), QString());

    // The user's choice for Heat: the second one found.
    TBatchEntry& heat = of(3);
    run.batch.ApplyChosen(heat, heat.found[1].address);
    QCOMPARE(heat.outcome, TBatchOutcome::Chosen);
    QCOMPARE(field(3, QStringLiteral("Info")), QStringLiteral("About Heat"));
    of(4).outcome = TBatchOutcome::Skipped;
    const QString summary = report.summary();
    QVERIFY2(summary.startsWith(QStringLiteral("Applied: 4, chosen: 1, to choose: 1, not found: 1, skipped: 1, failed: 2.")),
             qPrintable(summary));
    QVERIFY(!summary.contains(QStringLiteral("Nothing Here")));
    QVERIFY2(summary.contains(QStringLiteral("The catalogue was backed up first: ")), qPrintable(summary));

    // Paced: at most 20 requests a second (each at least 50 ms after the one before, as the client sends them).
    QVERIFY(m_times.size() >= 14);
    QVERIFY2(m_times.last() - m_times.first() >= (m_times.size() - 1) * 45,
             qPrintable(QStringLiteral("%1 requests in %2 ms").arg(m_times.size()).arg(m_times.last() - m_times.first())));
}

void TestFetchAll::dryRunWritesNothing()
{
    const QString before = m_dm->queryColumn(QStringLiteral("SELECT group_concat(NameMain || IFNULL(Info, ''), '|') FROM Films")).value(0);
    Run run(*m_dm, *m_server);
    run.batch.dryRun = true;
    TNullProgress progress;
    const TBatchReport report = run.batch.Run(TFetchAll::MoviesOfDisk(*m_dm, 1), progress);
    QCOMPARE(report.count(TBatchOutcome::Applied), 4);
    QCOMPARE(m_dm->queryColumn(QStringLiteral("SELECT group_concat(NameMain || IFNULL(Info, ''), '|') FROM Films")).value(0), before);
}

void TestFetchAll::cancelKeepsWhatWasApplied()
{
    Run run(*m_dm, *m_server);
    TestProgress progress;
    // The user cancels while the third movie's search runs (Alien, Broken, Casablanca...).
    m_onRequest = [&](const QByteArray& target) {
        if (target.startsWith(search(QStringLiteral("Casablanca"), 1942)))
            progress.cancel();
    };
    const TBatchReport report = run.batch.Run(TFetchAll::MoviesOfDisk(*m_dm, 1), progress);
    QVERIFY(report.cancelled);
    // The movie whose search was running is finished; nothing after it is started.
    QCOMPARE(report.entries.size(), 3);
    QCOMPARE(field(5, QStringLiteral("Info")), QStringLiteral("About Casablanca"));
    QCOMPARE(field(1, QStringLiteral("Info")), QString());
    QVERIFY(report.summary().contains(QStringLiteral("cancelled")));
}

void TestFetchAll::refusedKeyStopsTheFetch()
{
    m_server->fallback = [](const THttpTestServer::Request&) { return THttpTestServer::Response{401, R"({"status_code":7})"}; };
    Run run(*m_dm, *m_server);
    TNullProgress progress;
    const TBatchReport report = run.batch.Run(TFetchAll::MoviesOfDisk(*m_dm, 1), progress);
    QCOMPARE(report.entries.size(), 1);
    QCOMPARE(report.entries[0].note, QStringLiteral("The key was refused: check it in the site dialog"));
    QCOMPARE(m_server->requests().size(), 1);
}

void TestFetchAll::markedMovies()
{
    Run run(*m_dm, *m_server);
    TNullProgress progress;
    const TBatchReport report = run.batch.Run(TFetchAll::MarkedMovies(*m_dm), progress);
    // The Matrix and Casablanca of disk 1, Stalker of disk 2.
    QCOMPARE(report.count(TBatchOutcome::Applied), 3);
    QCOMPARE(field(11, QStringLiteral("NameAlt")), u("Сталкер"));
    QCOMPARE(field(10, QStringLiteral("NameAlt")), QString());
}

void TestFetchAll::commandLine()
{
    pointCliAtServer();
    const QString path = m_dm->cataloguePath();
    const QStringList variables{QStringLiteral("REELNOOK_TMDB_TOKEN=") + kToken};

    // A dry run lists, writes nothing.
    test::CliRun r = test::runCliWith(*m_env, {QStringLiteral("fetch-all"), path, QStringLiteral("--disk"), QStringLiteral("1"),
                                                  QStringLiteral("--site"), QStringLiteral("tmdb"), QStringLiteral("--dry-run"),
                                                  QStringLiteral("--json")},
                                         variables);
    QCOMPARE(r.code, 1); // two movies failed
    QJsonArray movies = QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("movies")).toArray();
    QCOMPARE(movies.size(), 10);
    QMap<QString, QString> outcome;
    for (const QJsonValue& v : movies)
        outcome[v.toObject().value(QStringLiteral("title")).toString()] = v.toObject().value(QStringLiteral("outcome")).toString();
    QCOMPARE(outcome.value(QStringLiteral("The.Matrix.1999.1080p.BluRay.x264-GRP")), QStringLiteral("applied"));
    QCOMPARE(outcome.value(QStringLiteral("Heat")), QStringLiteral("to-choose"));
    QCOMPARE(outcome.value(QStringLiteral("Broken")), QStringLiteral("failed"));
    QCOMPARE(outcome.value(QStringLiteral("Nothing Here")), QStringLiteral("not-found"));
    QCOMPARE(field(1, QStringLiteral("NameMain")), QStringLiteral("The.Matrix.1999.1080p.BluRay.x264-GRP"));
    QVERIFY2(r.err.contains(QStringLiteral("Applied: 4, chosen: 0, to choose: 3, not found: 1, skipped: 0, failed: 2.")),
             qPrintable(r.err));

    // Marked movies, for real, only the year and the genres.
    r = test::runCliWith(*m_env, {QStringLiteral("fetch-all"), path, QStringLiteral("--marked"), QStringLiteral("--site"),
                                     QStringLiteral("tmdb"), QStringLiteral("--fields"), QStringLiteral("Year,Genres")},
                            variables);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("applied\t5\tCasablanca\tCasablanca\n")), qPrintable(r.out));
    QCOMPARE(field(5, QStringLiteral("Genres")), QStringLiteral("Drama"));
    QCOMPARE(field(5, QStringLiteral("Info")), QString());
    QCOMPARE(field(11, QStringLiteral("YearCreate")), QStringLiteral("1979"));
    QVERIFY(!r.out.contains(kToken) && !r.err.contains(kToken));

    // Wrong arguments.
    r = test::runCliWith(*m_env, {QStringLiteral("fetch-all"), path, QStringLiteral("--site"), QStringLiteral("tmdb")}, variables);
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("--disk ID or --marked")));
}

void TestFetchAll::userEntered()
{
    QJsonObject card = QJsonDocument::fromJson(details(289, QStringLiteral("Casablanca"), QStringLiteral("Casablanca"),
                                                       QStringLiteral("1942-11-26")))
                           .object();
    card.insert(QStringLiteral("poster_path"), QStringLiteral("/casablanca.jpg"));
    m_answers[movie(289)] = THttpTestServer::Response{200, json(card)};
    m_answers["/img/w500/casablanca.jpg"] = THttpTestServer::Response{200, THttpTestServer::jpeg(Qt::green)};
    QDir().mkpath(m_dm->ImagesFolder());
    QFile cover(m_dm->ImagesFolder() + QStringLiteral("my_cover.jpg"));
    QVERIFY(cover.open(QIODevice::WriteOnly));
    cover.write(THttpTestServer::jpeg(Qt::red));
    cover.close();
    m_dm->database().exec(u("UPDATE Films SET Info = 'Моя заметка', Image = 'my_cover.jpg', Genres = 'Драма', "
                            "Producer = 'Майкл Кёртиц' WHERE Id = 5;"
                            "INSERT INTO Actors (Name) VALUES ('Хамфри Богарт'), ('Ингрид Бергман');"
                            "INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (5, 'Хамфри Богарт', 'Рик'), "
                            "(5, 'Ингрид Бергман', 'Ильза')"));
    m_dm->reopenRecordTables();
}

void TestFetchAll::sureMatch_data()
{
    QTest::addColumn<QString>("title");      // what is searched for
    QTest::addColumn<int>("year");           // the year searched for; 0 without one
    QTest::addColumn<QStringList>("found");  // "title|original title|year"
    QTest::addColumn<int>("sure");           // the index of the sure match, -1 for none

    QTest::newRow("the one of the title and year")
        << QStringLiteral("The Matrix") << 1999 << test::L({"The Matrix||1999", "The Matrix Reloaded||2003"}) << 0;
    QTest::newRow("by the original title") << u("Ёжик в тумане") << 1975 << test::L({"Hedgehog in the Fog|Ёжик в тумане|1975"}) << 0;
    QTest::newRow("a remake of another year beside") << QStringLiteral("Solaris") << 1972 << test::L({"Solaris||2002", "Solaris||1972"}) << 1;
    QTest::newRow("no year: never sure") << QStringLiteral("Solaris") << 0 << test::L({"Solaris||1972"}) << -1;
    QTest::newRow("another year") << QStringLiteral("Up") << 2009 << test::L({"Up||2010"}) << -1;
    QTest::newRow("found without a year") << QStringLiteral("Up") << 2009 << test::L({"Up||0"}) << -1;
    QTest::newRow("two of the title and year") << QStringLiteral("Heat") << 1995 << test::L({"Heat||1995", "Heat||1995"}) << -1;
    QTest::newRow("another title") << QStringLiteral("Casablanca") << 1942 << test::L({"Casablanca Express||1942"}) << -1;
}

void TestFetchAll::sureMatch()
{
    QFETCH(QString, title);
    QFETCH(int, year);
    QFETCH(QStringList, found);
    QFETCH(int, sure);
    TBatchMovie m;
    m.searchTitle = title;
    m.searchYear = year;
    QList<TFoundMovie> list;
    for (const QString& f : found)
        list << TFoundMovie{"/" + f.toUtf8(), f.section(QLatin1Char('|'), 0, 0), f.section(QLatin1Char('|'), 1, 1),
                            f.section(QLatin1Char('|'), 2, 2).toInt()};
    QCOMPARE(TFetchAll::SureMatch(m, list), sure);
}

// By default a fetch fills only what the movie lacks: the owner's note, cover, genres, director and cast
// stay; the catalogue is backed up first and the summary says where.
void TestFetchAll::keepsWhatTheUserEntered()
{
    userEntered();
    const QByteArray cover = fileBytes(m_dm->ImagesFolder() + QStringLiteral("my_cover.jpg"));
    const QStringList roles = m_dm->queryColumn(QStringLiteral("SELECT NameAct || '=' || Role FROM Roles WHERE IDFilms = 5 ORDER BY rowid"));
    Run run(*m_dm, *m_server);
    TNullProgress progress;
    QList<TBatchMovie> casablanca;
    for (const TBatchMovie& m : TFetchAll::MoviesOfDisk(*m_dm, 1))
        if (m.id == 5)
            casablanca << m;
    const TBatchReport report = run.batch.Run(casablanca, progress);
    QCOMPARE(report.entries.size(), 1);
    const TBatchEntry& e = report.entries.first();
    QCOMPARE(e.outcome, TBatchOutcome::Applied);
    QCOMPARE(e.filled(), QStringList{QStringLiteral("OriginalTitle")});
    QCOMPARE(e.replaced(), QStringList());
    QStringList kept = e.kept;
    kept.sort();
    QCOMPARE(kept, (QStringList{QStringLiteral("Actors"), QStringLiteral("Description"), QStringLiteral("Director"),
                                QStringLiteral("Genres"), QStringLiteral("Picture")}));
    QCOMPARE(field(5, QStringLiteral("NameAlt")), QStringLiteral("Casablanca"));
    QCOMPARE(field(5, QStringLiteral("Info")), u("Моя заметка"));
    QCOMPARE(field(5, QStringLiteral("Genres")), u("Драма"));
    QCOMPARE(field(5, QStringLiteral("Producer")), u("Майкл Кёртиц"));
    QCOMPARE(field(5, QStringLiteral("Image")), QStringLiteral("my_cover.jpg"));
    QCOMPARE(fileBytes(m_dm->ImagesFolder() + QStringLiteral("my_cover.jpg")), cover);
    QCOMPARE(m_dm->queryColumn(QStringLiteral("SELECT NameAct || '=' || Role FROM Roles WHERE IDFilms = 5 ORDER BY rowid")), roles);
    QVERIFY(!report.backup.isEmpty() && QFileInfo::exists(report.backup));
    QVERIFY2(report.summary().contains(report.backup), qPrintable(report.summary()));
    QVERIFY2(report.details().join(QLatin1Char('\n')).contains(QStringLiteral("filled: Original title")),
             qPrintable(report.details().join(QLatin1Char('\n'))));
}

// --replace replaces exactly the groups named: the cast as a whole (never two casts merged), the
// picture under a new name; the JSON keeps what was there; the backup restored brings back the old
// note, cast and picture, its file untouched.
void TestFetchAll::replacesOnlyWhatIsAsked()
{
    userEntered();
    const QByteArray cover = fileBytes(m_dm->ImagesFolder() + QStringLiteral("my_cover.jpg"));
    pointCliAtServer();
    const QString path = m_dm->cataloguePath();
    const test::CliRun r = test::runCliWith(
        *m_env,
        {QStringLiteral("fetch-all"), path, QStringLiteral("--marked"), QStringLiteral("--site"), QStringLiteral("tmdb"),
         QStringLiteral("--replace"), QStringLiteral("Description,Actors,Picture"), QStringLiteral("--json")},
        {QStringLiteral("REELNOOK_TMDB_TOKEN=") + kToken});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QString backup = out.value(QStringLiteral("backup")).toString();
    QVERIFY2(QFileInfo::exists(backup), qPrintable(r.out));
    QJsonObject casablanca;
    for (const QJsonValue& v : out.value(QStringLiteral("movies")).toArray())
        if (v.toObject().value(QStringLiteral("id")).toInt() == 5)
            casablanca = v.toObject();
    QStringList replaced;
    for (const QJsonValue& v : casablanca.value(QStringLiteral("replaced")).toArray())
        replaced << v.toObject().value(QStringLiteral("field")).toString() + QLatin1Char('=') +
                        v.toObject().value(QStringLiteral("old")).toString();
    QCOMPARE(replaced, (QStringList{u("Actors=Хамфри Богарт (Рик), Ингрид Бергман (Ильза)"), u("Description=Моя заметка"),
                                    QStringLiteral("Picture=my_cover.jpg")}));
    QCOMPARE(casablanca.value(QStringLiteral("filled")).toArray().size(), 1);

    m_dm->reopenRecordTables();
    QCOMPARE(field(5, QStringLiteral("Info")), QStringLiteral("About Casablanca"));
    QCOMPARE(m_dm->queryColumn(QStringLiteral("SELECT NameAct || '=' || Role FROM Roles WHERE IDFilms = 5")),
             QStringList{QStringLiteral("Lead of Casablanca=Hero")});
    QCOMPARE(field(5, QStringLiteral("Genres")), u("Драма"));
    QCOMPARE(field(5, QStringLiteral("Producer")), u("Майкл Кёртиц"));
    const QString image = field(5, QStringLiteral("Image"));
    QVERIFY(image != QLatin1String("my_cover.jpg"));
    const QColor poster = QImage(m_dm->ImagesFolder() + image).pixelColor(5, 5);
    QVERIFY2(poster.green() > 200 && poster.red() < 60, qPrintable(poster.name()));
    QCOMPARE(fileBytes(m_dm->ImagesFolder() + QStringLiteral("my_cover.jpg")), cover);

    m_dm->closeCatalogue();
    Backups::restore(path, backup, 10);
    m_dm->openCatalogue(path);
    QCOMPARE(field(5, QStringLiteral("Info")), u("Моя заметка"));
    QCOMPARE(field(5, QStringLiteral("Image")), QStringLiteral("my_cover.jpg"));
    QCOMPARE(fileBytes(m_dm->ImagesFolder() + QStringLiteral("my_cover.jpg")), cover);
    QCOMPARE(m_dm->queryColumn(QStringLiteral("SELECT count(*) FROM Roles WHERE IDFilms = 5")).value(0), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestFetchAll)
#include "test_fetchall.moc"
