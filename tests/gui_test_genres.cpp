/*
 * Tests the genre picker dialog, both on its own and when it is opened from the Genres column of
 * the movies grid. Catalogue seeds a new catalogue file with a Genres list and one movie, then
 * opens it in a TdmSource. Picker shows a TfmGenres over an owner window, so a test can drive it
 * directly and read its lists and ResultGenres. Panel puts a TMoviePanel on such a catalogue. When
 * the grid opens the picker modally, a PickerHand created before the opening call finds the dialog
 * and answers it. Each test compares list contents, selections, the result text, the stored Genres
 * column or the saved placement.
 */
#include "app/dbgrid.h"
#include "app/lists/fmgenre.h"
#include "app/moviepanel.h"
#include "app/uihelpers.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/genretext.h"
#include "catalogue/paths.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite.h"
#include "helpers/testenv.h"
#include "mainwindow_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <initializer_list>
#include <memory>

using namespace reelnook;
using reelnook::test::MessageLog;
using reelnook::test::TestEnv;

namespace {

// Default Genres list, in name order. A picker's all-genres list starts as these genres minus the
// movie's, in this order.
const QStringList kGenres = {QStringLiteral("Action"), QStringLiteral("Comedy"), QStringLiteral("Drama"),
                             QStringLiteral("Horror"), QStringLiteral("Western")};

// Lets data rows write string lists as brace lists of literals, each converted from UTF-8.
QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* name : list)
        out << QString::fromUtf8(name);
    return out;
}

// Returns row texts from top to bottom; this is the list state nearly every test compares.
QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out << list->item(row)->text();
    return out;
}

// Goes by the selection rather than the current row, so a list whose selection was cleared gives
// -1 even while it still has a current item.
int selectedRow(const QListWidget* list)
{
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Rows of -1 in the data tables mean "nothing selected", so a negative row clears the selection
// instead of choosing a row.
void select(QListWidget* list, int row)
{
    if (row < 0)
        list->clearSelection();
    else
        list->setCurrentRow(row);
}

// A catalogue whose Genres list holds genres, in name order, and whose disk 1 "Holidays" holds the movie
// "Alpha" (Id 10) with the genre text genresText; disk 2 "Empty" holds no movie. Messages are taken.
struct Catalogue
{
    // Supplies the path of the fresh catalogue file the constructor seeds.
    TestEnv env;
    // Collects the messages shown while the catalogue lives; tests read its errors list.
    MessageLog log;
    TdmSource dm;

    // By default the Genres list is kGenres and movie 10 carries "Drama".
    explicit Catalogue(const QStringList& genres = kGenres, const QString& genresText = QStringLiteral("Drama"))
    {
        const QString path = env.newCatalogue();
        {
            // Seeds through a connection of its own; the inner block ends db's life before dm
            // opens the same file.
            Database db;
            db.open(path);
            Catalogues::prepareConnection(db);
            // Empties the list the new catalogue came with, so it holds exactly the given genres
            // in the given order.
            db.exec(QStringLiteral("DELETE FROM Genres"));
            for (const QString& name : genres)
                db.exec(QStringLiteral("INSERT INTO Genres (Name) VALUES ('%1')").arg(name));
            // Disk 2 stays without movies for the test that starts a movie from the genres picker.
            db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Holidays'), (2, 2, 'Empty')"));
            // Id 10 is the movie that stored() reads back.
            db.exec(QStringLiteral("INSERT INTO Films (Id, IdDisk, NameMain, Genres) VALUES (10, 1, 'Alpha', '%1')")
                        .arg(genresText));
        }
        // Opened only after seeding, so the datasets see the rows inserted above.
        dm.openCatalogue(path);
    }

    // Reads the column straight from the table, so it shows what is saved, not the text a dataset
    // holds while editing; value(0) yields an empty string when no row matches.
    QString stored(int movie)
    {
        return dm.queryColumn(QStringLiteral("SELECT Genres FROM Films WHERE Id = %1").arg(movie)).value(0);
    }
};

// A picker over the catalogue's genres, shown (which fills it) in front of an owner window.
struct Picker
{
    Catalogue catalogue;
    // Sized and placed so layoutFollowsWidth can check that the picker is centred on it.
    QWidget owner;
    // Declared after owner, so it is destroyed first; the dialog is owner's child and must be gone
    // before owner deletes its children.
    std::unique_ptr<TfmGenres> fm;

    explicit Picker(const QString& source, const QStringList& genres = kGenres) : catalogue(genres)
    {
        owner.resize(800, 600);
        owner.move(100, 80);
        owner.show();
        fm = std::make_unique<TfmGenres>(catalogue.dm, &owner);
        // Set before show, which fills both lists from this text.
        fm->SourceGenres = source;
        fm->show();
        fm->activateWindow();
        // False when the dialog did not become active in time; every test checks this before
        // touching the lists.
        ready = QTest::qWaitForWindowActive(fm.get());
    }

    QListWidget* all() const { return fm->lbAllGenres(); }
    QListWidget* movie() const { return fm->lbGenres(); }
    // "all" names the all-genres list, and any other word names the movie's list.
    QListWidget* list(const QString& which) const { return which == QLatin1String("all") ? all() : movie(); }
    void focus(QWidget* w)
    {
        // processEvents lets the focus change reach the dialog, so its ActiveList follows before
        // the next step.
        w->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    // "OK"; true when the window closed with it.
    bool ok()
    {
        QTest::mouseClick(fm->btApply(), Qt::LeftButton);
        // A refused OK leaves the dialog open, so both visibility and the Accepted result are
        // required.
        return !fm->isVisible() && fm->result() == QDialog::Accepted;
    }

    bool ready = false;
};

// Answers the next picker that opens with act, and tells whether one opened.
struct PickerHand
{
    // Fires every 5 ms inside the modal loop the picker runs, so the test can act on the picker
    // before the call that opened it returns.
    QTimer poll;
    // Stays false if no picker opened while the timer ran; a few tests rely on that.
    bool opened = false;

    explicit PickerHand(std::function<void(TfmGenres*)> act)
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [this, act] {
            // Only a TfmGenres counts; any other modal widget is passed over and polling
            // continues.
            if (auto* fm = qobject_cast<TfmGenres*>(QApplication::activeModalWidget())) {
                // Stopped before act runs, so each hand answers one picker only.
                poll.stop();
                opened = true;
                act(fm);
            }
        });
        poll.start();
    }
};

// The movie panel on the catalogue, in a window of its own with the focus in it.
struct Panel
{
    Catalogue catalogue;
    QWidget window;
    // Owned by window through its parent, so it is not deleted here.
    TMoviePanel* panel;
    // Every text the panel reports through errorOccurred, for checks that no error was raised.
    QStringList errors;

    explicit Panel(const QString& genresText) : catalogue(kGenres, genresText)
    {
        panel = new TMoviePanel(catalogue.dm, &window);
        QObject::connect(panel, &TMoviePanel::errorOccurred, panel, [this](const QString& m) { errors << m; });
        window.resize(640, 700);
        // The panel is not in a layout, so it gets the window's size itself.
        panel->resize(640, 700);
        window.show();
        window.activateWindow();
        ready = QTest::qWaitForWindowActive(&window);
    }

    DBGrid* grid() const { return panel->grMovies(); }
    // The movies dataset of the catalogue, which follows the current disk.
    TDataSet* movies() const { return catalogue.dm.tbMovies; }
    // The Genres cell of the current movie, focused.
    QModelIndex genresCell()
    {
        // The row is the dataset's current record and column 1 is the Genres column; column 0 is
        // the title.
        const QModelIndex cell = grid()->model()->index(movies()->recNo(), 1);
        // Focus goes first, so later key clicks reach the grid.
        grid()->setFocus(Qt::OtherFocusReason);
        grid()->setCurrentIndex(cell);
        QCoreApplication::processEvents();
        return cell;
    }

    bool ready = false;
};

} // namespace

// The genre picker and its opening from the movies grid.
class TestGenres : public QObject
{
    Q_OBJECT

private slots:
    void okWritesListSpelling_data();
    void okWritesListSpelling();
    void genresGoneFromListStay();
    void movingKeepsSelectionPlace_data();
    void movingKeepsSelectionPlace();
    void enterAndDoubleClickMove_data();
    void enterAndDoubleClickMove();
    void upDownFollowLastFocusedList_data();
    void upDownFollowLastFocusedList();
    void dropMovesOnlyBetweenLists_data();
    void dropMovesOnlyBetweenLists();
    void tooLongTextRefused_data();
    void tooLongTextRefused();
    void escapeCancels();
    void layoutFollowsWidth();
    void placementKeptInSettings();
    void openedFromGenresCell_data();
    void openedFromGenresCell();
    void closedWithoutOkChangesNothing_data();
    void closedWithoutOkChangesNothing();
    void editButtonOnlyInCurrentGenresCell();
    void genresOnDiskWithoutMoviesStartMovie();
    void mainWindowOpensPickerAndKeepsItsPlace();
};

// Source text, the genres the movie list should show, and the text OK writes.
void TestGenres::okWritesListSpelling_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("movie");
    QTest::addColumn<QString>("result");

    const QString drama = QStringLiteral("Drama");
    const QString comedy = QStringLiteral("Comedy");
    QTest::newRow("kept in text order") << QStringLiteral("Drama, Comedy") << QStringList{drama, comedy}
                                        << QStringLiteral("Drama, Comedy");
    // Names match the list without regard to case, and the result takes the list's spelling.
    QTest::newRow("spelled as the list") << QStringLiteral("drama") << QStringList{drama} << drama;
    // A name the list does not hold stays the movie's.
    QTest::newRow("comma without blank: one name the list lacks")
        << QStringLiteral("Drama,Comedy") << QStringList{QStringLiteral("Drama,Comedy")} << QStringLiteral("Drama,Comedy");
    // An unknown name keeps its place before the list genre.
    QTest::newRow("unknown name kept") << QStringLiteral("Musical, Drama")
                                       << QStringList{QStringLiteral("Musical"), drama}
                                       << QStringLiteral("Musical, Drama");
    // Duplicates are found without regard to case as well; the first spelling stays.
    QTest::newRow("unknown name repeated once") << QStringLiteral("Musical, musical") << QStringList{QStringLiteral("Musical")}
                                                << QStringLiteral("Musical");
    // The later "COMEDY" is dropped, and the order of first appearance stays.
    QTest::newRow("repeated name once") << QStringLiteral("Comedy, Drama, COMEDY") << QStringList{comedy, drama}
                                        << QStringLiteral("Comedy, Drama");
    // An empty source gives an empty movie list and an empty result.
    QTest::newRow("empty") << QString() << QStringList() << QString();
}

// "OK" without changes writes the genres the picker could find, as the list spells them.
void TestGenres::okWritesListSpelling()
{
    QFETCH(QString, source);
    QFETCH(QStringList, movie);
    QFETCH(QString, result);
    Picker p(source);
    QVERIFY(p.ready);
    QCOMPARE(p.fm->windowTitle(), QStringLiteral("Choose genre"));
    QCOMPARE(items(p.movie()), movie);
    // Unknown names are not in kGenres, so removeOne leaves the expected all-genres list as it is
    // for them.
    QStringList rest = kGenres;
    for (const QString& name : movie)
        rest.removeOne(name);
    QCOMPARE(items(p.all()), rest);
    // The picker opens with the all-genres list both active and focused.
    QCOMPARE(p.fm->ActiveList(), p.all());
    QCOMPARE(QApplication::focusWidget(), p.all());
    QVERIFY(p.ok());
    QCOMPARE(p.fm->ResultGenres, result);
    QVERIFY(p.catalogue.log.errors.isEmpty());
}

// "Drama" renamed to "Tragedy" and "Comedy" deleted in the Genres list: the movie's "Comedy, Drama" stays
// in the picker, marked as not in the list, and OK keeps both with the genre added.
void TestGenres::genresGoneFromListStay()
{
    // "Thriller" and "Tragedy" are new; "Comedy" and "Drama" from the movie are not in this list.
    const QStringList genres{QStringLiteral("Action"), QStringLiteral("Thriller"), QStringLiteral("Tragedy")};
    Picker p(QStringLiteral("Comedy, Drama"), genres);
    QVERIFY(p.ready);
    QCOMPARE(items(p.movie()), (QStringList{QStringLiteral("Comedy"), QStringLiteral("Drama")}));
    QCOMPARE(items(p.all()), genres);
    // Every genre of the movie is outside this list, so each must carry the italic font and the
    // tooltip.
    for (int row = 0; row < p.movie()->count(); ++row) {
        QListWidgetItem* item = p.movie()->item(row);
        QVERIFY2(item->font().italic(), qPrintable(item->text()));
        QCOMPARE(item->toolTip(), QStringLiteral("Not in the Genres list"));
    }
    // Taken away and put back, it keeps its mark; the list's genres carry none.
    select(p.movie(), 0);
    // The slot is called directly; the movie list becomes Drama, and Comedy goes to the end of the
    // all list, after Action, Thriller, Tragedy.
    p.fm->btDelClick();
    QCOMPARE(items(p.all()).last(), QStringLiteral("Comedy"));
    QVERIFY(p.all()->item(p.all()->count() - 1)->font().italic());
    QVERIFY(!p.all()->item(0)->font().italic());
    select(p.all(), p.all()->count() - 1);
    p.fm->btAddClick();
    // With Comedy added back, the all list is Action, Thriller, Tragedy, so row 2 is Tragedy.
    select(p.all(), 2);
    p.fm->btAddClick();
    QCOMPARE(items(p.movie()), (QStringList{QStringLiteral("Drama"), QStringLiteral("Comedy"), QStringLiteral("Tragedy")}));
    QVERIFY(!p.movie()->item(2)->font().italic());
    QVERIFY(p.ok());
    QCOMPARE(p.fm->ResultGenres, QStringLiteral("Drama, Comedy, Tragedy"));
}

// Trace for "back: to the end of all genres": the movie list is Comedy, Action, Western and the
// all list is Drama, Horror; moving row 0 appends Comedy to the all list and leaves Action
// selected at row 0.
void TestGenres::movingKeepsSelectionPlace_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("from"); // "all" moves with btAdd, "movie" with btDel
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("movie");
    QTest::addColumn<int>("selected"); // in the list moved from

    // The all list starts with the five genres; moving Comedy at row 1 leaves Drama, its
    // successor, selected at row 1.
    QTest::newRow("add: next one selected")
        << QString() << QStringLiteral("all") << 1 << names({"Action", "Drama", "Horror", "Western"})
        << names({"Comedy"}) << 1;
    QTest::newRow("add: goes to the end") << QStringLiteral("Horror") << QStringLiteral("all") << 0
                                          << names({"Comedy", "Drama", "Western"}) << names({"Horror", "Action"}) << 0;
    // Western is the last row, so no row follows it and nothing stays selected.
    QTest::newRow("add last: none selected")
        << QString() << QStringLiteral("all") << 4 << names({"Action", "Comedy", "Drama", "Horror"})
        << names({"Western"}) << -1;
    // With no selection nothing moves, and the dialog stays open.
    QTest::newRow("add without selection")
        << QStringLiteral("Drama") << QStringLiteral("all") << -1 << names({"Action", "Comedy", "Horror", "Western"})
        << names({"Drama"}) << -1;
    QTest::newRow("back: to the end of all genres")
        << QStringLiteral("Comedy, Action, Western") << QStringLiteral("movie") << 0
        << names({"Drama", "Horror", "Comedy"}) << names({"Action", "Western"}) << 0;
    QTest::newRow("back last: none selected")
        << QStringLiteral("Comedy, Action") << QStringLiteral("movie") << 1
        << names({"Drama", "Horror", "Western", "Action"}) << names({"Comedy"}) << -1;
    QTest::newRow("back the only one: movie empty")
        << QStringLiteral("Drama") << QStringLiteral("movie") << 0
        << names({"Action", "Comedy", "Horror", "Western", "Drama"}) << QStringList() << -1;
    QTest::newRow("back without selection")
        << QStringLiteral("Drama") << QStringLiteral("movie") << -1 << names({"Action", "Comedy", "Horror", "Western"})
        << names({"Drama"}) << -1;
}

// Each row moves one genre with a real click on the add or delete button and checks which row is
// selected afterwards in the list it came from.
void TestGenres::movingKeepsSelectionPlace()
{
    QFETCH(QString, source);
    QFETCH(QString, from);
    QFETCH(int, row);
    QFETCH(QStringList, all);
    QFETCH(QStringList, movie);
    QFETCH(int, selected);
    Picker p(source);
    QVERIFY(p.ready);
    QListWidget* list = p.list(from);
    select(list, row);
    QTest::mouseClick(from == QLatin1String("all") ? p.fm->btAdd() : p.fm->btDel(), Qt::LeftButton);
    QCOMPARE(items(p.all()), all);
    QCOMPARE(items(p.movie()), movie);
    QCOMPARE(selectedRow(list), selected);
    QVERIFY(p.fm->isVisible());
    QVERIFY(p.ok());
    // The result is the movie list joined as JoinGenres does, so it matches whatever the move
    // left.
    QCOMPARE(p.fm->ResultGenres, JoinGenres(movie));
}

void TestGenres::enterAndDoubleClickMove_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("movie");

    // With the source "Comedy", the all list is Action, Drama, Horror, Western; row 1 is Drama,
    // which goes to the movie list.
    const QStringList added = names({"Action", "Horror", "Western"});
    const QStringList back = names({"Action", "Drama", "Horror", "Western", "Comedy"});
    QTest::newRow("Enter in all genres") << QStringLiteral("all") << false << added << names({"Comedy", "Drama"});
    QTest::newRow("double click in all genres") << QStringLiteral("all") << true << added << names({"Comedy", "Drama"});
    QTest::newRow("Enter in the movie's genres") << QStringLiteral("movie") << false << back << QStringList();
    QTest::newRow("double click in the movie's genres") << QStringLiteral("movie") << true << back << QStringList();
}

// Enter and a double click move the genre and leave the window open.
void TestGenres::enterAndDoubleClickMove()
{
    QFETCH(QString, from);
    QFETCH(bool, doubleClick);
    QFETCH(QStringList, all);
    QFETCH(QStringList, movie);
    Picker p(QStringLiteral("Comedy"));
    QVERIFY(p.ready);
    QListWidget* list = p.list(from);
    p.focus(list);
    select(list, from == QLatin1String("all") ? 1 : 0);
    if (doubleClick) {
        // A plain click comes first so the item under the pointer is current, as it is when a user
        // double-clicks it.
        const QPoint at = list->visualItemRect(list->currentItem()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::keyClick(list, Qt::Key_Return);
    }
    QCOMPARE(items(p.all()), all);
    QCOMPARE(items(p.movie()), movie);
    // Neither Enter nor a double click may close the dialog the way OK does.
    QVERIFY(p.fm->isVisible());
}

void TestGenres::upDownFollowLastFocusedList_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("movie");
    QTest::addColumn<int>("selected");

    const QStringList all = names({"Horror", "Western"});
    // The source "Drama, Comedy, Action" leaves Horror and Western in the all list.
    const QStringList movie = names({"Drama", "Comedy", "Action"});
    // Action at row 2 moves up past Comedy, and the selection follows it to row 1.
    QTest::newRow("movie: up") << QStringLiteral("movie") << 2 << true << all << names({"Drama", "Action", "Comedy"})
                               << 1;
    QTest::newRow("movie: down") << QStringLiteral("movie") << 0 << false << all << names({"Comedy", "Drama", "Action"})
                                 << 1;
    // Moving the first row up, or the last row down, changes nothing.
    QTest::newRow("movie: first stays") << QStringLiteral("movie") << 0 << true << all << movie << 0;
    QTest::newRow("movie: last stays") << QStringLiteral("movie") << 2 << false << all << movie << 2;
    QTest::newRow("movie: nothing selected") << QStringLiteral("movie") << -1 << true << all << movie << -1;
    QTest::newRow("all: down") << QStringLiteral("all") << 0 << false << names({"Western", "Horror"}) << movie << 1;
    QTest::newRow("all: up") << QStringLiteral("all") << 1 << true << names({"Western", "Horror"}) << movie << 0;
}

// The up and down buttons act on the list that last had the focus, even after the focus moved on
// to a button.
void TestGenres::upDownFollowLastFocusedList()
{
    QFETCH(QString, focused);
    QFETCH(int, row);
    QFETCH(bool, up);
    QFETCH(QStringList, all);
    QFETCH(QStringList, movie);
    QFETCH(int, selected);
    Picker p(QStringLiteral("Drama, Comedy, Action"));
    QVERIFY(p.ready);
    QListWidget* list = p.list(focused);
    QListWidget* other = list == p.all() ? p.movie() : p.all();
    // The other list keeps a selection of its own, which the buttons must leave alone.
    p.focus(other);
    // The other list is given focus before its selection is set, so that list has been active once
    // before the one under test.
    select(other, 0);
    p.focus(list);
    select(list, row);
    // Focus now sits on a button, yet ActiveList must still name the list that last had it.
    p.focus(p.fm->btCancel());
    QCOMPARE(p.fm->ActiveList(), list);
    QTest::mouseClick(up ? p.fm->btUp() : p.fm->btDown(), Qt::LeftButton);
    QCOMPARE(items(p.all()), all);
    QCOMPARE(items(p.movie()), movie);
    QCOMPARE(selectedRow(list), selected);
    QCOMPARE(selectedRow(other), 0);
}

void TestGenres::dropMovesOnlyBetweenLists_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("onto");
    QTest::addColumn<bool>("foreign"); // a drag of plain text from elsewhere
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("movie");

    const QStringList all = names({"Action", "Comedy", "Horror", "Western"});
    const QStringList movie = names({"Drama"});
    // The row selected in the all list is Comedy, row 1 of Action, Comedy, Horror, Western.
    QTest::newRow("all genres onto the movie's")
        << QStringLiteral("all") << QStringLiteral("movie") << false << true << names({"Action", "Horror", "Western"})
        << names({"Drama", "Comedy"});
    QTest::newRow("movie's onto all genres")
        << QStringLiteral("movie") << QStringLiteral("all") << false << true
        << names({"Action", "Comedy", "Horror", "Western", "Drama"}) << QStringList();
    // A drop onto its own list is accepted but changes neither list.
    QTest::newRow("all genres onto itself")
        << QStringLiteral("all") << QStringLiteral("all") << false << true << all << movie;
    QTest::newRow("movie's onto itself") << QStringLiteral("movie") << QStringLiteral("movie") << false << true << all
                                         << movie;
    // Plain text from elsewhere is refused, even when it names a genre.
    QTest::newRow("text from elsewhere") << QStringLiteral("all") << QStringLiteral("movie") << true << false << all
                                         << movie;
}

void TestGenres::dropMovesOnlyBetweenLists()
{
    QFETCH(QString, from);
    QFETCH(QString, onto);
    QFETCH(bool, foreign);
    QFETCH(bool, accepted);
    QFETCH(QStringList, all);
    QFETCH(QStringList, movie);
    Picker p(QStringLiteral("Drama"));
    QVERIFY(p.ready);
    QListWidget* source = p.list(from);
    QListWidget* target = p.list(onto);
    select(source, from == QLatin1String("all") ? 1 : 0);
    // What the list hands to a drag of its selected genre.
    std::unique_ptr<QMimeData> data(source->model()->mimeData({source->currentIndex()}));
    QVERIFY(data);
    if (foreign) {
        data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("Comedy"));
    }
    // dragSource must trace the data back to the list that produced it, and give nullptr for a
    // foreign drag.
    QCOMPARE(p.fm->dragSource(data.get()), foreign ? nullptr : source);

    const QPoint at = target->viewport()->rect().center();
    // Events are sent straight to the viewport, so no real drag loop is needed; both the enter and
    // the drop must be accepted or refused together.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    QCOMPARE(items(p.all()), all);
    QCOMPARE(items(p.movie()), movie);
}

void TestGenres::tooLongTextRefused_data()
{
    QTest::addColumn<int>("lastLength"); // of the fourth genre; three of 23 come before it
    QTest::addColumn<bool>("fits");

    QTest::newRow("100 characters") << 25 << true; // 3 * 23 + 25 + 3 * 2
    // 3 * 23 + 26 + 3 * 2 = 101, one character over the limit.
    QTest::newRow("101 characters") << 26 << false;
}

// A text longer than the movie holds is refused with a message that gives its length and the limit; the
// window stays open with the movie's genres as they were, and takes "OK" once a genre is removed.
void TestGenres::tooLongTextRefused()
{
    QFETCH(int, lastLength);
    QFETCH(bool, fits);
    // The letters sort a, b, c, d, so the Genres list and the movie list both hold these four in
    // this order.
    const QStringList genres = {QString(23, QLatin1Char('a')), QString(23, QLatin1Char('b')),
                                QString(23, QLatin1Char('c')), QString(lastLength, QLatin1Char('d'))};
    const QString text = JoinGenres(genres);
    Picker p(text, genres);
    QVERIFY(p.ready);
    QCOMPARE(items(p.movie()), genres);
    const bool closed = p.ok();
    QCOMPARE(closed, fits);
    if (fits) {
        QCOMPARE(p.fm->ResultGenres, text);
        QVERIFY(p.catalogue.log.errors.isEmpty());
        return;
    }
    // A refused OK reports exactly one error and gives the text's length, 101, next to the limit
    // of 100.
    QCOMPARE(p.catalogue.log.errors.size(), 1);
    const QString message = p.catalogue.log.errors.first();
    QVERIFY2(message.contains(QStringLiteral("101")) && message.contains(QStringLiteral("100")), qPrintable(message));
    QVERIFY(p.fm->isVisible());
    QCOMPARE(items(p.movie()), genres);
    // All four genres are the movie's, so the all-genres list stays empty.
    QVERIFY(items(p.all()).isEmpty());
    QVERIFY(p.fm->ResultGenres.isEmpty());

    select(p.movie(), 0);
    // Removing the first genre gives 23 + 23 + 26 + 2 * 2 = 76 characters, which fits.
    QTest::mouseClick(p.fm->btDel(), Qt::LeftButton);
    QVERIFY(p.ok());
    QCOMPARE(p.fm->ResultGenres, JoinGenres(genres.mid(1)));
    // The second OK raises no further error.
    QCOMPARE(p.catalogue.log.errors.size(), 1);
}

void TestGenres::escapeCancels()
{
    Picker p(QStringLiteral("Drama"));
    QVERIFY(p.ready);
    select(p.all(), 0);
    QTest::mouseClick(p.fm->btAdd(), Qt::LeftButton);
    // Escape after a change rejects, and ResultGenres stays empty, as before OK.
    QTest::keyClick(p.all(), Qt::Key_Escape);
    QVERIFY(!p.fm->isVisible());
    QCOMPARE(p.fm->result(), int(QDialog::Rejected));
    QVERIFY(p.fm->ResultGenres.isEmpty());
}

// Each list takes half of the width less 21 pixels, side by side, the buttons between them.
void TestGenres::layoutFollowsWidth()
{
    Picker p(QStringLiteral("Drama"));
    QVERIFY(p.ready);
    // The designed size is 403 by 389 and the minimum 350 by 300, both taken through designedPx.
    QCOMPARE(p.fm->size(), QSize(designedPx(p.fm.get(), 403), designedPx(p.fm.get(), 389)));
    QCOMPARE(p.fm->minimumSize(), QSize(designedPx(p.fm.get(), 350), designedPx(p.fm.get(), 300)));
    // Centred on the window that opened it (within what a window frame may add).
    const QPoint off = p.fm->geometry().center() - p.owner.geometry().center();
    QVERIFY2(qAbs(off.x()) <= 4 && qAbs(off.y()) <= 4, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
    // The designed width, a wider one, and one just above the minimum of 350.
    for (const int width : {403, 500, 351}) {
        p.fm->resize(designedPx(p.fm.get(), width), p.fm->height());
        QCoreApplication::processEvents();
        const int w = p.fm->width();
        // Integer division; with designedPx leaving numbers unchanged, a width of 403 gives 201 -
        // 21 = 180 pixels per list.
        const int listWidth = w / 2 - designedPx(p.fm.get(), 21);
        QCOMPARE(p.all()->width(), listWidth);
        QCOMPARE(p.movie()->width(), listWidth);
        QCOMPARE(p.all()->x(), 0);
        // The lists sit flush with the left and right edges of the dialog.
        QCOMPARE(p.movie()->geometry().right(), w - 1);
        // Every move button lies between the lists and shows an icon with a tooltip and no text.
        for (QToolButton* b : {p.fm->btAdd(), p.fm->btDel(), p.fm->btUp(), p.fm->btDown()}) {
            QVERIFY(b->geometry().left() >= p.all()->geometry().right());
            QVERIFY(b->geometry().right() <= p.movie()->x());
            QVERIFY(!b->toolTip().isEmpty());
            QVERIFY(b->text().isEmpty());
            QVERIFY(!b->icon().isNull());
        }
        QVERIFY(p.fm->btApply()->geometry().top() > p.all()->geometry().bottom());
    }
}

// The window opens where it was last closed, with its size.
void TestGenres::placementKeptInSettings()
{
    Picker p(QStringLiteral("Drama"));
    QVERIFY(p.ready);
    // Moves the dialog 30 right and 20 down and gives it a designed size of 450 by 420.
    const QRect moved(p.fm->x() + 30, p.fm->y() + 20, designedPx(p.fm.get(), 450), designedPx(p.fm.get(), 420));
    p.fm->setGeometry(moved);
    QCoreApplication::processEvents();
    // Read after processing events, since the window system may adjust the geometry that was asked
    // for.
    const QRect closedAt = p.fm->geometry();
    // Closing without OK still stores the placement under "fmGenres" in the catalogue's settings.
    p.fm->reject();
    const auto placement = p.catalogue.dm.settings().readPlacement(QStringLiteral("fmGenres"));
    QVERIFY(placement && placement->normalRect);
    QCOMPARE(*placement->normalRect, closedAt);

    // A new dialog already has the stored geometry from construction, before it is shown.
    TfmGenres again(p.catalogue.dm, &p.owner);
    QCOMPARE(again.geometry(), closedAt);
}

void TestGenres::openedFromGenresCell_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Enter") << false;
    QTest::newRow("edit button") << true;
}

// The picker opens on the movie's genres; after "OK" the movie is being edited and holds the new text,
// which is not saved yet.
void TestGenres::openedFromGenresCell()
{
    QFETCH(bool, byButton);
    // "Musical" is not in kGenres; the all list is then Action, Comedy, Horror, Western.
    Panel f(QStringLiteral("Drama, Musical"));
    QVERIFY(f.ready);
    const QModelIndex cell = f.genresCell();
    QStringList shown;
    QWidget* owner = nullptr;
    // Created before the opening key or click, because the picker runs modally inside that call.
    PickerHand hand([&](TfmGenres* fm) {
        shown = items(fm->lbGenres());
        owner = fm->parentWidget();
        // Row 0 of the all list is Action, so OK appends it to the movie's text.
        fm->lbAllGenres()->setCurrentRow(0); // Action
        fm->btAddClick();
        fm->btApplyClick();
    });
    if (byButton) {
        // Empty when the cell shows no edit button; that is checked before clicking at its centre.
        const QRect button = f.grid()->editButtonRect(cell);
        QVERIFY(!button.isEmpty());
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, button.center());
    } else {
        QTest::keyClick(f.grid(), Qt::Key_Return);
    }
    QVERIFY(hand.opened);
    // "Musical" is not in the Genres list: it stays the movie's.
    QCOMPARE(shown, names({"Drama", "Musical"}));
    QCOMPARE(owner, &f.window);
    // OK puts the movie into editing with the new text while the table still holds the old one,
    // until post writes it.
    QVERIFY(f.movies()->isEditing());
    QCOMPARE(f.movies()->fieldText(QStringLiteral("Genres")), QStringLiteral("Drama, Musical, Action"));
    QCOMPARE(f.catalogue.stored(10), QStringLiteral("Drama, Musical"));
    QVERIFY(f.errors.isEmpty());
    f.movies()->post();
    QCOMPARE(f.catalogue.stored(10), QStringLiteral("Drama, Musical, Action"));
}

void TestGenres::closedWithoutOkChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("cancel");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("close box") << QStringLiteral("close");
}

// Without "OK" the movie keeps its text, unknown names included, and is not put into editing.
void TestGenres::closedWithoutOkChangesNothing()
{
    QFETCH(QString, how);
    Panel f(QStringLiteral("Drama, Musical"));
    QVERIFY(f.ready);
    f.genresCell();
    // A genre is removed before closing, so there is a change that must be lost.
    PickerHand hand([&](TfmGenres* fm) {
        fm->lbGenres()->setCurrentRow(0);
        fm->btDelClick();
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(fm->btCancel(), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(fm->lbAllGenres(), Qt::Key_Escape);
        else
            fm->close();
    });
    // The panel's slot is called directly, as a click on the edit button would.
    f.panel->grMoviesEditButtonClick();
    QVERIFY(hand.opened);
    QVERIFY(!f.movies()->isEditing());
    QCOMPARE(f.movies()->fieldText(QStringLiteral("Genres")), QStringLiteral("Drama, Musical"));
    QCOMPARE(f.catalogue.stored(10), QStringLiteral("Drama, Musical"));
}

// Only the current cell of the genres column has the "..." button; Enter elsewhere opens nothing.
void TestGenres::editButtonOnlyInCurrentGenresCell()
{
    Panel f(QStringLiteral("Drama"));
    QVERIFY(f.ready);
    DBGrid* grid = f.grid();
    const QModelIndex genres = f.genresCell();
    const QModelIndex title = grid->model()->index(genres.row(), 0);
    QVERIFY(!grid->editButtonRect(genres).isEmpty());
    // The button must lie inside the genres cell.
    QVERIFY(grid->visualRect(genres).contains(grid->editButtonRect(genres)));
    QVERIFY(grid->editButtonRect(title).isEmpty());
    // Once the title is current, the genres cell loses its button as well.
    grid->setCurrentIndex(title);
    QVERIFY(grid->editButtonRect(genres).isEmpty());
    QVERIFY(grid->editButtonRect(title).isEmpty());

    QSignalSpy clicked(grid, &DBGrid::editButtonClicked);
    // Rejects any picker that might open, so that a wrong opening cannot block the test.
    PickerHand hand([](TfmGenres* fm) { fm->reject(); });
    QTest::keyClick(grid, Qt::Key_Return);
    // A click where the button sat, 3 pixels in from the cell's top right corner.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(genres).topRight() + QPoint(-3, 3));
    QCoreApplication::processEvents();
    QVERIFY(!hand.opened);
    // Neither the key nor the click may emit editButtonClicked.
    QCOMPARE(clicked.count(), 0);
}

// On a disk without movies the genres chosen start a new movie, left pending; a cancel starts nothing.
void TestGenres::genresOnDiskWithoutMoviesStartMovie()
{
    Panel f(QStringLiteral("Drama"));
    QVERIFY(f.ready);
    // Locating disk 2 moves the movies dataset to a disk with no movie, as the count check
    // confirms.
    QVERIFY(f.catalogue.dm.tbDisks->locate(QStringLiteral("Id"), 2));
    QCOMPARE(f.movies()->recordCount(), 0);
    {
        PickerHand hand([](TfmGenres* fm) { fm->reject(); });
        f.panel->grMoviesEditButtonClick();
        QVERIFY(hand.opened);
        QVERIFY(!f.movies()->isEditing());
    }
    PickerHand hand([](TfmGenres* fm) {
        fm->lbAllGenres()->setCurrentRow(0);
        fm->btAddClick();
        fm->btApplyClick();
    });
    f.panel->grMoviesEditButtonClick();
    QVERIFY(hand.opened);
    // OK on an empty disk leaves a new movie in Insert state, not yet posted.
    QCOMPARE(f.movies()->state(), DataSetState::Insert);
    QVERIFY(!f.movies()->fieldText(QStringLiteral("Genres")).isEmpty());
    QVERIFY(f.errors.isEmpty());
}

// In the program: the picker belongs to the main window, its genres reach the movie, and where it stood
// is in the settings file after the program ends.
void TestGenres::mainWindowOpensPickerAndKeepsItsPlace()
{
    reelnook::test::SampleRun s;
    QVERIFY(s.start());
    auto* grid = s.w().findChild<DBGrid*>(QStringLiteral("grMovies"));
    QVERIFY(grid);
    // The sample catalogue opens on its first movie.
    QCOMPARE(s.dm().tbMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("First movie"));
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentIndex(grid->model()->index(s.dm().tbMovies->recNo(), 1));
    QWidget* owner = nullptr;
    QRect closedAt;
    QStringList moved;
    PickerHand hand([&](TfmGenres* fm) {
        owner = fm->parentWidget();
        fm->lbAllGenres()->setCurrentRow(0);
        fm->btAddClick();
        moved = items(fm->lbGenres());
        closedAt = fm->geometry();
        fm->btApplyClick();
    });
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(hand.opened);
    QCOMPARE(owner, &s.w());
    // The move must leave exactly this genre in the movie list, so the sample movie starts with no
    // genres and the first row of the all list is the first genre of the Genres table.
    const QString chosen = s.dm().tbJanre->value(0, QStringLiteral("Name")).toString();
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(moved, QStringList{chosen});
    QCOMPARE(s.dm().tbMovies->fieldText(QStringLiteral("Genres")), chosen);
    // Posted so the edit does not stay pending when the program stops.
    s.dm().tbMovies->post();
    QVERIFY(s.stop());

    // A new TSettings loaded from the file shows what stop wrote to disk, not what the program
    // still held in memory.
    TSettings settings;
    QVERIFY(settings.load(AppPaths::settingsFile()));
    const auto placement = settings.readPlacement(QStringLiteral("fmGenres"));
    QVERIFY(placement && placement->normalRect);
    QCOMPARE(*placement->normalRect, closedAt);
    QVERIFY(s.log.errors.isEmpty());
}

// The moc include is needed because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(TestGenres)
#include "gui_test_genres.moc"
