// The web page in a real browser: headless Chromium (Debian's chromium) opens the page served on
// 127.0.0.1, the search is typed into its box and the results are read from the page's DOM; the page is
// also drawn at a phone's size and a desktop's, into build/serve-screens/ for a person to look at.
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "helpers/testenv.h"
#include "serve/webservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

// These flags are shared by the DevTools-driven browser and the one-shot `--dump-dom` and
// `--screenshot` runs. `--user-data-dir` points each run at the temporary profile folder its test
// made, so no state carries from one run to the next.
QStringList browserArgs(const QString& profile)
{
    return {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--no-first-run"), QStringLiteral("--disable-extensions"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-sync"),
            QStringLiteral("--user-data-dir=") + profile};
}

// Chromium driven through its DevTools protocol over two pipes (its file descriptors 3 and 4): messages
// are JSON texts, each ended by a NUL byte.
class TBrowser
{
public:
    // Makes one pipe per direction and has the started process see their child ends as descriptors
    // 3 and 4. The parent's copies of those ends are closed once the process is started. If a pipe
    // can't be made, the process is never started, and `started()` reports that.
    TBrowser(const QString& program, const QString& profile, const QString& url)
    {
        // `O_CLOEXEC` keeps these descriptors from passing into the browser through exec. The
        // `dup2` copies made in the child lack that flag, so only descriptors 3 and 4 reach
        // Chromium.
        if (::pipe2(m_to, O_CLOEXEC) != 0 || ::pipe2(m_from, O_CLOEXEC) != 0)
            return;
        const int childIn = m_to[0], childOut = m_from[1];
        // The modifier runs in the forked child just before exec, which is why the lambda captures
        // plain ints and touches no Qt object.
        m_process.setChildProcessModifier([childIn, childOut] {
            ::dup2(childIn, 3);
            ::dup2(childOut, 4);
        });
        // Chromium's own error output is thrown away so it doesn't mix into the test log.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // `--remote-debugging-pipe` makes Chromium read protocol commands on descriptor 3 and
        // write answers and events on descriptor 4. The window starts at a phone's width, and the
        // url is the page it opens first.
        m_process.start(program, browserArgs(profile) << QStringLiteral("--remote-debugging-pipe")
                                                        << QStringLiteral("--window-size=390,844") << url);
        ::close(m_to[0]);
        ::close(m_from[1]);
        // Marking the closed ends -1 keeps the destructor from closing them again. With only the
        // parent's ends left open here, a read on `m_from[0]` sees end of file once Chromium exits
        // instead of waiting.
        m_to[0] = m_from[1] = -1;
    }
    // Asks Chromium to close through the protocol and kills it if it hasn't gone within ten
    // seconds. It then closes whichever of the parent's two pipe ends are open.
    ~TBrowser()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // The answer to `Browser.close` is never read; `waitForFinished` is what waits for the
            // browser to end.
            send(QStringLiteral("Browser.close"), {});
            if (!m_process.waitForFinished(10'000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        for (int fd : {m_to[1], m_from[0]})
            if (fd >= 0)
                ::close(fd);
    }
    // Waits up to 30 seconds; also false when the constructor couldn't make its pipes and never
    // started the process.
    bool started() { return m_process.waitForStarted(30'000); }

    // Sends a command and waits for its answer (its "result" object); a null object on an error or
    // after timeoutMs.
    QJsonObject call(const QString& method, const QJsonObject& params, const QString& session = {},
                     int timeoutMs = 30'000)
    {
        // Answers are matched to this command by id. Events, which have no id and so read as 0,
        // are read and dropped along the way, as are answers to other commands.
        const int id = send(method, params, session);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // Each read gets only what is left of the whole budget, so a stream of events can't
            // stretch the wait past `timeoutMs`.
            const QJsonObject message = next(timeoutMs - int(clock.elapsed()));
            if (message.isEmpty())
                break;
            if (message.value(QStringLiteral("id")).toInt() == id) {
                if (message.contains(QStringLiteral("error")))
                    qWarning() << "DevTools error:" << message.value(QStringLiteral("error"));
                // An error answer carries no "result", so `toObject()` yields the empty object
                // that callers take as failure.
                return message.value(QStringLiteral("result")).toObject();
            }
        }
        return {};
    }

private:
    // Sends one compact JSON message ended by the NUL the pipe protocol splits on. It loops
    // because a write may take only part of the bytes. If a write fails, sending stops, and the
    // caller then times out waiting for an answer.
    int send(const QString& method, const QJsonObject& params, const QString& session = {})
    {
        // Pre-increment: the first command gets id 1, so the 0 a message without id reads as never
        // matches.
        QJsonObject message{{QStringLiteral("id"), ++m_id}, {QStringLiteral("method"), method},
                            {QStringLiteral("params"), params}};
        // With a flattened session, a command meant for a page travels over the same pipe and is
        // routed by its `sessionId`; without one, it goes to the browser itself.
        if (!session.isEmpty())
            message.insert(QStringLiteral("sessionId"), session);
        const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_to[1], bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        return m_id;
    }
    // Returns the next whole message, reading from Chromium only while the buffer holds no NUL.
    // One read can bring several messages or part of one, so bytes after the first NUL stay
    // buffered for the next call. Returns an empty object on timeout, poll failure, end of file or
    // read error.
    QJsonObject next(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\0');
            if (end >= 0) {
                const QByteArray text = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return QJsonDocument::fromJson(text).object();
            }
            const int left = timeoutMs - int(clock.elapsed());
            if (left <= 0)
                return {};
            pollfd p{m_from[0], POLLIN, 0};
            // `poll` does all the waiting, so the read that follows a ready descriptor doesn't
            // block.
            if (::poll(&p, 1, left) <= 0)
                return {};
            char chunk[65536];
            const ssize_t n = ::read(m_from[0], chunk, sizeof chunk);
            // Zero means Chromium closed its end of the pipe, as it does when it exits.
            if (n <= 0)
                return {};
            m_buffer.append(chunk, n);
        }
    }

    QProcess m_process;
    // `m_to[1]` is the parent's write end leading to Chromium's descriptor 3.
    int m_to[2] = {-1, -1};
    // `m_from[0]` is the parent's read end fed by Chromium's descriptor 4.
    int m_from[2] = {-1, -1};
    int m_id = 0;
    // Bytes read from Chromium that don't yet end in a NUL, or that follow one already returned.
    QByteArray m_buffer;
};

// Types text into the search box once the page's script has taken it over, and waits until the results
// list movies; answers what the page shows then.
const char* const kTypeAndRead = R"JS(
new Promise((resolve, reject) => {
  const start = Date.now();
  const late = () => Date.now() - start > 15000;
  const read = () => {
    const titles = [...document.querySelectorAll('#results li.movie a.title')].map(a => a.textContent);
    if (titles.length)
      resolve(JSON.stringify({titles, address: location.pathname + location.search, cookie: document.cookie,
                              scripts: document.scripts.length, alerted: window.alerted === true}));
    else if (late()) reject(new Error('no results'));
    else setTimeout(read, 50);
  };
  const type = () => {
    const form = document.getElementById('search');
    if (!form || !form.classList.contains('live')) {
      if (late()) reject(new Error('the page script did not run')); else setTimeout(type, 50);
      return;
    }
    const box = document.getElementById('q');
    box.value = %1;
    box.dispatchEvent(new Event('input', {bubbles: true}));
    read();
  };
  type();
})
)JS";

} // namespace

// One catalogue and one service serve every test in the run, while each test starts its own
// Chromium with a fresh temporary profile.
class TestServeBrowser : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Its `url()` carries a "/?token=" part: `screenshots()` rewrites it into other paths, and
    // queries are appended to it with "&".
    std::unique_ptr<TWebService> m_service;
    QString m_chromium;

private slots:
    // Without a chromium on the PATH the whole test case is skipped. The catalogue gets two disks
    // and four films: two titles start with capital Ё (one all in capitals, one mixed), and one
    // title is HTML and script markup that must stay text.
    void initTestCase()
    {
        m_chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (m_chromium.isEmpty())
            QSKIP("chromium (Debian chromium) is not installed");
        m_env = std::make_unique<TestEnv>();
        const QString catalogue = m_env->newCatalogue(QStringLiteral("Home"));
        {
            // Each `Database` lives in its own block, so it is gone before the next step works on
            // the same catalogue.
            Database db;
            db.open(catalogue);
            db.transaction([&] {
                db.exec(QStringLiteral(
                    "INSERT INTO Disks (Id, Number, Name, Family) VALUES (1, 7, 'Dachas', 'Peter'), (2, 12, 'Cartoons', NULL);"
                    "INSERT INTO Films (Id, IdDisk, NameMain, NameAlt, YearCreate, Genres, Info) VALUES "
                    "(1, 1, 'The Long Summer', 'Dolgoe leto', 1999, 'Drama', 'A summer by the river.'),"
                    "(2, 2, 'ЁЖИК В ТУМАНЕ', 'Hedgehog in the Fog', 1975, 'Animation', NULL),"
                    "(3, 2, 'Ёжики на Марсе', NULL, 2001, NULL, NULL),"
                    "(4, 1, '<img src=x onerror=\"window.alerted=true\"><script>window.alerted=true</script>', NULL, "
                    "NULL, NULL, NULL);"
                    "INSERT INTO Roles (IDFilms, NameAct, Role) VALUES (1, 'Anna Smith', 'Mother'), (2, 'Мария Ёлкина', 'Ёжик');"));
            });
        }
        // A picture for the movie's card.
        const QString images = m_env->root() + QStringLiteral("/images/");
        QDir().mkpath(images);
        // A flat 200×300 picture gives film 1's card an image to show in the screenshots.
        QImage cover(200, 300, QImage::Format_RGB32);
        cover.fill(QColor(70, 110, 160));
        QVERIFY(cover.save(images + QStringLiteral("summer_1.jpg")));
        {
            Database db;
            db.open(catalogue);
            db.transaction([&] { db.exec(QStringLiteral("UPDATE Films SET Image = 'summer_1.jpg' WHERE Id = 1")); });
        }
        m_service = std::make_unique<TWebService>();
        // Port 0: no test assumes a port number, and all of them reach the service through
        // `url()`.
        m_service->start(catalogue, images, Language::localeFolder(),
                         QHostAddress::LocalHost, 0);
    }
    // Drops the service at the end of the run, before the environment that holds its catalogue.
    void cleanupTestCase() { m_service.reset(); }

    // Typing lowercase ёжик must list both titles starting with capital Ё, in this order. Typing
    // onerror must find the markup title and give it back as plain text.
    void searchTypedInThePage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("ё finds Ё") << QStringLiteral("ёжик")
                                   << QStringList{QStringLiteral("ЁЖИК В ТУМАНЕ"), QStringLiteral("Ёжики на Марсе")};
        QTest::newRow("markup in a title") << QStringLiteral("onerror")
                                           << QStringList{QStringLiteral(
                                                  "<img src=x onerror=\"window.alerted=true\"><script>window.alerted=true</script>")};
    }
    void searchTypedInThePage()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        QTemporaryDir profile;
        TBrowser browser(m_chromium, profile.path(), m_service->url());
        QVERIFY(browser.started());
        QString target;
        // The page target may show up only after the process starts. Targets are asked for up to
        // 100 times, 100 ms apart; if several pages are listed, the last one wins.
        for (int attempt = 0; attempt < 100 && target.isEmpty(); ++attempt) {
            const QJsonArray targets = browser.call(QStringLiteral("Target.getTargets"), {})
                                           .value(QStringLiteral("targetInfos"))
                                           .toArray();
            for (const QJsonValue& t : targets)
                if (t.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page"))
                    target = t.toObject().value(QStringLiteral("targetId")).toString();
            if (target.isEmpty())
                QTest::qSleep(100);
        }
        QVERIFY(!target.isEmpty());
        // `flatten: true` gives a session id that later commands carry in their own message over
        // the same pipe.
        const QString session =
            browser
                .call(QStringLiteral("Target.attachToTarget"),
                      {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
                .value(QStringLiteral("sessionId"))
                .toString();
        QVERIFY(!session.isEmpty());
        // The page has loaded from the server before anything is typed (the first document is a blank one).
        const QString origin = m_service->url().section(QLatin1Char('/'), 0, 2);
        bool loaded = false;
        // Up to 300 tries, 100 ms apart. The blank first document never matches, since its origin
        // differs from the server's.
        for (int attempt = 0; attempt < 300 && !loaded; ++attempt) {
            const QJsonObject state = browser.call(QStringLiteral("Runtime.evaluate"),
                                                   {{QStringLiteral("expression"),
                                                     QStringLiteral("location.origin + ' ' + document.readyState")},
                                                    {QStringLiteral("returnByValue"), true}},
                                                   session);
            loaded = state.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toString() ==
                     origin + QStringLiteral(" complete");
            if (!loaded)
                QTest::qSleep(100);
        }
        QVERIFY(loaded);
        // `QJsonArray{typed}` serialises as ["..."] with the text escaped as JSON, and cutting the
        // brackets leaves a quoted literal that JavaScript also accepts. For example, onerror
        // gives ["onerror"], then "onerror", and the script's line becomes box.value = "onerror".
        const QString typedLiteral = QString::fromUtf8(QJsonDocument(QJsonArray{typed}).toJson(QJsonDocument::Compact));
        const QString expression =
            QString::fromUtf8(kTypeAndRead).arg(typedLiteral.mid(1, typedLiteral.size() - 2));
        // `awaitPromise` holds the answer until the script's promise settles. The promise resolves
        // with a JSON text of the page's state, or rejects after its own 15 seconds, inside this
        // call's 30-second limit. `returnByValue` sends the text back as a plain value.
        const QJsonObject result = browser.call(QStringLiteral("Runtime.evaluate"),
                                                {{QStringLiteral("expression"), expression},
                                                 {QStringLiteral("awaitPromise"), true},
                                                 {QStringLiteral("returnByValue"), true}},
                                                session);
        // An empty result means the call itself timed out; a rejected promise instead comes back
        // with `exceptionDetails`.
        QVERIFY(!result.isEmpty());
        const QJsonObject value = result.value(QStringLiteral("result")).toObject();
        QVERIFY2(!result.contains(QStringLiteral("exceptionDetails")),
                 QJsonDocument(result).toJson().constData());
        // The resolved value is JSON text made by the page, so it is parsed a second time here.
        const QJsonObject page = QJsonDocument::fromJson(value.value(QStringLiteral("value")).toString().toUtf8()).object();
        QStringList got;
        for (const QJsonValue& t : page.value(QStringLiteral("titles")).toArray())
            got << t.toString();
        QCOMPARE(got, titles);
        // The token left the address for the cookie, which the page's scripts cannot read; no stored text
        // ran as a script.
        QCOMPARE(page.value(QStringLiteral("address")).toString(),
                 QStringLiteral("/?q=") + QString::fromLatin1(QUrl::toPercentEncoding(typed)));
        QCOMPARE(page.value(QStringLiteral("cookie")).toString(), QString());
        // `document.scripts` counts script elements, so one means only the page's own. `alerted`
        // staying false shows that neither the onerror handler nor the inline script in the title
        // ran.
        QCOMPARE(page.value(QStringLiteral("scripts")).toInt(), 1);
        QCOMPARE(page.value(QStringLiteral("alerted")).toBool(), false);
    }

    // Runs Chromium once without the DevTools pipe: `--dump-dom` prints the DOM after the 5000 ms
    // virtual time budget has let the page load. The search is joined with "&" because `url()`
    // already holds "?token=".
    void pageReadWithoutScript()
    {
        // The search as a plain form: the address with the search text, the results in the DOM as loaded.
        QTemporaryDir profile;
        QProcess p;
        p.start(m_chromium, browserArgs(profile.path())
                                << QStringLiteral("--virtual-time-budget=5000") << QStringLiteral("--dump-dom")
                                << m_service->url() + QStringLiteral("&q=%D0%81%D0%BB%D0%BA%D0%B8%D0%BD%D0%B0"));
        QVERIFY(p.waitForFinished(120'000));
        const QString dom = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(dom.contains(QStringLiteral("<a class=\"title\" href=\"/movie/2\">ЁЖИК В ТУМАНЕ</a>")), qPrintable(dom));
        QVERIFY(!dom.contains(QStringLiteral("The Long Summer")));
        // The search form must also carry the class the page's script gives it.
        QVERIFY(dom.contains(QStringLiteral("<form id=\"search\" action=\"/\" method=\"get\" role=\"search\" class=\"live\">")));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // Paths starting with "&" are added to the url as query parameters; the others are paths
        // put before "?token=". Phone rows use 390×844, the same size as the DevTools browser;
        // desktop rows use 1280×800.
        QTest::newRow("phone search") << QStringLiteral("phone-search") << QStringLiteral("&q=%D1%91") << QSize(390, 844);
        QTest::newRow("phone card") << QStringLiteral("phone-movie") << QStringLiteral("movie/1") << QSize(390, 844);
        QTest::newRow("desktop search") << QStringLiteral("desktop-search") << QStringLiteral("&q=e") << QSize(1280, 800);
        QTest::newRow("desktop disk") << QStringLiteral("desktop-disk") << QStringLiteral("disk/2") << QSize(1280, 800);
        QTest::newRow("desktop card") << QStringLiteral("desktop-movie") << QStringLiteral("movie/1") << QSize(1280, 800);
    }
    void screenshots()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QString url = m_service->url();
        if (path.startsWith(QLatin1Char('&')))
            url += path;
        else
            url.replace(QStringLiteral("/?token="), QLatin1Char('/') + path + QStringLiteral("?token="));
        const QString folder = QDir::currentPath() + QStringLiteral("/serve-screens");
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        // Removing the old picture first means a run that writes nothing can't pass on an earlier
        // run's file.
        QFile::remove(file);
        QTemporaryDir profile;
        QProcess p;
        p.start(m_chromium, browserArgs(profile.path())
                                << QStringLiteral("--hide-scrollbars") << QStringLiteral("--virtual-time-budget=5000")
                                << QStringLiteral("--window-size=%1,%2").arg(size.width()).arg(size.height())
                                << QStringLiteral("--screenshot=") + file << url);
        QVERIFY(p.waitForFinished(120'000));
        const QImage shot(file);
        QVERIFY2(!shot.isNull(), qPrintable(file));
        // The PNG must be exactly the window size given in the row.
        QCOMPARE(shot.size(), size);
    }
};

QTEST_GUILESS_MAIN(TestServeBrowser)
#include "test_serve_browser.moc"
