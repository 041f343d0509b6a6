// The web page server, asked over real HTTP on 127.0.0.1: the search, the movie's and the disk's cards,
// the pictures, the access token and its cookie, the escaping of stored values, the headers that keep the
// page to itself, the bounds on requests, and changes made through another connection.
#include "catalogue/datamodule.h"
#include "catalogue/dataset.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "helpers/httpserver.h"
#include "helpers/testenv.h"
#include "serve/catalogueview.h"
#include "serve/pagetexts.h"
#include "serve/qrcode.h"
#include "serve/webserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

// The parts of one HTTP answer that the checks read. When no answer arrives before get gives up
// waiting, status stays 0, because the status attribute is then empty.
struct Reply
{
    int status = 0;
    QByteArray body;
    // If a header name comes more than once, insert keeps only the last value seen under that
    // name.
    QHash<QByteArray, QByteArray> headers; // names in small letters
    // The name must be passed in small letters. get lowers every key, so a name written with
    // capitals never matches and yields an empty array.
    QByteArray header(const char* name) const { return headers.value(QByteArray(name)); }
};

// A real HTTP client; the server runs on this thread, so the wait turns the event loop for both.
Reply get(const QString& url, const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    // One manager is made on first use and shared by every call for the whole run.
    static QNetworkAccessManager* nam = new QNetworkAccessManager;
    QNetworkRequest request{QUrl(url)};
    // With cookies handled manually, the manager neither stores Set-Cookie from answers nor adds
    // stored cookies to requests. Each request therefore carries only the Cookie header the caller
    // passed, and a cookie set by one test cannot open a later request.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    // Caller headers such as Cookie or Accept-Language are set raw, exactly as given.
    for (const auto& [k, v] : headers)
        request.setRawHeader(k, v);
    QNetworkReply* r = nam->get(request);
    // The server answers on this same thread, so the wait must turn an event loop rather than
    // block; otherwise the server would never get to answer.
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop ends on whichever comes first: the reply finishing or twenty seconds passing. A
    // server that never answers then fails the status check with 0 instead of hanging the run.
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out;
    out.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = r->readAll();
    // Names are lowered so that header() lookups do not depend on the capitalisation the server
    // used.
    for (const auto& [k, v] : r->rawHeaderPairs())
        out.headers.insert(k.toLower(), v);
    // The reply is freed later, once control returns to an event loop, rather than at once.
    r->deleteLater();
    return out;
}

// Sends raw bytes on a connection of its own and returns what came back until the server closed it or
// went quiet.
QByteArray rawExchange(quint16 port, const QByteArray& bytes, int quietMs = 1500)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return "no connection";
    s.write(bytes);
    QByteArray got;
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Each arrival of bytes restarts the quiet timer at quietMs. With the default 1500 ms, the
    // loop stops 1.5 s after the last bytes or when the server disconnects.
    QObject::connect(&s, &QTcpSocket::readyRead, &loop, [&] {
        got += s.readAll();
        quiet.start(quietMs);
    });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    // The first wait is three times quietMs (4.5 s by default), to give the server time to start
    // answering.
    quiet.start(quietMs * 3);
    // If the server already closed the connection before this point, the disconnected signal has
    // passed, so the loop is skipped instead of waiting out the timer.
    if (s.state() == QAbstractSocket::ConnectedState)
        loop.exec();
    // Collects bytes that arrived after the last readyRead or together with the disconnect.
    got += s.readAll();
    return got;
}

// SHA-256 of the whole file, used to prove the catalogue unchanged byte for byte. The result is
// empty when the file cannot be opened.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// QtTest calls init before and cleanup after each test function and each data row. Every test
// therefore starts from the same catalogue of three disks and four movies, with a fresh server on
// a free port.
class TestServe : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Path of the catalogue file that the server reads and exec writes.
    QString m_catalogue;
    // Ends in a slash, so picture names are appended directly.
    QString m_images;
    // Bytes of the one picture in the folder. Answers from /picture are compared against them.
    QByteArray m_jpeg;
    // Released in cleanup before the environment that holds the catalogue and pictures.
    std::unique_ptr<TWebServer> m_server;

    QString url(const QString& path, bool withToken = true) const
    {
        QString u = QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(path);
        if (withToken)
            u += (path.contains(QLatin1Char('?')) ? QStringLiteral("&token=") : QStringLiteral("?token=")) +
                 QString::fromLatin1(m_server->token());
        return u;
    }
    // Writes through a Database connection of its own, inside one transaction, so the server meets
    // the rows as it would meet any other writer's.
    void exec(const QString& sql)
    {
        Database db;
        db.open(m_catalogue);
        db.transaction([&] { db.exec(sql); });
    }
    // Port 0 lets the system pick a free port, which port() then reports, so no fixed port already
    // in use can make start fail.
    void startServer()
    {
        m_server = std::make_unique<TWebServer>(m_catalogue, m_images, Language::localeFolder());
        m_server->start(QHostAddress::LocalHost, 0);
    }

private slots:
    // Builds the catalogue every test relies on. Disk 1 is lent and holds movies 1 and 4. Disk 2
    // holds the Cyrillic movie 2 and movie 3, whose title contains a percent sign. Disk 3 holds
    // nothing.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_catalogue = m_env->newCatalogue(QStringLiteral("Home"));
        m_images = m_env->root() + QStringLiteral("/images/");
        QDir().mkpath(m_images);
        // A small blue picture from the test helper. Its bytes are also written to secret.jpg, so
        // any leak of that file is recognisable.
        m_jpeg = test::THttpTestServer::jpeg(Qt::blue, 30, 40);
        QFile f(m_images + QStringLiteral("summer_1.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_jpeg);
        f.close();
        // A file beside the pictures folder that no stored name may reach.
        QFile secret(m_env->root() + QStringLiteral("/secret.jpg"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(m_jpeg);
        secret.close();
        // Movie 1 names the real picture. Movie 2 stores '../secret.jpg', which points one level
        // above the pictures folder. Movie 4 and one of its roles store markup, used by the
        // escaping checks.
        exec(QStringLiteral(
            "INSERT INTO Disks (Id, Number, Name, Category, TypeDisk, Label, Family, DateOfLoan) VALUES "
            "(1, 7, 'Dachas', 'Movies', 'DVD', 'blue box', 'Peter', '2024-05-01 10:00:00'),"
            "(2, 12, 'Cartoons A', 'Cartoons', 'CD', NULL, NULL, NULL),"
            "(3, 40, 'Empty shelf', 'Movies', 'DVD', NULL, NULL, NULL);"
            "INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, YearCreate, Genres, Producer, Company, LengthFilm, "
            "Rating, Info, FormatFilm, CodecVideo, CodecAudio, BitRateVideo, BitRateAudio, CountTrack, "
            "VideoAspectRatio, SamplingRate, QualityVideo, QualityAudio, PathFile, FileName, FileSize, Image) VALUES "
            "(1, 1, 'The Long Summer', 'Dolgoe leto', 1999, 'Drama', 'Ivan Petrov', 'Mosfilm', '01:45:00', 8, "
            "'A summer by the river.', '720x576', 'XviD', 'MP3', 1200, 128, 1, '4:3', '44100', 'Good', 'Fair', "
            "'/films/', 'summer.avi', 700, 'summer_1.jpg'),"
            "(2, 2, 'ЁЖИК В ТУМАНЕ', 'Hedgehog in the Fog', 1975, 'Animation', NULL, 'Soyuzmultfilm', NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '../secret.jpg'),"
            "(3, 2, '100% Love', NULL, 2004, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(4, 1, '<script>alert(1)</script>', '\"><img src=x onerror=alert(2)>', NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (1, 'Anna Karenina-Smith', 'Mother'), "
            "(1, 'Oleg Orlov', 'Captain'), (2, 'Мария Ёлкина', 'Ёжик'), (4, '<b>bold</b>', '&amp;');"));
        // The server starts only after the rows exist.
        startServer();
    }
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
    }

    // Each row gives a query, the expected movie links sorted, and the expected disk links. Both
    // "%" and "_" must be matched as plain letters: used as wildcards they would match every
    // title, but here "%" finds only "100% Love" and "_" finds nothing.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("movies");
        QTest::addColumn<QStringList>("disks");
        const QStringList none;
        QTest::newRow("part of a title, other case") << QStringLiteral("LONG sum") << QStringList{QStringLiteral("/movie/1")} << none;
        // These rows require ё and е to count as one letter in either case. For example, "ежик"
        // must find the stored "ЁЖИК".
        QTest::newRow("ё finds Ё") << QStringLiteral("ёжик") << QStringList{QStringLiteral("/movie/2")} << none;
        QTest::newRow("е finds Ё, as Russian readers type") << QStringLiteral("ежик") << QStringList{QStringLiteral("/movie/2")} << none;
        QTest::newRow("Е finds ё in an actor's name") << QStringLiteral("ЕЛКИНА") << QStringList{QStringLiteral("/movie/2")} << none;
        QTest::newRow("original title") << QStringLiteral("hedgehog") << QStringList{QStringLiteral("/movie/2")} << none;
        QTest::newRow("actor") << QStringLiteral("karenina") << QStringList{QStringLiteral("/movie/1")} << none;
        QTest::newRow("Cyrillic actor, other case") << QStringLiteral("ЁЛКИНА") << QStringList{QStringLiteral("/movie/2")} << none;
        // The number 12 is disk 2's Number, not its Id. It finds that disk and both movies stored
        // on it.
        QTest::newRow("disk number") << QStringLiteral("12") << QStringList{QStringLiteral("/movie/2"), QStringLiteral("/movie/3")} << QStringList{QStringLiteral("/disk/2")};
        QTest::newRow("disk name") << QStringLiteral("empty SHELF") << none << QStringList{QStringLiteral("/disk/3")};
        QTest::newRow("percent is a letter") << QStringLiteral("%") << QStringList{QStringLiteral("/movie/3")} << none;
        QTest::newRow("underscore is a letter") << QStringLiteral("_") << none << none;
        QTest::newRow("nothing") << QStringLiteral("zzzz") << none << none;
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, movies);
        QFETCH(QStringList, disks);
        // The front page and /results must give the same results. The query is percent-encoded so
        // that Cyrillic letters and % reach the server intact.
        for (const QString& path : {QStringLiteral("/?q="), QStringLiteral("/results?q=")}) {
            const Reply r = get(url(path + QString::fromLatin1(QUrl::toPercentEncoding(query))));
            QCOMPARE(r.status, 200);
            QStringList gotMovies, gotDisks;
            // Captures the kind from the class of each list item, and a target such as "/movie/2"
            // from its link.
            static const QRegularExpression link(QStringLiteral("<li class=\"(movie|disk)\"><a[^>]* href=\"(/[a-z]+/\\d+)\""));
            for (auto it = link.globalMatch(QString::fromUtf8(r.body)); it.hasNext();) {
                const auto m = it.next();
                (m.captured(1) == QLatin1String("movie") ? gotMovies : gotDisks) << m.captured(2);
            }
            // Movies are sorted because their order on the page is not part of the expectation.
            // Each row expects at most one disk, so disks need no sorting.
            gotMovies.sort();
            QCOMPARE(gotMovies, movies);
            QCOMPARE(gotDisks, disks);
            // An empty result must show the element of class "none" rather than an empty list.
            if (movies.isEmpty() && disks.isEmpty())
                QVERIFY(r.body.contains("class=\"none\""));
        }
    }

    // The result line shows the title, then the year, then a link to the disk by its Number (7,
    // not its Id 1) and Name. The loan shows the borrower and only the date part of '2024-05-01
    // 10:00:00'.
    void resultLineNamesDiskAndLoan()
    {
        const Reply r = get(url(QStringLiteral("/?q=summer")));
        QCOMPARE(r.status, 200);
        const QString body = QString::fromUtf8(r.body);
        QVERIFY2(body.contains(QStringLiteral(">The Long Summer</a> <span class=\"year\">1999</span>")), r.body);
        QVERIFY2(body.contains(QStringLiteral("<a class=\"disk\" href=\"/disk/1\">Disk 7 · Dachas</a>")), r.body);
        QVERIFY2(body.contains(QStringLiteral("<span class=\"lent\">lent to Peter, 2024-05-01</span>")), r.body);
        QCOMPARE(r.header("content-type"), QByteArray("text/html; charset=utf-8"));
    }

    // Each field appears as a labelled cell whose class is the column's name. The picture is
    // linked as /picture/<movie Id>, never by its stored file name.
    void movieCard()
    {
        const Reply r = get(url(QStringLiteral("/movie/1")));
        QCOMPARE(r.status, 200);
        const QString body = QString::fromUtf8(r.body);
        const QStringList expected{
            QStringLiteral("<h1>The Long Summer</h1>"),
            QStringLiteral("<img class=\"picture\" src=\"/picture/1\""),
            QStringLiteral("<th>Original Title</th><td class=\"NameAlt\">Dolgoe leto</td>"),
            QStringLiteral("<th>Year</th><td class=\"YearCreate\">1999</td>"),
            QStringLiteral("<th>Genres</th><td class=\"Genres\">Drama</td>"),
            QStringLiteral("<th>Director</th><td class=\"Producer\">Ivan Petrov</td>"),
            QStringLiteral("<th>Production</th><td class=\"Company\">Mosfilm</td>"),
            QStringLiteral("<th>Length</th><td class=\"LengthFilm\">01:45:00</td>"),
            QStringLiteral("<th>Rating</th><td class=\"Rating\">8</td>"),
            QStringLiteral("<th>Information</th><td class=\"Info\">A summer by the river.</td>"),
            QStringLiteral("<td class=\"actor\">Anna Karenina-Smith</td><td class=\"role\">Mother</td>"),
            QStringLiteral("<td class=\"actor\">Oleg Orlov</td><td class=\"role\">Captain</td>"),
            QStringLiteral("<th>Resolution</th><td class=\"FormatFilm\">720x576</td>"),
            QStringLiteral("<th>Aspect ratio</th><td class=\"VideoAspectRatio\">4:3</td>"),
            QStringLiteral("<th>Video Codec</th><td class=\"CodecVideo\">XviD</td>"),
            QStringLiteral("<th>Video Bitrate</th><td class=\"BitRateVideo\">1200</td>"),
            QStringLiteral("<th>Video Quality</th><td class=\"QualityVideo\">Good</td>"),
            QStringLiteral("<th>Audio Codec</th><td class=\"CodecAudio\">MP3</td>"),
            QStringLiteral("<th>Audio Bitrate</th><td class=\"BitRateAudio\">128</td>"),
            QStringLiteral("<th>Sampling Rate</th><td class=\"SamplingRate\">44100</td>"),
            QStringLiteral("<th>Audio Tracks</th><td class=\"CountTrack\">1</td>"),
            QStringLiteral("<th>Audio Quality</th><td class=\"QualityAudio\">Fair</td>"),
            QStringLiteral("<th>Directory</th><td class=\"PathFile\">/films/</td>"),
            QStringLiteral("<th>Filename</th><td class=\"FileName\">summer.avi</td>"),
            QStringLiteral("<th>File size</th><td class=\"FileSize\">700</td>"),
            QStringLiteral("<a class=\"disk\" href=\"/disk/1\">Disk 7 · Dachas</a> <span class=\"lent\">lent to Peter, 2024-05-01</span>"),
        };
        for (const QString& part : expected)
            QVERIFY2(body.contains(part), qPrintable(part));
        // A movie whose stored picture name leaves the pictures folder shows no picture.
        const Reply other = get(url(QStringLiteral("/movie/2")));
        QCOMPARE(other.status, 200);
        QVERIFY(!other.body.contains("<img"));
        QCOMPARE(get(url(QStringLiteral("/movie/99"))).status, 404);
    }

    // The heading uses the disk's Number (12), not its Id (2). A NULL Family shows the "not lent"
    // line; a lent disk's loan paragraph carries both "loan" and "lent" classes.
    void diskCard()
    {
        Reply r = get(url(QStringLiteral("/disk/2")));
        QCOMPARE(r.status, 200);
        QString body = QString::fromUtf8(r.body);
        QVERIFY2(body.contains(QStringLiteral("<h1>Disk 12 · Cartoons A</h1>")), r.body);
        QVERIFY(body.contains(QStringLiteral("<p class=\"loan\">Not lent to anyone.</p>")));
        QVERIFY(body.contains(QStringLiteral("<th>Category</th><td class=\"Category\">Cartoons</td>")));
        QVERIFY(body.contains(QStringLiteral("<a class=\"title\" href=\"/movie/3\">100% Love</a>")));
        QVERIFY(body.contains(QStringLiteral("<a class=\"title\" href=\"/movie/2\">ЁЖИК В ТУМАНЕ</a>")));
        r = get(url(QStringLiteral("/disk/1")));
        body = QString::fromUtf8(r.body);
        QVERIFY(body.contains(QStringLiteral("<p class=\"loan lent\">lent to Peter, 2024-05-01</p>")));
        QVERIFY(body.contains(QStringLiteral("<th>Label</th><td class=\"Label\">blue box</td>")));
        r = get(url(QStringLiteral("/disk/3")));
        // Disk 3 has no movies, so its card shows the empty-disk message.
        QVERIFY(r.body.contains("No movies on this disk."));
        QCOMPARE(get(url(QStringLiteral("/disk/99"))).status, 404);
    }

    // Only the form /picture/<Id> of an existing movie whose picture lies inside the folder is
    // served. Extra segments, escaped slashes, an absolute path, a parameter, a file name or a
    // negative number all get 404.
    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("by the movie's Id") << QStringLiteral("/picture/1") << 200;
        // The file behind this stored name exists, as secret.jpg, but lies outside the pictures
        // folder.
        QTest::newRow("stored name outside the folder") << QStringLiteral("/picture/2") << 404;
        QTest::newRow("movie without a picture") << QStringLiteral("/picture/3") << 404;
        QTest::newRow("no such movie") << QStringLiteral("/picture/99") << 404;
        QTest::newRow("a path after the Id") << QStringLiteral("/picture/1/../../secret.jpg") << 404;
        QTest::newRow("an escaped path") << QStringLiteral("/picture/..%2Fsecret.jpg") << 404;
        QTest::newRow("an absolute path") << QStringLiteral("/picture/%2Fetc%2Fpasswd") << 404;
        QTest::newRow("a path as a parameter") << QStringLiteral("/picture?path=/etc/passwd") << 404;
        QTest::newRow("a file name") << QStringLiteral("/picture/summer_1.jpg") << 404;
        QTest::newRow("a negative Id") << QStringLiteral("/picture/-1") << 404;
    }
    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        const Reply r = get(url(path));
        QCOMPARE(r.status, status);
        if (status == 200) {
            QCOMPARE(r.body, m_jpeg);
            QCOMPARE(r.header("content-type"), QByteArray("image/jpeg"));
        } else {
            // Since secret.jpg has the same bytes, the first 64 bytes of the picture show that no
            // refused answer carried either file.
            QVERIFY(!r.body.contains(m_jpeg.left(64)));
        }
    }

    // Covers pages, the picture, both static files and an unknown path, so the token applies to
    // every kind of answer.
    void tokenRequired_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* p : {"/", "/?q=summer", "/results?q=summer", "/movie/1", "/disk/1", "/picture/1", "/page.css",
                              "/page.js", "/nothing"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void tokenRequired()
    {
        QFETCH(QString, path);
        const QString sep = path.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
        const QString base = url(path, false);
        // The cookie name includes the port. On port 5000 it is "<cookieName>_5000", so a cookie
        // issued by a server on port 1 carries another name and is refused.
        const QByteArray name = TWebServer::cookieName() + '_' + QByteArray::number(m_server->port());
        struct Case
        {
            QString url;
            QByteArray cookie;
        };
        const QByteArray token = m_server->token();
        // Same length as the real token, differing only in the first character: an 'A' becomes
        // 'B', and anything else becomes 'A'.
        const QByteArray wrong = QByteArray(token).replace(0, 1, token[0] == 'A' ? "B" : "A");
        // The real token shortened (by one character, by half) or lengthened is no token.
        const QByteArray near[] = {token.left(token.size() - 1), token.left(token.size() / 2), token + 'A'};
        QList<Case> refused{
            {base, {}},
            {base + sep + QStringLiteral("token=") + QString::fromLatin1(wrong), {}},
            {base + sep + QStringLiteral("token="), {}},
            {base, name + '=' + wrong},
            {base, TWebServer::cookieName() + "_1=" + token}, // the cookie of a server on another port
        };
        for (const QByteArray& n : near) {
            refused.append({base + sep + QStringLiteral("token=") + QString::fromLatin1(n), {}});
            refused.append({base, name + '=' + n});
        }
        // Every refusal is a 403 with an empty body and no Set-Cookie, so a refused request never
        // receives the token.
        for (const Case& c : refused) {
            const Reply r = get(c.url, c.cookie.isEmpty() ? QList<QPair<QByteArray, QByteArray>>{}
                                                          : QList<QPair<QByteArray, QByteArray>>{{"Cookie", c.cookie}});
            QCOMPARE(r.status, 403);
            QVERIFY2(r.body.isEmpty(), r.body);
            QVERIFY(!r.headers.contains("set-cookie"));
        }
        // The token in the address opens the page and is kept in a cookie that scripts cannot read and other
        // sites cannot send.
        const Reply first = get(url(path));
        // /nothing stays 404 even with the token.
        QVERIFY(first.status == 200 || first.status == 404);
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(first.header("set-cookie"));
        QCOMPARE(cookies.size(), 1);
        QCOMPARE(cookies[0].name(), name);
        QCOMPARE(cookies[0].value(), m_server->token());
        QVERIFY(cookies[0].isHttpOnly());
        QCOMPARE(cookies[0].sameSitePolicy(), QNetworkCookie::SameSite::Strict);
        QCOMPARE(cookies[0].path(), QStringLiteral("/"));
        // The cookie alone, sent among other cookies and without the token in the address, must
        // give the same status and body as the first request.
        const Reply again = get(base, {{"Cookie", "other=1; " + name + '=' + m_server->token()}});
        QCOMPARE(again.status, first.status);
        QCOMPARE(again.body, first.body);
    }

    // Disk 1's card and the searches for "alert" and for the decoded "<script>" all list movie 4.
    // Each must show its stored markup only in escaped form.
    void storedMarkupShownAsText()
    {
        for (const QString& path : {QStringLiteral("/?q=alert"), QStringLiteral("/movie/4"), QStringLiteral("/disk/1"),
                                    QStringLiteral("/?q=%3Cscript%3E")}) {
            const Reply r = get(url(path));
            QCOMPARE(r.status, 200);
            QVERIFY2(!r.body.contains("<script>alert"), qPrintable(path));
            QVERIFY2(!r.body.contains("<img src=x"), qPrintable(path));
            QVERIFY2(!r.body.contains("<b>bold"), qPrintable(path));
            QVERIFY2(r.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"), qPrintable(path));
            // The one script of the page is its own file.
            QCOMPARE(r.body.count("<script"), 1);
            QVERIFY(r.body.contains("<script src=\"/page.js\" defer></script>"));
        }
        const Reply card = get(url(QStringLiteral("/movie/4")));
        QVERIFY(card.body.contains("&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"));
        // The role is stored as the text '&amp;' and must come back as '&amp;amp;', so stored
        // entity text is shown literally instead of being decoded.
        QVERIFY(card.body.contains("<td class=\"actor\">&lt;b&gt;bold&lt;/b&gt;</td><td class=\"role\">&amp;amp;</td>"));
        // What the user typed comes back escaped in the search box.
        const Reply typed = get(url(QStringLiteral("/?q=%22%3E%3Cscript%3Ex")));
        // The typed `">` must be escaped so that it cannot close the value attribute of the search
        // box.
        QVERIFY(typed.body.contains("value=\"&quot;&gt;&lt;script&gt;x\""));
    }

    // The same three headers are required on a page, a card, the picture, the script and a 404.
    void pageKeptToItself()
    {
        for (const QString& path : {QStringLiteral("/"), QStringLiteral("/movie/1"), QStringLiteral("/picture/1"),
                                    QStringLiteral("/page.js"), QStringLiteral("/nothing")}) {
            const Reply r = get(url(path));
            QCOMPARE(r.header("content-security-policy"),
                     QByteArray("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"));
            QCOMPARE(r.header("x-content-type-options"), QByteArray("nosniff"));
            QCOMPARE(r.header("referrer-policy"), QByteArray("no-referrer"));
        }
        // The page, its style sheet and its script name no outside address.
        for (const QString& path : {QStringLiteral("/?q=summer"), QStringLiteral("/movie/1"), QStringLiteral("/page.css"),
                                    QStringLiteral("/page.js")}) {
            const Reply r = get(url(path));
            QCOMPARE(r.status, 200);
            // Quotes or parentheses before "//" catch protocol-relative addresses in attributes,
            // strings and CSS url(), alongside absolute schemes and @import.
            for (const char* outside : {"http:", "https:", "\"//", "'//", "(//", "@import"})
                QVERIFY2(!r.body.contains(outside), qPrintable(path + QStringLiteral(": ") + QLatin1String(outside)));
        }
        QCOMPARE(get(url(QStringLiteral("/page.js"))).header("content-type"), QByteArray("text/javascript; charset=utf-8"));
        QCOMPARE(get(url(QStringLiteral("/page.css"))).header("content-type"), QByteArray("text/css; charset=utf-8"));
    }

    // The chosen language is the offered one with the highest weight, and English when none is
    // offered. In "de, en;q=0.5, ru;q=0.7", de weighs 1 but is not offered, and ru at 0.7 beats en
    // at 0.5, giving ru. In "ru;q=0, fr", ru is refused and fr is not offered, giving en.
    void languageFromBrowser_data()
    {
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("searchButton");
        QTest::newRow("none") << QByteArray() << QStringLiteral("en") << QStringLiteral("Search");
        QTest::newRow("Ukrainian") << QByteArray("uk-UA,uk;q=0.9,en;q=0.8") << QStringLiteral("uk") << QStringLiteral("Пошук");
        QTest::newRow("Russian") << QByteArray("ru") << QStringLiteral("ru") << QStringLiteral("Поиск");
        QTest::newRow("by weight") << QByteArray("de, en;q=0.5, ru;q=0.7") << QStringLiteral("ru") << QStringLiteral("Поиск");
        QTest::newRow("refused language") << QByteArray("ru;q=0, fr") << QStringLiteral("en") << QStringLiteral("Search");
        QTest::newRow("none of ours") << QByteArray("fr-FR,de;q=0.8") << QStringLiteral("en") << QStringLiteral("Search");
    }
    void languageFromBrowser()
    {
        QFETCH(QByteArray, accept);
        QFETCH(QString, language);
        QFETCH(QString, searchButton);
        // Checks the chooser on its own, then checks that the served page uses the same language
        // in its lang attribute and button.
        QCOMPARE(TPageTexts::chooseLanguage(accept), language);
        QList<QPair<QByteArray, QByteArray>> headers;
        // An empty value sends no header at all, covering a request without Accept-Language.
        if (!accept.isEmpty())
            headers << qMakePair(QByteArray("Accept-Language"), accept);
        const Reply r = get(url(QStringLiteral("/")), headers);
        const QString body = QString::fromUtf8(r.body);
        QVERIFY2(body.contains(QStringLiteral("<html lang=\"%1\">").arg(language)), r.body);
        QVERIFY2(body.contains(QStringLiteral("<button type=\"submit\">%1</button>").arg(searchButton)), r.body);
    }

    void changeSeenByNextRequest_data()
    {
        QTest::addColumn<bool>("writerFirst");
        QTest::newRow("the window had the catalogue open first") << true;
        QTest::newRow("the window opened it after the server") << false;
    }
    // The catalogue is changed through a separate data module. The next request must show the
    // change whether the module or the server opened the file first.
    void changeSeenByNextRequest()
    {
        QFETCH(bool, writerFirst);
        // The server from init is dropped so the order of opening can be set here.
        m_server.reset();
        TdmSource dm;
        if (writerFirst)
            dm.openCatalogue(m_catalogue);
        startServer();
        QVERIFY(get(url(QStringLiteral("/movie/1"))).body.contains("<h1>The Long Summer</h1>"));
        if (!writerFirst)
            dm.openCatalogue(m_catalogue);
        // locate positions each table on the record with Id 1, which edit and post then change.
        QVERIFY(dm.tbDisks->locate(QStringLiteral("Id"), 1));
        QVERIFY(dm.tbMovies->locate(QStringLiteral("Id"), 1));
        dm.tbMovies->edit();
        dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("The Longer Summer"));
        dm.tbMovies->post();
        // The new title must appear both on the card and through search on the very next request.
        QVERIFY(get(url(QStringLiteral("/movie/1"))).body.contains("<h1>The Longer Summer</h1>"));
        QVERIFY(get(url(QStringLiteral("/?q=longer"))).body.contains("href=\"/movie/1\""));
        dm.tbDisks->edit();
        // An empty QVariant stores NULL, so the disk's loan line must go back to "not lent".
        dm.tbDisks->setFieldValue(QStringLiteral("Family"), QVariant());
        dm.tbDisks->post();
        QVERIFY(get(url(QStringLiteral("/disk/1"))).body.contains("Not lent to anyone."));
    }

    // Serving pages, search and the picture must leave the catalogue's bytes unchanged and create
    // no SQLite -wal or -journal file beside it.
    void nothingWritten()
    {
        const QByteArray before = fileHash(m_catalogue);
        for (const QString& path : {QStringLiteral("/?q=a"), QStringLiteral("/movie/1"), QStringLiteral("/disk/1"),
                                    QStringLiteral("/picture/1")})
            QCOMPARE(get(url(path)).status, 200);
        QCOMPARE(fileHash(m_catalogue), before);
        QVERIFY(!QFile::exists(m_catalogue + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(m_catalogue + QStringLiteral("-journal")));
        // Only reading is served.
        QByteArray answer = rawExchange(m_server->port(),
                                        "POST /?token=" + m_server->token() +
                                            " HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
        QVERIFY2(answer.startsWith("HTTP/1.1 405"), answer);
        QCOMPARE(fileHash(m_catalogue), before);
    }

    // A client that asks for its connection to be closed after the answer gets it closed, with the
    // answer whole.
    void connectionCloseHonoured()
    {
        // Checked once with the token and once without it: a refused request must close the
        // connection too.
        for (const QByteArray& target : {"/page.css?token=" + m_server->token(), QByteArray("/page.css")}) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_server->port());
            QVERIFY(s.waitForConnected(5000));
            s.write("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            QByteArray got;
            QElapsedTimer waited;
            waited.start();
            // The server runs on this thread: the event loop turns while the answer comes.
            while (s.state() == QAbstractSocket::ConnectedState && waited.elapsed() < 5000) {
                QTest::qWait(20);
                got += s.readAll();
            }
            got += s.readAll();
            // The connection must have been closed by the server, and the answer must say so in
            // its Connection header.
            QCOMPARE(s.state(), QAbstractSocket::UnconnectedState);
            QVERIFY2(got.startsWith(target.contains("token") ? "HTTP/1.1 200" : "HTTP/1.1 403"), got.left(100));
            QVERIFY2(got.contains("\r\nConnection: close\r\n"), got.left(400));
        }
    }

    void requestsBounded()
    {
        const QByteArray token = m_server->token();
        // A head longer than the bound is refused before the library has read it whole.
        QByteArray big = "GET /?token=" + token + " HTTP/1.1\r\nHost: x\r\nX-Fill: " + QByteArray(20'000, 'a') + "\r\n\r\n";
        QByteArray answer = rawExchange(m_server->port(), big);
        QVERIFY2(answer.startsWith("HTTP/1.1 431"), answer.left(200));
        // A head within the bound is answered, also several on one connection.
        const QByteArray small = "GET /page.css?token=" + token + " HTTP/1.1\r\nHost: x\r\n\r\n";
        // Two requests in one write; both answers must arrive on that connection within the
        // shorter quiet time.
        answer = rawExchange(m_server->port(), small + small, 500);
        QCOMPARE(answer.count("HTTP/1.1 200"), 2);
        // A body counts against the bound as well.
        answer = rawExchange(m_server->port(), "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" +
                                                   QByteArray(100'000, 'b'));
        QVERIFY2(answer.startsWith("HTTP/1.1 431") || answer.startsWith("HTTP/1.1 403"), answer.left(200));
        QVERIFY(!answer.contains("HTTP/1.1 200"));

        // Connections of one client beyond the bound are refused; the others are served.
        TWebServer::Limits limits;
        limits.connectionsPerClient = 3;
        m_server->setLimits(limits);
        std::vector<std::unique_ptr<QTcpSocket>> open;
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<QTcpSocket>());
            open.back()->connectToHost(QHostAddress::LocalHost, m_server->port());
            QVERIFY(open.back()->waitForConnected(5000));
        }
        // Gives the server time to accept the three connections before a fourth is tried.
        QTest::qWait(200);
        answer = rawExchange(m_server->port(), small);
        // The fourth connection gets 503, while one of the three held connections is still
        // answered with 200.
        QVERIFY2(answer.startsWith("HTTP/1.1 503"), answer.left(200));
        open.front()->write(small);
        QTRY_VERIFY(open.front()->bytesAvailable() > 0 || open.front()->waitForReadyRead(100));
        QVERIFY(open.front()->readAll().startsWith("HTTP/1.1 200"));
        // Closing the held connections frees their places. QTRY retries until the server has
        // noticed and serves a new connection.
        open.clear();
        QTRY_VERIFY(rawExchange(m_server->port(), small, 300).startsWith("HTTP/1.1 200"));

        // A connection that stays silent is closed.
        limits.idleMs = 300;
        m_server->setLimits(limits);
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(silent.waitForConnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 5000);
    }

    // The text must be ADDRESS:PORT with a literal address and a port no larger than 65535. IPv6
    // addresses go in brackets; host names and a missing address or port are refused.
    void listenAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("IPv4") << QStringLiteral("192.168.1.5:8080") << true << QStringLiteral("192.168.1.5") << 8080;
        QTest::newRow("every address") << QStringLiteral("0.0.0.0:80") << true << QStringLiteral("0.0.0.0") << 80;
        QTest::newRow("IPv6") << QStringLiteral("[::1]:9000") << true << QStringLiteral("::1") << 9000;
        QTest::newRow("IPv6 without brackets") << QStringLiteral("::1:9000") << false << QStringLiteral("") << 0;
        QTest::newRow("no port") << QStringLiteral("127.0.0.1") << false << QStringLiteral("") << 0;
        QTest::newRow("port too large") << QStringLiteral("127.0.0.1:70000") << false << QStringLiteral("") << 0;
        QTest::newRow("a host name") << QStringLiteral("example.org:80") << false << QStringLiteral("") << 0;
        QTest::newRow("no address") << QStringLiteral(":80") << false << QStringLiteral("") << 0;
    }
    void listenAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, address);
        QFETCH(int, port);
        QHostAddress a;
        quint16 p = 0;
        // parseListen reports validity and writes the address and port through the pointers. Those
        // are checked only when valid.
        QCOMPARE(TWebServer::parseListen(text, &a, &p), valid);
        if (valid) {
            QCOMPARE(a, QHostAddress(address));
            QCOMPARE(int(p), port);
        }
    }

    void addressInUse()
    {
        TWebServer other(m_catalogue, m_images, Language::localeFolder());
        try {
            other.start(QHostAddress::LocalHost, m_server->port());
            QFAIL("a port in use was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("127.0.0.1:%1").arg(m_server->port())), qPrintable(e.message()));
        }
        QVERIFY(m_server->url().startsWith(QStringLiteral("http://127.0.0.1:%1/?token=").arg(m_server->port())));
        QCOMPARE(m_server->url().section(QStringLiteral("token="), 1).toLatin1(), m_server->token());
        QVERIFY(m_server->token().size() >= 40);
        QVERIFY(other.token() != m_server->token());
    }

    // A text file and a missing path must both throw at construction, with a message that names
    // the file's last path section.
    void notACatalogue()
    {
        const QString path = m_env->root() + QStringLiteral("/notes.rnk");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("just some text, not a database at all");
        f.close();
        for (const QString& p : {path, m_env->root() + QStringLiteral("/missing.rnk")}) {
            try {
                TWebServer s(p, m_images, Language::localeFolder());
                QFAIL("no catalogue was served");
            } catch (const Error& e) {
                QVERIFY2(e.message().contains(p.section(QLatin1Char('/'), -1)), qPrintable(e.message()));
            }
        }
    }

    void commandLine()
    {
        // The in-process server is dropped; the command-line program serves the catalogue instead.
        m_server.reset();
        // Served until Ctrl+C, the address with its token printed first.
        QProcess cli;
        cli.start(QStringLiteral(RN_CLI), {QStringLiteral("serve"), m_catalogue, QStringLiteral("--listen"),
                                           QStringLiteral("127.0.0.1:0")});
        QVERIFY(cli.waitForStarted());
        // The first line printed is the address with its token. QTRY keeps reading for up to
        // thirty seconds until it arrives.
        QTRY_VERIFY_WITH_TIMEOUT(cli.canReadLine() || cli.waitForReadyRead(100), 30'000);
        const QString address = QString::fromUtf8(cli.readLine()).trimmed();
        QVERIFY2(address.startsWith(QStringLiteral("http://127.0.0.1:")) && address.contains(QStringLiteral("/?token=")),
                 qPrintable(address));
        // The printed address already has a query, so search is added with &.
        const Reply page = get(address + QStringLiteral("&q=summer"));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("The Long Summer"));
        // The same address without its query gets 403.
        QCOMPARE(get(address.section(QLatin1Char('?'), 0, 0)).status, 403);
        ::kill(pid_t(cli.processId()), SIGINT);
        // After SIGINT the program must end normally with code 0 and print "Stopped." on standard
        // error.
        QVERIFY(cli.waitForFinished(30'000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY(cli.readAllStandardError().contains("Stopped."));

        // Without --listen only this computer is served.
        QProcess byDefault;
        byDefault.start(QStringLiteral(RN_CLI), {QStringLiteral("serve"), m_catalogue});
        QVERIFY(byDefault.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(byDefault.canReadLine() || byDefault.state() == QProcess::NotRunning ||
                                     byDefault.waitForReadyRead(100),
                                 30'000);
        if (byDefault.state() == QProcess::Running) {
            QVERIFY(byDefault.readLine().startsWith("http://127.0.0.1:8642/?token="));
            ::kill(pid_t(byDefault.processId()), SIGTERM);
            QVERIFY(byDefault.waitForFinished(30'000));
            QCOMPARE(byDefault.exitCode(), 0);
        } else { // the port is taken on this machine: the message names the default address
            QVERIFY(byDefault.readAllStandardError().contains("127.0.0.1:8642"));
        }

        // A --listen value that is not ADDRESS:PORT exits with code 1, and the message quotes the
        // text given.
        const test::CliRun wrong = test::runCli(*m_env, {QStringLiteral("serve"), m_catalogue, QStringLiteral("--listen"),
                                                         QStringLiteral("every-network")});
        QCOMPARE(wrong.code, 1);
        QVERIFY2(wrong.err.contains(QStringLiteral("\"every-network\" is not an ADDRESS:PORT")), qPrintable(wrong.err));
        const test::CliRun missing = test::runCli(*m_env, {QStringLiteral("serve"), QStringLiteral("NoSuchCatalogue")});
        QCOMPARE(missing.code, 1);
        QVERIFY2(missing.err.contains(QStringLiteral("NoSuchCatalogue")), qPrintable(missing.err));
    }

    // The code image for the server's url must be square and must decode back to exactly that url.
    // The decoding step is skipped when the external decoder is missing; the image checks run
    // before the skip, so they always run.
    void qrCodeReadsBack()
    {
        const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        const QString text = m_server->url();
        const QImage image = QrCodeImage(text, 4);
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), image.height());
        if (zbar.isEmpty())
            QSKIP("zbarimg (Debian zbar-tools) is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("qr.png"));
        QVERIFY(image.save(file));
        QProcess p;
        // --raw prints only the decoded text, which is then compared after trimming the line end.
        p.start(zbar, {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
        QVERIFY(p.waitForFinished(30'000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), text);
    }
};

// Creates the application object that the event loop and network need, then runs each private slot
// as a test.
QTEST_MAIN(TestServe)
#include "test_serve.moc"
