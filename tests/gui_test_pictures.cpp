/*
 * Drives the main window on the sample catalogue through its movie picture tab, its play command,
 * its column chooser and its move-to-another-disk command. Run extends SampleRun: begin() makes a
 * scans folder, starts the window and swaps the real file opener for a recorder. Its helpers
 * create picture and movie files, store a picture name on the current movie and read back what the
 * catalogue really holds. Each test replaces one command's hook (chooseFile, chooseDisk or
 * showChooser) with a lambda that answers the dialog in its place, then checks the widgets, the
 * data sets' state, the files on disk and the log's errors and warnings.
 */
#include "app/dbgrid.h"
#include "app/browse/moviedetails.h"
#include "app/browse/moviespage.h"
#include "app/diskcommands.h"
#include "app/diskspage.h"
#include "app/lists/columncommands.h"
#include "app/lists/fmlistdisk.h"
#include "app/lists/fmvisiblecol.h"
#include "app/media/picturebox.h"
#include "app/media/picturecommands.h"
#include "app/moviepanel.h"
#include "mainwindow_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// The sample collection in the main window, with pictures to choose from and a pictures folder.
struct Run : SampleRun
{
    // Folder under the test root where pictures and movie files are made before being offered to
    // the program; it ends with a slash, so a bare file name can be appended.
    QString scans;
    // The program's pictures folder, read from AppPaths before the window starts; stored picture
    // names are looked up here by the assertions.
    QString images;
    // Every path handed to the openFile hook, in call order; playMovie compares it with the one
    // file it expects to be played.
    QStringList opened;

    // The scans folder is made first, and the hook is replaced only after start(), because
    // pictures() reaches the commands through the window; if start() fails the hook stays the
    // program's own.
    bool begin()
    {
        scans = env.root() + QStringLiteral("/scans/");
        QDir().mkpath(scans);
        images = AppPaths::imagesFolder();
        if (!start())
            return false;
        // Answering true reports the file as opened, so no outside player starts and the test only
        // sees which path was asked for.
        pictures()->openFile = [this](const QString& path) {
            opened << path;
            return true;
        };
        return true;
    }
    TMoviePanel* panel() { return w().disksPage()->moviePanel(); }
    TPictureCommands* pictures() { return panel()->pictures(); }
    TMovieDetails* details() { return w().moviesPage()->details(); }
    // Writes a solid-colour PNG into scans and returns its full path; the format is given as "PNG"
    // explicitly, so the name's extension (even "Cover.PNG") does not choose it. The 8×6 default
    // is the 4:3 shape that pictureLoadedOnlyOnItsTab checks after scaling.
    QString picture(const QString& name, const QColor& colour, const QSize& size = {8, 6})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = scans + name;
        image.save(path, "PNG");
        return path;
    }
    void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives the current movie of the disk a stored picture name.
    void setImage(const QString& name)
    {
        // Edit, set and post in one go, so the name is in the catalogue at once and the picture
        // box reacts to the changed row.
        dm().tbMovies->edit();
        dm().tbMovies->setFieldValue(QStringLiteral("Image"), name);
        dm().tbMovies->post();
    }
    void showPictureTab() { panel()->pcFilms()->setCurrentWidget(panel()->tsPicture()); }
    void showMoviesPage() { w().pageControl()->setCurrentWidget(w().moviesPage()); }
    void showDisksPage() { w().pageControl()->setCurrentWidget(w().disksPage()); }
    // Reads the field straight from the Films table, not from the data sets, so it shows only what
    // was posted; the title goes inside single quotes in the SQL, so it must hold none, and a
    // missing row gives an empty string.
    QString stored(const QString& title, const QString& field)
    {
        return dm().queryColumn(QStringLiteral("SELECT %1 FROM Films WHERE NameMain = '%2'").arg(field, title)).value(0);
    }
    // The disk list query's values for one column in the list's current row order, which is how
    // the sort tests see the order.
    QStringList listColumn(const QString& field)
    {
        return dm().qwListDisks->columnValues(field);
    }
};

} // namespace

// The picture tab of the movie editor and of the Movies page, playing a movie, the column chooser, and
// moving a movie to another disk.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void addAndRemovePicture();
    void pictureLoadedOnlyOnItsTab();
    void unreadablePictureKeepsTheBox();
    void moviesPagePicture();
    // Rows for playMovie; each case is run on both pages, giving eight rows named with their page.
    void playMovie_data();
    void playMovie();
    void columnChooserCloseBoxApplies();
    void columnChooserOrderAndMenus();
    void hiddenColumnKeptAfterRestart();
    void moveToDisk();
    void moveToSameDiskPostsUnchangedRow();
    void listDisksSortOrder();
};

void TestPictures::addAndRemovePicture()
{
    Run r;
    QVERIFY(r.begin());
    r.showPictureTab();
    // The open dialog offers the pictures the program shows, and no metafiles it could not show.
    const QString filter = TPictureCommands::fileFilter();
    QVERIFY2(filter.contains(QLatin1String("*.png")) && filter.contains(QLatin1String("*.JPG")), qPrintable(filter));
    QVERIFY2(!filter.contains(QLatin1String("wmf"), Qt::CaseInsensitive), qPrintable(filter));
    QVERIFY2(!filter.contains(QLatin1String("emf"), Qt::CaseInsensitive), qPrintable(filter));
    QVERIFY(r.dm().tbMovies->locate(QStringLiteral("NameMain"), QStringLiteral("First movie")));
    const QString id = r.dm().tbMovies->fieldText(QStringLiteral("Id"));
    const QString chosen = r.picture(QStringLiteral("Cover.PNG"), Qt::green);
    r.pictures()->chooseFile = [&](QWidget*) { return chosen; };

    r.pictures()->btAddPicture()->click();
    // The test expects the stored name to be built from the title in lower case with an
    // underscore, the movie's Id and the chosen file's extension as it was: with Id 1, "Cover.PNG"
    // becomes "first_movie_1.PNG", copied into the pictures folder.
    const QString name = QStringLiteral("first_movie_") + id + QStringLiteral(".PNG");
    QCOMPARE(r.panel()->deImage()->text(), name);
    QVERIFY(QFileInfo::exists(r.images + name));
    QCOMPARE(r.panel()->imMovie()->shownFile(), r.images + name);
    // The button only changes the row, leaving the movie in Edit; the catalogue has nothing until
    // the post below.
    QCOMPARE(r.dm().tbMovies->state(), DataSetState::Edit);
    QCOMPARE(QApplication::focusWidget(), r.panel()->deImage());
    // Applied by the editor's commands, not by the button.
    QCOMPARE(r.stored(QStringLiteral("First movie"), QStringLiteral("Image")), QString());
    r.dm().tbMovies->post();
    QCOMPARE(r.stored(QStringLiteral("First movie"), QStringLiteral("Image")), name);

    // Cancelled dialog: nothing changes.
    r.pictures()->chooseFile = [](QWidget*) { return QString(); };
    r.pictures()->btAddPicture()->click();
    QCOMPARE(r.dm().tbMovies->state(), DataSetState::Browse);

    // Deleting the picture and cancelling keeps the picture and its file.
    r.pictures()->btDelPicture()->click();
    QCOMPARE(r.panel()->deImage()->text(), QString());
    // Cancel brings the old name back; processEvents lets queued reactions run before the file is
    // checked, so a deletion would have happened by then.
    r.dm().tbMovies->cancel();
    QCoreApplication::processEvents();
    QVERIFY(QFileInfo::exists(r.images + name));
    QCOMPARE(r.panel()->deImage()->text(), name);

    // The file goes only once the movie is saved without it.
    r.pictures()->btDelPicture()->click();
    QCOMPARE(r.panel()->deImage()->text(), QString());
    QVERIFY(!r.panel()->imMovie()->hasPicture());
    // With the events processed the file is still there: removing the name only marks it, and the
    // file is deleted after the post.
    QCoreApplication::processEvents();
    QVERIFY(QFileInfo::exists(r.images + name));
    r.dm().tbMovies->post();
    QCoreApplication::processEvents();
    QVERIFY(!QFileInfo::exists(r.images + name));
    QCOMPARE(r.stored(QStringLiteral("First movie"), QStringLiteral("Image")), QString());

    // A picture whose file is already gone: the name is emptied, nothing is said.
    r.setImage(QStringLiteral("gone.jpg"));
    r.pictures()->btDelPicture()->click();
    QCOMPARE(r.dm().tbMovies->fieldText(QStringLiteral("Image")), QString());
    QVERIFY2(r.log.errors.isEmpty(), qPrintable(r.log.errors.join(QLatin1Char('\n'))));
}

void TestPictures::pictureLoadedOnlyOnItsTab()
{
    Run r;
    QVERIFY(r.begin());
    // setImage stores only a name, looked up in the pictures folder, so the scans are copied there
    // under those names.
    QFile::copy(r.picture(QStringLiteral("a.png"), Qt::red), r.images + QStringLiteral("first.png"));
    QFile::copy(r.picture(QStringLiteral("b.png"), Qt::blue), r.images + QStringLiteral("second.png"));
    TDataSet* movies = r.dm().tbMovies;
    movies->first();
    r.setImage(QStringLiteral("first.png"));
    movies->next();
    r.setImage(QStringLiteral("second.png"));

    // The "Information" tab: moving between movies loads no picture, though the name follows.
    r.panel()->pcFilms()->setCurrentIndex(0);
    movies->first();
    QCOMPARE(r.panel()->deImage()->text(), QStringLiteral("first.png"));
    QVERIFY(!r.panel()->imMovie()->hasPicture());
    // "Picture" loads the current one.
    r.showPictureTab();
    QCOMPARE(r.panel()->imMovie()->shownFile(), r.images + QStringLiteral("first.png"));
    movies->next();
    QCOMPARE(r.panel()->imMovie()->shownFile(), r.images + QStringLiteral("second.png"));
    // The picture fits the box, keeping its proportions.
    const QPixmap shown = r.panel()->imMovie()->pixmap();
    QVERIFY(!shown.isNull());
    // The 8×6 picture has a ratio of 1.333; 0.05 allows for rounding when it is scaled to the
    // box's size.
    QVERIFY(qAbs(double(shown.width()) / shown.height() - 8.0 / 6.0) < 0.05);
    // A disk without pictures clears the box.
    QVERIFY(r.dm().tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
    // No picture was set on Beta disk's movies here, so changing disk empties the box instead of
    // keeping the last picture.
    QVERIFY(!r.panel()->imMovie()->hasPicture());
    // While the Movies page shows, the editor's picture is not read; back on the Disks page it is.
    r.showMoviesPage();
    QVERIFY(r.dm().tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    movies->first();
    // First movie does have first.png, so the empty box shows the editor skips loading while its
    // page is hidden.
    QVERIFY(!r.panel()->imMovie()->hasPicture());
    // Coming back, the disks page takes the movie of the list.
    QVERIFY(r.dm().qwMovies->locate(
        QStringLiteral("Films.Id"),
        r.dm().queryColumn(QStringLiteral("SELECT Id FROM Films WHERE NameMain = 'First movie'")).value(0)));
    r.showDisksPage();
    QCOMPARE(r.panel()->imMovie()->shownFile(), r.images + QStringLiteral("first.png"));
    QVERIFY2(r.log.errors.isEmpty(), qPrintable(r.log.errors.join(QLatin1Char('\n'))));
}

void TestPictures::unreadablePictureKeepsTheBox()
{
    Run r;
    QVERIFY(r.begin());
    QFile::copy(r.picture(QStringLiteral("a.png"), Qt::red), r.images + QStringLiteral("first.png"));
    r.write(r.images + QStringLiteral("broken.jpg"), "no picture in here");
    TDataSet* movies = r.dm().tbMovies;
    movies->first();
    r.setImage(QStringLiteral("first.png"));
    movies->next();
    r.setImage(QStringLiteral("broken.jpg"));
    movies->first();
    r.showPictureTab();
    QCOMPARE(r.panel()->imMovie()->shownFile(), r.images + QStringLiteral("first.png"));
    // Cleared so the count below holds only the report about the broken file.
    r.log.errors.clear();
    movies->next();
    // QTRY_COMPARE keeps processing events until the report arrives or the wait times out, since
    // it may come after the row change returns.
    QTRY_COMPARE(r.log.errors.size(), 1);
    QVERIFY(r.log.errors.first().contains(QStringLiteral("broken.jpg")));
    // After a failed load the box keeps the picture it had rather than going blank.
    QCOMPARE(r.panel()->imMovie()->shownFile(), r.images + QStringLiteral("first.png"));
    QVERIFY(r.panel()->imMovie()->hasPicture());
    // A format the program cannot read says so.
    r.write(r.images + QStringLiteral("drawing.wmf"), QByteArray("\xd7\xcd\xc6\x9a", 4));
    // Setting the name on the current movie reloads the box, which reports a second error for this
    // file.
    r.setImage(QStringLiteral("drawing.wmf"));
    QTRY_COMPARE(r.log.errors.size(), 2);
    QVERIFY(r.log.errors.last().contains(QStringLiteral("unsupported picture format")));
    QVERIFY(r.panel()->imMovie()->hasPicture());
}

void TestPictures::moviesPagePicture()
{
    Run r;
    QVERIFY(r.begin());
    QFile::copy(r.picture(QStringLiteral("a.png"), Qt::red), r.images + QStringLiteral("third.png"));
    // Beta disk's current movie is Third movie, so setImage puts the name on it.
    QVERIFY(r.dm().tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
    r.setImage(QStringLiteral("third.png"));
    r.showMoviesPage();
    auto* box = r.details()->imTwoMovie();
    // The current movie (Third movie) on the "Information" tab: no picture read.
    QCOMPARE(r.dm().qwMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Third movie"));
    QCOMPARE(r.details()->dtPicture()->text(), QStringLiteral("third.png"));
    QVERIFY(!box->hasPicture());
    // Only the switch to the picture tab makes the box read the file.
    r.details()->setCurrentWidget(r.details()->tsMovImage());
    QCOMPARE(box->shownFile(), r.images + QStringLiteral("third.png"));
    QVERIFY(r.dm().qwMovies->locate(
        QStringLiteral("Films.Id"),
        r.dm().queryColumn(QStringLiteral("SELECT Id FROM Films WHERE NameMain = 'First movie'")).value(0)));
    // First movie has no picture in this test, so both the name and the box are emptied by the row
    // change.
    QCOMPARE(r.details()->dtPicture()->text(), QString());
    QVERIFY(!box->hasPicture());
}

void TestPictures::playMovie_data()
{
    QTest::addColumn<bool>("moviesPage");
    QTest::addColumn<QString>("pathFile"); // "<scans>" stands for the folder of the test's files
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("plays");
    QTest::addColumn<QString>("warning"); // the message when it does not play: the path it tried

    for (bool movies : {false, true}) {
        const char* page = movies ? "Movies page: " : "Disks page: ";
        QTest::addRow("%sempty path and name", page)
            << movies << QString() << QString() << false << QStringLiteral("File not found: the movie names no file.");
        QTest::addRow("%sfile there", page)
            << movies << QStringLiteral("<scans>") << QStringLiteral("film one.avi") << true << QString();
        QTest::addRow("%sfile not there", page) << movies << QStringLiteral("<scans>") << QStringLiteral("gone.avi")
                                                << false << QStringLiteral("File not found: \"<scans>gone.avi\"");
        QTest::addRow("%sfolder without name", page)
            << movies << QStringLiteral("<scans>") << QString() << false << QStringLiteral("File not found: \"<scans>\"");
    }
}

void TestPictures::playMovie()
{
    QFETCH(bool, moviesPage);
    QFETCH(QString, pathFile);
    QFETCH(QString, fileName);
    QFETCH(bool, plays);
    QFETCH(QString, warning);
    Run r;
    QVERIFY(r.begin());
    // The one movie file that exists; the "file not there" row names a file that is never written.
    r.write(r.scans + QStringLiteral("film one.avi"), "video");
    // Both the path and the expected warning use the real scans folder, so the message can be
    // compared word for word.
    pathFile.replace(QStringLiteral("<scans>"), r.scans);
    warning.replace(QStringLiteral("<scans>"), r.scans);
    TDataSet* movies = r.dm().tbMovies;
    QVERIFY(movies->locate(QStringLiteral("NameMain"), QStringLiteral("Second movie")));
    movies->edit();
    movies->setFieldValue(QStringLiteral("PathFile"), pathFile);
    movies->setFieldValue(QStringLiteral("FileName"), fileName);
    // Posted so the Movies page's query, read after this, holds the new path and name.
    movies->post();
    if (moviesPage) {
        r.showMoviesPage();
        QCOMPARE(r.dm().qwMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Second movie"));
        // The disk's current movie is another one now: the list's row is the one played.
        movies->first();
        QVERIFY(movies->fieldText(QStringLiteral("NameMain")) != QStringLiteral("Second movie"));
    }
    QAction* play = r.pictures()->acPlayMovie();
    // The action is enabled even when the movie names no file; that case logs a warning instead of
    // opening anything.
    QVERIFY(play->isEnabled());
    play->trigger();
    if (plays) {
        QCOMPARE(r.opened, QStringList{r.scans + QStringLiteral("film one.avi")});
        QVERIFY(r.log.warnings.isEmpty());
    } else {
        QVERIFY(r.opened.isEmpty());
        QCOMPARE(r.log.warnings, QStringList{warning});
    }
}

void TestPictures::columnChooserCloseBoxApplies()
{
    Run r;
    QVERIFY(r.begin());
    DBGrid* grid = r.w().disksPage()->grDisks();
    QVERIFY(!grid->isColumnHidden(1));
    QStringList captions;
    // The hook is given the chooser in place of showing it; here it is shown for real so the close
    // box path is taken.
    r.w().columnCommands()->showChooser = [&](TfmColumn& chooser) {
        for (QCheckBox* box : chooser.checkBoxes())
            captions << box->text();
        chooser.checkBoxes()[1]->setChecked(false); // "Name"
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        // Closing with the close box still applies the cleared "Name" box.
        chooser.close(); // the close box
    };
    r.w().columnCommands()->acSelColumnDisks()->trigger();
    QCOMPARE(captions.value(0), QStringLiteral("Nr"));
    QCOMPARE(captions.value(1), QStringLiteral("Name"));
    // One box for each of the grid's model columns.
    QCOMPARE(captions.size(), grid->model()->columnCount());
    QVERIFY(grid->isColumnHidden(1));
    QVERIFY(!grid->isColumnHidden(0));

    // Every box cleared hides every column; checked again, they show again.
    r.w().columnCommands()->showChooser = [](TfmColumn& chooser) {
        for (QCheckBox* box : chooser.checkBoxes())
            box->setChecked(false);
        // Rejected, yet every column is expected hidden, so boxes take effect as they change, not
        // on accept.
        chooser.reject();
    };
    r.w().columnCommands()->acSelColumnDisks()->trigger();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        QVERIFY(grid->isColumnHidden(c));
    r.w().columnCommands()->showChooser = [](TfmColumn& chooser) {
        for (QCheckBox* box : chooser.checkBoxes())
            box->setChecked(true);
        chooser.accept();
    };
    r.w().columnCommands()->acSelColumnDisks()->trigger();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        QVERIFY(!grid->isColumnHidden(c));
    // A column shown again gets a width above zero, not a zero-width column that only counts as
    // visible.
    QVERIFY(grid->columnWidth(1) > 0);
}

void TestPictures::columnChooserOrderAndMenus()
{
    Run r;
    QVERIFY(r.begin());
    TColumnCommands* commands = r.w().columnCommands();
    auto* menu = commands->miColumns();
    QAction* moviesEntry = menu->findChild<QAction*>(QStringLiteral("miColumnsMovies"));
    QVERIFY(moviesEntry);
    // On the Disks page "Movies" is greyed.
    QVERIFY(commands->acSelColumnDisks()->isEnabled());
    QVERIFY(!commands->acSelColumnFilms()->isEnabled());
    QVERIFY(!moviesEntry->isEnabled());
    r.showMoviesPage();
    QVERIFY(commands->acSelColumnFilms()->isEnabled());
    QVERIFY(moviesEntry->isEnabled());

    // A column moved in the grid is listed at its new place; its box still stands for it.
    DBGrid* grid = r.w().moviesPage()->grAllMovie();
    QHeaderView* header = grid->horizontalHeader();
    // Title of the last logical column, which moveSection then puts at visual position 0.
    const QString lastTitle = grid->model()->headerData(grid->model()->columnCount() - 1, Qt::Horizontal).toString();
    header->moveSection(grid->model()->columnCount() - 1, 0);
    commands->showChooser = [&](TfmColumn& chooser) {
        // The chooser lists columns in their visual order, so the moved column's box comes first.
        QCOMPARE(chooser.checkBoxes().first()->text(), lastTitle);
        chooser.checkBoxes().first()->setChecked(false);
        chooser.accept();
    };
    moviesEntry->trigger();
    // Clearing that first box hides the logical last column, not logical column 0.
    QVERIFY(grid->isColumnHidden(grid->model()->columnCount() - 1));
    QVERIFY(!grid->isColumnHidden(0));
}

void TestPictures::hiddenColumnKeptAfterRestart()
{
    Run r;
    QVERIFY(r.begin());
    r.w().columnCommands()->showChooser = [](TfmColumn& chooser) {
        chooser.checkBoxes()[2]->setChecked(false);
        chooser.accept();
    };
    r.w().columnCommands()->acSelColumnDisks()->trigger();
    QVERIFY(r.w().disksPage()->grDisks()->isColumnHidden(2));
    // Stopping and starting again on the same catalogue; the hidden third column must be saved and
    // read back.
    QVERIFY(r.stop());
    QVERIFY(r.start());
    DBGrid* grid = r.w().disksPage()->grDisks();
    QVERIFY(grid->isColumnHidden(2));
    QVERIFY(!grid->isColumnHidden(1));
}

void TestPictures::moveToDisk()
{
    Run r;
    QVERIFY(r.begin());
    // The move-to-another-disk command is the action named acRemoveDisk, bound to Ctrl+M.
    QAction* move = r.w().diskCommands()->acRemoveDisk();
    QCOMPARE(move->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    // A disk without movies: the command is greyed and Ctrl+M does nothing.
    bool asked = false;
    // Returning false stands for Cancel; asked records whether the disk list was reached at all.
    r.w().diskCommands()->chooseDisk = [&](TfmListDisks&) {
        asked = true;
        return false;
    };
    QVERIFY(r.dm().tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Gamma disk")));
    QVERIFY(!move->isEnabled());
    r.w().disksPage()->grDisks()->setFocus();
    // The key goes to the window while the grid has focus; a disabled action must not fire through
    // its shortcut.
    QTest::keyClick(&r.w(), Qt::Key_M, Qt::ControlModifier);
    QVERIFY(!asked);

    // "Cancel" changes nothing.
    QVERIFY(r.dm().tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    QVERIFY(move->isEnabled());
    QVERIFY(r.dm().tbMovies->locate(QStringLiteral("NameMain"), QStringLiteral("Second movie")));
    QTest::keyClick(&r.w(), Qt::Key_M, Qt::ControlModifier);
    QVERIFY(asked);
    // After Cancel, Alpha disk still holds both its movies.
    QCOMPARE(r.dm().tbMovies->recordCount(), 2);

    // "OK" on Gamma disk: the movie leaves the disk's list, and the catalogue says so.
    const QString gammaId =
        r.dm().queryColumn(QStringLiteral("SELECT Id FROM Disks WHERE Name = 'Gamma disk'")).value(0);
    // Shows the real disk list, makes Gamma disk its current row through qwListDisks and presses
    // OK; returning the dialog's result tells the command whether to move.
    r.w().diskCommands()->chooseDisk = [&](TfmListDisks& list) {
        list.show();
        if (!QTest::qWaitForWindowExposed(&list))
            return false;
        if (!r.dm().qwListDisks->locate(QStringLiteral("Id"), gammaId))
            return false;
        list.btOKClick();
        return list.result() == QDialog::Accepted;
    };
    move->trigger();
    QCOMPARE(r.stored(QStringLiteral("Second movie"), QStringLiteral("IdDisk")), gammaId);
    // The disk's movie set is refreshed: only First movie is left on Alpha disk.
    QCOMPARE(r.dm().tbMovies->columnValues(QStringLiteral("NameMain")), QStringList{QStringLiteral("First movie")});
    QVERIFY2(r.log.errors.isEmpty(), qPrintable(r.log.errors.join(QLatin1Char('\n'))));
}

void TestPictures::moveToSameDiskPostsUnchangedRow()
{
    Run r;
    QVERIFY(r.begin());
    QVERIFY(r.dm().tbMovies->locate(QStringLiteral("NameMain"), QStringLiteral("First movie")));
    // The current disk is the one holding First movie, so alphaId names the movie's own disk.
    const QString alphaId = r.dm().tbDisks->fieldText(QStringLiteral("Id"));
    // A change typed and not applied goes with the post.
    r.dm().tbMovies->edit();
    r.dm().tbMovies->setFieldValue(QStringLiteral("Producer"), QStringLiteral("Somebody"));
    r.w().diskCommands()->chooseDisk = [&](TfmListDisks& list) {
        list.show();
        if (!QTest::qWaitForWindowExposed(&list) || !r.dm().qwListDisks->locate(QStringLiteral("Id"), alphaId))
            return false;
        list.btOKClick();
        return list.result() == QDialog::Accepted;
    };
    r.w().diskCommands()->acRemoveDisk()->trigger();
    // Choosing the same disk still posts: the set is back in Browse and the typed Producer is in
    // the catalogue.
    QCOMPARE(r.dm().tbMovies->state(), DataSetState::Browse);
    QCOMPARE(r.stored(QStringLiteral("First movie"), QStringLiteral("IdDisk")), alphaId);
    QCOMPARE(r.stored(QStringLiteral("First movie"), QStringLiteral("Producer")), QStringLiteral("Somebody"));
    QCOMPARE(r.dm().tbMovies->recordCount(), 2);
    QCOMPARE(r.dm().tbMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("First movie"));
}

void TestPictures::listDisksSortOrder()
{
    Run r;
    QVERIFY(r.begin());
    QList<QStringList> seen;
    // Clicks 5 pixels inside the section at half the header's height, so the click lands on that
    // column's title wherever the header starts.
    auto clickTitle = [](TfmListDisks& list, int column) {
        QHeaderView* header = list.grListDisks()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    int openings = 0;
    QList<QPair<int, bool>> sortStates; // the sort column and direction at each look
    r.w().diskCommands()->chooseDisk = [&](TfmListDisks& list) {
        list.show();
        if (!QTest::qWaitForWindowExposed(&list))
            return false;
        ++openings;
        seen << r.listColumn(QStringLiteral("Number"));
        // The sort state as each opening finds it, before any click.
        sortStates.append({list.SortColumn(), list.SortDescending()});
        if (openings == 1) {
            clickTitle(list, 1); // "Name": descending, the direction last used
            seen << r.listColumn(QStringLiteral("Name"));
            clickTitle(list, 1); // again: ascending
            seen << r.listColumn(QStringLiteral("Name"));
            clickTitle(list, 2); // "Type": ascending as last used
            seen << r.listColumn(QStringLiteral("Number"));
            sortStates.append({list.SortColumn(), list.SortDescending()});
        }
        list.reject();
        // Returning false after reject() means no move happens, so the next trigger opens the list
        // on unchanged data.
        return false;
    };
    r.w().diskCommands()->acRemoveDisk()->trigger();
    r.w().diskCommands()->acRemoveDisk()->trigger();
    QCOMPARE(openings, 2);
    // First opening starts on Number descending (0, true); after the clicks it is on Type
    // ascending (2, false); the second opening is back on (0, true), so clicked sorts do not carry
    // over.
    QCOMPARE(sortStates, (QList<QPair<int, bool>>{{0, true}, {2, false}, {0, true}}));
    const QStringList byNumberDown{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")};
    QCOMPARE(seen.value(0), byNumberDown);
    QCOMPARE(seen.value(1), (QStringList{QStringLiteral("Gamma disk"), QStringLiteral("Beta disk"), QStringLiteral("Alpha disk")}));
    QCOMPARE(seen.value(2), (QStringList{QStringLiteral("Alpha disk"), QStringLiteral("Beta disk"), QStringLiteral("Gamma disk")}));
    // By type ascending: CD (1 and 3, either order), then DVD (2).
    QCOMPARE(seen.value(3).value(2), QStringLiteral("2"));
    // The second opening starts by number, descending again.
    QCOMPARE(seen.value(4), byNumberDown);
}

QTEST_MAIN(TestPictures)
#include "gui_test_pictures.moc"
