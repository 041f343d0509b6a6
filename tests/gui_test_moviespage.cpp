// The Movies page: its filter panels, sorting by a title click, marked movies and the details of the
// current row.
#include "mainwindow_fixture.h"

#include "app/browse/diskfilterbar.h"
#include "app/browse/moviedetails.h"
#include "app/browse/moviesfilters.h"
#include "app/browse/moviespage.h"
#include "app/dbgrid.h"
#include "app/diskspage.h"
#include "app/rolloutpanel.h"
#include "catalogue/sqlite.h"
#include "catalogue/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// The sample, with "Third movie" marked and described, on the Movies page.
struct MoviesRun : SampleRun
{
    // The sample is changed before the window starts, through a TdmSource of its own in an inner
    // block that ends before SampleRun::start opens the same file. The first movie of "Beta disk"
    // is marked and given "A long story.", and the tests rely on that movie being "Third movie".
    // Returns false when the sample cannot be opened or the all-movies query is inactive once the
    // Movies page is current.
    bool start()
    {
        {
            TdmSource dm;
            dm.openCatalogue(env.baseFolder() + QStringLiteral("sample.rnk"));
            // An inactive movies table means the sample did not open, so start fails without
            // changing anything.
            if (!dm.tbMovies->isActive())
                return false;
            // locate's result is not checked here. first() then takes the first movie of whatever
            // disk is current.
            dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk"));
            dm.tbMovies->first();
            dm.tbMovies->edit();
            dm.tbMovies->setFieldValue(QStringLiteral("Mark"), true);
            dm.tbMovies->setFieldValue(QStringLiteral("Info"), QStringLiteral("A long story."));
            dm.tbMovies->post();
        }
        if (!SampleRun::start())
            return false;
        // The all-movies query is checked only after the Movies page is made current.
        w().pageControl()->setCurrentWidget(w().moviesPage());
        return dm().qwMovies->isActive();
    }
    TMoviesPage* page() { return w().moviesPage(); }
    TMoviesFilters* filters() { return page()->filters(); }
    DBGrid* grid() { return page()->grAllMovie(); }
    // Maps a field name to its grid column, so tests never hard-code column positions.
    int column(const char* field) { return grid()->dataModel()->columnOfField(QLatin1String(field)); }
    QString currentTitle() { return dm().qwMovies->fieldText(QStringLiteral("NameMain")); }
    // The all-movies list locates rows by identity only: the movie's Id is looked up by its title.
    bool goTo(const QString& title)
    {
        // quotedStr quotes the title inside the SQL text. An unknown title gives an empty list,
        // and goTo returns false without moving.
        const QStringList id = dm().queryColumn(QStringLiteral("SELECT Id FROM Films WHERE NameMain = ") + quotedStr(title));
        return !id.isEmpty() && dm().qwMovies->locate(QStringLiteral("Films.Id"), id.first());
    }
    // The query's SQL split at line breaks. Tests treat value(1) as the WHERE line and mid(2) as
    // the ORDER BY lines, as in the full statement checked in panelsMakeTheStatement.
    QStringList sqlLines() { return dm().qwMovies->sql().split(QLatin1Char('\n')); }
};

} // namespace

class MoviesPageTest : public QObject
{
    Q_OBJECT

private slots:
    void titleClicksSortAndKeepTheCurrentMovie();
    void panelsMakeTheStatement();
    void typingRunsTheStatementOnceItStops();
    void rightDragMovesColumnWithoutSorting();
    void markedMoviesAndMarkWords();
    void selectedMarkedRowKeepsItsColour();
    void genreListShowsTwentyRows();
    void gridMenu();
    void rollingPanelsInKeepsMovieOutGoesToFirst();
    void disksPageTurnsFiltersOffAndKeepsSettings();
    void letterButtons_data();
    void letterButtons();
    void searchBoxAndNumberBox();
    void detailsFollowTheRow();
    void descriptionReadOnlyOnItsTab();
    void filterColumnAndSectionsKeptInSettings();
};

void MoviesPageTest::titleClicksSortAndKeepTheCurrentMovie()
{
    MoviesRun run;
    QVERIFY(run.start());
    // A catalogue opens sorted by disk number, descending.
    QCOMPARE(run.sqlLines().mid(2), QStringList({QStringLiteral("ORDER BY Number "), QStringLiteral("DESC ")}));
    QVERIFY(run.goTo(QStringLiteral("Second movie")));
    QHeaderView* header = run.grid()->horizontalHeader();
    // Clicks 5 pixels inside the section's left edge at half the header's height, so the hit lands
    // on the intended column.
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    const int title = run.column("NameMain");
    clickTitle(title);
    // The first Title click replaces the default disk-number order with ascending NameMain. The
    // current movie stays current and the model reports the sort column.
    QCOMPARE(run.sqlLines().mid(2), QStringList{QStringLiteral("ORDER BY NameMain ")});
    QCOMPARE(run.currentTitle(), QStringLiteral("Second movie"));
    QCOMPARE(run.grid()->dataModel()->sortColumn(), title);
    clickTitle(title);
    // A second click on the same column adds DESC on a line of its own.
    QCOMPARE(run.sqlLines().mid(2), QStringList({QStringLiteral("ORDER BY NameMain "), QStringLiteral("DESC ")}));
    QCOMPARE(run.currentTitle(), QStringLiteral("Second movie"));
    // The first row after a descending sort by title: the greatest title.
    QCOMPARE(run.dm().qwMovies->value(0, QStringLiteral("NameMain")).toString(), QStringLiteral("Third movie"));
    // Another column sorts ascending.
    clickTitle(run.column("Name"));
    QCOMPARE(run.sqlLines().mid(2), QStringList{QStringLiteral("ORDER BY Name ")});
    QCOMPARE(run.currentTitle(), QStringLiteral("Second movie"));
    // The status bar's second field shows the row count: 4 for the unfiltered sample.
    QCOMPARE(run.w().statusText(1), QStringLiteral("4"));
    QVERIFY(run.log.errors.isEmpty());
    QVERIFY(run.stop());
}

// Every panel rolled out with the disk filter on: the statement of the window, line by line.
void MoviesPageTest::panelsMakeTheStatement()
{
    MoviesRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    TDiskFilterBar* bar = w.filterBar();
    // Category Movies is chosen and switched on in the disk filter bar. It becomes the first
    // condition of the WHERE line.
    bar->cbCategory()->setCurrentIndex(bar->cbCategory()->findText(QStringLiteral("Movies")));
    bar->chFilterCategory()->click();
    TMoviesFilters* f = run.filters();
    f->panel(TMoviesFilters::Alpha)->titleButton()->click();
    // Index 40 is the first Latin letter (see letterButtons_data).
    f->letterButtons()[40]->click(); // A
    f->panel(TMoviesFilters::Genres)->titleButton()->click();
    f->cbJanre()->setCurrentIndex(f->cbJanre()->findText(QStringLiteral("Comedy")));
    // chExclus turns the genre condition into an exclusion: Genres lacking the word, or NULL, or
    // empty.
    f->chExclus()->click();
    // Rolling out the Mark panel alone adds Mark = True.
    f->panel(TMoviesFilters::Mark)->titleButton()->click();
    f->panel(TMoviesFilters::Number)->titleButton()->click();
    f->comparisonButton(QStringLiteral(">="))->click();
    f->edNumber()->setValue(2000);
    // Stops the pending delayed emission from the number box. The header click below still
    // rebuilds the statement, which includes YearCreate>=2000.
    f->timer()->stop();
    QHeaderView* header = run.grid()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(run.column("NameMain")) + 5, header->height() / 2));
    QCOMPARE(run.sqlLines(),
             QStringList({QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk "),
                          QStringLiteral("WHERE Category = 'Movies' AND (((namemain LIKE 'A%')) AND ((NOT Genres LIKE "
                                         "'%Comedy%') OR (Genres is NULL) OR ( Genres = '') ) AND (Mark = True) AND "
                                         "(YearCreate>=2000)) "),
                          QStringLiteral("ORDER BY NameMain ")}));
    // No sample row meets every condition, so both the query and the status bar count 0.
    QCOMPARE(run.dm().qwMovies->recordCount(), 0);
    QCOMPARE(w.statusText(1), QStringLiteral("0"));
    // The actors search on its own.
    for (auto p : {TMoviesFilters::Genres, TMoviesFilters::Mark, TMoviesFilters::Number})
        f->panel(p)->titleButton()->click();
    bar->chFilterCategory()->click();
    f->fieldChoice(4)->click(); // Actors
    // With nothing typed, the actors search gives "Films.Id in (-1)", an Id list that matches no
    // row.
    QCOMPARE(run.sqlLines().value(1), QStringLiteral("WHERE (Films.Id in (-1)) "));
    QVERIFY(run.log.errors.isEmpty());
    QVERIFY(run.stop());
}

// Typing asks for the rows once, a second after the last key; "Б" finds a title in small letters.
void MoviesPageTest::typingRunsTheStatementOnceItStops()
{
    MoviesRun run;
    QVERIFY(run.start());
    {
        // A movie with a lower-case title is added to "Gamma disk" through the movies table. The
        // upper-case letter button must still find it.
        TDataSet* movies = run.dm().tbMovies;
        QVERIFY(run.dm().tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Gamma disk")));
        movies->insert();
        movies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("бригада"));
        movies->post();
    }
    TMoviesFilters* f = run.filters();
    f->panel(TMoviesFilters::Alpha)->titleButton()->click();
    f->letterButtons()[11]->click(); // Б
    QCOMPARE(run.dm().qwMovies->recordCount(), 1);
    QCOMPARE(run.currentTitle(), QStringLiteral("бригада"));
    QSignalSpy changed(f, &TMoviesFilters::filterChanged);
    QTest::keyClicks(f->edFind(), QStringLiteral("movie"));
    // keyClicks finishes inside the debounce interval, so nothing has been emitted yet and the
    // letter filter's single row remains.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(run.dm().qwMovies->recordCount(), 1); // not yet
    // Allows up to 2.5 s for the one emission due after the timer's 1000 ms interval.
    QVERIFY(changed.wait(2500));
    QCOMPARE(changed.count(), 1);
    // The WHERE line holds only the substring condition; the typed text has replaced the letter.
    QCOMPARE(run.sqlLines().value(1), QStringLiteral("WHERE ((namemain LIKE '%movie%')) "));
    QCOMPARE(run.dm().qwMovies->recordCount(), 3);
    QCOMPARE(run.w().statusText(1), QStringLiteral("3"));
    QVERIFY(run.stop());
}

void MoviesPageTest::rightDragMovesColumnWithoutSorting()
{
    MoviesRun run;
    QVERIFY(run.start());
    QHeaderView* header = run.grid()->horizontalHeader();
    QWidget* viewport = header->viewport();
    const int title = run.column("NameMain");
    // Title starts as the third visual column.
    QCOMPARE(header->visualIndex(title), 2);
    const QStringList sorted = run.sqlLines();
    const QPoint from(header->sectionViewportPosition(title) + 10, header->height() / 2);
    // The drag ends 3 pixels inside the Number section.
    const QPoint to(header->sectionViewportPosition(run.column("Number")) + 3, header->height() / 2);
    // A right click alone sorts nothing.
    QTest::mouseClick(viewport, Qt::RightButton, {}, from);
    QCOMPARE(run.sqlLines(), sorted);
    // The drag is ten move events, each with the right button held and its global position from
    // mapToGlobal, between one press and one release.
    QTest::mousePress(viewport, Qt::RightButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * step / 10, viewport->mapToGlobal(from + (to - from) * step / 10),
                         Qt::NoButton, Qt::RightButton, {});
        QCoreApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::RightButton, {}, to);
    // The title section becomes the first visual column and the SQL is unchanged: the right drag
    // reordered without sorting.
    QCOMPARE(header->visualIndex(title), 0);
    QCOMPARE(run.sqlLines(), sorted);
    QVERIFY(run.stop());
}

void MoviesPageTest::markedMoviesAndMarkWords()
{
    MoviesRun run;
    QVERIFY(run.start());
    QAbstractItemModel* model = run.grid()->model();
    const QColor skyBlue(166, 202, 240);
    const int mark = run.column("Mark");
    const int title = run.column("NameMain");
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = run.dm().qwMovies->value(row, QStringLiteral("NameMain")).toString();
        const QVariant titleBackground = model->index(row, title).data(Qt::BackgroundRole);
        const QString markText = model->index(row, mark).data().toString();
        // The Mark column holds only the text True or False, with no background colour and no
        // check box.
        QVERIFY(!model->index(row, mark).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model->index(row, mark).data(Qt::CheckStateRole).isValid());
        // Only the marked movie's title cell is sky blue.
        if (name == QLatin1String("Third movie")) {
            QCOMPARE(titleBackground.value<QColor>(), skyBlue);
            QCOMPARE(markText, QStringLiteral("True"));
        } else if (name.isEmpty()) {
            // The disk without movies has no mark at all.
            QVERIFY(!titleBackground.isValid());
            QCOMPARE(markText, QString());
        } else {
            QVERIFY(!titleBackground.isValid());
            QCOMPARE(markText, QStringLiteral("False"));
        }
    }
    QVERIFY(run.stop());
}

// The selected marked movie keeps its sky blue; the selection is a frame of the highlight colour.
void MoviesPageTest::selectedMarkedRowKeepsItsColour()
{
    MoviesRun run;
    QVERIFY(run.start());
    run.w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.w()));
    DBGrid* grid = run.grid();
    QVERIFY(run.goTo(QStringLiteral("Third movie")));
    const QModelIndex cell = grid->model()->index(run.dm().qwMovies->recNo(), run.column("NameMain"));
    grid->setFocus();
    grid->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(grid->selectionModel()->isSelected(cell));
    grid->scrollTo(cell);
    QCoreApplication::processEvents();
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect rect = grid->visualRect(cell);
    const QColor skyBlue(166, 202, 240);
    // A pixel 2 from the right edge at mid height is inside the cell and must be sky blue. The
    // pixel on the top edge lies on the selection frame and must differ.
    QCOMPARE(QColor(shot.pixel(rect.right() - 2, rect.center().y())), skyBlue);
    QVERIFY(QColor(shot.pixel(rect.center().x(), rect.top())) != skyBlue);
    QVERIFY(run.stop());
}

// The genre filter's list shows 20 rows at most, whatever the style.
void MoviesPageTest::genreListShowsTwentyRows()
{
    MoviesRun run;
    QVERIFY(run.start());
    run.w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.w()));
    // Adds 40 names, "Genre 00" to "Genre 39", only if missing. FillGenreCombo reloads the box,
    // which then holds more than 40 entries.
    for (int i = 0; i < 40; ++i)
        run.dm().addWhenMissing(run.dm().tbJanre, QStringLiteral("Name"),
                                QStringLiteral("Genre %1").arg(i, 2, 10, QLatin1Char('0')));
    run.page()->FillGenreCombo();
    QComboBox* genres = run.filters()->cbJanre();
    QVERIFY(genres->count() > 40);
    genres->showPopup();
    QAbstractItemView* list = genres->view();
    // The popup opens asynchronously, so QTRY_VERIFY retries until the list is visible.
    QTRY_VERIFY(list->isVisible());
    const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
    QVERIFY(rowHeight > 0);
    // Rows shown = viewport height / height of the first row. For example, a 400 pixel viewport
    // with 20 pixel rows gives 20; 19 allows for a cut-off last row.
    const int rows = list->viewport()->height() / rowHeight;
    genres->hidePopup();
    QVERIFY2(rows >= 19 && rows <= 20, qPrintable(QString::number(rows)));
    QVERIFY(run.stop());
}

// The grid's pop-up menu: "First", "Last", a separator, "Select columns", a separator, "Play Movie".
void MoviesPageTest::gridMenu()
{
    MoviesRun run;
    QVERIFY(run.start());
    auto* menu = run.w().findChild<QMenu*>(QStringLiteral("pmQwMovies"));
    QVERIFY(menu);
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    // Object names are compared, with "-" standing for each separator.
    QCOMPARE(entries, (QStringList{QStringLiteral("acDataSetFirst"), QStringLiteral("acDataSetLast"), QStringLiteral("-"),
                                   QStringLiteral("acSelColumnFilms"), QStringLiteral("-"),
                                   QStringLiteral("acPlayMovie")}));
    QVERIFY(run.stop());
}

void MoviesPageTest::rollingPanelsInKeepsMovieOutGoesToFirst()
{
    MoviesRun run;
    QVERIFY(run.start());
    TRollOutPanel* mark = run.filters()->panel(TMoviesFilters::Mark);
    QVERIFY(!mark->isRolledOut());
    QVERIFY(run.goTo(QStringLiteral("Second movie")));
    // chMarked is cleared first, so the Mark panel filters for unmarked movies.
    run.filters()->chMarked()->setChecked(false);
    mark->titleButton()->click();
    QVERIFY(mark->isRolledOut());
    // Rolling the panel out moves to the first row: recNo 0 of the 2 unmarked movies.
    QCOMPARE(run.dm().qwMovies->recNo(), 0);
    QCOMPARE(run.dm().qwMovies->recordCount(), 2); // the two movies not marked
    QVERIFY(run.goTo(QStringLiteral("Second movie")));
    mark->titleButton()->click();
    QVERIFY(!mark->isRolledOut());
    // Rolling it in restores all 4 rows and keeps "Second movie", made current just before, as the
    // current row.
    QCOMPARE(run.dm().qwMovies->recordCount(), 4);
    QCOMPARE(run.currentTitle(), QStringLiteral("Second movie"));
    QCOMPARE(run.w().statusText(1), QStringLiteral("4"));
    QVERIFY(run.log.errors.isEmpty());
    QVERIFY(run.stop());
}

void MoviesPageTest::disksPageTurnsFiltersOffAndKeepsSettings()
{
    MoviesRun run;
    QVERIFY(run.start());
    TMoviesFilters* f = run.filters();
    f->panel(TMoviesFilters::Alpha)->titleButton()->click();
    // Latin letters start at index 40, so 'S' - 'A' = 18 gives index 58.
    QToolButton* letterS = f->letterButtons()[40 + ('S' - 'A')];
    QCOMPARE(letterS->text(), QStringLiteral("S"));
    letterS->click();
    QCOMPARE(f->filterLetter(), QStringLiteral("S"));
    QCOMPARE(run.dm().qwMovies->recordCount(), 1);
    f->panel(TMoviesFilters::Number)->titleButton()->click();

    // Visiting the Disks page and coming back turns every filter panel off, so all 4 rows return.
    run.w().pageControl()->setCurrentWidget(run.w().disksPage());
    run.w().pageControl()->setCurrentWidget(run.page());
    for (auto p : {TMoviesFilters::Alpha, TMoviesFilters::Number, TMoviesFilters::Genres, TMoviesFilters::Mark})
        QVERIFY(!f->isOn(p));
    QCOMPARE(run.dm().qwMovies->recordCount(), 4);
    // Rolled out again, the panel brings its letter back.
    QVERIFY(letterS->isChecked());
    f->panel(TMoviesFilters::Alpha)->titleButton()->click();
    QCOMPARE(run.dm().qwMovies->recordCount(), 1);
    QCOMPARE(run.currentTitle(), QStringLiteral("Second movie"));
    QVERIFY(run.log.errors.isEmpty());
    QVERIFY(run.stop());
}

void MoviesPageTest::letterButtons_data()
{
    // Indexes 0–9 are the digits 1 to 9 then 0, in red. 10–39 are Russian letters in blue, with Ё
    // at 16. 40–65 are Latin letters in green. 66–68 are three more letters in purple.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("first digit") << 0 << QStringLiteral("1") << QColor(255, 0, 0);
    QTest::newRow("zero last of the digits") << 9 << QStringLiteral("0") << QColor(255, 0, 0);
    QTest::newRow("first Russian") << 10 << QStringLiteral("А") << QColor(0, 0, 255);
    QTest::newRow("Ё after Е") << 16 << QStringLiteral("Ё") << QColor(0, 0, 255);
    QTest::newRow("last Russian") << 39 << QStringLiteral("Я") << QColor(0, 0, 255);
    QTest::newRow("first Latin") << 40 << QStringLiteral("A") << QColor(0, 128, 0);
    QTest::newRow("last Latin") << 65 << QStringLiteral("Z") << QColor(0, 128, 0);
    QTest::newRow("Ukrainian") << 66 << QStringLiteral("І") << QColor(128, 0, 128);
    QTest::newRow("last of all") << 68 << QStringLiteral("Є") << QColor(128, 0, 128);
}

void MoviesPageTest::letterButtons()
{
    QFETCH(int, index);
    QFETCH(QString, letter);
    QFETCH(QColor, colour);
    // A TMoviesFilters built on its own, with no window or catalogue, is enough to check the
    // buttons.
    TMoviesFilters f;
    QCOMPARE(f.letterButtons().size(), 69);
    QToolButton* b = f.letterButtons()[index];
    QCOMPARE(b->text(), letter);
    QCOMPARE(b->palette().color(QPalette::ButtonText), colour);
    // Buttons are square and laid out ten to a row from button 0. For example, index 58 sits in
    // column 8 of row 5.
    const int cell = b->width();
    QCOMPARE(b->height(), cell);
    QCOMPARE(b->pos(), QPoint(f.letterButtons()[0]->x() + cell * (index % 10), f.letterButtons()[0]->y() + cell * (index / 10)));
    // One group with "Substring filter": exactly one pressed.
    QVERIFY(f.btFilterSubString()->isChecked());
    // Clicking a letter releases "Substring filter" and makes that letter the filter.
    b->click();
    QVERIFY(b->isChecked());
    QVERIFY(!f.btFilterSubString()->isChecked());
    QCOMPARE(f.filterLetter(), letter);
    // Pressing "Substring filter" releases the letter and empties filterLetter.
    f.btFilterSubString()->click();
    QVERIFY(!b->isChecked());
    QCOMPARE(f.filterLetter(), QString());
}

void MoviesPageTest::searchBoxAndNumberBox()
{
    TMoviesFilters f;
    QSignalSpy changed(&f, &TMoviesFilters::filterChanged);
    QLineEdit* find = f.edFind();
    f.letterButtons()[12]->click(); // "В"
    // A letter click emits filterChanged at once, without the timer.
    QCOMPARE(changed.count(), 1);
    // Typing: the brackets are never taken, "Substring filter" is pressed, the letter goes, and the
    // rows are asked for once the typing stops.
    QTest::keyClicks(find, QStringLiteral("O'[Br]ien%"));
    // Only the brackets are dropped; the apostrophe and % stay as typed.
    QCOMPARE(find->text(), QStringLiteral("O'Brien%"));
    QVERIFY(f.btFilterSubString()->isChecked());
    QCOMPARE(f.filterLetter(), QString());
    QVERIFY(f.timer()->isActive());
    QCOMPARE(f.timer()->interval(), 1000);
    QCOMPARE(changed.count(), 1);
    // setText is filtered the same way as typing.
    find->setText(QStringLiteral("a[b]"));
    QCOMPARE(find->text(), QStringLiteral("ab"));
    // Both edits fall within one timer run, so only a single emission follows.
    QVERIFY(changed.wait(2000));
    QCOMPARE(changed.count(), 2);
    // A letter click empties the box without undoing the letter.
    f.letterButtons()[40]->click();
    QCOMPARE(find->text(), QString());
    QCOMPARE(f.filterLetter(), QStringLiteral("A"));
    QVERIFY(!f.btFilterSubString()->isChecked());

    QSpinBox* number = f.edNumber();
    QCOMPARE(number->minimum(), -99);
    QCOMPARE(number->maximum(), 9999);
    // The box spans -99 to 9999 and starts at 0, given as "0".
    QCOMPARE(f.numberText(), QStringLiteral("0"));
    // The timer is stopped first, so isActive afterwards shows that setValue started it.
    f.timer()->stop();
    number->setValue(2000);
    QVERIFY(f.timer()->isActive());
    QCOMPARE(f.numberText(), QStringLiteral("2000"));
    // The default comparison is "=".
    QCOMPARE(f.comparison(), QStringLiteral("="));
}

void MoviesPageTest::detailsFollowTheRow()
{
    MoviesRun run;
    QVERIFY(run.start());
    TMovieDetails* details = run.page()->details();
    const QStringList disk = run.dm().queryColumn(QStringLiteral("SELECT Id FROM Disks WHERE Name = 'Gamma disk'"));
    // The disk's row is located by Disks.Id. For it, Genres and the actors list are empty.
    QVERIFY(!disk.isEmpty() && run.dm().qwMovies->locate(QStringLiteral("Disks.Id"), disk.first()));
    QCOMPARE(details->valueText(QStringLiteral("Name")), QStringLiteral("Gamma disk"));
    QCOMPARE(details->valueText(QStringLiteral("Category")), QStringLiteral("Series"));
    QCOMPARE(details->valueText(QStringLiteral("Genres")), QString());
    QCOMPARE(run.dm().qwActors->recordCount(), 0);
    QVERIFY(run.goTo(QStringLiteral("Third movie")));
    QCOMPARE(details->valueText(QStringLiteral("Name")), QStringLiteral("Beta disk"));
    // The debtor: since when and who.
    QVERIFY(details->valueText(QStringLiteral("DateOfLoan")).endsWith(QStringLiteral(" Peter")));
    QVERIFY(run.stop());
}

void MoviesPageTest::descriptionReadOnlyOnItsTab()
{
    MoviesRun run;
    QVERIFY(run.start());
    TMovieDetails* details = run.page()->details();
    QVERIFY(run.goTo(QStringLiteral("Third movie")));
    // The description tab is not current, so the memo stays empty.
    QCOMPARE(details->dmMovInfo()->toPlainText(), QString());
    details->setCurrentWidget(details->findChild<QWidget*>(QStringLiteral("tsMovInfo")));
    // Once its tab is current, the memo loads the text written in start().
    QCOMPARE(details->dmMovInfo()->toPlainText(), QStringLiteral("A long story."));
    QVERIFY(run.goTo(QStringLiteral("First movie")));
    // Moving to another movie on that tab replaces the text; here it must be empty.
    QCOMPARE(details->dmMovInfo()->toPlainText(), QString());
    QVERIFY(run.goTo(QStringLiteral("Third movie")));
    // Leaving the Movies page empties the memo even though "Third movie" is still current.
    run.w().pageControl()->setCurrentWidget(run.w().disksPage());
    QCOMPARE(details->dmMovInfo()->toPlainText(), QString());
    QVERIFY(run.stop());
}

void MoviesPageTest::filterColumnAndSectionsKeptInSettings()
{
    // A plain SampleRun, with no mark or description added; only the page's layout is examined.
    SampleRun run;
    QVERIFY(run.start());
    TMoviesPage* page = run.w().moviesPage();
    run.w().pageControl()->setCurrentWidget(page);
    QVERIFY(page->paFilters()->isVisible());
    TMovieDetails* details = page->details();
    // By default the first details section is rolled out and the third is not.
    QVERIFY(details->section(0)->isRolledOut());
    QVERIFY(!details->section(2)->isRolledOut());
    // Both sections are toggled and the filter column is hidden. After stop and a new start, all
    // three must come back as they were left.
    details->section(0)->titleButton()->click();
    details->section(2)->titleButton()->click();
    page->btVisPanel()->click();
    QVERIFY(!page->paFilters()->isVisible());
    QVERIFY(run.stop());

    QVERIFY(run.start());
    page = run.w().moviesPage();
    run.w().pageControl()->setCurrentWidget(page);
    // The second start shows the hidden filter column and the toggled sections as the first run
    // left them.
    QVERIFY(!page->paFilters()->isVisible());
    QVERIFY(!page->details()->section(0)->isRolledOut());
    QVERIFY(page->details()->section(2)->isRolledOut());
    // The button shows the filter column again.
    page->btVisPanel()->click();
    QVERIFY(page->paFilters()->isVisible());
    QVERIFY(run.stop());
}

// Builds the QApplication these widget tests need and runs each private slot, letterButtons once
// for each row of its _data slot.
QTEST_MAIN(MoviesPageTest)
#include "gui_test_moviespage.moc"
