/*
 * Drives the movie panel of the Disks page against a small catalogue built by Fixture. It checks
 * grid colours, sorting, the field editors, the description tab, the reference combo boxes and
 * actor and role editing. Each test builds its own Fixture, which writes rows straight to SQLite,
 * opens the catalogue through TdmSource and shows a TMoviePanel in a window of its own. The
 * panel's errorOccurred and dataSourceFocused signals are gathered into lists, so tests can count
 * messages and see which data source last took the focus. Tests act through widgets found by
 * object name or through dm.tbMovies, then read back both the widgets and the committed rows via
 * stored().
 */
#include "app/dbcontrols.h"
#include "app/dbgrid.h"
#include "app/diskcommands.h"
#include "app/moviepanel.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "helpers/testenv.h"
#include "mainwindow_fixture.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace reelnook;
using reelnook::test::TestEnv;

namespace {

// Colour the grid gives marked movies. markedRowsPainted expects it on both checked columns of a
// marked row and an invalid QVariant on every other row.
const QColor kSkyBlue(166, 202, 240);

// Disk 1 "Holidays" holds Alpha (10, marked), Beta (11) and Gamma (12), each with a description;
// disk 2 "Empty" holds none. The panel is shown in a window of its own with the focus in it.
struct Fixture
{
    // Declared first, so it is destroyed last, after the data module and the window that work on
    // its catalogue file.
    TestEnv env;
    QString path;
    // Members are destroyed in reverse order, so window, and with it the panel, goes before dm;
    // the panel never outlives the data module it was built on.
    TdmSource dm;
    // Owned by window through the Qt parent chain, so the fixture never deletes it.
    TMoviePanel* panel = nullptr;
    QWidget window;
    // Every errorOccurred message, in order. Tests compare its size to count refusals and search
    // its text for the field or character named.
    QStringList errors;
    // Every data source passed by dataSourceFocused. Tests read the last entry to see which grid
    // or editor holds the focus.
    QList<TDataSource*> focused;

    Fixture()
    {
        // Each Fixture gets a fresh catalogue file, so tests never see each other's edits.
        path = env.newCatalogue();
        {
            // The inner block limits this Database to the seeding step, before dm opens the same
            // file.
            Database db;
            db.open(path);
            Catalogues::prepareConnection(db);
            db.exec(QStringLiteral("INSERT INTO Disks (Id, Number, Name) VALUES (1, 1, 'Holidays'), (2, 2, 'Empty')"));
            // Alpha is the only marked movie and the only one with a company. Its codec string is
            // one the codec reference list lacks, which referenceListsShowKnownValuesOnly relies
            // on. Every other field these tests edit, such as NameAlt, YearCreate and LengthFilm,
            // starts NULL.
            db.exec(QStringLiteral(
                "INSERT INTO Films (Id, IdDisk, NameMain, Genres, Mark, Info, Company, CodecAudio) VALUES "
                "(10, 1, 'Alpha', 'Drama', 1, 'About Alpha', 'Lenfilm', 'Unknown codec'), "
                "(11, 1, 'Beta', 'Comedy', 0, 'About Beta', NULL, 'AAC'), "
                "(12, 1, 'Gamma', 'Action', 0, 'About Gamma', NULL, NULL)"));
        }
        dm.openCatalogue(path);
        panel = new TMoviePanel(dm, &window);
        // The panel is the context object, so both connections end when the window deletes the
        // panel.
        QObject::connect(panel, &TMoviePanel::errorOccurred, panel, [this](const QString& m) { errors << m; });
        QObject::connect(panel, &TMoviePanel::dataSourceFocused, panel, [this](TDataSource* s) { focused << s; });
        // Fills the reference lists the combo boxes offer. productionListFollowsSavedMovie counts
        // these entries.
        panel->refillLists();
        window.resize(640, 760);
        panel->resize(640, 760);
        window.show();
        window.activateWindow();
        // False when the window never became active. Tests that type or move the focus check it
        // first; tests that only read data do not.
        ready = QTest::qWaitForWindowActive(&window);
    }

    template <typename T = QWidget>
    T* child(const char* name)
    {
        // Returns null when no child has that object name, so callers that may miss check the
        // result with QVERIFY.
        return panel->findChild<T*>(QString::fromLatin1(name));
    }
    TDBEdit* edit(const char* name) { return child<TDBEdit>(name); }
    QString stored(int movie, const QString& field)
    {
        // Reads the committed Films row, not the dataset, cast to text so numbers and times
        // compare as strings. A NULL value or a missing row gives an empty string. For example,
        // stored(10, "Mark") is "1" at the start.
        return dm.queryColumn(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM Films WHERE Id = %2").arg(field).arg(movie)).value(0);
    }
    QVariant background(int row, int column) const
    {
        // Asks the model directly for Qt::BackgroundRole, so the result does not depend on
        // painting. An unset colour comes back as an invalid QVariant.
        auto* model = panel->grMovies()->dataModel();
        return model->data(model->index(row, column), Qt::BackgroundRole);
    }
    QStringList titles() const
    {
        QStringList out;
        // Titles in the dataset's current record order, used to see the effect of a sort.
        for (int r = 0; r < dm.tbMovies->recordCount(); ++r)
            out << dm.tbMovies->value(r, QStringLiteral("NameMain")).toString();
        return out;
    }
    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        // Lets focus-in and focus-out handlers run before the test goes on. Several tests depend
        // on those handlers storing or saving values.
        QCoreApplication::processEvents();
    }
    void showDescription()
    {
        // Making the description tab current is what loads the memo. See
        // descriptionLoadedOnlyWhileShown.
        panel->pcFilms()->setCurrentWidget(child("tsDescription"));
    }

    bool ready = false;
};

} // namespace

// The movies grid and the movie editor of the Disks page.
class TestMoviePanel : public QObject
{
    Q_OBJECT

private slots:
    void markedRowsPainted();
    void sendName_data();
    void sendName();
    void sortByTitleClick();
    void badNumberKeepsMovieEditing_data();
    void badNumberKeepsMovieEditing();
    void typedTextSavedByApply();
    void pastedControlCharacterRefused();
    void emptyMaskedBoxShowsNoMaskOutside_data();
    void emptyMaskedBoxShowsNoMaskOutside();
    void descriptionLoadedOnlyWhileShown();
    void descriptionEditKeptWhenTabChanges();
    void referenceListsShowKnownValuesOnly();
    void addActor_data();
    void addActor();
    void addedActorTakesSortedPlace();
    void rolesGridSavesNewMovieFirst();
    void productionListFollowsSavedMovie();
};

void TestMoviePanel::markedRowsPainted()
{
    // Rows follow the stored order: Alpha is row 0 and the only marked one. Only columns 0 and 1
    // are checked.
    Fixture f;
    // rows in the stored order: Alpha (marked), Beta, Gamma
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            QCOMPARE(f.background(row, col), row == 0 ? QVariant(kSkyBlue) : QVariant());

    // Clearing "Marking" and saving returns Alpha to normal; marking Beta paints it.
    auto* chMark = f.child<QCheckBox>("chMark");
    QVERIFY(chMark->isChecked());
    // The click alone puts Alpha in Edit. The colours are expected to change only after post
    // commits Mark = 0.
    chMark->click();
    f.dm.tbMovies->post();
    QCOMPARE(f.stored(10, QStringLiteral("Mark")), QStringLiteral("0"));
    QCOMPARE(f.background(0, 0), QVariant());
    QCOMPARE(f.background(0, 1), QVariant());
    // next makes Beta (row 1) current, and the checkbox follows the new record.
    f.dm.tbMovies->next();
    QVERIFY(!chMark->isChecked());
    chMark->click();
    f.dm.tbMovies->post();
    QCOMPARE(f.background(1, 0), QVariant(kSkyBlue));
    QCOMPARE(f.background(1, 1), QVariant(kSkyBlue));
    QVERIFY(f.errors.isEmpty());
}

void TestMoviePanel::sendName_data()
{
    // Disk 0 means a disk inserted and only typed. diskAfter and movieAfter are DataSetState
    // values read after the command runs.
    QTest::addColumn<int>("disk");          // 0: a new disk typed into the disk list
    QTest::addColumn<QString>("diskName");  // typed into the disk (unsaved)
    QTest::addColumn<int>("diskAfter"); // DataSetState
    QTest::addColumn<int>("movieAfter");
    QTest::addColumn<QString>("title");

    const int browse = int(DataSetState::Browse), edit = int(DataSetState::Edit), insert = int(DataSetState::Insert);
    // The new disk is saved (Browse), and a new movie is inserted and titled with the typed disk
    // name.
    QTest::newRow("just-typed disk") << 0 << "Summer 2004" << browse << insert << "Summer 2004";
    // The saved disk has no movies, so a new movie is inserted and takes the disk's stored name.
    QTest::newRow("saved disk without movies") << 2 << "" << browse << insert << "Empty";
    // The disk stays in Edit. Alpha, which already has a title, is put in Edit and keeps it; no
    // new movie is made.
    QTest::newRow("disk being edited is not saved; titled movie kept") << 1 << "Renamed" << edit << edit << "Alpha";
}

void TestMoviePanel::sendName()
{
    QFETCH(int, disk);
    QFETCH(QString, diskName);
    QFETCH(int, diskAfter);
    QFETCH(int, movieAfter);
    QFETCH(QString, title);
    Fixture f;
    QVERIFY(f.ready);
    TDataSet* disks = f.dm.tbDisks;
    if (disk == 0) {
        disks->insert();
        disks->setFieldValue(QStringLiteral("Number"), 7);
    } else {
        QVERIFY(disks->locate(QStringLiteral("Id"), disk));
    }
    if (!diskName.isEmpty()) {
        disks->edit();
        disks->setFieldValue(QStringLiteral("Name"), diskName);
    }
    // The focus starts in a movie editor box, so the test can check that the command moves it to
    // the movies grid.
    f.focus(f.child("deNameAlt"));

    test::MessageLog log;
    // Built on the same data module and handed the movies grid, the widget the focus must end in.
    TDiskCommands commands(f.dm, &f.window, f.panel->grMovies());
    commands.acSendName()->trigger();
    // No row may show a message. The joined text is printed when one appears.
    QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(QLatin1Char('\n'))));
    QCOMPARE(int(disks->state()), diskAfter);
    QVERIFY(!disks->fieldValue(QStringLiteral("Id")).isNull());
    QCOMPARE(int(f.dm.tbMovies->state()), movieAfter);
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("NameMain")), title);
    QCOMPARE(QApplication::focusWidget(), f.panel->grMovies());
    // the new movie belongs to the disk and is saved with its title
    f.dm.tbMovies->post();
    const int id = f.dm.tbMovies->fieldValue(QStringLiteral("Id")).toInt();
    QCOMPARE(f.stored(id, QStringLiteral("NameMain")), title);
    QCOMPARE(f.stored(id, QStringLiteral("IdDisk")), disks->fieldText(QStringLiteral("Id")));
}

void TestMoviePanel::sortByTitleClick()
{
    Fixture f;
    QVERIFY(f.ready);
    DBGrid* grid = f.panel->grMovies();
    QHeaderView* header = grid->horizontalHeader();
    // Clicks 5 pixels inside the section's left edge at half the header's height, so the hit lands
    // on that column and not on a border.
    auto clickTitle = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // Beta is made current so every step can check that it stays current across the re-sort.
    QVERIFY(f.dm.tbMovies->locate(QStringLiteral("Id"), 11)); // Beta, "Comedy"

    struct Step
    {
        int column;
        QString order;
        QStringList titles;
    };
    // A second click on the same column adds DESC, while IdDisk stays the first key. With genres
    // Action, Comedy and Drama, ascending Genres gives Gamma, Beta, Alpha.
    const QList<Step> steps{
        {1, QStringLiteral("IdDisk;Genres"), {QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")}},
        {1, QStringLiteral("IdDisk;Genres DESC"), {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}},
        // another column sorts ascending at first, whatever the flag was
        {0, QStringLiteral("IdDisk;NameMain"), {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}},
        {0, QStringLiteral("IdDisk;NameMain DESC"), {QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")}},
    };
    for (const Step& s : steps) {
        clickTitle(s.column);
        QCOMPARE(f.dm.tbMovies->order(), s.order);
        QCOMPARE(f.titles(), s.titles);
        // After every click, Beta stays current, the grid's current row equals the dataset's
        // recNo, and the model names the clicked column as its sort column.
        QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Beta"));
        QCOMPARE(grid->currentIndex().row(), f.dm.tbMovies->recNo());
        QCOMPARE(grid->dataModel()->sortColumn(), s.column);
    }
    // after a reset the first click on "Title" sorts ascending
    f.panel->resetSort();
    clickTitle(0);
    QCOMPARE(f.dm.tbMovies->order(), QStringLiteral("IdDisk;NameMain"));
    QVERIFY(f.errors.isEmpty());
}

void TestMoviePanel::badNumberKeepsMovieEditing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bad");
    // Equal to bad except for the length box. Its mask places typed "13" as "1:3:", while typed
    // "13000" fills it and is stored as 01:30:00.
    QTest::addColumn<QString>("shown"); // the refused text as the box keeps it
    QTest::addColumn<QString>("good");
    QTest::addColumn<QString>("stored");

    QTest::newRow("Year") << "deYearCreate" << "YearCreate" << "19a5" << "19a5" << "1995" << "1995";
    QTest::newRow("File Size") << "deFileSize" << "FileSize" << "12MB" << "12MB" << "700" << "700";
    QTest::newRow("audio Bitrate") << "deBitRateAudio" << "BitRateAudio" << "128k" << "128k" << "128" << "128";
    QTest::newRow("Audio Tracks") << "deCountTrack" << "CountTrack" << "two" << "two" << "2" << "2";
    // Digits only, but refused as a year out of range.
    QTest::newRow("Year out of range") << "deYearCreate" << "YearCreate" << "40000" << "40000" << "2001" << "2001";
    QTest::newRow("Length, half typed") << "deLengthFilm" << "LengthFilm" << "13" << "1:3:" << "13000"
                                        << "01:30:00";
}

void TestMoviePanel::badNumberKeepsMovieEditing()
{
    QFETCH(QString, box);
    QFETCH(QString, field);
    QFETCH(QString, bad);
    QFETCH(QString, shown);
    QFETCH(QString, good);
    QFETCH(QString, stored);
    Fixture f;
    QVERIFY(f.ready);
    // box is an object name. toLatin1 is enough because the names are ASCII.
    auto* edit = f.edit(box.toLatin1().constData());
    QVERIFY(edit);
    f.focus(edit);
    edit->selectAll();
    QTest::keyClicks(edit, bad);
    // Typing alone puts the movie in Edit before anything is stored.
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Edit);

    // leaving the box stores the value: refused, named, and the text stays for correcting
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // Exactly one message for the refused value.
    QCOMPARE(f.errors.size(), 1);
    // the message names the field by the label the editor shows beside the box
    QString label;
    // The label is the QLabel whose buddy is this box. The message must quote its text in double
    // quotes and contain the refused text.
    for (QLabel* l : f.panel->findChildren<QLabel*>())
        if (l->buddy() == edit)
            label = l->text();
    QVERIFY(!label.isEmpty());
    QVERIFY2(f.errors[0].contains(shown) && f.errors[0].contains(QLatin1Char('"') + label + QLatin1Char('"')),
             qPrintable(f.errors[0]));
    QCOMPARE(edit->text(), shown);
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Edit);
    // The focus stays in the box so the value can be corrected there.
    QCOMPARE(QApplication::focusWidget(), edit);

    // "Apply" refuses it as well and keeps the movie in editing
    QVERIFY_THROWS_EXCEPTION(Error, f.dm.tbMovies->post());
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Edit);
    QCOMPARE(f.stored(10, field), QString());

    // The box is emptied and the cursor moved to its start without selecting. In the masked length
    // box, typed digits then fill the mask from its first position.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    edit->home(false);
    QTest::keyClicks(edit, good);
    QTest::keyClick(edit, Qt::Key_Tab);
    // The corrected value leaves the box without a second message.
    QCOMPARE(f.errors.size(), 1);
    f.dm.tbMovies->post();
    QCOMPARE(f.stored(10, field), stored);
}

// A control character pasted into a text box (only tabs and line breaks belong in a text) is refused
// when the box is left, named, and the movie keeps its text.
void TestMoviePanel::pastedControlCharacterRefused()
{
    Fixture f;
    QVERIFY(f.ready);
    auto* edit = f.edit("deNameAlt");
    QVERIFY(edit);
    // NameAlt as committed before the edit. It must be unchanged after the refused save.
    const QString before = f.stored(10, QStringLiteral("NameAlt"));
    f.focus(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Title"));
    // As a paste puts it: typing takes no control characters.
    edit->insert(QString::fromUtf8("\x07" "bell"));
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCOMPARE(f.errors.size(), 1);
    // The message names the character by its code point.
    QVERIFY2(f.errors[0].contains(QStringLiteral("U+0007")), qPrintable(f.errors[0]));
    // Apply is refused while the box holds the character.
    QVERIFY_THROWS_EXCEPTION(Error, f.dm.tbMovies->post());
    QCOMPARE(f.stored(10, QStringLiteral("NameAlt")), before);
}

void TestMoviePanel::emptyMaskedBoxShowsNoMaskOutside_data()
{
    QTest::addColumn<QString>("box");
    // Digits only; the mask adds the separators. For example, 720576 becomes 720x576 and 13000
    // becomes 1:30:00.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // after leaving the box
    QTest::newRow("Resolution") << "deFormatFilm" << "720576" << "720x576";
    QTest::newRow("Length") << "deLengthFilm" << "13000" << "1:30:00";
}

void TestMoviePanel::emptyMaskedBoxShowsNoMaskOutside()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Fixture f;
    QVERIFY(f.ready);
    auto* edit = f.edit(box.toLatin1().constData());
    QVERIFY(edit);
    // Alpha has neither value: the box is empty, without "_" or ":" while the user is elsewhere
    QCOMPARE(edit->displayText(), QString());
    f.focus(edit);
    QVERIFY(!edit->inputMask().isEmpty()); // in the box the mask guides the typing
    // Entering and leaving an empty masked box must show none of the mask's filler characters and
    // must not put Alpha in Edit.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->displayText(), QString());
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
    f.focus(edit);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab);
    // After leaving, the box shows the digits laid into the mask.
    QCOMPARE(edit->displayText(), shown);
    QVERIFY(f.errors.isEmpty());
}

void TestMoviePanel::typedTextSavedByApply()
{
    Fixture f;
    QVERIFY(f.ready);
    // typed, and saved by "Apply" while the focus is still in the box (a tool button takes no focus)
    auto* edit = f.edit("deNameAlt");
    f.focus(edit);
    // The text goes into Alpha's NameAlt, which starts NULL.
    QTest::keyClicks(edit, QStringLiteral("Original"));
    auto* company = f.child<QComboBox>("dcCompany");
    // The combo box's line edit takes the focus, so keys go to focusWidget. selectAll first makes
    // the typing replace the stored company.
    f.focus(company);
    company->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Mosfilm"));
    // post runs with the focus still in the company box. The typed text must reach the dataset
    // without a focus-out.
    f.dm.tbMovies->post();
    QCOMPARE(f.stored(10, QStringLiteral("NameAlt")), QStringLiteral("Original"));
    QCOMPARE(f.stored(10, QStringLiteral("Company")), QStringLiteral("Mosfilm"));
    // text boxes take no more than their columns hold
    QCOMPARE(edit->maxLength(), 100);
    QCOMPARE(f.edit("dePathFile")->maxLength(), 250);
    QCOMPARE(f.edit("deSamplingRate")->maxLength(), 10);
    QVERIFY(f.errors.isEmpty());
}

void TestMoviePanel::descriptionLoadedOnlyWhileShown()
{
    Fixture f;
    auto* memo = f.child<QPlainTextEdit>("dmInfo");
    TDataSet* movies = f.dm.tbMovies;
    // The memo stays empty, though Alpha has a description, because its tab is not current.
    QCOMPARE(memo->toPlainText(), QString()); // "Information" is the active tab

    f.showDescription();
    QCOMPARE(memo->toPlainText(), QStringLiteral("About Alpha"));
    movies->next();
    // While the tab is shown, the memo follows the current movie.
    QCOMPARE(memo->toPlainText(), QStringLiteral("About Beta"));

    // the Movies page is shown: nothing is loaded while moving through movies
    f.panel->setDisksPageShown(false);
    // Hiding the page empties the memo at once.
    QCOMPARE(memo->toPlainText(), QString());
    movies->next();
    QCOMPARE(memo->toPlainText(), QString());
    f.panel->setDisksPageShown(true);
    // Showing the page again loads the movie that became current while it was hidden: Gamma.
    QCOMPARE(memo->toPlainText(), QStringLiteral("About Gamma"));

    // Index 0 is the Information tab. Leaving the description tab empties the memo.
    f.panel->pcFilms()->setCurrentIndex(0);
    QCOMPARE(memo->toPlainText(), QString());
    movies->first();
    QCOMPARE(memo->toPlainText(), QString());
    // an unloaded box stores nothing when the movie is saved
    movies->edit();
    movies->post();
    QCOMPARE(f.stored(10, QStringLiteral("Info")), QStringLiteral("About Alpha"));
}

void TestMoviePanel::descriptionEditKeptWhenTabChanges()
{
    Fixture f;
    QVERIFY(f.ready);
    auto* memo = f.child<QPlainTextEdit>("dmInfo");
    f.showDescription();
    f.focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(", changed"));
    // Typing in the memo alone puts Alpha in Edit.
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Edit);
    // Switching tabs empties the memo. The typed text must already be in the dataset's Info field,
    // before any post.
    f.panel->pcFilms()->setCurrentIndex(0);
    QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("Info")), QStringLiteral("About Alpha, changed"));
    f.dm.tbMovies->post();
    QCOMPARE(f.stored(10, QStringLiteral("Info")), QStringLiteral("About Alpha, changed"));

    // typed and saved without leaving the tab
    f.showDescription();
    f.focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(" again"));
    // This time post runs with the focus still in the memo and no tab change in between.
    f.dm.tbMovies->post();
    QCOMPARE(f.stored(10, QStringLiteral("Info")), QStringLiteral("About Alpha, changed again"));
    QVERIFY(f.errors.isEmpty());
}

void TestMoviePanel::referenceListsShowKnownValuesOnly()
{
    Fixture f;
    QVERIFY(f.ready);
    auto* codec = f.child<QComboBox>("dcCodecAudio");
    // Alpha holds a codec the reference list does not know: shown empty, stored value untouched
    QCOMPARE(codec->currentIndex(), -1);
    QCOMPARE(codec->currentText(), QString());
    QVERIFY(codec->findText(QStringLiteral("Unknown codec")) < 0);
    QVERIFY(codec->findText(QStringLiteral("AAC")) >= 0);
    // Showing the unknown value as empty must not put the movie in Edit.
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);

    f.dm.tbMovies->next();
    QCOMPARE(codec->currentText(), QStringLiteral("AAC"));
    f.focus(codec);
    // Delete clears the selection to index -1 and puts Beta in Edit. After post, the committed
    // column reads as an empty string.
    QTest::keyClick(codec, Qt::Key_Delete);
    QCOMPARE(codec->currentIndex(), -1);
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Edit);
    f.dm.tbMovies->post();
    QCOMPARE(f.stored(11, QStringLiteral("CodecAudio")), QString());
    QVERIFY(f.errors.isEmpty());
}

void TestMoviePanel::addedActorTakesSortedPlace()
{
    Fixture f;
    QVERIFY(f.ready);
    auto* box = f.child<QComboBox>("cbAddActors");
    // Names are given out of alphabetical order. Each is set as edit text and added by calling
    // btAddActorClick directly, with no keys or focus involved.
    for (const char* name : {"Zoe Zed", "Adam Abel", "Mia Moss"}) {
        box->setEditText(QLatin1String(name));
        f.panel->btAddActorClick();
    }
    QVERIFY(f.errors.isEmpty());
    TDataSet* roles = f.dm.tbRoles;
    QStringList shown;
    // Roles in dataset order, which must be alphabetical by LName.
    for (int row = 0; row < roles->recordCount(); ++row)
        shown << roles->value(row, QStringLiteral("LName")).toString();
    QCOMPARE(shown, (QStringList{QStringLiteral("Adam Abel"), QStringLiteral("Mia Moss"), QStringLiteral("Zoe Zed")}));
    // The current role is the last name added, which now sits in the middle row.
    QCOMPARE(roles->fieldText(QStringLiteral("LName")), QStringLiteral("Mia Moss")); // the one just added
}

void TestMoviePanel::addActor_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<bool>("roleAdded");
    QTest::newRow("movie on the disk") << 1 << true;
    // Disk 2 has no movies, so no role can be made, but the actor must still be added.
    QTest::newRow("disk without movies") << 2 << false;
}

void TestMoviePanel::addActor()
{
    QFETCH(int, disk);
    QFETCH(bool, roleAdded);
    Fixture f;
    QVERIFY(f.ready);
    // the window's "Apply" has the same key; in the actor box the key adds the actor
    QAction apply;
    apply.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    f.window.addAction(&apply);
    // Counts any trigger of the window action. It must stay 0, showing that Ctrl+Return in the
    // actor box never reaches the window.
    QSignalSpy applied(&apply, &QAction::triggered);

    QVERIFY(f.dm.tbDisks->locate(QStringLiteral("Id"), disk));
    auto* box = f.child<QComboBox>("cbAddActors");
    f.focus(box);
    // Keys go to focusWidget, the combo box's line edit.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("New Actor"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);

    QCOMPARE(applied.count(), 0);
    // In both rows the actor is stored exactly once in Actors.
    QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT COUNT(*) FROM Actors WHERE Name = 'New Actor'")),
             QStringList{QStringLiteral("1")});
    QVERIFY(box->findText(QStringLiteral("New Actor")) >= 0); // the list knows the new name
    // A role is made only when the disk has a current movie.
    QCOMPARE(f.dm.tbRoles->recordCount(), roleAdded ? 1 : 0);
    if (roleAdded) {
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.dm.tbRoles->fieldText(QStringLiteral("LName")), QStringLiteral("New Actor"));
        // On success the box is cleared for the next name. On failure, after one message that
        // mentions "no movie", the typed name stays.
        QCOMPARE(box->currentText(), QString());
    } else {
        QCOMPARE(f.errors.size(), 1);
        QVERIFY2(f.errors[0].contains(QLatin1String("no movie")), qPrintable(f.errors[0]));
        QCOMPARE(box->currentText(), QStringLiteral("New Actor"));
    }
}

void TestMoviePanel::rolesGridSavesNewMovieFirst()
{
    Fixture f;
    QVERIFY(f.ready);
    f.focus(f.panel->grMovies());
    // value() on a negative index returns a null pointer when the list is empty, so the comparison
    // fails instead of crashing.
    QCOMPARE(f.focused.value(f.focused.size() - 1), f.dm.dsMovies);
    // The new movie is inserted but not posted. Moving the focus to another movie box still
    // reports dsMovies.
    f.dm.tbMovies->insert();
    f.dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Delta"));
    f.focus(f.child("deNameAlt"));
    QCOMPARE(f.focused.value(f.focused.size() - 1), f.dm.dsMovies);

    // Focusing the roles grid reports dsRoles and first saves the pending movie. tbMovies returns
    // to Browse with an Id and its title committed, so roles have a movie to refer to.
    f.focus(f.panel->grRoles());
    QCOMPARE(f.focused.value(f.focused.size() - 1), f.dm.dsRoles);
    QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
    const QVariant id = f.dm.tbMovies->fieldValue(QStringLiteral("Id"));
    QVERIFY(!id.isNull());
    QCOMPARE(f.stored(id.toInt(), QStringLiteral("NameMain")), QStringLiteral("Delta"));

    // a role typed in the grid is saved when the focus leaves it
    f.dm.tbRoles->insert();
    f.dm.tbRoles->setFieldValue(QStringLiteral("NameAct"), QStringLiteral("Someone"));
    f.focus(f.child("deNameAlt"));
    QCoreApplication::processEvents();
    QCOMPARE(f.dm.tbRoles->state(), DataSetState::Browse);
    // The role is committed with IDFilms equal to the movie Id saved when the grid took the focus.
    QCOMPARE(f.dm.queryColumn(QStringLiteral("SELECT IDFilms FROM Roles WHERE NameAct = 'Someone'")),
             QStringList{id.toString()});
    // Leaving the roles grid for a movie box reports dsMovies again.
    QCOMPARE(f.focused.value(f.focused.size() - 1), f.dm.dsMovies);
    QVERIFY(f.errors.isEmpty());
}

void TestMoviePanel::productionListFollowsSavedMovie()
{
    Fixture f;
    QVERIFY(f.ready);
    auto* company = f.child<QComboBox>("dcCompany");
    // One entry, the only company in the seed data, which Alpha shows.
    QCOMPARE(company->count(), 1);
    QCOMPARE(company->currentText(), QStringLiteral("Lenfilm"));
    f.dm.tbMovies->next();
    // Beta has no company, so the box shows nothing.
    QCOMPARE(company->currentText(), QString());
    f.focus(company);
    // The name is typed into Beta's box, and the focus moves away before post.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Mosfilm"));
    f.focus(f.child("deNameAlt"));
    f.dm.tbMovies->post();
    // After the save the list holds both names, and Beta shows the new one.
    QVERIFY(company->findText(QStringLiteral("Mosfilm")) >= 0);
    QVERIFY(company->findText(QStringLiteral("Lenfilm")) >= 0);
    QCOMPARE(company->currentText(), QStringLiteral("Mosfilm"));
    // the next movie offers the new name and shows its own value
    f.dm.tbMovies->next();
    QCOMPARE(company->currentText(), QString());
    // Two entries: the saved name was added once, with no duplicate.
    QCOMPARE(company->count(), 2);
    QVERIFY(f.errors.isEmpty());
}

// Builds the QApplication these widget tests need and runs each private slot, each _data slot
// feeding the test of the same name.
QTEST_MAIN(TestMoviePanel)
#include "gui_test_moviepanel.moc"
