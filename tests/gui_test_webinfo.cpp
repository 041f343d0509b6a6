// "Get information" > "from Internet...": acGetInfoNet through the site dialog, the pick window and the
// info window against the movie sites served from 127.0.0.1, and the movie afterwards.
#include "app/messages.h"
#include "app/moviepanel.h"
#include "app/webinfo/fminfonet.h"
#include "app/webinfo/fmsite.h"
#include "app/webinfo/fmtree.h"
#include "app/webinfo/getinfonet.h"
#include "webinfo/secretstore.h"
#include "catalogue/datamodule.h"
#include "helpers/httpserver.h"
#include "helpers/testenv.h"
#include "webinfo_fixture.h"
#include "media/pictures.h"
#include "text/cp1251.h"
#include "webinfo/sites.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace reelnook;
using reelnook::test::THttpTestServer;

namespace {

// Builds a QString from the UTF-8 bytes of the Cyrillic literals used in the expectations.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The recursive, exact-match search also finds movies nested under the headings. value(0) yields
// nullptr when nothing matches.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& caption)
{
    const auto items = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return items.value(0);
}

} // namespace

class TestGuiWebInfo : public QObject
{
    Q_OBJECT

    struct Fixture : test::WebInfoFixture
    {
        // Points both sites at the test server, VideoGuide with a trailing slash and Sharereactor
        // without one. It then adds and posts one movie so that it becomes the current record. Its
        // titles, Summer and Winter, match the search routes registered in initTestCase.
        explicit Fixture(THttpTestServer& server)
            : WebInfoFixture({{QStringLiteral("VideoGuideAddress"), QString::fromLatin1(server.url("/"))},
                              {QStringLiteral("SharereactorAddress"), QString::fromLatin1(server.url(""))}})
        {
            dm.tbMovies->insert();
            dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Summer"));
            dm.tbMovies->setFieldValue(QStringLiteral("NameAlt"), QStringLiteral("Winter"));
            dm.tbMovies->post();
            showPanel();
        }
        // The panel's TGetInfoNet owns the action under test and the aboutToShow hook the tests
        // set.
        TGetInfoNet* net() const { return panel->getInfoNet(); }
        // Reads a field of the current movie as text, so results can be checked after each run.
        QString field(const QString& name) const { return dm.tbMovies->fieldText(name); }
    };

private slots:
    // One server is created for the whole class, parented to the test object. Each page is
    // registered under its exact path and query, so any other request gets no page from these
    // routes.
    void initTestCase()
    {
        m_server = new THttpTestServer(this);
        auto& s = *m_server;
        s.page("/find.asp?Search=Simple&types=film&titles=Summer", s.savedPage(QStringLiteral("vg_results_all.html")));
        s.page("/find.asp?Search=Simple&types=film&titles=Nothing", s.savedPage(QStringLiteral("vg_results_empty.html")));
        s.page("/card_film.asp?IDFilm=101", s.savedPage(QStringLiteral("vg_film.html")));
        // The picture path is registered with its backslashes, so it is served only if the request
        // keeps them as they are.
        s.page("/\\img\\films\\1234.jpg", THttpTestServer::jpeg(Qt::blue));
        s.page("/cgi-bin/mzsearch.cgi?search=Winter", s.savedPage(QStringLiteral("sr_results.html")));
        s.page("/movie/1", s.savedPage(QStringLiteral("sr_card.html")));
        s.page("/covers/123.jpg", THttpTestServer::jpeg(Qt::green));
        // A route marked silent; cancelWhileReading searches "Slow" so that the fetch is still in
        // progress when it is cancelled.
        THttpTestServer::Response silent;
        silent.silent = true;
        s.route("/find.asp?Search=Simple&types=film&titles=Slow", silent);
    }

    void commandInTheMenus()
    {
        Fixture f(*m_server);
        QAction* a = f.net()->acGetInfoNet();
        QCOMPARE(a->objectName(), QStringLiteral("acGetInfoNet"));
        QCOMPARE(a->text(), QStringLiteral("from &Internet..."));
        QCOMPARE(a->toolTip(), QStringLiteral("Get Information from Internet"));
        QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    }

    void videoGuideThroughTheThreeWindows()
    {
        Fixture f(*m_server);
        test::ModalDriver driver;
        QStringList seen;
        // Called with the site dialog before it is shown. The prefilled titles come from the movie
        // the Fixture posted.
        f.net()->aboutToShow = [&](TfmListSites* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Get Info from Internet"));
            QCOMPARE(dialog->edTitle()->text(), QStringLiteral("Summer"));
            QCOMPARE(dialog->edOrigTitle()->text(), QStringLiteral("Winter"));
            QVERIFY(dialog->btVideoGuide()->isChecked());
            QVERIFY(!dialog->edProxy()->isEnabled());
            // A zero-delay timer fires only once the dialog's own modal loop is running, so the
            // click happens while it is modal. The lambda captures only `dialog`; it can still
            // read m_serverUrl because that member is static.
            QTimer::singleShot(0, dialog, [dialog] {
                QCOMPARE(dialog->lbAddressSite()->text(), QString::fromLatin1(m_serverUrl));
                dialog->btOk()->click();
            });
        };
        // Set before the trigger, because the timer above reads it only later, while the dialog is
        // open.
        m_serverUrl = m_server->url("/");
        driver.step = [&](QWidget* modal) {
            if (auto* pick = qobject_cast<TfmPickTree*>(modal)) {
                seen << QStringLiteral("pick");
                QCOMPARE(pick->windowTitle(), QStringLiteral("Info from Internet"));
                QTreeWidget* tree = pick->TreeView1();
                // Three top-level items, with the first heading current when the window opens. The
                // status text is empty on a heading and shows the card's URL once a movie is
                // current.
                QCOMPARE(tree->topLevelItemCount(), 3);
                QCOMPARE(tree->currentItem(), tree->topLevelItem(0)); // the first heading
                QCOMPARE(pick->statusText(), QString());
                QTreeWidgetItem* movie = findItem(tree, u("Долгое лето, 1999"));
                tree->setCurrentItem(movie);
                QCOMPARE(pick->statusText(), QString::fromLatin1(m_server->url("/card_film.asp?IDFilm=101")));
                pick->btOK()->click();
                return;
            }
            if (auto* info = qobject_cast<TfmInfo*>(modal)) {
                seen << QStringLiteral("info");
                QCOMPARE(info->windowTitle(), QStringLiteral("Info from Internet"));
                QCOMPARE(info->edOriginalTitle()->text(), u("Долгое лето"));
                QCOMPARE(info->edCountry()->text(), u("Россия, Франция"));
                QCOMPARE(info->edCategory()->text(), u("Драма / Комедия"));
                QCOMPARE(info->edYear()->text(), u("1999"));
                QVERIFY(info->mmDescription()->toPlainText().startsWith(u("Жаркое лето.\nДва друга…")));
                QVERIFY(info->hasPicture());
                QVERIFY(!info->imPicture()->pixmap().isNull());
                // The user keeps everything but the description.
                info->check(TInfoKind::ikDescription)->setChecked(false);
                info->btOK()->click();
                return;
            }
        };
        f.net()->acGetInfoNet()->trigger();
        // Proves that the pick window came before the info window and that each opened exactly
        // once.
        QCOMPARE(seen, (QStringList{QStringLiteral("pick"), QStringLiteral("info")}));
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
        QCOMPARE(f.field(QStringLiteral("NameMain")), QStringLiteral("Summer"));
        // NameMain keeps the local title, while NameAlt takes the original title from the card.
        QCOMPARE(f.field(QStringLiteral("NameAlt")), u("Долгое лето"));
        QCOMPARE(f.field(QStringLiteral("YearCreate")), QStringLiteral("1999"));
        QCOMPARE(f.field(QStringLiteral("Company")), u("Россия, Франция"));
        QCOMPARE(f.field(QStringLiteral("Producer")), u("Иван Петров"));
        // The window showed the genres joined by " / ", but they are saved joined by ", ".
        QCOMPARE(f.field(QStringLiteral("Genres")), u("Драма, Комедия"));
        QCOMPARE(f.field(QStringLiteral("Info")), QString());
        const QString id = f.field(QStringLiteral("Id"));
        // The picture file name is the lower-cased main title followed by the record's Id. With Id
        // 7 it would be summer_7.jpg.
        QCOMPARE(f.field(QStringLiteral("Image")), QStringLiteral("summer_%1.jpg").arg(id));
        QVERIFY(QFile::exists(pictures::PicturePath(f.dm.ImagesFolder(), f.field(QStringLiteral("Image")))));
        // Each actor becomes a Roles row for this movie. ORDER BY fixes the order being compared.
        QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT NameAct FROM Roles WHERE IDFilms = %1 ORDER BY NameAct").arg(id)),
                 (QStringList{u("John Smith"), u("Анна Петрова"), u("Мария Ким")}));
        // The record was posted, not left open for editing.
        QVERIFY(!f.dm.tbMovies->isEditing());
        // The check boxes were stored.
        QCOMPARE(f.dm.settings().readProperty(QStringLiteral("fmInfo"), QStringLiteral("chDescrip.Checked"), true).toBool(), false);
        QCOMPARE(f.dm.settings().readProperty(QStringLiteral("fmInfo"), QStringLiteral("chYear.Checked"), false).toBool(), true);
    }

    void sharereactorByOriginalTitle()
    {
        Fixture f(*m_server);
        test::ModalDriver driver;
        // Switches to Sharereactor and searches by the original title. The route registered for
        // that search is the "Winter" one.
        f.net()->aboutToShow = [&](TfmListSites* dialog) {
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->btSharereactor()->click();
                dialog->edOrigTitle()->setFocus();
                QApplication::processEvents();
                dialog->rbOrigTitle()->setChecked(true); // focus does not reach an offscreen window always
                QVERIFY(dialog->rbOrigTitle()->isChecked());
                dialog->btOk()->click();
            });
        };
        driver.step = [&](QWidget* modal) {
            if (auto* pick = qobject_cast<TfmPickTree*>(modal)) {
                QCOMPARE(pick->TreeView1()->topLevelItem(0)->text(0), u("По вашему запросу отобрано"));
                pick->TreeView1()->setCurrentItem(findItem(pick->TreeView1(), u("Лето & дым")));
                pick->btOK()->click();
                return;
            }
            if (auto* info = qobject_cast<TfmInfo*>(modal)) {
                QCOMPARE(info->edDirector()->text(), u("Иван Петров"));
                info->check(TInfoKind::ikActors)->setChecked(false);
                info->chPicture()->setChecked(false);
                info->btOK()->click();
                return;
            }
        };
        f.net()->acGetInfoNet()->trigger();
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
        // The original title keeps its ampersand as typed text. Unticking the picture and the
        // actors leaves Image empty and no Roles rows, and the site choice is stored as
        // btSharereactor.Down.
        QCOMPARE(f.field(QStringLiteral("NameAlt")), u("The Long Summer & Co"));
        QCOMPARE(f.field(QStringLiteral("Info")), u("Лето — пора."));
        QCOMPARE(f.field(QStringLiteral("Image")), QString());
        QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT COUNT(*) FROM Roles")).value(0), QStringLiteral("0"));
        QCOMPARE(f.dm.settings().readProperty(QStringLiteral("fmListSites"), QStringLiteral("btSharereactor.Down"), false).toBool(), true);
    }

    void nothingToSaveShowsNoCard()
    {
        // After "No movie found", OK on a heading or Cancel in the pick window there is no card: the info
        // window with its "Save" does not open, and the movie stays as it was. A search that found nothing
        // says so in the site dialog, which stays open with the title to correct.
        enum class End { NothingFound, HeadingOk, PickCancelled };
        // Each end runs with a fresh Fixture and ModalDriver, so no state passes from one run to
        // the next.
        for (End end : {End::NothingFound, End::HeadingOk, End::PickCancelled}) {
            Fixture f(*m_server);
            test::ModalDriver driver;
            bool infoShown = false;
            bool okOnHeading = true;
            QString stayedOpen;
            f.net()->aboutToShow = [&](TfmListSites* dialog) {
                if (end == End::NothingFound) {
                    dialog->edTitle()->setText(QStringLiteral("Nothing"));
                    // After the OK click returns, the dialog must still be visible with the
                    // not-found label shown and OK enabled. `stayedOpen` records the label text
                    // and the title only if all three hold, and Cancel then ends the command.
                    QTimer::singleShot(0, dialog, [dialog, &stayedOpen] {
                        dialog->btOk()->click(); // back once the search is over
                        if (dialog->isVisible() && dialog->lbNotFound()->isVisible() && dialog->btOk()->isEnabled())
                            stayedOpen = dialog->lbNotFound()->text() + QLatin1Char('|') + dialog->edTitle()->text();
                        dialog->btCancel()->click();
                    });
                    return;
                }
                QTimer::singleShot(0, dialog, [dialog] { dialog->btOk()->click(); });
            };
            driver.step = [&](QWidget* modal) {
                if (auto* pick = qobject_cast<TfmPickTree*>(modal)) {
                    // The first heading is selected: OK waits for a movie, and comes back on one.
                    okOnHeading = pick->btOK()->isEnabled();
                    pick->TreeView1()->setCurrentItem(findItem(pick->TreeView1(), u("Долгое лето, 1999")));
                    QVERIFY(pick->btOK()->isEnabled());
                    pick->TreeView1()->setCurrentItem(pick->TreeView1()->topLevelItem(0));
                    if (end == End::HeadingOk)
                        pick->accept(); // as OK would, were it not disabled
                    else
                        pick->reject();
                    return;
                }
                if (auto* info = qobject_cast<TfmInfo*>(modal)) {
                    infoShown = true;
                    info->btOK()->click();
                }
            };
            // Exactly one request, the search, is expected afterwards: in none of the three ends
            // may a card page be fetched.
            m_server->clearRequests();
            f.net()->acGetInfoNet()->trigger();
            QVERIFY(!infoShown);
            QCOMPARE(m_server->requests().size(), 1);
            QCOMPARE(f.field(QStringLiteral("NameAlt")), QStringLiteral("Winter"));
            // In the NothingFound end the pick window never opens, so `okOnHeading` keeps its
            // initial true and is checked only in the other ends.
            if (end == End::NothingFound) {
                QCOMPARE(stayedOpen, QStringLiteral("No movie found|Nothing"));
                QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
            } else {
                QVERIFY(!okOnHeading);
                QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
            }
        }
    }

    void existingPictureStartsUnticked()
    {
        Fixture f(*m_server);
        // Writes a real own.jpg into the images folder and points the movie at it before fetching.
        QDir().mkpath(f.dm.ImagesFolder());
        QFile own(pictures::PicturePath(f.dm.ImagesFolder(), QStringLiteral("own.jpg")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write(THttpTestServer::jpeg(Qt::red));
        own.close();
        f.dm.tbMovies->edit();
        f.dm.tbMovies->setFieldValue(QStringLiteral("Image"), QStringLiteral("own.jpg"));
        f.dm.tbMovies->post();
        bool infoShown = false;
        test::ModalDriver driver;
        f.net()->aboutToShow = [&](TfmListSites* dialog) { QTimer::singleShot(0, dialog, [dialog] { dialog->btOk()->click(); }); };
        driver.step = [&](QWidget* modal) {
            if (auto* pick = qobject_cast<TfmPickTree*>(modal)) {
                pick->TreeView1()->setCurrentItem(findItem(pick->TreeView1(), u("Долгое лето, 1999")));
                pick->btOK()->click();
                return;
            }
            if (auto* info = qobject_cast<TfmInfo*>(modal)) {
                infoShown = true;
                // A picture was found on the card, but because the movie already has its own file,
                // the box starts unticked and a label names that file.
                QVERIFY(info->hasPicture());
                QVERIFY(!info->chPicture()->isChecked());
                QVERIFY(info->lbExistingPicture()->isVisible());
                QVERIFY2(info->lbExistingPicture()->text().contains(QStringLiteral("\"own.jpg\"")), qPrintable(info->lbExistingPicture()->text()));
                info->btOK()->click();
            }
        };
        f.net()->acGetInfoNet()->trigger();
        QVERIFY(infoShown);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
        QCOMPARE(f.field(QStringLiteral("Image")), QStringLiteral("own.jpg"));
        QCOMPARE(f.field(QStringLiteral("NameAlt")), u("Долгое лето"));
        // Only own.jpg remains in the folder: the fetched picture was not saved.
        QCOMPARE(QDir(f.dm.ImagesFolder()).entryList(QDir::Files), QStringList{QStringLiteral("own.jpg")});
        // The box the window cleared by itself leaves the stored choice as it was.
        QCOMPARE(f.dm.settings().readProperty(QStringLiteral("fmInfo"), QStringLiteral("chPicture.Checked"), false).toBool(), true);
        // A movie without a picture file: the box follows the stored choice, and nothing is said.
        f.dm.tbMovies->edit();
        // gone.jpg names no file on disk, so the picture box follows the stored choice.
        f.dm.tbMovies->setFieldValue(QStringLiteral("Image"), QStringLiteral("gone.jpg"));
        f.dm.tbMovies->post();
        infoShown = false;
        driver.step = [&](QWidget* modal) {
            if (auto* pick = qobject_cast<TfmPickTree*>(modal)) {
                pick->TreeView1()->setCurrentItem(findItem(pick->TreeView1(), u("Долгое лето, 1999")));
                pick->btOK()->click();
                return;
            }
            if (auto* info = qobject_cast<TfmInfo*>(modal)) {
                infoShown = true;
                QVERIFY(info->chPicture()->isChecked());
                QVERIFY(!info->lbExistingPicture()->isVisible());
                info->btCancel()->click();
            }
        };
        f.net()->acGetInfoNet()->trigger();
        QVERIFY(infoShown);
    }

    void skippedFieldsNamedAtTheEnd()
    {
        Fixture f(*m_server);
        test::ModalDriver driver;
        f.net()->aboutToShow = [&](TfmListSites* dialog) { QTimer::singleShot(0, dialog, [dialog] { dialog->btOk()->click(); }); };
        driver.step = [&](QWidget* modal) {
            if (auto* pick = qobject_cast<TfmPickTree*>(modal)) {
                pick->TreeView1()->setCurrentItem(findItem(pick->TreeView1(), u("Долгое лето, 1999")));
                pick->btOK()->click();
                return;
            }
            if (auto* info = qobject_cast<TfmInfo*>(modal)) {
                // Two values the save rejects: a year with an entity left in it and a country of
                // 120 characters. Both fields stay empty, and one message, which calls the country
                // field Production, names each of them.
                info->edYear()->setText(QStringLiteral("1999&amp;"));
                info->edCountry()->setText(QString(120, QLatin1Char('c')));
                info->btOK()->click();
            }
        };
        f.net()->acGetInfoNet()->trigger();
        // One message at the end names both fields with their reasons; the rest is saved.
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QStringLiteral("Year: ")) && f.messages[0].contains(QStringLiteral("1999&amp;")) &&
                     f.messages[0].contains(QStringLiteral("Production: ")),
                 qPrintable(f.messages[0]));
        QCOMPARE(f.field(QStringLiteral("NameAlt")), u("Долгое лето"));
        QCOMPARE(f.field(QStringLiteral("YearCreate")), QString());
        QCOMPARE(f.field(QStringLiteral("Company")), QString());
        QCOMPARE(f.field(QStringLiteral("Genres")), u("Драма, Комедия"));
        // The rest of the card, the picture file included, is still saved.
        QVERIFY(QFile::exists(pictures::PicturePath(f.dm.ImagesFolder(), f.field(QStringLiteral("Image")))));
    }

    // "Not there" matches no registered route, so the search ends with 404. If the pick or info
    // window appeared anyway, the driver rejects it and flags it rather than hang the test.
    void errorStatusEndsTheFetch()
    {
        Fixture f(*m_server);
        test::ModalDriver driver;
        bool otherWindow = false;
        f.net()->aboutToShow = [&](TfmListSites* dialog) {
            dialog->edTitle()->setText(QStringLiteral("Not there"));
            QTimer::singleShot(0, dialog, [dialog] { dialog->btOk()->click(); });
        };
        driver.step = [&](QWidget* modal) {
            if (qobject_cast<TfmPickTree*>(modal) || qobject_cast<TfmInfo*>(modal)) {
                otherWindow = true;
                static_cast<QDialog*>(modal)->reject();
            }
        };
        f.net()->acGetInfoNet()->trigger();
        QVERIFY(!otherWindow);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QStringLiteral("404")), qPrintable(f.messages[0]));
        QCOMPARE(f.field(QStringLiteral("NameAlt")), QStringLiteral("Winter"));
    }

    void cancelWhileReading()
    {
        Fixture f(*m_server);
        bool busySeen = false;
        f.net()->aboutToShow = [&](TfmListSites* dialog) {
            dialog->edTitle()->setText(QStringLiteral("Slow"));
            QTimer::singleShot(0, dialog, [dialog] { dialog->btOk()->click(); });
            // Polls every 50 ms for the busy state of the fetch against the silent route. The
            // timer is a child of the dialog, so it goes when the dialog does. Once busy, it
            // records whether the reading label names the title, stops itself and clicks Cancel.
            auto* poll = new QTimer(dialog);
            poll->setInterval(50);
            QObject::connect(poll, &QTimer::timeout, dialog, [&busySeen, dialog, poll] {
                if (dialog->isFetching() && dialog->pbBusy()->isVisible()) {
                    busySeen = dialog->lbReading()->text().contains(QStringLiteral("Slow"));
                    poll->stop();
                    dialog->btCancel()->click();
                }
            });
            poll->start();
        };
        f.net()->acGetInfoNet()->trigger();
        QVERIFY(busySeen);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(QLatin1Char('\n'))));
        // Cancelling leaves no message and the movie unchanged.
        QCOMPARE(f.field(QStringLiteral("NameAlt")), QStringLiteral("Winter"));
    }

    void moviesPageDoesNothing()
    {
        Fixture f(*m_server);
        // With the disks page hidden, triggering the action opens no site dialog.
        f.panel->setDisksPageShown(false);
        bool shown = false;
        f.net()->aboutToShow = [&](TfmListSites*) { shown = true; };
        f.net()->acGetInfoNet()->trigger();
        QVERIFY(!shown);
    }

    void proxyFieldsAndSettings()
    {
        Fixture f(*m_server);
        {
            // Each dialog lives only inside its braces; the stored values checked afterwards are
            // read back after it has been destroyed.
            TfmListSites dialog(f.dm);
            QCOMPARE(dialog.edPort()->text(), QStringLiteral("8080"));
            QCOMPARE(dialog.UpDownPort()->minimum(), 1);
            QVERIFY(!dialog.edUser()->isEnabled());
            dialog.chUseProxy()->setChecked(true);
            QVERIFY(dialog.edUser()->isEnabled() && dialog.edPassword()->isEnabled() && dialog.edProxy()->isEnabled());
            QCOMPARE(dialog.edPassword()->echoMode(), QLineEdit::Password);
            dialog.edPort()->selectAll();
            // Only the digits of the typed text are kept.
            QTest::keyClicks(dialog.edPort(), QStringLiteral("8a0b8"));
            QCOMPARE(dialog.edPort()->text(), QStringLiteral("808"));
            QTest::keyClick(dialog.edPort(), Qt::Key_Backspace);
            QCOMPARE(dialog.edPort()->text(), QStringLiteral("808"));
            // Every port from 1 to 65535, and none beyond.
            dialog.UpDownPort()->setValue(65534);
            dialog.UpDownPort()->stepUp();
            QCOMPARE(dialog.UpDownPort()->value(), 65535);
            dialog.UpDownPort()->stepUp();
            QCOMPARE(dialog.UpDownPort()->value(), 65535);
            dialog.edProxy()->setText(QStringLiteral("127.0.0.1"));
            dialog.edUser()->setText(QStringLiteral("me"));
            dialog.edPassword()->setText(QStringLiteral("pa55"));
            // QLineEdit::setText clears the modified flag, so it is set again here as typing would
            // have set it.
            dialog.edPassword()->setModified(true);
        }
        // Stored: the check box and the fields, but the password only in the secret store.
        QCOMPARE(f.storedPassword, QStringLiteral("pa55"));
        TSettings& s = f.dm.settings();
        QCOMPARE(s.readProperty(QStringLiteral("fmListSites"), QStringLiteral("chUseProxy.Checked"), false).toBool(), true);
        QCOMPARE(s.readProperty(QStringLiteral("fmListSites"), QStringLiteral("edUser.Text"), QString()).toString(), QStringLiteral("me"));
        // Neither the password key nor any stored value under fmListSites may hold the password.
        QVERIFY(!s.contains(QStringLiteral("fmListSites"), TSettings::propertyKey(QStringLiteral("edPassword.Text"))));
        for (const QString& key : s.keys(QStringLiteral("fmListSites")))
            QVERIFY(s.readString(QStringLiteral("fmListSites"), key) != QStringLiteral("pa55"));
        {
            TfmListSites again(f.dm);
            QVERIFY(again.edUser()->isEnabled()); // after a restart too
            QCOMPARE(again.edPassword()->text(), QStringLiteral("pa55"));
            QCOMPARE(again.UpDownPort()->value(), 65535);
        }
        // No secret store: kept for this run, and the user is told once.
        proxysecret::setBackend({[]() -> std::optional<QString> { return std::nullopt; }, [](const QString&) { return false; }});
        {
            TfmListSites dialog(f.dm);
            dialog.edPassword()->setText(QStringLiteral("other"));
            dialog.edPassword()->setModified(true);
        }
        QCOMPARE(f.messages.size(), 1);
        {
            TfmListSites dialog(f.dm);
            QCOMPARE(dialog.edPassword()->text(), QStringLiteral("other"));
            dialog.edPassword()->setText(QStringLiteral("third"));
            dialog.edPassword()->setModified(true);
        }
        QCOMPARE(f.messages.size(), 1);
        // A port that is not a number stops "Get info" before anything is requested.
        {
            // With the proxy on and the port emptied, OK makes no request and adds a second
            // message.
            TfmListSites dialog(f.dm);
            dialog.chUseProxy()->setChecked(true);
            dialog.edPort()->clear();
            m_server->clearRequests();
            dialog.btOk()->click();
            QCOMPARE(m_server->requests().size(), 0);
            QCOMPARE(f.messages.size(), 2);
        }
    }

private:
    // Shared by all tests, with routes set once in initTestCase; tests that count requests clear
    // the list first.
    THttpTestServer* m_server = nullptr;
    // Static, so the capture-less timer lambda in videoGuideThroughTheThreeWindows can read it.
    static inline QByteArray m_serverUrl;
};

QTEST_MAIN(TestGuiWebInfo)
#include "gui_test_webinfo.moc"
