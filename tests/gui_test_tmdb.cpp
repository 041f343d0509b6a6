// The Movie Database in the windows: "from Internet..." through the site dialog (the key typed there and
// kept in the secret store, never in the settings file), the pick window and the info window; "Fetch for
// all movies..." through its dialog, the progress window, the pick window of a movie not found for sure
// and the summary; all against a server on 127.0.0.1 answering as the service does.
#include "app/messages.h"
#include "app/moviepanel.h"
#include "app/progresswindow.h"
#include "app/webinfo/fmfetchall.h"
#include "app/webinfo/fminfonet.h"
#include "app/webinfo/fmsite.h"
#include "app/webinfo/fmtree.h"
#include "app/webinfo/getinfonet.h"
#include "webinfo/secretstore.h"
#include "catalogue/datamodule.h"
#include "helpers/httpserver.h"
#include "helpers/testenv.h"
#include "webinfo_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace reelnook;
using reelnook::test::THttpTestServer;

namespace {

const QString kToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJ3aW5kb3ciOiJ0ZXN0In0.d2luZG93LXNpZ25hdHVyZQ");

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject found(int id, const QString& title, const QString& original, const QString& date)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("original_title"), original},
            {QStringLiteral("release_date"), date}};
}

QByteArray details(int id, const QString& title, const QString& date, const QJsonValue& poster)
{
    return json({{QStringLiteral("id"), id},
                 {QStringLiteral("title"), title},
                 {QStringLiteral("original_title"), title},
                 {QStringLiteral("release_date"), date},
                 {QStringLiteral("overview"), QStringLiteral("Story of ") + title},
                 {QStringLiteral("poster_path"), poster},
                 {QStringLiteral("genres"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Thriller")}}}},
                 {QStringLiteral("production_companies"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Studio")}}}},
                 {QStringLiteral("credits"),
                  QJsonObject{{QStringLiteral("cast"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Sam Lead")},
                                                                              {QStringLiteral("character"), QStringLiteral("Agent")}}}},
                              {QStringLiteral("crew"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Kim Director")},
                                                                              {QStringLiteral("job"), QStringLiteral("Director")}}}}}}});
}

QByteArray results(const QJsonArray& list)
{
    return json({{QStringLiteral("page"), 1}, {QStringLiteral("results"), list}});
}

} // namespace

class TestGuiTmdb : public QObject
{
    Q_OBJECT

    struct Fixture : test::WebInfoFixture
    {
        explicit Fixture(THttpTestServer& server)
            : WebInfoFixture({{QStringLiteral("TmdbApiAddress"), QString::fromLatin1(server.url(""))},
                              {QStringLiteral("TmdbImageAddress"), QString::fromLatin1(server.url("/img"))}},
                             true)
        {
            for (const char* title : {"Heat", "Ronin", "The.Matrix.1999.720p.mkv"}) {
                dm.tbMovies->insert();
                dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QString::fromLatin1(title));
                if (QByteArray(title).endsWith(".mkv"))
                    dm.tbMovies->setFieldValue(QStringLiteral("FileName"), QString::fromLatin1(title));
                else
                    dm.tbMovies->setFieldValue(QStringLiteral("YearCreate"), 1995 + (title[0] == 'R' ? 3 : 0));
                dm.tbMovies->post();
            }
            showPanel();
        }
        QString field(const QString& title, const QString& column)
        {
            return dm.queryColumn(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM Films WHERE NameMain = '%2'").arg(column, title)).value(0);
        }
    };

private slots:
    void initTestCase()
    {
        m_server = new THttpTestServer(this);
        auto& s = *m_server;
        s.page("/3/search/movie?query=Heat&language=en-US&year=1995&include_adult=false",
               results({found(949, QStringLiteral("Heat"), QStringLiteral("Heat"), QStringLiteral("1995-12-15")),
                        found(950, QStringLiteral("Heat"), QStringLiteral("Heat"), QStringLiteral("1995-02-01"))}));
        s.page("/3/movie/949?language=en-US&append_to_response=credits", details(949, QStringLiteral("Heat"), QStringLiteral("1995-12-15"), QStringLiteral("/heat.jpg")));
        s.page("/3/movie/950?language=en-US&append_to_response=credits", details(950, QStringLiteral("Heat"), QStringLiteral("1995-02-01"), QJsonValue::Null));
        s.page("/img/w500/heat.jpg", THttpTestServer::jpeg(Qt::red, 40, 60));
        s.page("/3/search/movie?query=Ronin&language=en-US&year=1998&include_adult=false",
               results({found(8195, QStringLiteral("Ronin"), QStringLiteral("Ronin"), QStringLiteral("1998-09-25"))}));
        s.page("/3/movie/8195?language=en-US&append_to_response=credits", details(8195, QStringLiteral("Ronin"), QStringLiteral("1998-09-25"), QJsonValue::Null));
        s.page("/3/search/movie?query=The Matrix&language=en-US&year=1999&include_adult=false",
               results({found(603, QStringLiteral("The Matrix"), QStringLiteral("The Matrix"), QStringLiteral("1999-03-30"))}));
        s.page("/3/movie/603?language=en-US&append_to_response=credits", details(603, QStringLiteral("The Matrix"), QStringLiteral("1999-03-30"), QJsonValue::Null));
    }

    void siteDialogPickAndInfo()
    {
        Fixture f(*m_server);
        f.dm.tbMovies->locate(QStringLiteral("NameMain"), QStringLiteral("Heat"));
        test::ModalDriver driver;
        QStringList seen;
        f.panel->getInfoNet()->aboutToShow = [&](TfmListSites* dialog) {
            QTimer::singleShot(0, dialog, [dialog] {
                QVERIFY(!dialog->edTmdbKey()->isVisible());
                dialog->btTmdb()->click();
                QVERIFY(dialog->edTmdbKey()->isVisible());
                QCOMPARE(dialog->edTmdbKey()->echoMode(), QLineEdit::Password);
                QCOMPARE(dialog->lbAddressSite()->text(), QString::fromLatin1(m_serverUrl));
                QTest::keyClicks(dialog->edTmdbKey(), kToken);
                dialog->btOk()->click();
            });
        };
        m_serverUrl = m_server->url("");
        m_server->clearRequests();
        driver.step = [&](QWidget* modal) {
            if (auto* pick = qobject_cast<TfmPickTree*>(modal)) {
                seen << QStringLiteral("pick");
                QTreeWidget* tree = pick->TreeView1();
                QCOMPARE(tree->topLevelItemCount(), 2);
                QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Heat (1995)"));
                tree->setCurrentItem(tree->topLevelItem(0));
                QCOMPARE(pick->statusText(), QString::fromLatin1(m_server->url("/3/movie/949?language=en-US&append_to_response=credits")));
                pick->btOK()->click();
                return;
            }
            if (auto* info = qobject_cast<TfmInfo*>(modal)) {
                seen << QStringLiteral("info");
                QCOMPARE(info->edOriginalTitle()->text(), QStringLiteral("Heat"));
                QCOMPARE(info->edYear()->text(), QStringLiteral("1995"));
                QCOMPARE(info->edDirector()->text(), QStringLiteral("Kim Director"));
                QCOMPARE(info->edActors()->text(), QStringLiteral("Sam Lead (Agent)"));
                QCOMPARE(info->edCategory()->text(), QStringLiteral("Thriller"));
                QCOMPARE(info->mmDescription()->toPlainText(), QStringLiteral("Story of Heat"));
                QVERIFY(info->hasPicture());
                info->btOK()->click();
            }
        };
        f.panel->getInfoNet()->acGetInfoNet()->trigger();
        QCOMPARE(seen, (QStringList{QStringLiteral("pick"), QStringLiteral("info")}));
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
        QCOMPARE(f.field(QStringLiteral("Heat"), QStringLiteral("Producer")), QStringLiteral("Kim Director"));
        QCOMPARE(f.field(QStringLiteral("Heat"), QStringLiteral("Info")), QStringLiteral("Story of Heat"));
        QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT NameAct || '=' || Role FROM Roles")), QStringList{QStringLiteral("Sam Lead=Agent")});
        // The token went as a Bearer header with the movie's year in the search.
        QCOMPARE(m_server->requests().value(0).target, QByteArray("/3/search/movie?query=Heat&language=en-US&year=1995&include_adult=false"));
        QCOMPARE(m_server->requests().value(0).headers.value("authorization"), "Bearer " + kToken.toLatin1());
        // The key is in the secret store and nowhere in the settings file.
        QCOMPARE(f.storedKey, kToken);
        QCOMPARE(int(f.dm.settings().save()), 0);
        QFile file(f.env.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("btTmdb"));
        QVERIFY(!text.contains(kToken.toLatin1()));
        QVERIFY(!text.contains(kToken.left(20).toLatin1()));
        // The next dialog shows it from the store, with the reader chosen.
        TfmListSites again(f.dm);
        QVERIFY(again.btTmdb()->isChecked());
        QCOMPARE(again.edTmdbKey()->text(), kToken);
    }

    void refusedKeyIsToldAndNothingSaved()
    {
        Fixture f(*m_server);
        f.storedKey = QStringLiteral("0123456789abcdef0123456789abcdef");
        f.dm.settings().writeProperty(QStringLiteral("fmListSites"), QStringLiteral("btTmdb.Down"), true);
        f.dm.tbMovies->locate(QStringLiteral("NameMain"), QStringLiteral("Ronin"));
        m_server->fallback = [](const THttpTestServer::Request&) { return THttpTestServer::Response{401, "{}"}; };
        f.panel->getInfoNet()->aboutToShow = [&](TfmListSites* dialog) {
            QTimer::singleShot(0, dialog, [dialog] { dialog->btOk()->click(); });
        };
        f.panel->getInfoNet()->acGetInfoNet()->trigger();
        m_server->fallback = nullptr;
        QCOMPARE(f.messages, QStringList{QStringLiteral("The key was refused: check it in the site dialog")});
        QCOMPARE(f.field(QStringLiteral("Ronin"), QStringLiteral("Info")), QString());
    }

    void fetchForAllMovies()
    {
        Fixture f(*m_server);
        f.storedKey = kToken;
        test::ModalDriver driver;
        TFetchAllCommand* command = f.panel->fetchAll();
        QVERIFY(command->acFetchAll()->isEnabled());
        command->aboutToShow = [](TfmFetchAll* dialog) {
            QTimer::singleShot(0, dialog, [dialog] {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Fetch for all movies"));
                dialog->rbDisk()->setChecked(true);
                dialog->cbSite()->setCurrentIndex(2);
                QCOMPARE(dialog->site(), TSiteKind::Tmdb);
                dialog->chPicture()->setChecked(false);
                dialog->btStart()->click();
            });
        };
        QStringList picked;
        command->aboutToPick = [&](TfmPickTree* pick, const TBatchEntry& entry) {
            picked << entry.movie.title;
            QCOMPARE(pick->windowTitle(), QStringLiteral("Choose the movie for \"Heat\""));
            QCOMPARE(pick->TreeView1()->topLevelItemCount(), 2);
            QTimer::singleShot(0, pick, [pick] {
                pick->TreeView1()->setCurrentItem(pick->TreeView1()->topLevelItem(1));
                pick->btOK()->click();
            });
        };
        bool progressShown = false;
        driver.step = [&](QWidget* modal) {
            if (qobject_cast<TProgressWindow*>(modal))
                progressShown = true;
        };
        command->acFetchAll()->trigger();
        QCOMPARE(picked, QStringList{QStringLiteral("Heat")});
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].startsWith(QStringLiteral("Applied: 2, chosen: 1, to choose: 0, not found: 0, skipped: 0, failed: 0.")),
                 qPrintable(f.messages[0]));
        Q_UNUSED(progressShown);
        // Ronin and the file-named Matrix sure, Heat chosen (the second one found); no picture asked for.
        QCOMPARE(f.field(QStringLiteral("Ronin"), QStringLiteral("Info")), QStringLiteral("Story of Ronin"));
        QCOMPARE(f.field(QStringLiteral("The Matrix"), QStringLiteral("YearCreate")), QStringLiteral("1999"));
        QCOMPARE(f.field(QStringLiteral("Heat"), QStringLiteral("YearCreate")), QStringLiteral("1995"));
        QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT COUNT(*) FROM Films WHERE Image IS NOT NULL AND Image <> ''")).value(0),
                 QStringLiteral("0"));
        bool heatDetails = false;
        for (const auto& r : m_server->requests())
            heatDetails = heatDetails || r.target.startsWith("/3/movie/950?");
        QVERIFY(heatDetails);
    }

private:
    THttpTestServer* m_server = nullptr;
    static inline QByteArray m_serverUrl;
};

QTEST_MAIN(TestGuiTmdb)
#include "gui_test_tmdb.moc"
