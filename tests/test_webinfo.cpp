// The site reader framework and the two site readers (Parts 6.1 to 6.3) against saved pages served over
// real HTTP from 127.0.0.1, the HTTP client's limits, the proxy, the apply sequence, and the readers fed
// with random and mutated pages.
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/httpserver.h"
#include "helpers/testenv.h"
#include "media/pictures.h"
#include "text/cp1251.h"
#include "webinfo/httpclient.h"
#include "webinfo/site.h"
#include "webinfo/sites.h"
#include "webinfo/sitesharereactor.h"
#include "webinfo/sitevideoguide.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace reelnook;
using reelnook::test::TestEnv;
using reelnook::test::THttpTestServer;

namespace {

QByteArray w(const char* utf8)
{
    return cp1251::fromUnicode(QString::fromUtf8(utf8));
}

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// One fetch without windows: a client, a pick list that takes the entry choose() names, an info target.
struct Fetch
{
    THttpClient http;
    TPickRecorder pick{http};
    TInfoRecorder info;
    std::unique_ptr<TSite> site;

    explicit Fetch(std::unique_ptr<TSite> s) : site(std::move(s))
    {
        site->PickWindow = &pick;
        site->InfoWindow = &info;
    }
    QString value(TInfoKind k) const { return info.values[k]; }
};

using Entry = TPickRecorder::Entry;

QString entriesText(const QList<Entry>& entries)
{
    QStringList out;
    for (const Entry& e : entries)
        out << QStringLiteral("%1%2 -> %3").arg(QString(e.level * 2, QLatin1Char(' ')), e.caption, AddressText(e.address));
    return out.join(QLatin1Char('\n'));
}

struct Catalogue
{
    TestEnv env;
    QString path;
    TdmSource dm;

    Catalogue()
    {
        path = env.newCatalogue();
        {
            Database db;
            db.open(path);
            Catalogues::prepareConnection(db);
            db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Holidays'), (2, 2, 'Empty disk')"));
            db.exec(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, YearCreate, Company, Producer, Image) "
                                   "VALUES (12, 1, 'Ёжик в тумане', 'Old alt', 1975, 'Soyuzmultfilm', 'Norstein', 'old.jpg')"));
            db.exec(QStringLiteral("INSERT INTO Actors (Name) VALUES ('Known Actor')"));
            db.exec(QStringLiteral("INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (12, 'Known Actor', 'Hedgehog')"));
        }
        dm.openCatalogue(path);
        dm.tbDisks->locate(QStringLiteral("Id"), 1);
        dm.tbMovies->locate(QStringLiteral("Id"), 12);
    }
    QString field(int movie, const QString& f)
    {
        return dm.queryColumn(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM Films WHERE Id = %2").arg(f).arg(movie)).value(0);
    }
    int count(const QString& sql) { return dm.queryColumn(sql).value(0).toInt(); }
    QStringList column(const QString& sql) { return dm.queryColumn(sql); }
};

} // namespace

class TestWebInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // First reader.
    void videoGuideResultsAllSections();
    void videoGuideResultsSingleSection();
    void videoGuideNothingFound();
    void videoGuideScriptRedirect();
    void videoGuideScriptRedirectEndless();
    void videoGuideFilmCard();
    void videoGuideFilmCardFallbacks();
    void videoGuideReleaseCard();
    void videoGuideReleaseCardNavy();
    void videoGuideCardWithoutMarkers();
    void videoGuideHeadingChosen();
    void videoGuideFindLine();
    void videoGuideYearInTitleOnly();
    void picturePathSentAsBuilt();
    void pictureFailureLosesOnlyThePicture();

    // Second reader.
    void sharereactorResults();
    void sharereactorNothingFound();
    void sharereactorCard();
    void sharereactorFiveValueCardWraps();

    // The HTTP client.
    void requestHeadersAndTitleBytes();
    void searchTitleEncodedOnce();
    void requestTimeLimit();
    void decompressionFailureGivesItsReason();
    void pageInAnotherCharacterSet();
    void cookiesKeptForOneFetch();
    void errorStatusEndsFetch();
    void connectionRefused();
    void silentServer();
    void slowAnswerIsNotSilence();
    void credentialsStayWithTheirHost();
    void pageTooLarge();
    void httpRedirects();
    void httpRedirectsEndless();
    void cancelWhileWaiting();
    void addressThatCannotBeRequested();
    void pictureTypes();
    void proxyWithBasicAuthentication();

    // Addresses from the settings.
    void siteAddresses();

    // The apply sequence.
    void applyCases();
    void applyTwiceAddsNoSecondRole();
    void applyPicture();
    void applyKeepsPictureWithoutOne();
    void applySkipsWhatCannotBeSaved();
    void applyNeverWritesOverAPicture();
    void applyNewMovieOnEmptyDisk();
    void applyVideoGuideDirector();

    // reelnook-cli fetch.
    void cliFetch();

    // Random and mutated pages.
    void fuzzReaders();
    void megabytePages();

private:
    THttpTestServer* m_server = nullptr;
    QByteArray m_vgBase;
    QByteArray m_srSite;
    QByteArray m_picture;
};

void TestWebInfo::initTestCase()
{
    m_server = new THttpTestServer(this);
    QVERIFY(m_server->port() != 0);
    m_vgBase = m_server->url("/");
    m_srSite = m_server->url("");
    m_picture = THttpTestServer::jpeg(Qt::blue);
    auto& s = *m_server;
    s.page("/find.asp?Search=Simple&types=film&titles=Summer", s.savedPage(QStringLiteral("vg_results_all.html")));
    s.page("/find.asp?Search=Simple&types=film&titles=Winter", s.savedPage(QStringLiteral("vg_results_dvd.html")));
    s.page("/find.asp?Search=Simple&types=film&titles=Nothing", s.savedPage(QStringLiteral("vg_results_empty.html")));
    s.page("/find.asp?Search=Simple&types=film&titles=" + w("Лето"), s.savedPage(QStringLiteral("vg_redirect.html")));
    s.page("/find.asp?Search=Simple&types=film&titles=Loop", s.savedPage(QStringLiteral("vg_redirect_loop.html")));
    s.page("/card_film.asp?IDFilm=101", s.savedPage(QStringLiteral("vg_film.html")));
    s.page("/card_film.asp?IDFilm=102", s.savedPage(QStringLiteral("vg_film_fallback.html")));
    s.page("/card_dvd.asp?IDDVD=301", s.savedPage(QStringLiteral("vg_release.html")));
    s.page("/card_rel.asp?IDRel=201", s.savedPage(QStringLiteral("vg_release_navy.html")));
    s.page("/card_dvd.asp?IDDVD=302", s.savedPage(QStringLiteral("vg_nomarkers.html")));
    s.page("/\\img\\films\\1234.jpg", m_picture);
    // The base address ends in "/" and the path begins with one: the request goes out with both.
    s.page("//img/films/77.jpg", m_picture);
    s.page("/\\img\\dvd\\55.jpg", m_picture);
    s.page("//img/rel/9.jpg", m_picture);
    s.page("/card_film.asp?IDFilm=103", s.savedPage(QStringLiteral("vg_film_title_year.html")));
    s.page("/cgi-bin/mzsearch.cgi?search=Summer", s.savedPage(QStringLiteral("sr_results.html")));
    s.page("/cgi-bin/mzsearch.cgi?search=Nothing", s.savedPage(QStringLiteral("sr_results_none.html")));
    s.page("/movie/1", s.savedPage(QStringLiteral("sr_card.html")));
    s.page("/movie/2", s.savedPage(QStringLiteral("sr_card_five.html")));
    s.page("/covers/123.jpg", m_picture);
    s.page("/images/5.jpg", m_picture);
}

// ---- First reader -----------------------------------------------------------------------------------

void TestWebInfo::videoGuideResultsAllSections()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    f.pick.choose = [](const QList<Entry>&) { return -1; }; // Cancel
    f.site->ReadAddress(f.site->SearchAddress() + "Summer");
    QCOMPARE(f.pick.picks().size(), 1);
    const QString b = AddressText(m_vgBase);
    const QString expected = u("Movies -> \n"
                               "  Долгое лето, 1999 -> %1card_film.asp?IDFilm=101\n"
                               "  Лето & дым (2001) -> %1card_film.asp?IDFilm=102\n"
                               "Released on video -> \n"
                               "  Долгое лето (VHS) -> %1card_rel.asp?IDRel=201\n"
                               "Released on DVD -> \n"
                               "  Долгое лето (DVD) -> %1card_dvd.asp?IDDVD=301\n"
                               "  Лето «2» -> %1card_dvd.asp?IDDVD=302")
                                 .arg(b);
    QCOMPARE(entriesText(f.pick.entries()), expected);
    // Cancel: the info window stays empty.
    for (const QString& v : f.info.values.text)
        QVERIFY(v.isEmpty());
}

void TestWebInfo::videoGuideResultsSingleSection()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    f.site->ReadAddress(f.site->SearchAddress() + "Winter");
    QCOMPARE(entriesText(f.pick.picks().value(0)),
             u("Released on DVD -> \n  Долгое лето (DVD) -> %1card_dvd.asp?IDDVD=301").arg(AddressText(m_vgBase)));
    // The first movie was taken: the DVD release card.
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("The Long Summer"));
}

void TestWebInfo::videoGuideNothingFound()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    f.site->ReadAddress(f.site->SearchAddress() + "Nothing");
    QVERIFY(f.pick.noMovieFoundShown);
    for (const QString& v : f.info.values.text)
        QVERIFY(v.isEmpty());
}

void TestWebInfo::videoGuideScriptRedirect()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    m_server->clearRequests();
    f.site->ReadAddress(f.site->SearchAddress() + sites::SearchTitle(u("Лето")));
    QVERIFY(f.pick.picks().isEmpty());
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("Долгое лето"));
    QCOMPARE(m_server->requests().value(1).decodedTarget, QByteArray("/card_film.asp?IDFilm=101"));
}

void TestWebInfo::videoGuideScriptRedirectEndless()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    m_server->clearRequests();
    try {
        f.site->ReadAddress(f.site->SearchAddress() + "Loop");
        QFAIL("an endless script redirect was followed");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("5")), qPrintable(e.message()));
    }
    QCOMPARE(m_server->requests().size(), 1 + TSiteVideoGuide::kMaxScriptRedirects);
}

void TestWebInfo::videoGuideFilmCard()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    m_server->clearRequests();
    f.site->ReadAddress(m_vgBase + "card_film.asp?IDFilm=101");
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("Долгое лето"));
    QCOMPARE(f.value(TInfoKind::ikYear), u("1999")); // from step 6, the line two below the genres
    QCOMPARE(f.value(TInfoKind::ikDirector), u("href=\"p.asp?1\">Иван Петров"));
    QCOMPARE(f.value(TInfoKind::ikActors), u("Анна Петрова, John Smith,, Мария Ким"));
    QCOMPARE(f.value(TInfoKind::ikProduction), u("Россия, Франция"));
    QCOMPARE(f.value(TInfoKind::ikGenres), u("Драма / Комедия"));
    QCOMPARE(f.value(TInfoKind::ikDescription), u("Жаркое лето.\r\nДва друга…\r\n\r\nВторой абзац — конец."));
    QVERIFY(!f.info.values.picture.isNull());
    // The picture path goes after the base address exactly as written, backslashes included.
    QCOMPARE(m_server->requests().last().decodedTarget, QByteArray("/\\img\\films\\1234.jpg"));
}

void TestWebInfo::videoGuideFilmCardFallbacks()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    m_server->clearRequests();
    f.site->ReadAddress(m_vgBase + "card_film.asp?IDFilm=102");
    // No "<TITLE>ВидеоГид(R) - " and no "&nbsp;(": the whole title line, in small letters.
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("<title>тест</title>"));
    QCOMPARE(f.value(TInfoKind::ikDirector), u("Режиссер: Сергей Бодров"));
    QCOMPARE(f.value(TInfoKind::ikActors), u("Олег Меньшиков, Сергей Бодров-мл"));
    QCOMPARE(f.value(TInfoKind::ikProduction), QString());
    QCOMPARE(f.value(TInfoKind::ikGenres), u("Военный; Драма"));
    QCOMPARE(f.value(TInfoKind::ikYear), QString()); // the line two below has no ";&nbsp;"
    QCOMPARE(f.value(TInfoKind::ikDescription), u("Кавказ. Горы."));
    QCOMPARE(m_server->requests().last().decodedTarget, QByteArray("//img/films/77.jpg"));
    QVERIFY(!f.info.values.picture.isNull());
}

void TestWebInfo::videoGuideReleaseCard()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    m_server->clearRequests();
    f.site->ReadAddress(m_vgBase + "card_dvd.asp?IDDVD=301");
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("The Long Summer"));
    QCOMPARE(f.value(TInfoKind::ikProduction), u("Россия & США"));
    QCOMPARE(f.value(TInfoKind::ikYear), u("1999"));
    QCOMPARE(f.value(TInfoKind::ikGenres), u("Драма, Мелодрама"));
    QCOMPARE(f.value(TInfoKind::ikDirector), u("Иван Петров"));
    QCOMPARE(f.value(TInfoKind::ikActors), u("Анна Петрова, John O'Neil"));
    QCOMPARE(f.value(TInfoKind::ikDescription), u("Лето.\r\nОсень."));
    QCOMPARE(m_server->requests().last().decodedTarget, QByteArray("/\\img\\dvd\\55.jpg"));
}

void TestWebInfo::videoGuideReleaseCardNavy()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    m_server->clearRequests();
    f.site->ReadAddress(m_vgBase + "card_rel.asp?IDRel=201");
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("Лето"));
    QCOMPARE(f.value(TInfoKind::ikProduction), u("Россия"));
    QCOMPARE(f.value(TInfoKind::ikYear), u("2003"));
    QCOMPARE(f.value(TInfoKind::ikDirector), QString());
    QCOMPARE(m_server->requests().last().decodedTarget, QByteArray("//img/rel/9.jpg"));
}

void TestWebInfo::videoGuideCardWithoutMarkers()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    m_server->clearRequests();
    f.site->ReadAddress(m_vgBase + "card_dvd.asp?IDDVD=302");
    for (const QString& v : f.info.values.text)
        QVERIFY(v.isEmpty());
    QVERIFY(f.info.values.picture.isNull());
    QCOMPARE(m_server->requests().size(), 1);
}

void TestWebInfo::videoGuideHeadingChosen()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    f.pick.choose = [](const QList<Entry>&) { return 0; }; // "Movies", a heading
    m_server->clearRequests();
    f.site->ReadAddress(f.site->SearchAddress() + "Summer");
    QCOMPARE(m_server->requests().size(), 1); // no empty address requested
    for (const QString& v : f.info.values.text)
        QVERIFY(v.isEmpty());
}

void TestWebInfo::videoGuideFindLine()
{
    const QList<QByteArray> lines{"abc", w("РЕЖИССЕР: x"), "ReDirect"};
    QCOMPARE(TSiteVideoGuide::FindLine(w("режиссер:"), lines, -3), 1);
    QCOMPARE(TSiteVideoGuide::FindLine("redirect", lines, 2), 2);
    QCOMPARE(TSiteVideoGuide::FindLine("abc", lines, 1), -1);
    QCOMPARE(TSiteVideoGuide::TextFrom("one two", "tw"), QByteArray("two"));
    QCOMPARE(TSiteVideoGuide::TextFrom("one two", "x"), QByteArray());
}

void TestWebInfo::videoGuideYearInTitleOnly()
{
    // A film card whose year is only in its title line: no genres line, from which a later step would
    // read the year again.
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    f.site->ReadAddress(m_vgBase + "card_film.asp?IDFilm=103");
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("Долгое лето"));
    QCOMPARE(f.value(TInfoKind::ikYear), u("1999"));
    QCOMPARE(f.value(TInfoKind::ikGenres), QString());
    QCOMPARE(f.value(TInfoKind::ikActors), u("Анна Петрова, John Smith"));
}

void TestWebInfo::picturePathSentAsBuilt()
{
    // The address is the base address followed by the path exactly as the page writes it: the request
    // line carries it with nothing merged or dropped.
    struct Case
    {
        QByteArray path;
        QByteArray requestTarget;
    };
    const Case cases[] = {
        {"/img/rel/901.jpg", "//img/rel/901.jpg"},
        {"./img/rel/902.jpg", "/./img/rel/902.jpg"},
        {"img//rel/903.jpg", "/img//rel/903.jpg"},
        {"img/../rel/904.jpg", "/img/../rel/904.jpg"},
    };
    for (const Case& c : cases) {
        m_server->page(c.requestTarget, m_picture);
        Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
        m_server->clearRequests();
        f.site->LoadPicture(c.path);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().target, c.requestTarget);
        QVERIFY2(!f.info.values.picture.isNull(), qPrintable(f.info.values.pictureProblem));
    }
}

void TestWebInfo::pictureFailureLosesOnlyThePicture()
{
    // A card whose picture cannot be loaded shows every value all the same, and says why the picture is
    // missing; saving it stores the values and names the picture with its reason.
    THttpTestServer::Response huge;
    huge.endlessBytes = THttpClient::kMaxBody + 1024;
    THttpTestServer::Response silent;
    silent.silent = true;
    QImage png(10, 10, QImage::Format_RGB32);
    png.fill(Qt::green);
    QByteArray pngBytes;
    QBuffer pngBuffer(&pngBytes);
    pngBuffer.open(QIODevice::WriteOnly);
    png.save(&pngBuffer, "PNG");
    struct Case
    {
        const char* name;
        THttpTestServer::Response picture;
        QString reason;
        int silenceMs = THttpClient::kSilenceMs;
    };
    const Case cases[] = {
        {"missing", THttpTestServer::Response{404, "gone"}, QStringLiteral("404")},
        {"too large", huge, QStringLiteral("MiB")},
        {"silent", silent, QStringLiteral("did not answer"), 300},
        {"not a picture", THttpTestServer::Response{200, "GIF89a" + pngBytes}, QStringLiteral("not a JPEG, PNG or WebP image")},
    };
    for (const Case& c : cases) {
        const QByteArray name = QByteArray(c.name).replace(' ', '_');
        m_server->route("/covers/" + name + ".jpg", c.picture);
        m_server->page("/movie/bad-" + name, THttpTestServer::savedPage(QStringLiteral("sr_card.html")).replace("/covers/123.jpg", "/covers/" + name + ".jpg"));
        m_server->page("/cgi-bin/mzsearch.cgi?search=Bad-" + name,
                       THttpTestServer::savedPage(QStringLiteral("sr_results.html")).replace("/movie/1\"", "/movie/bad-" + name + "\""));
        Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
        f.http.setSilenceTimeout(c.silenceMs);
        f.site->ReadAddress(f.site->SearchAddress() + "Bad-" + name); // the first movie: the card above
        QVERIFY2(f.value(TInfoKind::ikDirector) == u("Иван Петров"), c.name);
        QVERIFY2(f.value(TInfoKind::ikYear) == u("1999"), c.name);
        QVERIFY2(f.info.values.picture.isNull(), c.name);
        QVERIFY2(f.info.values.pictureProblem.contains(c.reason), qPrintable(f.info.values.pictureProblem));

        Catalogue cat;
        const TApplyResult result = ApplySequence(cat.dm, *f.site, f.info.values);
        QCOMPARE(cat.field(12, QStringLiteral("Producer")), u("Иван Петров"));
        QCOMPARE(cat.field(12, QStringLiteral("YearCreate")), QStringLiteral("1999"));
        QCOMPARE(cat.field(12, QStringLiteral("Image")), QStringLiteral("old.jpg"));
        QCOMPARE(result.skipped.size(), 1);
        QVERIFY2(result.skipped[0].startsWith(QStringLiteral("Picture: ")) && result.skipped[0].contains(c.reason),
                 qPrintable(result.skipped[0]));
    }
    // A cancel while the picture is read still ends the whole fetch.
    THttpTestServer::Response slow;
    slow.silent = true;
    m_server->route("/covers/slow.jpg", slow);
    m_server->page("/movie/slow", THttpTestServer::savedPage(QStringLiteral("sr_card.html")).replace("/covers/123.jpg", "/covers/slow.jpg"));
    m_server->page("/cgi-bin/mzsearch.cgi?search=Slow-picture",
                   THttpTestServer::savedPage(QStringLiteral("sr_results.html")).replace("/movie/1\"", "/movie/slow\""));
    Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
    QTimer::singleShot(200, &f.http, [&f] { f.http.cancel(); });
    QVERIFY_THROWS_EXCEPTION(THttpClient::Cancelled, f.site->ReadAddress(f.site->SearchAddress() + "Slow-picture"));
    QVERIFY(f.info.values.pictureProblem.isEmpty());
}

// ---- Second reader ----------------------------------------------------------------------------------

void TestWebInfo::sharereactorResults()
{
    Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
    f.pick.choose = [](const QList<Entry>&) { return -1; };
    f.site->ReadAddress(f.site->SearchAddress() + "Summer");
    const QString s = AddressText(m_srSite);
    QCOMPARE(entriesText(f.pick.entries()), u("По вашему запросу отобрано -> \n"
                                              "  Лето & дым -> %1/movie/1\n"
                                              "  Зима -> %1/movie/2\n"
                                              "  Осень -> %1/movie/3")
                                                .arg(s));
}

void TestWebInfo::sharereactorNothingFound()
{
    Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
    f.site->ReadAddress(f.site->SearchAddress() + "Nothing");
    QVERIFY(f.pick.noMovieFoundShown);
}

void TestWebInfo::sharereactorCard()
{
    Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
    m_server->clearRequests();
    f.site->ReadAddress(f.site->SearchAddress() + "Summer"); // the first movie: /movie/1
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("The Long Summer & Co"));
    QCOMPARE(f.value(TInfoKind::ikYear), u("1999"));
    QCOMPARE(f.value(TInfoKind::ikGenres), u("Драма, Комедия"));
    QCOMPARE(f.value(TInfoKind::ikDirector), u("Иван Петров"));
    QCOMPARE(f.value(TInfoKind::ikActors), u("Анна Петрова, John Smith"));
    QCOMPARE(f.value(TInfoKind::ikDescription), u("Лето — пора."));
    QCOMPARE(f.value(TInfoKind::ikProduction), u("Россия"));
    QVERIFY(!f.info.values.picture.isNull());
    QCOMPARE(m_server->requests().last().decodedTarget, QByteArray("/covers/123.jpg"));
}

void TestWebInfo::sharereactorFiveValueCardWraps()
{
    Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
    f.pick.choose = [](const QList<Entry>& e) { return int(e.size()) > 2 ? 2 : -1; }; // Зима: /movie/2
    m_server->clearRequests();
    f.site->ReadAddress(f.site->SearchAddress() + "Summer");
    QCOMPARE(f.value(TInfoKind::ikOriginalTitle), u("Winter"));
    QCOMPARE(f.value(TInfoKind::ikYear), u("2005"));
    QCOMPARE(f.value(TInfoKind::ikGenres), u("Драма"));
    QCOMPARE(f.value(TInfoKind::ikDirector), u("Пётр Иванов"));
    QCOMPARE(f.value(TInfoKind::ikActors), u("Ольга Сидорова")); // a line without "</B>": the whole line
    QCOMPARE(f.value(TInfoKind::ikDescription), QString());        // the sixth search finds nothing
    QCOMPARE(f.value(TInfoKind::ikProduction), u("<p> </p>"));     // the seventh starts again from the top
    // The "/images/" line names a complete address of its own.
    QCOMPARE(m_server->requests().last().decodedTarget, QByteArray("/images/5.jpg"));
    QVERIFY(!f.info.values.picture.isNull());
}

// ---- The HTTP client --------------------------------------------------------------------------------

void TestWebInfo::requestHeadersAndTitleBytes()
{
    THttpClient http;
    m_server->clearRequests();
    m_server->page("/find.asp?Search=Simple&types=film&titles=" + w("Ёжик в тумане"), "<html></html>");
    TSiteVideoGuide vg(m_vgBase);
    QCOMPARE(http.get(vg.SearchAddress() + sites::SearchTitle(u("Ёжик в тумане"))), QByteArray("<html></html>"));
    const auto& r = m_server->requests().last();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.headers.value("accept"), QByteArray("text/html, */*"));
    QCOMPARE(r.headers.value("content-type"), QByteArray("text/html"));
    QCOMPARE(r.headers.value("user-agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    // Spaces as "%20"; the Cyrillic letters as their Windows-1251 bytes (percent-escaped on the wire).
    QVERIFY2(r.target.endsWith("titles=%A8%E6%E8%EA%20%E2%20%F2%F3%EC%E0%ED%E5"), r.target.constData());
    QCOMPARE(sites::SearchTitle(u("Die Hard 2")), QByteArray("Die%20Hard%202"));
}

void TestWebInfo::searchTitleEncodedOnce()
{
    // Each character of the title is written once, as its Windows-1251 byte's escape, so that "%", "&",
    // "#" and "+" reach the site as part of the title.
    struct Case
    {
        const char* title;
        QByteArray encoded;
    };
    const Case cases[] = {
        {"100% Love & C#x", "100%25%20Love%20%26%20C%23x"},
        {"Die Hard 2", "Die%20Hard%202"},
        {"a+b=c?d/e", "a%2Bb%3Dc%3Fd%2Fe"},
        {"50%20", "50%2520"},
        {"Ёжик", "%A8%E6%E8%EA"},
        {"Amelie – 2001", "Amelie%20%96%202001"},
        {"keep-._~", "keep-._~"},
    };
    TSiteVideoGuide vg(m_vgBase);
    for (const Case& c : cases) {
        const QString title = u(c.title);
        QCOMPARE(sites::SearchTitle(title), c.encoded);
        const QByteArray address = vg.SearchAddress() + sites::SearchTitle(title);
        m_server->page("/find.asp?Search=Simple&types=film&titles=" + cp1251::fromUnicode(title), "found " + c.encoded);
        THttpClient http;
        m_server->clearRequests();
        // The server finds the page by the title decoded once: the title arrived whole, the query unsplit.
        QCOMPARE(http.get(address), "found " + c.encoded);
        QCOMPARE(m_server->requests().last().target, "/find.asp?Search=Simple&types=film&titles=" + c.encoded);
    }
}

void TestWebInfo::requestTimeLimit()
{
    // A server that sends a byte every 100 ms is never silent for long; the request's limit in all ends it.
    THttpTestServer::Response trickle{200, QByteArray(200, 'x')};
    trickle.trickleMs = 100;
    m_server->route("/trickle", trickle);
    THttpClient http;
    QCOMPARE(http.timeLimit(), 120000);
    http.setTimeLimit(1000);
    try {
        http.get(m_server->url("/trickle"));
        QFAIL("a trickling server was read past the time limit");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("within 1 seconds")), qPrintable(e.message()));
    }
    // The limit comes from the settings, in seconds; a value out of range gives the 2 minutes.
    TSettings settings;
    QCOMPARE(sites::RequestTimeLimit(settings), 120000);
    const QString key = QString::fromLatin1(sites::kTimeLimitKey);
    settings.writeString(QStringLiteral("WebInfo"), key, QStringLiteral("5"));
    QCOMPARE(sites::RequestTimeLimit(settings), 5000);
    for (const char* wrong : {"0", "-3", "99999", "soon"}) {
        settings.writeString(QStringLiteral("WebInfo"), key, QString::fromLatin1(wrong));
        QVERIFY2(sites::RequestTimeLimit(settings) == 120000, wrong);
    }
}

void TestWebInfo::decompressionFailureGivesItsReason()
{
    THttpTestServer::Response broken{200, "this is not gzip at all"};
    broken.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    m_server->route("/broken-gzip", broken);
    THttpClient http;
    try {
        http.get(m_server->url("/broken-gzip"));
        QFAIL("a damaged compressed answer was read");
    } catch (const Error& e) {
        const QString m = e.message().trimmed();
        QVERIFY2(!m.endsWith(QLatin1Char(':')), qPrintable(m));
        QVERIFY2(m.contains(QStringLiteral("compress"), Qt::CaseInsensitive), qPrintable(m));
    }
}

void TestWebInfo::pageInAnotherCharacterSet()
{
    const QByteArray card = THttpTestServer::savedPage(QStringLiteral("sr_card.html"));
    const QByteArray utf8Card = QString::fromUtf8("<html><body>Лето</body></html>").toUtf8();
    struct Case
    {
        const char* name;
        QByteArray contentType;
        QByteArray body;
        QString refusal; // empty: read
    };
    const Case cases[] = {
        {"UTF-8 in the header", "text/html; charset=utf-8", utf8Card, QStringLiteral("\"utf-8\"")},
        {"KOI8-R in a meta tag", {}, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">\n" + card,
         QStringLiteral("\"koi8-r\"")},
        {"UTF-8 said nowhere", {}, utf8Card, QStringLiteral("UTF-8")},
        {"Windows-1251 in the header", "text/html; charset=Windows-1251", card, {}},
        {"cp1251 in a meta tag", {}, "<meta charset=\"cp1251\">\n" + card, {}},
        {"said nowhere", {}, card, {}},
        {"ASCII only under another name", "text/html; charset=utf-8", "<html>nothing</html>", {}},
    };
    for (const Case& c : cases) {
        THttpTestServer::Response r{200, c.body};
        if (!c.contentType.isEmpty())
            r.headers.append(qMakePair(QByteArray("Content-Type"), c.contentType));
        m_server->route("/charset", r);
        Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
        try {
            f.site->GetPage(m_srSite + "/charset");
            QVERIFY2(c.refusal.isEmpty(), c.name);
        } catch (const Error& e) {
            QVERIFY2(!c.refusal.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(c.refusal) && e.message().contains(QStringLiteral("Windows-1251")), qPrintable(e.message()));
        }
    }
}

void TestWebInfo::cookiesKeptForOneFetch()
{
    THttpTestServer::Response setting{200, "ok"};
    setting.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
    m_server->route("/login", setting);
    m_server->page("/after", "ok");
    {
        THttpClient http;
        http.get(m_server->url("/login"));
        http.get(m_server->url("/after"));
        QCOMPARE(m_server->requests().last().headers.value("cookie"), QByteArray("session=abc"));
    }
    THttpClient next;
    next.get(m_server->url("/after"));
    QVERIFY(!m_server->requests().last().headers.contains("cookie"));
}

void TestWebInfo::errorStatusEndsFetch()
{
    Fetch f(std::make_unique<TSiteVideoGuide>(m_vgBase));
    try {
        f.site->ReadAddress(m_vgBase + "no-such-page");
        QFAIL("an error status was read as a page");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("404")), qPrintable(e.message()));
    }
}

void TestWebInfo::connectionRefused()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    THttpClient http;
    QVERIFY_THROWS_EXCEPTION(Error, http.get("http://127.0.0.1:" + QByteArray::number(port) + "/"));
}

void TestWebInfo::silentServer()
{
    THttpTestServer::Response silent;
    silent.silent = true;
    m_server->route("/silent", silent);
    THttpClient http;
    http.setSilenceTimeout(300);
    try {
        http.get(m_server->url("/silent"));
        QFAIL("a silent server was waited for");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("did not answer")), qPrintable(e.message()));
    }
}

// Silence is no byte either way: an answer that keeps coming past the silence timeout is read whole, and
// only the request's limit in all ends a slower one, with its own message.
void TestWebInfo::slowAnswerIsNotSilence()
{
    THttpTestServer::Response trickle{200, QByteArray(12, 'x')};
    trickle.trickleMs = 100; // about 1.2 s in all, each byte well within the 300 ms of silence
    m_server->route("/slow", trickle);
    THttpClient http;
    http.setSilenceTimeout(300);
    http.setTimeLimit(10000);
    QCOMPARE(http.get(m_server->url("/slow")), QByteArray(12, 'x'));
    http.setTimeLimit(600);
    try {
        http.get(m_server->url("/slow"));
        QFAIL("a slow answer was read past the time limit");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("was not read within 1 seconds")), qPrintable(e.message()));
    }
}

// The key sent as an Authorization header, or in the address, goes only to the host it was given for: a
// redirect to another host or port drops it; one on the same host keeps it.
void TestWebInfo::credentialsStayWithTheirHost()
{
    THttpTestServer other;
    other.page("/landed?x=1", "elsewhere");
    other.page("/landed", "elsewhere");
    THttpTestServer::Response away{302, {}};
    away.headers.append(qMakePair(QByteArray("Location"), other.url("/landed?x=1&api_key=secret")));
    m_server->route("/away?api_key=secret", away);
    THttpTestServer::Response home{302, {}};
    home.headers.append(qMakePair(QByteArray("Location"), QByteArray("/arrived")));
    m_server->route("/home", home);
    m_server->page("/arrived", "home");
    THttpClient http;
    const QList<THttpClient::Header> key{{"Authorization", "Bearer secret"}};

    QCOMPARE(http.get(m_server->url("/away?api_key=secret"), key), QByteArray("elsewhere"));
    QCOMPARE(other.requests().size(), 1);
    QVERIFY(!other.requests().first().headers.contains("authorization"));
    QVERIFY2(!other.requests().first().target.contains("secret"), other.requests().first().target);

    m_server->clearRequests();
    QCOMPARE(http.get(m_server->url("/home"), key), QByteArray("home"));
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().last().headers.value("authorization"), QByteArray("Bearer secret"));
}

void TestWebInfo::pageTooLarge()
{
    THttpTestServer::Response huge;
    huge.endlessBytes = THttpClient::kMaxBody + 1024 * 1024;
    m_server->route("/huge", huge);
    THttpClient http;
    try {
        http.get(m_server->url("/huge"));
        QFAIL("a page beyond the bound was read");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("MiB")), qPrintable(e.message()));
    }
    // Exactly at the bound is read.
    THttpTestServer::Response edge;
    edge.endlessBytes = THttpClient::kMaxBody;
    m_server->route("/edge", edge);
    QCOMPARE(http.get(m_server->url("/edge")).size(), THttpClient::kMaxBody);
}

void TestWebInfo::httpRedirects()
{
    for (int i = 1; i <= 5; ++i) {
        THttpTestServer::Response r{302, {}};
        r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/hop" + QByteArray::number(i + 1))));
        m_server->route("/hop" + QByteArray::number(i), r);
    }
    m_server->page("/hop6", "arrived");
    THttpClient http;
    QCOMPARE(http.get(m_server->url("/hop1")), QByteArray("arrived")); // five redirects
}

void TestWebInfo::httpRedirectsEndless()
{
    THttpTestServer::Response r{301, {}};
    r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/again")));
    m_server->route("/again", r);
    THttpClient http;
    m_server->clearRequests();
    QVERIFY_THROWS_EXCEPTION(Error, http.get(m_server->url("/again")));
    QCOMPARE(m_server->requests().size(), 1 + THttpClient::kMaxRedirects);
    // A redirect to another kind of address is refused.
    THttpTestServer::Response file{302, {}};
    file.headers.append(qMakePair(QByteArray("Location"), QByteArray("file:///etc/passwd")));
    m_server->route("/tofile", file);
    QVERIFY_THROWS_EXCEPTION(Error, http.get(m_server->url("/tofile")));
}

void TestWebInfo::cancelWhileWaiting()
{
    THttpTestServer::Response silent;
    silent.silent = true;
    m_server->route("/silent2", silent);
    THttpClient http;
    QTimer::singleShot(200, &http, [&http] { http.cancel(); });
    QVERIFY_THROWS_EXCEPTION(THttpClient::Cancelled, http.get(m_server->url("/silent2")));
    // Every later request of the fetch is refused as well.
    QVERIFY_THROWS_EXCEPTION(THttpClient::Cancelled, http.get(m_server->url("/after")));
}

void TestWebInfo::addressThatCannotBeRequested()
{
    THttpClient http;
    QVERIFY_THROWS_EXCEPTION(Error, http.get(QByteArray()));
    QVERIFY_THROWS_EXCEPTION(Error, http.get("card.asp?x=1"));
    QVERIFY_THROWS_EXCEPTION(Error, http.get("ftp://127.0.0.1/x"));
}

void TestWebInfo::pictureTypes()
{
    // A poster is taken as JPEG, PNG or WebP, whatever its address says; any other type is refused with
    // its reason.
    const auto encoded = [](const char* format) {
        QImage picture(10, 15, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return bytes;
    };
    m_server->page("/covers/png.jpg", encoded("PNG"));
    m_server->page("/covers/webp.jpg", encoded("WEBP"));
    m_server->page("/covers/gif.jpg", QByteArray("GIF89a not a poster"));
    m_server->page("/covers/half.jpg", m_picture.left(m_picture.size() / 3));
    m_server->page("/covers/empty.jpg", QByteArray());
    for (const char* kept : {"png", "webp"}) {
        Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
        f.site->LoadPicture(m_srSite + "/covers/" + kept + ".jpg");
        QVERIFY2(f.info.values.pictureProblem.isEmpty(), qPrintable(f.info.values.pictureProblem));
        QCOMPARE(f.info.values.picture.size(), QSize(10, 15));
        QCOMPARE(f.info.values.picture.pixelColor(3, 3).green(), 255);
    }
    Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
    f.site->LoadPicture(m_srSite + "/covers/gif.jpg");
    QVERIFY(f.info.values.picture.isNull());
    QVERIFY2(f.info.values.pictureProblem.contains(QStringLiteral("not a JPEG, PNG or WebP image")),
             qPrintable(f.info.values.pictureProblem));
    // An empty body leaves the picture as it was.
    f.site->LoadPicture(m_srSite + "/covers/empty.jpg");
    QVERIFY(f.info.values.picture.isNull());
    // A truncated JPEG: a clear message or a picture, never a crash.
    f.site->LoadPicture(m_srSite + "/covers/half.jpg");
    QVERIFY(!f.info.values.picture.isNull() || !f.info.values.pictureProblem.isEmpty());
}

void TestWebInfo::proxyWithBasicAuthentication()
{
    const QString tinyproxy = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")});
    if (tinyproxy.isEmpty())
        QSKIP("tinyproxy is not installed (scripts/install-deps.sh installs it)");
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QTemporaryDir dir;
    QFile conf(dir.filePath(QStringLiteral("tinyproxy.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    QByteArray text = "Port " + QByteArray::number(port) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\n"
                      "Allow 127.0.0.1\nBasicAuth reeluser s3cret\nDisableViaHeader Yes\nLogLevel Critical\n";
    if (::getuid() == 0)
        text += "User nobody\nGroup nogroup\n";
    conf.write(text);
    conf.close();
    QProcess proxy;
    proxy.start(tinyproxy, {QStringLiteral("-d"), QStringLiteral("-c"), conf.fileName()});
    QVERIFY(proxy.waitForStarted());
    // Wait until it listens.
    bool listening = false;
    for (int i = 0; i < 50 && !listening; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        listening = s.waitForConnected(100);
        if (!listening)
            QTest::qWait(100);
    }
    QVERIFY2(listening, proxy.readAllStandardError().constData());

    m_server->clearRequests();
    {
        THttpClient http;
        http.setProxy({true, QStringLiteral("127.0.0.1"), port, QStringLiteral("reeluser"), QStringLiteral("s3cret")});
        Fetch f(std::make_unique<TSiteSharereactor>(m_srSite));
        f.site->PickWindow = nullptr;
        TPickRecorder pick(http);
        f.site->PickWindow = &pick;
        f.site->ReadAddress(f.site->SearchAddress() + "Summer");
        QCOMPARE(f.value(TInfoKind::ikDirector), u("Иван Петров"));
        QVERIFY(!f.info.values.picture.isNull());
        QVERIFY(!m_server->requests().isEmpty());
    }
    {
        THttpClient http;
        http.setProxy({true, QStringLiteral("127.0.0.1"), port, QStringLiteral("reeluser"), QStringLiteral("wrong")});
        try {
            http.get(m_server->url("/movie/1"));
            QFAIL("the proxy let a wrong password through");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("proxy"), Qt::CaseInsensitive) || e.message().contains(QStringLiteral("407")),
                     qPrintable(e.message()));
        }
    }
    proxy.terminate();
    proxy.waitForFinished(5000);
}

// ---- Addresses ----------------------------------------------------------------------------------------

void TestWebInfo::siteAddresses()
{
    TSettings settings;
    QCOMPARE(sites::VideoGuideAddress(settings), QByteArray(sites::kVideoGuideDefault));
    QCOMPARE(sites::SharereactorAddress(settings), QByteArray(sites::kSharereactorDefault));
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("VideoGuideAddress"), QStringLiteral("http://127.0.0.1:8080"));
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("SharereactorAddress"), QStringLiteral("http://127.0.0.1:8081/"));
    QCOMPARE(sites::VideoGuideAddress(settings), QByteArray("http://127.0.0.1:8080/"));
    QCOMPARE(sites::SharereactorAddress(settings), QByteArray("http://127.0.0.1:8081"));
    const auto vg = sites::MakeSite(TSiteKind::VideoGuide, settings);
    QCOMPARE(vg->SearchAddress(), QByteArray("http://127.0.0.1:8080/find.asp?Search=Simple&types=film&titles="));
    QCOMPARE(vg->BaseAddress(), QByteArray("http://127.0.0.1:8080/"));
    const auto sr = sites::MakeSite(TSiteKind::Sharereactor, settings);
    QCOMPARE(sr->SearchAddress(), QByteArray("http://127.0.0.1:8081/cgi-bin/mzsearch.cgi?search="));
    QCOMPARE(sr->BaseAddress(), QByteArray());
}

// ---- Apply sequence -----------------------------------------------------------------------------------

void TestWebInfo::applyCases()
{
    struct Case
    {
        const char* name;
        TInfoKind kind;
        const char* text;
        bool checked;
        const char* column;
        const char* expected;
    };
    const Case cases[] = {
        {"genres split at / ; \\", TInfoKind::ikGenres, "Drama / Comedy;Thriller\\War", true, "Genres", "Drama, Comedy, Thriller, War"},
        {"single genre", TInfoKind::ikGenres, "Drama", true, "Genres", "Drama"},
        {"empty genre items skipped", TInfoKind::ikGenres, "Drama,, ,Comedy,", true, "Genres", "Drama, Comedy"},
        {"production after the colon", TInfoKind::ikProduction, "Country: USA", true, "Company", "USA"},
        {"production without colon", TInfoKind::ikProduction, "  France \t", true, "Company", "France"},
        {"director after the colon", TInfoKind::ikDirector, "Director: John Smith ", true, "Producer", "John Smith"},
        {"original title", TInfoKind::ikOriginalTitle, "Hedgehog in the Fog", true, "NameAlt", "Hedgehog in the Fog"},
        {"year", TInfoKind::ikYear, "1975", true, "YearCreate", "1975"},
        {"year emptied", TInfoKind::ikYear, "", true, "YearCreate", "1975"},
        {"year unchecked", TInfoKind::ikYear, "2001", false, "YearCreate", "1975"},
        {"description with line breaks", TInfoKind::ikDescription, "One.\r\nTwo.", true, "Info", "One.\r\nTwo."},
        {"description unchecked", TInfoKind::ikDescription, "One.", false, "Info", ""},
    };
    for (const Case& c : cases) {
        Catalogue cat;
        TSiteSharereactor site("http://127.0.0.1");
        TInfoValues values;
        values[c.kind] = u(c.text);
        values.setChecked(c.kind, c.checked);
        const TApplyResult result = ApplySequence(cat.dm, site, values);
        QCOMPARE(result.movieId, qint64(12));
        QVERIFY2(result.skipped.isEmpty(), c.name);
        QVERIFY2(cat.field(12, QString::fromLatin1(c.column)) == u(c.expected), c.name);
        QVERIFY2(!cat.dm.tbMovies->isEditing(), c.name);
    }
    // The genres that were missing are in the Genres list now, each once.
    Catalogue cat;
    TSiteSharereactor site("http://127.0.0.1");
    TInfoValues values;
    values[TInfoKind::ikGenres] = u("Drama / Comedy;Thriller\\War");
    const int before = cat.count(QStringLiteral("SELECT COUNT(*) FROM Genres"));
    const int known = cat.count(QStringLiteral("SELECT COUNT(*) FROM Genres WHERE Name IN ('Drama','Comedy','Thriller','War')"));
    ApplySequence(cat.dm, site, values);
    QCOMPARE(cat.count(QStringLiteral("SELECT COUNT(*) FROM Genres WHERE Name IN ('Drama','Comedy','Thriller','War')")), 4);
    QCOMPARE(cat.count(QStringLiteral("SELECT COUNT(*) FROM Genres")), before + 4 - known);
}

void TestWebInfo::applyTwiceAddsNoSecondRole()
{
    Catalogue cat;
    TSiteSharereactor site("http://127.0.0.1");
    TInfoValues values;
    values[TInfoKind::ikActors] = u("Cast: John Smith, Jane Doe,, Known Actor");
    ApplySequence(cat.dm, site, values);
    ApplySequence(cat.dm, site, values);
    QCOMPARE(cat.column(QStringLiteral("SELECT NameAct FROM Roles WHERE IDFilms = 12 ORDER BY NameAct")),
             (QStringList{u("Jane Doe"), u("John Smith"), u("Known Actor")}));
    QCOMPARE(cat.count(QStringLiteral("SELECT COUNT(*) FROM Actors WHERE Name IN ('John Smith', 'Jane Doe', 'Known Actor')")), 3);
    QCOMPARE(cat.count(QStringLiteral("SELECT COUNT(*) FROM Actors WHERE Name = ''")), 0);
    // The role the movie had keeps its text.
    QCOMPARE(cat.column(QStringLiteral("SELECT Role FROM Roles WHERE NameAct = 'Known Actor'")), QStringList{u("Hedgehog")});
}

void TestWebInfo::applyPicture()
{
    Catalogue cat;
    TSiteSharereactor site("http://127.0.0.1");
    TInfoValues values;
    values.picture = QImage::fromData(THttpTestServer::jpeg(Qt::yellow), "JPG");
    QVERIFY(!values.picture.isNull());
    ApplySequence(cat.dm, site, values);
    QCOMPARE(cat.field(12, QStringLiteral("Image")), u("ejik_v_tumane_12.jpg"));
    const QString path = pictures::PicturePath(cat.dm.ImagesFolder(), u("ejik_v_tumane_12.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(3).startsWith("\xFF\xD8\xFF"));
    QCOMPARE(QImage(path).size(), values.picture.size());
    // A long title gives a name that still fits the column.
    cat.dm.tbMovies->edit();
    cat.dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QString(100, QLatin1Char('x')));
    cat.dm.tbMovies->post();
    ApplySequence(cat.dm, site, values);
    const QString name = cat.field(12, QStringLiteral("Image"));
    QVERIFY(name.size() <= 80);
    QVERIFY(name.endsWith(QStringLiteral("_12.jpg")));
    QVERIFY(QFile::exists(pictures::PicturePath(cat.dm.ImagesFolder(), name)));
}

void TestWebInfo::applyKeepsPictureWithoutOne()
{
    Catalogue cat;
    TSiteSharereactor site("http://127.0.0.1");
    TInfoValues values; // no picture fetched
    ApplySequence(cat.dm, site, values);
    QCOMPARE(cat.field(12, QStringLiteral("Image")), u("old.jpg"));
    values.picture = QImage::fromData(THttpTestServer::jpeg(), "JPG");
    values.pictureChecked = false;
    ApplySequence(cat.dm, site, values);
    QCOMPARE(cat.field(12, QStringLiteral("Image")), u("old.jpg"));
    QVERIFY(QDir(cat.dm.ImagesFolder()).entryList(QDir::Files).isEmpty());
}

void TestWebInfo::applySkipsWhatCannotBeSaved()
{
    // Each value that cannot be saved is skipped with its reason; the others are saved, and what the
    // skipped step had added (a genre, an actor, a role) is taken back with it.
    struct Case
    {
        const char* name;
        TInfoKind kind;
        QString text;
        QString reason;
        const char* column; // the movie's column the step would have set, or nullptr
    };
    const Case cases[] = {
        {"year with an entity", TInfoKind::ikYear, u("1999&amp;"), u("1999&amp;"), "YearCreate"},
        {"original title too long", TInfoKind::ikOriginalTitle, QString(101, QLatin1Char('t')), QStringLiteral("100"), "NameAlt"},
        {"genre name too long for the list", TInfoKind::ikGenres, QStringLiteral("Fine genre, ") + QString(51, QLatin1Char('g')),
         QStringLiteral("50"), "Genres"},
        {"actor name too long for the list", TInfoKind::ikActors, QStringLiteral("Fine Actor, ") + QString(60, QLatin1Char('a')),
         QStringLiteral("50"), nullptr},
    };
    for (const Case& c : cases) {
        Catalogue cat;
        TSiteSharereactor site("http://127.0.0.1");
        const int genres = cat.count(QStringLiteral("SELECT COUNT(*) FROM Genres"));
        const int actors = cat.count(QStringLiteral("SELECT COUNT(*) FROM Actors"));
        const QString before = c.column ? cat.field(12, QString::fromLatin1(c.column)) : QString();
        TInfoValues values;
        values[TInfoKind::ikOriginalTitle] = u("New alt");
        values[TInfoKind::ikYear] = u("2001");
        values[TInfoKind::ikDirector] = u("Director: New Director");
        values[TInfoKind::ikDescription] = u("Saved text.");
        values.picture = QImage::fromData(THttpTestServer::jpeg(), "JPG");
        values[c.kind] = c.text;
        const TApplyResult result = ApplySequence(cat.dm, site, values);
        QVERIFY2(result.skipped.size() == 1, qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + result.skipped.join(QLatin1Char('|'))));
        const QString caption = QString::fromLatin1(InfoKindCaption(c.kind));
        QVERIFY2(result.skipped[0].startsWith(caption + QStringLiteral(": ")) && result.skipped[0].contains(c.reason),
                 qPrintable(result.skipped[0]));
        QVERIFY2(SkippedMessage(result).contains(result.skipped[0]), c.name);
        if (c.column)
            QVERIFY2(cat.field(12, QString::fromLatin1(c.column)) == before, c.name);
        // Nothing of the skipped step stays in the lists.
        QVERIFY2(cat.count(QStringLiteral("SELECT COUNT(*) FROM Genres")) == genres, c.name);
        QVERIFY2(cat.count(QStringLiteral("SELECT COUNT(*) FROM Actors")) == actors, c.name);
        QVERIFY2(cat.count(QStringLiteral("SELECT COUNT(*) FROM Roles")) == 1, c.name);
        // Everything else is saved, the picture too.
        if (c.kind != TInfoKind::ikOriginalTitle)
            QVERIFY2(cat.field(12, QStringLiteral("NameAlt")) == u("New alt"), c.name);
        if (c.kind != TInfoKind::ikYear)
            QVERIFY2(cat.field(12, QStringLiteral("YearCreate")) == QStringLiteral("2001"), c.name);
        QVERIFY2(cat.field(12, QStringLiteral("Producer")) == u("New Director"), c.name);
        QVERIFY2(cat.field(12, QStringLiteral("Info")) == u("Saved text."), c.name);
        QVERIFY2(cat.field(12, QStringLiteral("Image")) == u("ejik_v_tumane_12.jpg"), c.name);
        QVERIFY2(!cat.dm.tbMovies->isEditing(), c.name);
        QVERIFY2(cat.dm.tbMovies->fieldValue(QStringLiteral("Id")).toInt() == 12, c.name);
    }
    // Several at once: one message names each.
    Catalogue cat;
    TSiteSharereactor site("http://127.0.0.1");
    TInfoValues values;
    values[TInfoKind::ikYear] = u("19x5");
    values[TInfoKind::ikProduction] = QString(120, QLatin1Char('p'));
    values[TInfoKind::ikGenres] = u("Another genre");
    values.pictureProblem = QStringLiteral("The server answered 404 Error for the picture.");
    const TApplyResult result = ApplySequence(cat.dm, site, values);
    QCOMPARE(result.skipped.size(), 3);
    const QString message = SkippedMessage(result);
    for (const QString& part : {QStringLiteral("Year: "), QStringLiteral("19x5"), QStringLiteral("Production: "), QStringLiteral("Picture: "),
                                QStringLiteral("404")})
        QVERIFY2(message.contains(part), qPrintable(message));
    QCOMPARE(cat.field(12, QStringLiteral("Genres")), u("Another genre"));
    QCOMPARE(cat.field(12, QStringLiteral("YearCreate")), u("1975"));
    QCOMPARE(cat.field(12, QStringLiteral("Company")), u("Soyuzmultfilm"));
    // The picture's problem is not named when the picture was not asked for.
    values.pictureChecked = false;
    QCOMPARE(ApplySequence(cat.dm, site, values).skipped.size(), 2);
}

void TestWebInfo::applyNeverWritesOverAPicture()
{
    // A new picture takes a name of its own: the file the movie had is never written over, stays while a
    // kept backup names it (so that a restore shows it again), and goes once nothing names it.
    Catalogue cat;
    TSiteSharereactor site("http://127.0.0.1");
    TInfoValues values;
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto picture = [&](const char* name) { return pictures::PicturePath(cat.dm.ImagesFolder(), QString::fromUtf8(name)); };
    values.picture = QImage::fromData(THttpTestServer::jpeg(Qt::yellow), "JPG");
    QVERIFY(ApplySequence(cat.dm, site, values).skipped.isEmpty());
    QCOMPARE(cat.field(12, QStringLiteral("Image")), u("ejik_v_tumane_12.jpg"));
    const QByteArray yellow = bytesOf(picture("ejik_v_tumane_12.jpg"));
    QVERIFY(!yellow.isEmpty());
    const QString backup = cat.dm.backupBeforeChange();
    QVERIFY(!backup.isEmpty());

    values.picture = QImage::fromData(THttpTestServer::jpeg(Qt::magenta), "JPG");
    QVERIFY(ApplySequence(cat.dm, site, values).skipped.isEmpty());
    QCOMPARE(cat.field(12, QStringLiteral("Image")), u("ejik_v_tumane_12-2.jpg"));
    const QColor now = QImage(picture("ejik_v_tumane_12-2.jpg")).pixelColor(5, 5);
    QVERIFY2(now.red() > 200 && now.green() < 60 && now.blue() > 200, qPrintable(now.name())); // magenta
    QTest::qWait(100); // the removal of files no one names runs once the change is saved
    QCOMPARE(bytesOf(picture("ejik_v_tumane_12.jpg")), yellow);

    // The backup taken before, restored, shows the picture it had.
    cat.dm.closeCatalogue();
    Backups::restore(cat.path, backup, 10);
    cat.dm.openCatalogue(cat.path);
    QCOMPARE(cat.field(12, QStringLiteral("Image")), u("ejik_v_tumane_12.jpg"));
    QCOMPARE(bytesOf(picture("ejik_v_tumane_12.jpg")), yellow);

    // Without a backup that names them, the pictures the movie no longer has go when it is saved.
    QVERIFY(QDir(cat.dm.backupFolder()).removeRecursively());
    cat.dm.tbMovies->locate(QStringLiteral("Id"), 12);
    values.picture = QImage::fromData(THttpTestServer::jpeg(Qt::cyan), "JPG");
    QVERIFY(ApplySequence(cat.dm, site, values).skipped.isEmpty());
    QCOMPARE(cat.field(12, QStringLiteral("Image")), u("ejik_v_tumane_12-3.jpg"));
    QTest::qWait(100);
    QVERIFY(!QFileInfo::exists(picture("ejik_v_tumane_12.jpg")));
    QVERIFY(QFileInfo::exists(picture("ejik_v_tumane_12-3.jpg")));

    // The magenta picture, named before the restore only, is now named by nothing: the check lists it and
    // removes it when asked; the movie's picture stays.
    QCOMPARE(pictures::OrphanPictures(cat.dm.ImagesFolder(), {cat.path}), QStringList{u("ejik_v_tumane_12-2.jpg")});
    test::CliRun r = test::runCli(cat.env, {QStringLiteral("check"), cat.path, QStringLiteral("--pictures")});
    QCOMPARE(r.out, QStringLiteral("ok\norphan picture: ejik_v_tumane_12-2.jpg\n"));
    r = test::runCli(cat.env, {QStringLiteral("check"), cat.path, QStringLiteral("--remove-orphan-pictures")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(picture("ejik_v_tumane_12-2.jpg")));
    QVERIFY(QFileInfo::exists(picture("ejik_v_tumane_12-3.jpg")));
}

void TestWebInfo::applyNewMovieOnEmptyDisk()
{
    Catalogue cat;
    QVERIFY(cat.dm.tbDisks->locate(QStringLiteral("Id"), 2));
    QVERIFY(cat.dm.tbMovies->isEmpty());
    TSiteSharereactor site("http://127.0.0.1");
    TInfoValues values;
    values[TInfoKind::ikOriginalTitle] = u("Winter");
    values[TInfoKind::ikActors] = u("Ольга");
    values.picture = QImage::fromData(THttpTestServer::jpeg(), "JPG");
    const qint64 id = ApplySequence(cat.dm, site, values).movieId;
    QVERIFY(id > 12);
    QCOMPARE(cat.field(int(id), QStringLiteral("IdDisk")), QStringLiteral("2"));
    QCOMPARE(cat.field(int(id), QStringLiteral("NameAlt")), u("Winter"));
    QCOMPARE(cat.count(QStringLiteral("SELECT COUNT(*) FROM Roles WHERE IDFilms = %1 AND NameAct = 'Ольга'").arg(id)), 1);
    const QString image = cat.field(int(id), QStringLiteral("Image"));
    QVERIFY2(image.endsWith(QStringLiteral("_%1.jpg").arg(id)), qPrintable(image));
    QVERIFY(QFile::exists(pictures::PicturePath(cat.dm.ImagesFolder(), image)));
}

void TestWebInfo::applyVideoGuideDirector()
{
    Catalogue cat;
    TSiteVideoGuide site("http://127.0.0.1/");
    TInfoValues values;
    values[TInfoKind::ikDirector] = u("Director > John Smith");
    ApplySequence(cat.dm, site, values);
    QCOMPARE(cat.field(12, QStringLiteral("Producer")), u("John Smith"));
    values[TInfoKind::ikDirector] = u("href=\"p.asp?1\">Режиссер: Иван Петров ");
    ApplySequence(cat.dm, site, values);
    QCOMPARE(cat.field(12, QStringLiteral("Producer")), u("Иван Петров"));
}

// ---- reelnook-cli fetch --------------------------------------------------------------------------------

namespace {

// Runs reelnook-cli while the event loop turns, so that the test's server answers it.
test::CliRun runCliServing(const TestEnv& env, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.root() + QStringLiteral("/data"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.root() + QStringLiteral("/config"));
    p.setProcessEnvironment(e);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(RN_CLI), args);
    loop.exec();
    test::CliRun r;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

void TestWebInfo::cliFetch()
{
    Catalogue cat;
    TSettings settings;
    settings.load(cat.env.settingsFile());
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("VideoGuideAddress"), AddressText(m_vgBase));
    settings.writeString(QStringLiteral("WebInfo"), QStringLiteral("SharereactorAddress"), AddressText(m_srSite));
    settings.save();

    // The pick list only.
    test::CliRun r = runCliServing(cat.env, {QStringLiteral("fetch"), QStringLiteral("videoguide"), QStringLiteral("Summer"), QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray found = json.value(QStringLiteral("found")).toArray();
    QCOMPARE(found.size(), 8);
    QCOMPARE(found[1].toObject().value(QStringLiteral("caption")).toString(), u("Долгое лето, 1999"));
    QCOMPARE(found[1].toObject().value(QStringLiteral("address")).toString(), AddressText(m_vgBase + "card_film.asp?IDFilm=101"));
    QVERIFY(found[0].toObject().value(QStringLiteral("heading")).toBool());
    QVERIFY(json.value(QStringLiteral("values")).toObject().value(QStringLiteral("OriginalTitle")).toString().isEmpty());

    // The card of entry 2, as text.
    r = runCliServing(cat.env, {QStringLiteral("fetch"), QStringLiteral("videoguide"), QStringLiteral("Summer"), QStringLiteral("--pick"), QStringLiteral("2")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u("OriginalTitle: Долгое лето\n")), qPrintable(r.out));
    QVERIFY(r.out.contains(u("Genres: Драма / Комедия\n")));
    QVERIFY(r.out.contains(QStringLiteral("Picture: 40x60\n")));

    // Chosen fields applied to movie 12.
    r = runCliServing(cat.env, {QStringLiteral("fetch"), QStringLiteral("sharereactor"), QStringLiteral("Summer"), QStringLiteral("--pick"),
                                QStringLiteral("2"), QStringLiteral("--apply"), cat.path, QStringLiteral("--movie"), QStringLiteral("12"),
                                QStringLiteral("--fields"), QStringLiteral("Year,Genres,Picture")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(cat.field(12, QStringLiteral("YearCreate")), QStringLiteral("1999"));
    QCOMPARE(cat.field(12, QStringLiteral("Genres")), u("Драма, Комедия"));
    QCOMPARE(cat.field(12, QStringLiteral("NameAlt")), u("Old alt"));
    QCOMPARE(cat.field(12, QStringLiteral("Image")), u("ejik_v_tumane_12.jpg"));

    // A failed fetch: a message, a non-zero exit, and nothing applied.
    r = runCliServing(cat.env, {QStringLiteral("fetch"), QStringLiteral("videoguide"), QStringLiteral("Not there"), QStringLiteral("--pick"),
                                QStringLiteral("2"), QStringLiteral("--apply"), cat.path, QStringLiteral("--movie"), QStringLiteral("12")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("404")), qPrintable(r.err));
    QCOMPARE(cat.field(12, QStringLiteral("NameAlt")), u("Old alt"));
    r = runCliServing(cat.env, {QStringLiteral("fetch"), QStringLiteral("elsewhere"), QStringLiteral("x")});
    QCOMPARE(r.code, 1);

    // Nothing found, or a heading picked: nothing is applied, and the tool does not say it was.
    for (const QStringList& tail : {QStringList{QStringLiteral("Nothing")}, QStringList{QStringLiteral("Summer"), QStringLiteral("--pick"), QStringLiteral("1")}}) {
        r = runCliServing(cat.env, QStringList{QStringLiteral("fetch"), QStringLiteral("videoguide")} + tail +
                                       QStringList{QStringLiteral("--apply"), cat.path, QStringLiteral("--movie"), QStringLiteral("12")});
        QCOMPARE(r.code, 1);
        QVERIFY2(!r.err.contains(QStringLiteral("applied to movie")) && r.err.contains(QStringLiteral("nothing was applied")), qPrintable(r.err));
    }
    QCOMPARE(cat.field(12, QStringLiteral("NameAlt")), u("Old alt"));
    // A search alone that finds nothing says so and is no success.
    r = runCliServing(cat.env, {QStringLiteral("fetch"), QStringLiteral("videoguide"), QStringLiteral("Nothing")});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QStringLiteral("No movie found\n"));
    // A year that cannot be saved: the rest is applied, the year named, and the exit code says so.
    m_server->page("/movie/badyear", THttpTestServer::savedPage(QStringLiteral("sr_card.html")).replace("1999", "1999&amp;"));
    m_server->page("/cgi-bin/mzsearch.cgi?search=BadYear", THttpTestServer::savedPage(QStringLiteral("sr_results.html")).replace("/movie/1", "/movie/badyear"));
    r = runCliServing(cat.env, {QStringLiteral("fetch"), QStringLiteral("sharereactor"), QStringLiteral("BadYear"), QStringLiteral("--pick"),
                                QStringLiteral("2"), QStringLiteral("--apply"), cat.path, QStringLiteral("--movie"), QStringLiteral("12"),
                                QStringLiteral("--fields"), QStringLiteral("Year,Director")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("applied to movie 12")) && r.err.contains(QStringLiteral("not applied: Year: ")), qPrintable(r.err));
    QCOMPARE(cat.field(12, QStringLiteral("Producer")), u("Иван Петров"));
    QCOMPARE(cat.field(12, QStringLiteral("YearCreate")), QStringLiteral("1999"));
    // A proxy port out of range is refused before anything is requested.
    r = runCliServing(cat.env, {QStringLiteral("fetch"), QStringLiteral("videoguide"), QStringLiteral("Summer"), QStringLiteral("--proxy"),
                                QStringLiteral("127.0.0.1:70000")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("65535")), qPrintable(r.err));
}

// ---- Fuzzing ------------------------------------------------------------------------------------------

void TestWebInfo::fuzzReaders()
{
    const QStringList names = QDir(test::testDataPath(QStringLiteral("webinfo"))).entryList({QStringLiteral("*.html")});
    QList<QByteArray> pages;
    for (const QString& n : names)
        pages << THttpTestServer::savedPage(n);
    QVERIFY(pages.size() >= 10);
    const QList<QByteArray> markers{w("Всего найдено фильмов в основной базе"), w("Всего найдено фильмов в базе видеорелизов"),
                                    w("Всего найдено фильмов в базе релизов DVD"), "ReDirect(\"", "\")</script>", "</OL>",
                                    "<td><b><a href=\"", "</table>", "</td>", "\">", "=\"", w("<TITLE>ВидеоГид(R) - Поиск фильма &quot;"),
                                    w("<TITLE>ВидеоГид(R) - Релиз на DVD"), "&nbsp;", "&nbsp;(", "</B> ", "</b>  ", "<br /><em>",
                                    "IdGenre=", "</small><br />", ";&nbsp;", "<p align=justify>", "<img src=\"/img/films/",
                                    "src=\"", w("По вашему запросу отобрано"), "<A", "</A>", "<td><H1>", "&nbsp", "</B>",
                                    "/covers/", "/images/", "http://", ".jpg", "&#", "&amp;", "<", ">", "\r", "\n", QByteArray(1, '\0')};
    const QByteArray jpeg = THttpTestServer::jpeg();
    // Every request of the fetch goes to the test server, which serves as the proxy too: an address cut
    // out of a mutated page names any host, and none of them is looked up.
    THttpTestServer fuzzServer;
    QRandomGenerator rng;
    int requests = 0;
    const auto mutate = [&](QByteArray page) {
        if (rng.bounded(5) == 0) { // random bytes
            QByteArray r(rng.bounded(2000), Qt::Uninitialized);
            for (char& c : r)
                c = char(rng.bounded(256));
            return r;
        }
        const int steps = 1 + rng.bounded(20);
        for (int i = 0; i < steps; ++i) {
            const qsizetype at = page.isEmpty() ? 0 : rng.bounded(int(page.size()));
            switch (rng.bounded(5)) {
            case 0:
                page.insert(at, markers[rng.bounded(int(markers.size()))]);
                break;
            case 1:
                page.truncate(at);
                break;
            case 2:
                if (!page.isEmpty())
                    page[at] = char(rng.bounded(256));
                break;
            case 3:
                page.remove(at, rng.bounded(50));
                break;
            default:
                page.insert(at, page.mid(rng.bounded(int(page.size()) + 1), rng.bounded(300)));
            }
        }
        return page;
    };
    fuzzServer.fallback = [&](const THttpTestServer::Request& r) {
        if (++requests > 20)
            return THttpTestServer::Response{404, "enough"};
        if (r.decodedTarget.endsWith(".jpg"))
            return THttpTestServer::Response{200, rng.bounded(3) == 0 ? mutate(jpeg) : jpeg};
        return THttpTestServer::Response{200, mutate(pages[rng.bounded(int(pages.size()))])};
    };
    int messages = 0;
    int pictureProblems = 0;
    int valuesShown = 0;
    const int seeds = 2000;
    for (int seed = 0; seed < seeds; ++seed) {
        rng.seed(quint32(seed) * 2654435761u + 1);
        requests = 0;
        THttpClient http;
        http.setProxy({true, QStringLiteral("127.0.0.1"), fuzzServer.port(), {}, {}});
        TPickRecorder pick(http);
        pick.choose = [&](const QList<Entry>& e) { return int(rng.bounded(int(e.size()) + 1)) - 1; };
        TInfoRecorder info;
        std::unique_ptr<TSite> site;
        if (seed % 2)
            site = std::make_unique<TSiteVideoGuide>("http://videoguide.test/");
        else
            site = std::make_unique<TSiteSharereactor>("http://sharereactor.test");
        site->PickWindow = &pick;
        site->InfoWindow = &info;
        try {
            site->ReadAddress(site->SearchAddress() + "x");
        } catch (const Error&) {
            ++messages;
        }
        for (const QString& v : info.values.text)
            valuesShown += v.isEmpty() ? 0 : 1;
        pictureProblems += info.values.pictureProblem.isEmpty() ? 0 : 1;
    }
    // The pages were read (values reached the info window), and some fetches ended with a message or
    // lost their picture with a reason.
    qInfo("%d seeds: %d values shown, %d fetches ended with a message, %d pictures not loaded", seeds, valuesShown,
          messages, pictureProblems);
    QVERIFY(valuesShown > 0);
    QVERIFY(messages + pictureProblems > 0);
}

void TestWebInfo::megabytePages()
{
    // Pages near the 4 MiB bound, made of the markers the readers cut at, give every entry they hold.
    const int cells = 50000;
    QByteArray releases = w("<TITLE>ВидеоГид(R) - Поиск фильма &quot;x&quot;</TITLE>\n") +
                          w("Всего найдено фильмов в базе релизов DVD") + "\n";
    for (int i = 0; i < cells; ++i)
        releases += "<tr><td><b><a href=\"card_dvd.asp?IDDVD=" + QByteArray::number(i) + "\">x</a></b></td></tr>";
    releases += "</table>";
    QByteArray links = w("По вашему запросу отобрано") + "\n1\n2\n3\n4\n5\n6\n7\n8\n9\n";
    for (int i = 0; i < 3 * cells; ++i)
        links += "<A HREF=\"/m" + QByteArray::number(i) + "\">x</A>";
    // Each link cut off drops the line's last character as well: the line ends in room for them.
    links += QByteArray(3 * cells, ' ') + "</td></tr>";
    QVERIFY(releases.size() < THttpClient::kMaxBody && links.size() < THttpClient::kMaxBody);
    m_server->page("/find.asp?Search=Simple&types=film&titles=Big", releases);
    m_server->page("/cgi-bin/mzsearch.cgi?search=Big", links);
    m_server->page("/find.asp?Search=Simple&types=film&titles=Brackets", QByteArray(3 * 1024 * 1024, '<'));
    m_server->page("/cgi-bin/mzsearch.cgi?search=Brackets", QByteArray(3 * 1024 * 1024, '<'));

    const auto read = [](TSite& site, const QByteArray& title) {
        THttpClient http;
        TPickRecorder pick(http);
        pick.choose = [](const QList<Entry>&) { return -1; };
        TInfoRecorder info;
        site.PickWindow = &pick;
        site.InfoWindow = &info;
        site.ReadAddress(site.SearchAddress() + title);
        return pick.entries();
    };
    TSiteVideoGuide vg(m_vgBase);
    TSiteSharereactor sr(m_srSite);
    const QList<Entry> dvd = read(vg, "Big");
    QCOMPARE(dvd.size(), cells + 1);
    QCOMPARE(dvd.last().address, m_vgBase + "card_dvd.asp?IDDVD=" + QByteArray::number(cells - 1));
    const QList<Entry> found = read(sr, "Big");
    QCOMPARE(found.size(), 3 * cells + 1);
    QCOMPARE(found.last().address, m_srSite + "/m" + QByteArray::number(3 * cells - 1));
    QVERIFY(read(vg, "Brackets").isEmpty());
    QVERIFY(read(sr, "Brackets").isEmpty());
}

QTEST_GUILESS_MAIN(TestWebInfo)
#include "test_webinfo.moc"
