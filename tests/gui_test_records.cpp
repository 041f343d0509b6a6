// Commands given on one page about a record shown there: "Move to disk..." and the scan commands on the
// Movies page, a double click on a movie, the question before a delete, and opening catalogues (a file
// from anywhere, one named on the command line, one that cannot be opened).
#include "mainwindow_fixture.h"

#include "app/browse/diskfilterbar.h"
#include "app/browse/moviespage.h"
#include "app/cataloguecommands.h"
#include "app/dbgrid.h"
#include "app/diskcommands.h"
#include "app/diskspage.h"
#include "app/lists/fmlistdisk.h"
#include "app/media/fmchoosedir.h"
#include "app/media/scancommands.h"
#include "app/moviepanel.h"
#include "app/recordcommands.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

QString storedText(TdmSource& dm, const QString& sql)
{
    return dm.queryColumn(sql).value(0);
}

QString diskOf(TdmSource& dm, const QString& title)
{
    return storedText(dm, QStringLiteral("SELECT Disks.Name FROM Films JOIN Disks ON Disks.Id = Films.IdDisk "
                                         "WHERE NameMain = '%1'")
                              .arg(title));
}

void showMoviesPage(TfmDisks& w)
{
    w.pageControl()->setCurrentWidget(w.moviesPage());
    QVERIFY(w.isMoviesPageShown());
}

// Makes the all-movies row of this movie current, as a click on it does.
bool selectMovie(TfmDisks& w, TdmSource& dm, const QString& title)
{
    DBGrid* grid = w.moviesPage()->grAllMovie();
    for (int row = 0; row < dm.qwMovies->recordCount(); ++row)
        if (dm.qwMovies->value(row, QStringLiteral("NameMain")).toString() == title) {
            const QRect cell = grid->visualRect(grid->model()->index(row, 2));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            return dm.qwMovies->fieldText(QStringLiteral("NameMain")) == title;
        }
    return false;
}

// "List disks" answered with "OK" on the disk of this name.
std::function<bool(TfmListDisks&)> pickDisk(TdmSource& dm, const QString& name, int* asked)
{
    return [&dm, name, asked](TfmListDisks& list) {
        ++*asked;
        list.show();
        if (!QTest::qWaitForWindowExposed(&list))
            return false;
        if (!dm.qwListDisks->locate(QStringLiteral("Name"), name))
            return false;
        list.btOKClick();
        return list.result() == QDialog::Accepted;
    };
}

QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

} // namespace

class RecordsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void moveToDiskOnMoviesPage();
    void scanOnMoviesPageNamesDisk();
    void doubleClickShowsMovieInEditor();
    void deleteQuestionNamesWhatGoes_data();
    void deleteQuestionNamesWhatGoes();
    void filterListsKeepTheBinding();
    void failedOpenKeepsCatalogue_data();
    void failedOpenKeepsCatalogue();
    void openFileFromAnywhere();
    void startupFile_data();
    void startupFile();
};

// Checks that "Move to disk..." on the Movies page moves the movie selected there and not the one
// current on the Disks page. "Third movie" ends on Gamma disk, "First movie" stays on Alpha disk,
// and `asked` counts how often the disk list was shown.
void RecordsWindowTest::moveToDiskOnMoviesPage()
{
    SampleRun s;
    QVERIFY(s.start());
    TfmDisks& w = s.w();
    TdmSource& dm = s.dm();
    // "First movie" is current on the Disks page; "Third movie" is selected on the Movies page.
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    // A different movie is made current in tbMovies so that the later checks can tell which record
    // the command acted on.
    QVERIFY(dm.tbMovies->locate(QStringLiteral("NameMain"), QStringLiteral("First movie")));
    showMoviesPage(w);
    QVERIFY(selectMovie(w, dm, QStringLiteral("Third movie")));
    QAction* move = w.diskCommands()->acRemoveDisk();
    QVERIFY(move->isEnabled());
    int asked = 0;
    // The stub replaces the real "List disks" dialog, so nothing blocks. It answers OK on Gamma
    // disk and raises `asked`, which must read 1 after a single Ctrl+M.
    w.diskCommands()->chooseDisk = pickDisk(dm, QStringLiteral("Gamma disk"), &asked);
    // The test expects Ctrl+M on the all-movies grid to reach the move command. `asked` going from
    // 0 to 1 is what proves that it did.
    QTest::keyClick(w.moviesPage()->grAllMovie(), Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(asked, 1);
    // Any error message collected during the move fails the test, and the messages are joined one
    // per line into the failure text.
    QVERIFY2(s.log.errors.isEmpty(), qPrintable(s.log.errors.join(u'\n')));
    QCOMPARE(diskOf(dm, QStringLiteral("Third movie")), QStringLiteral("Gamma disk"));
    QCOMPARE(diskOf(dm, QStringLiteral("First movie")), QStringLiteral("Alpha disk"));
    // The Movies page still shows the moved movie, selected, on its new disk.
    QVERIFY(w.isMoviesPageShown());
    QCOMPARE(dm.qwMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Third movie"));
    // In qwMovies the "Name" column holds the disk of each row, so this proves the row was
    // refreshed with its new disk.
    QCOMPARE(dm.qwMovies->fieldText(QStringLiteral("Name")), QStringLiteral("Gamma disk"));

    // The row of a disk without movies holds no movie to move: the command is greyed and Ctrl+M does
    // nothing.
    for (int row = 0; row < dm.qwMovies->recordCount(); ++row)
        if (dm.qwMovies->value(row, QStringLiteral("Films.Id")).isNull())
            dm.qwMovies->moveTo(row);
    // The loop above stops on the last row whose Films.Id is null, a disk row with no movie. This
    // check fails if the sample held no such row.
    QVERIFY(dm.qwMovies->fieldValue(QStringLiteral("Films.Id")).isNull());
    QVERIFY(!move->isEnabled());
    QTest::keyClick(w.moviesPage()->grAllMovie(), Qt::Key_M, Qt::ControlModifier);
    // `asked` is still 1, so the greyed command's shortcut did not reach the disk chooser.
    QCOMPARE(asked, 1);
    QVERIFY(s.stop());
}

// Each folder dialog is answered by recording its title and returning false, so every scan stops
// before any folder is read. Three commands give three titles in the order they were triggered.
void RecordsWindowTest::scanOnMoviesPageNamesDisk()
{
    SampleRun s;
    QVERIFY(s.start());
    TfmDisks& w = s.w();
    TdmSource& dm = s.dm();
    QStringList titles;
    w.scanCommands()->chooseFolder = [&titles](TfmChooseDir& dialog) {
        titles << dialog.windowTitle();
        return false;
    };
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
    // On the Disks page the disk is in sight: the dialog keeps its title.
    w.scanCommands()->acScanDisk()->trigger();
    showMoviesPage(w);
    QVERIFY(selectMovie(w, dm, QStringLiteral("First movie")));
    // The selected row is "First movie", which lies on Alpha disk. Yet the expected title names
    // disk 2 "Beta disk", the disk current in tbDisks.
    w.scanCommands()->acScanDisk()->trigger();
    w.scanCommands()->acAddDisk()->trigger();
    // The wizard's disk takes the first number the catalogue does not hold: 0 beside 1, 2 and 3.
    QCOMPARE(titles, (QStringList{QStringLiteral("Indicate initial searching path"),
                                  QStringLiteral("Scan into disk 2 \"Beta disk\": choose the folder to read"),
                                  QStringLiteral("Add disk 0 (wizard): choose the folder to read")}));
    QVERIFY2(s.log.errors.isEmpty(), qPrintable(s.log.errors.join(u'\n')));
    QVERIFY(s.stop());
}

// A single click first makes the row current, then the double click switches to the Disks page.
// There tbDisks moves from Alpha disk to the movie's disk, Beta disk, and tbMovies moves to the
// movie itself.
void RecordsWindowTest::doubleClickShowsMovieInEditor()
{
    SampleRun s;
    QVERIFY(s.start());
    TfmDisks& w = s.w();
    TdmSource& dm = s.dm();
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    showMoviesPage(w);
    DBGrid* grid = w.moviesPage()->grAllMovie();
    int row = -1;
    // There is no break, so the last row with that title wins. The sample holds each title once.
    for (int r = 0; r < dm.qwMovies->recordCount(); ++r)
        if (dm.qwMovies->value(r, QStringLiteral("NameMain")).toString() == QLatin1String("Third movie"))
            row = r;
    QVERIFY(row >= 0);
    const QRect cell = grid->visualRect(grid->model()->index(row, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // QTRY_VERIFY keeps processing events until the condition holds or its timeout passes, because
    // the page switch and the focus change arrive through the event loop.
    QTRY_VERIFY(!w.isMoviesPageShown());
    QCOMPARE(dm.tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Beta disk"));
    QCOMPARE(dm.tbMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Third movie"));
    DBGrid* movies = w.disksPage()->moviePanel()->grMovies();
    QTRY_VERIFY(movies->hasFocus());
    // The movie grid's current row must match the record tbMovies is on, so the grid and its table
    // agree on the same movie.
    QCOMPARE(movies->currentIndex().row(), dm.tbMovies->recNo());
    // With the movie grid focused, the window's bound source is dsMovies. The record commands then
    // act on movies.
    QCOMPARE(w.boundSource(), dm.dsMovies);
    QVERIFY(s.stop());
}

// Each row is one delete case. `count` is SQL counting the table the delete reaches, and `before`
// and `after` are its value after answering No and Yes. For example, Alpha disk holds 2 of the 3
// films, so Yes leaves 3 − 2 = 1 film.
void RecordsWindowTest::deleteQuestionNamesWhatGoes_data()
{
    QTest::addColumn<QString>("grid"); // the list that has the focus
    QTest::addColumn<QString>("disk");
    QTest::addColumn<QString>("movie");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("count"); // what Yes deletes
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("disk with movies") << "grDisks" << "Alpha disk" << ""
                                      << "Delete disk 1 \"Alpha disk\" and its 2 movies?"
                                      << "SELECT count(*) FROM Films" << 3 << 1;
    QTest::newRow("disk with a movie") << "grDisks" << "Beta disk" << ""
                                       << "Delete disk 2 \"Beta disk\" and its movie \"Third movie\"?"
                                       << "SELECT count(*) FROM Disks" << 3 << 2;
    QTest::newRow("disk without movies") << "grDisks" << "Gamma disk" << "" << "Delete disk 3 \"Gamma disk\"?"
                                         << "SELECT count(*) FROM Disks" << 3 << 2;
    QTest::newRow("movie") << "grMovies" << "Alpha disk" << "Second movie" << "Delete the movie \"Second movie\"?"
                           << "SELECT count(*) FROM Films" << 3 << 2;
    // The sample holds no role, so the test itself inserts the one role that `before` = 1 counts.
    QTest::newRow("role") << "grRoles" << "Alpha disk" << "First movie"
                          << "Delete the actor \"Anna Petrova\" from the movie \"First movie\"?"
                          << "SELECT count(*) FROM Roles" << 1 << 0;
}

// Every row runs twice, each time in a fresh sample: first answering No, then Yes. The question
// text must be the same both times; only the stored count differs.
void RecordsWindowTest::deleteQuestionNamesWhatGoes()
{
    QFETCH(QString, grid);
    QFETCH(QString, disk);
    QFETCH(QString, movie);
    QFETCH(QString, question);
    QFETCH(QString, count);
    QFETCH(int, before);
    QFETCH(int, after);
    for (const bool yes : {false, true}) {
        SampleRun s;
        // s.log.answer is the reply given to the delete question.
        s.log.answer = yes;
        QVERIFY(s.start());
        TfmDisks& w = s.w();
        TdmSource& dm = s.dm();
        QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), disk));
        if (!movie.isEmpty())
            QVERIFY(dm.tbMovies->locate(QStringLiteral("NameMain"), movie));
        // The role is posted into tbRoles while the located movie is current, so it belongs to
        // "First movie" as the expected question says.
        if (grid == QLatin1String("grRoles")) {
            dm.tbRoles->insert();
            dm.tbRoles->setFieldValue(QStringLiteral("NameAct"), QStringLiteral("Anna Petrova"));
            dm.tbRoles->post();
        }
        // The `grid` column holds an object name, and the widget is found by that name among the
        // window's children.
        auto* list = w.findChild<DBGrid*>(grid);
        QVERIFY(list);
        // Focus chooses the list that the generic delete works on. QTRY waits because the focus
        // change is delivered through events.
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        action(w, "acDataSetDelete")->trigger();
        QCOMPARE(s.log.questions, QStringList{question});
        QVERIFY2(s.log.errors.isEmpty(), qPrintable(s.log.errors.join(u'\n')));
        // With No the count keeps `before`; with Yes it must reach `after`.
        QCOMPARE(storedText(dm, count).toInt(), yes ? after : before);
        QVERIFY(s.stop());
    }
}

// Giving focus to the filter bar's category combo leaves the bound source on dsDisks. Delete then
// still asks about Alpha disk, and answering No keeps it.
void RecordsWindowTest::filterListsKeepTheBinding()
{
    // The disk filter's lists belong to no grid: the record commands stay with the disks, and the
    // question says so.
    SampleRun s;
    s.log.answer = false;
    QVERIFY(s.start());
    TfmDisks& w = s.w();
    TdmSource& dm = s.dm();
    w.disksPage()->grDisks()->setFocus();
    QTRY_COMPARE(w.boundSource(), dm.dsDisks);
    // The category filter is ticked before "Movies" is chosen in its combo.
    w.filterBar()->chFilterCategory()->click();
    QComboBox* categories = w.filterBar()->cbCategory();
    categories->setCurrentIndex(categories->findText(QStringLiteral("Movies")));
    categories->setFocus();
    QTRY_VERIFY(w.filterBar()->cbCategory()->hasFocus());
    // Focus is now in the combo, but the binding has not moved away from dsDisks.
    QCOMPARE(w.boundSource(), dm.dsDisks);
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    action(w, "acDataSetDelete")->trigger();
    QCOMPARE(s.log.questions, QStringList{QStringLiteral("Delete disk 1 \"Alpha disk\" and its 2 movies?")});
    QVERIFY(s.stop());
}

void RecordsWindowTest::failedOpenKeepsCatalogue_data()
{
    QTest::addColumn<bool>("moviesPage");
    QTest::newRow("on the Disks page") << false;
    QTest::newRow("on the Movies page") << true;
}

// A failed open must leave the running catalogue as it was: still connected, same path in status
// panel 3, same page, same current disk, and the same Open menu tick. It must also stay writable
// afterwards.
void RecordsWindowTest::failedOpenKeepsCatalogue()
{
    QFETCH(bool, moviesPage);
    SampleRun s;
    QVERIFY(s.start());
    TfmDisks& w = s.w();
    TdmSource& dm = s.dm();
    const QString sample = dm.cataloguePath();
    const QString bad = s.env.baseFolder() + QStringLiteral("broken.rnk");
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 200 copies of a 26-byte text record give a 5200-byte file. It is not empty, yet it is
        // not a catalogue.
        f.write(QByteArray("Title;Year\r\nSolaris;1972\r\n").repeated(200));
    }
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
    if (moviesPage)
        showMoviesPage(w);

    QVERIFY(!w.OpenCatalogue(bad));
    QCOMPARE(s.log.errors.size(), 1);
    QVERIFY2(s.log.errors.first().contains(QLatin1String("not a catalogue")), qPrintable(s.log.errors.first()));
    QVERIFY(dm.isConnected());
    QCOMPARE(dm.cataloguePath(), sample);
    QCOMPARE(w.statusText(3), sample);
    QCOMPARE(w.isMoviesPageShown(), moviesPage);
    QCOMPARE(dm.tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Beta disk"));
    // The Open menu still ticks the open catalogue.
    for (QAction* entry : w.openMenu()->actions())
        QCOMPARE(entry->isChecked(), entry->data().toString() == QLatin1String("sample.rnk"));
    if (moviesPage) {
        // Its rows and count are there: three movies and the disk without one.
        QCOMPARE(dm.qwMovies->recordCount(), 4);
        QCOMPARE(w.statusText(1), QStringLiteral("4"));
        // The test goes back to the Disks page so that grDisks can take focus and the record
        // commands bind to disks.
        w.pageControl()->setCurrentWidget(w.disksPage());
    }

    // And it works: a disk added through the record commands is stored.
    w.disksPage()->grDisks()->setFocus();
    QTRY_COMPARE(w.boundSource(), dm.dsDisks);
    action(w, "acDataSetInsert")->trigger();
    dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Delta disk"));
    action(w, "acDataSetPost")->trigger();
    QCOMPARE(s.log.errors.size(), 1);
    // The run is stopped before the catalogue file is read back with diskNames(), so the check
    // sees what was stored on disk.
    QVERIFY(s.stop());
    QVERIFY(diskNames(sample).contains(QStringLiteral("Delta disk")));
}

// A copy of the sample outside the Base folder is opened with "Open file...", with the file
// chooser stubbed. An empty string stands for Cancel, and a path opens that file.
void RecordsWindowTest::openFileFromAnywhere()
{
    SampleRun s;
    QVERIFY(s.start());
    TfmDisks& w = s.w();
    TdmSource& dm = s.dm();
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(QStringLiteral("Lent out.rnk"));
    // The copy is made from the running catalogue's own file, so the opened file holds the same
    // three disks.
    QVERIFY(QFile::copy(dm.cataloguePath(), other));
    // Database > "Open file...", after the Open menu.
    auto* menu = w.findChild<QMenu*>(QStringLiteral("miDatabase"));
    QAction* openFile = w.catalogueCommands()->acOpenFile();
    QCOMPARE(openFile->text(), QStringLiteral("Open &file..."));
    QCOMPARE(openFile->shortcut(), QKeySequence(QKeySequence::Open));
    const QList<QAction*> entries = menu->actions();
    // In the Database menu, "Open file..." must come directly after the Open submenu's entry.
    QCOMPARE(entries.indexOf(openFile), entries.indexOf(w.openMenu()->menuAction()) + 1);

    int asked = 0;
    // [&] captures `asked` by reference, so both stubs add to the same counter, which reaches 2.
    w.catalogueCommands()->chooseCatalogueFile = [&](QWidget*) {
        ++asked;
        return QString();
    };
    openFile->trigger(); // Cancel changes nothing
    QCOMPARE(dm.cataloguePath(), s.env.baseFolder() + QStringLiteral("sample.rnk"));
    w.catalogueCommands()->chooseCatalogueFile = [&](QWidget*) {
        ++asked;
        return other;
    };
    openFile->trigger();
    QCOMPARE(asked, 2);
    QVERIFY2(s.log.errors.isEmpty(), qPrintable(s.log.errors.join(u'\n')));
    QCOMPARE(dm.cataloguePath(), other);
    QCOMPARE(w.statusText(3), other);
    QCOMPARE(dm.tbDisks->recordCount(), 3);
    // No entry of the Base folder is ticked, and the next start still opens the Base folder's choice.
    for (QAction* entry : w.openMenu()->actions())
        QVERIFY(!entry->isChecked());
    // The stored Base choice under "fmDisks" is still sample.rnk after the other file was opened.
    QCOMPARE(dm.settings().readString(QStringLiteral("fmDisks"), QStringLiteral("Base")), QStringLiteral("sample.rnk"));
    QVERIFY(s.stop());
}

void RecordsWindowTest::startupFile_data()
{
    QTest::addColumn<bool>("good");
    QTest::newRow("a catalogue") << true;
    QTest::newRow("a file that is no catalogue") << false;
}

// The test builds its own environment instead of using SampleRun, because the startup file must be
// set before the window is shown. The given file is either a copy of the RN_TEMPLATE file or a
// short text file.
void RecordsWindowTest::startupFile()
{
    // `reelnook FILE`: the file given opens instead of the stored choice; one that cannot be opened is
    // told, and the stored choice opens.
    QFETCH(bool, good);
    TestEnv env;
    MessageLog log;
    const QString stored = env.newCatalogue(QStringLiteral("sample"));
    fillSample(stored);
    QTemporaryDir elsewhere;
    const QString given = elsewhere.filePath(QStringLiteral("given.rnk"));
    if (good) {
        QVERIFY(QFile::copy(QStringLiteral(RN_TEMPLATE), given));
    } else {
        QFile f(given);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a catalogue at all");
    }
    TdmSource dm;
    // The data module reads its settings before the window is built, as a real start does.
    dm.settings().load(AppPaths::settingsFile());
    {
        TfmDisks w(dm);
        // The current directory is set to the temporary folder, so the relative name "given.rnk"
        // resolves to that folder's file.
        QDir::setCurrent(elsewhere.path());
        w.setStartupFile(QStringLiteral("given.rnk")); // relative to the folder the program starts in
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // qWaitFor polls isStarted() while processing events, and fails only when its default
        // timeout runs out.
        QVERIFY(QTest::qWaitFor([&w] { return w.isStarted(); }));
        QVERIFY(dm.isConnected());
        QCOMPARE(dm.cataloguePath(), good ? given : stored);
        QCOMPARE(log.errors.size(), good ? 0 : 1);
        // The template copy holds no disks, so 0 proves the given file is open. The stored sample
        // holds 3 disks.
        QCOMPARE(dm.tbDisks->recordCount(), good ? 0 : 3);
        w.close();
    }
    // The current directory is moved out of `elsewhere` before that folder is removed at the end
    // of the function. The window's block has already closed by then.
    QDir::setCurrent(QDir::tempPath());
}

QTEST_MAIN(RecordsWindowTest)
#include "gui_test_records.moc"
