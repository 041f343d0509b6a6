// "List values": the reference lists editor, its commands and what the main window does once it closes.
#include "mainwindow_fixture.h"

#include "app/browse/diskfilterbar.h"
#include "app/dbcontrols.h"
#include "app/dbgrid.h"
#include "app/dbnavigator.h"
#include "app/diskcommands.h"
#include "app/diskspage.h"
#include "app/lists/fmlistvalues.h"
#include "catalogue/referencelists.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// Looks a command up by its object name among the window's descendants; the callers use the result
// at once, so each name passed here has to belong to an action of the window.
QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// Triggers the command and runs act on the editor once it is up; the editor is closed afterwards
// (unless act closed it). False when the editor never came up.
bool withEditor(TfmDisks& w, const char* command, const std::function<void(TfmChildTable&)>& act)
{
    // Set only from the handler given to onNextDialog, so it stays false, and the function returns
    // false, when the command opens no TfmChildTable.
    bool seen = false;
    // The handler is registered before the command is triggered below, so the editor this command
    // opens is the one it receives; act runs while that editor is up, which lets tests drive its
    // grids and navigator from inside the lambda.
    onNextDialog<TfmChildTable>([&](TfmChildTable* editor) {
        seen = true;
        act(*editor);
        // Tests that end with reject() or the Close button have already hidden the editor; the
        // visibility check keeps a second reject from being sent.
        if (editor->isVisible())
            editor->reject();
    });
    action(w, command)->trigger();
    return seen;
}

// Checks that the button is enabled before clicking, so a test fails at the step where the
// navigator would ignore the click; QVERIFY returns from this helper only, and the calling test
// goes on already marked failed.
void click(TDBNavigator* nav, TDBNavigator::Button b)
{
    QToolButton* button = nav->button(b);
    QVERIFY(button->isEnabled());
    button->click();
}

// Walks the buttons by their integer values from First to Refresh and returns true at the first
// enabled one, so it covers exactly the buttons whose enum values lie between those two.
bool anyEnabled(TDBNavigator* nav)
{
    for (int b = TDBNavigator::First; b <= TDBNavigator::Refresh; ++b)
        if (nav->button(TDBNavigator::Button(b))->isEnabled())
            return true;
    return false;
}

} // namespace

// QtTest runs each private slot as one test function; a slot ending in _data supplies the rows for
// the slot of the same name without the suffix, which reads them with QFETCH.
class ListsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void commandOpensItsTab_data();
    void commandOpensItsTab();
    void navigatorFollowsTheListThatHadTheFocus();
    void lastTypeAndCategoryStaySilently_data();
    void lastTypeAndCategoryStaySilently();
    void refusedValueIsNamedAndRowStaysInEditing();
    void closingSavesWhatWasTyped();
    void closingReloadsTablesAndReleasesFilters();
    void friendAddedInListCanBorrowAtOnce();
    void cellListAsWideAsLongestEntry();
    void renamedFriendStaysWithTheLentDisk();
};

// Each row pairs the object name of a main-window command with the object name of the tab the
// editor should show first; the Codec and Quality rows show that those commands land on the audio
// tabs.
void ListsWindowTest::commandOpensItsTab_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("tab");
    QTest::newRow("Friends") << "acFormFamily" << "tsFriends";
    QTest::newRow("Manufacturer") << "acFormFirm" << "tsFirm";
    QTest::newRow("Categories") << "acFormCategory" << "tsCategory";
    QTest::newRow("Genres") << "acFormJanre" << "tsJanre";
    QTest::newRow("Codec opens the audio codecs") << "acFormCodec" << "tsAudio";
    QTest::newRow("Quality opens the audio grades") << "acQuality" << "tsQualityAudio";
    QTest::newRow("Actors") << "acFormActors" << "tsActors";
}

void ListsWindowTest::commandOpensItsTab()
{
    QFETCH(QString, command);
    QFETCH(QString, tab);
    // Start and stop are both checked, so a failure while opening or closing the program fails the
    // row as well.
    SampleRun sample;
    QVERIFY(sample.start());
    QString shown;
    // The QByteArray from toLatin1() lives until the end of this full expression, so the const
    // char* handed to withEditor stays valid for the whole call, the trigger included.
    QVERIFY(withEditor(sample.w(), command.toLatin1().constData(),
                       [&](TfmChildTable& e) { shown = e.tabs()->currentWidget()->objectName(); }));
    QCOMPARE(shown, tab);
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

void ListsWindowTest::navigatorFollowsTheListThatHadTheFocus()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TdmSource& dm = sample.dm();
    QVERIFY(withEditor(sample.w(), "acFormFamily", [&](TfmChildTable& e) {
        TDBNavigator* nav = e.navigator();
        // The tab strip has the focus at first; no list is chosen and no button acts.
        QVERIFY(QTest::qWaitFor([&] { return e.tabs()->tabBar()->hasFocus(); }));
        // Before any list has the focus the navigator has no data source, and anyEnabled finds
        // every button from First to Refresh disabled.
        QCOMPARE(nav->dataSource(), nullptr);
        QVERIFY(!anyEnabled(nav));

        // Grid 0 is the friends list; the qWaitFor below is needed because the binding follows the
        // focus change, not the setFocus call itself.
        e.grid(0)->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return nav->dataSource() == dm.dsFamily; }));
        QVERIFY(nav->button(TDBNavigator::Insert)->isEnabled());
        QVERIFY(nav->button(TDBNavigator::Next)->isEnabled()); // two friends, the first current

        // Another tab shown with the mouse: the navigator stays with the friends...
        QTabBar* strip = e.tabs()->tabBar();
        // tabRect(2).center() clicks the middle of the third tab, so the page is changed with the
        // mouse instead of by giving one of its lists the focus.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(2).center());
        QCOMPARE(e.tabs()->currentIndex(), 2);
        QCOMPARE(nav->dataSource(), dm.dsFamily);
        click(nav, TDBNavigator::Last);
        // recNo is zero-based: with the two sample friends Last moves to row 1, which shows the
        // navigator still drives the friends while another tab is shown.
        QCOMPARE(dm.tbFamily->recNo(), 1);
        // ... until a list of the new tab gets the focus.
        e.grid(2)->setFocus();
        // Grid 2 belongs to the third tab, the one clicked above, and binds the navigator to the
        // types.
        QVERIFY(QTest::qWaitFor([&] { return nav->dataSource() == dm.dsType; }));

        // On the actors' tab the comments box serves the actors too.
        e.tabs()->setCurrentIndex(9);
        // Index 9 is the actors' tab; focusing its comments box moves the navigator from the types
        // to the actors' source.
        e.dmInfo()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return nav->dataSource() == dm.dsActors; }));
    }));
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

void ListsWindowTest::lastTypeAndCategoryStaySilently_data()
{
    // The value is the list's index, used both in ReferenceLists() and as the editor's tab and
    // grid index: 2 for the types, 3 for the categories.
    QTest::addColumn<int>("list");
    QTest::newRow("Types") << 2;
    QTest::newRow("Categories") << 3;
}

void ListsWindowTest::lastTypeAndCategoryStaySilently()
{
    QFETCH(int, list);
    SampleRun sample;
    QVERIFY(sample.start());
    // The table behind the list under test; it must hold at least two rows so the loop below has
    // something to delete before reaching the last.
    TDataSet* table = ReferenceLists()[list].table(sample.dm());
    QVERIFY(table->recordCount() > 1);
    QString kept;
    QVERIFY(withEditor(sample.w(), "acFormCategory", [&](TfmChildTable& e) {
        e.showTab(list);
        e.grid(list)->setFocus();
        // Waits until the navigator is bound to this list's own source, so the Delete clicks act
        // on the list under test and not on the one focused before.
        QVERIFY(QTest::qWaitFor([&] { return e.navigator()->dataSource() == ReferenceLists()[list].source(sample.dm()); }));
        // recordCount is read again after each click, so the loop ends as soon as a single row
        // remains.
        while (table->recordCount() > 1)
            click(e.navigator(), TDBNavigator::Delete);
        // Read before the final Delete, to compare with the question text and with the stored
        // table afterwards.
        kept = table->fieldText(QStringLiteral("Name"));
        // The last one: asked, then kept without a word.
        click(e.navigator(), TDBNavigator::Delete);
        // The count stays 1: the last type or category is kept although the question was asked.
        QCOMPARE(table->recordCount(), 1);
    }));
    QVERIFY(!sample.log.questions.isEmpty());
    // The question names the value and its list.
    QCOMPARE(sample.log.questions.last(), QStringLiteral("Delete \"%1\" from the list \"%2\"?")
                                              .arg(kept, QLatin1String(ReferenceLists()[list].caption)));
    QVERIFY(sample.log.errors.isEmpty());
    // Reads the stored table with SQL, so the check covers the database itself and not only the
    // dataset.
    QCOMPARE(sample.dm().queryColumn(QStringLiteral("SELECT Name FROM %1").arg(table->tableName())), QStringList{kept});
    QVERIFY(sample.stop());
}

void ListsWindowTest::refusedValueIsNamedAndRowStaysInEditing()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TDataSet* types = sample.dm().tbType;
    const int before = types->recordCount();
    // A value the Type field refuses: setData below is expected to return false for it.
    const QString tooLong = QStringLiteral("Blu-ray XL 100");
    QVERIFY(withEditor(sample.w(), "acFormFamily", [&](TfmChildTable& e) {
        e.showTab(2);
        DBGrid* grid = e.grid(2);
        grid->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return e.navigator()->dataSource() == sample.dm().dsType; }));
        click(e.navigator(), TDBNavigator::Insert);
        // types->recNo() is the row of the record just inserted, so this index is its first cell
        // in the grid.
        QVERIFY(!grid->model()->setData(grid->model()->index(types->recNo(), 0), tooLong));
        // The refused value leaves the new row in editing instead of cancelling it.
        QVERIFY(types->isEditing());
        // The error message arrives after setData returns, hence the wait.
        QVERIFY(QTest::qWaitFor([&] { return !sample.log.errors.isEmpty(); }));
        // Cancel drops the pending insert, which is why the count afterwards equals the one taken
        // before the editor opened.
        click(e.navigator(), TDBNavigator::Cancel);
    }));
    // Exactly one error, naming both the refused value and the list as "Type"; on failure the
    // message itself is printed.
    QCOMPARE(sample.log.errors.size(), 1);
    QVERIFY2(sample.log.errors[0].contains(tooLong) && sample.log.errors[0].contains(QStringLiteral("\"Type\"")),
             qPrintable(sample.log.errors[0]));
    QCOMPARE(types->recordCount(), before);
    QVERIFY(sample.stop());
}

void ListsWindowTest::closingSavesWhatWasTyped()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TdmSource& dm = sample.dm();
    QVERIFY(withEditor(sample.w(), "acFormJanre", [&](TfmChildTable& e) {
        DBGrid* grid = e.grid(4);
        grid->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return e.navigator()->dataSource() == dm.dsJanre; }));
        click(e.navigator(), TDBNavigator::Insert);
        // The row is inserted and filled but not posted when the editor is closed below.
        QVERIFY(grid->model()->setData(grid->model()->index(dm.tbJanre->recNo(), 0), QStringLiteral("Mockumentary")));
        e.reject(); // the close box, with the row still pending
        QVERIFY(!e.isVisible());
    }));
    // Finding the genre in the Genres table shows that closing posted the pending row instead of
    // dropping it.
    QVERIFY(dm.queryColumn(QStringLiteral("SELECT Name FROM Genres")).contains(QStringLiteral("Mockumentary")));
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

void ListsWindowTest::closingReloadsTablesAndReleasesFilters()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    TdmSource& dm = sample.dm();
    TDiskFilterBar* bar = w.filterBar();
    // Filtering by the "Series" category leaves one of the three sample disks.
    bar->cbCategory()->setCurrentIndex(bar->cbCategory()->findText(QStringLiteral("Series")));
    bar->chFilterCategory()->click();
    QCOMPARE(dm.tbDisks->recordCount(), 1);
    // The category filter goes off and the type filter on, so the type filter is the one active
    // when the editor opens.
    bar->chFilterCategory()->click();
    bar->chFilterType()->click();
    QVERIFY(bar->state().byType);
    // Moves off the first disk, so the current row going back to 0 after the editor closes can be
    // seen.
    dm.tbDisks->last();
    dm.tbDisks->last();
    // Counted before "AAA" is posted, as the base for the size of the type list afterwards.
    const int typeRows = dm.tbType->recordCount();

    // Closed without a change: still the filters are released, the lists refilled with their first entry
    // chosen, and the disks read again with the first one current.
    QVERIFY(withEditor(w, "acFormCategory", [&](TfmChildTable& e) {
        e.showTab(2);
        e.grid(2)->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return e.navigator()->dataSource() == dm.dsType; }));
        click(e.navigator(), TDBNavigator::Insert);
        // "AAA" is typed into the inserted row of grid 2 and posted, so the types table has one
        // row more when the editor closes.
        QVERIFY(e.grid(2)->model()->setData(e.grid(2)->model()->index(dm.tbType->recNo(), 0), QStringLiteral("AAA")));
        click(e.navigator(), TDBNavigator::Post);
    }));
    const DiskFilterState st = bar->state();
    QVERIFY(!st.byCategory && !st.byType && !st.byPresence);
    QVERIFY(!bar->cbCategory()->isEnabled() && !bar->cbTypes()->isEnabled());
    QCOMPARE(dm.tbDisks->recordCount(), 3);
    QCOMPARE(dm.tbDisks->recNo(), 0);
    // The refilled type list holds one entry more than the types table had before "AAA" was
    // posted.
    QCOMPARE(bar->cbTypes()->count(), typeRows + 1);
    QCOMPARE(bar->cbTypes()->currentIndex(), 0);
    QCOMPARE(bar->cbCategory()->currentIndex(), 0);
    // Status field 1 shows the disk count, back to the unfiltered 3.
    QCOMPARE(w.statusText(1), QStringLiteral("3"));
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

void ListsWindowTest::friendAddedInListCanBorrowAtOnce()
{
    TestEnv env;
    MessageLog log;
    {
        // A separate data module builds a catalogue with one disk and no friends and is destroyed
        // at the end of the block, before the program is started.
        TdmSource dm;
        dm.openCatalogue(env.newCatalogue(QStringLiteral("fresh")));
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Only disk"));
        dm.tbDisks->post();
    }
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    TdmSource& dm = *run.dm;
    // No friend exists yet, so the one added in the editor is the only name the borrower list can
    // offer.
    QVERIFY(dm.tbFamily->isEmpty());
    QVERIFY(withEditor(w, "acFormFamily", [&](TfmChildTable& e) {
        DBGrid* grid = e.grid(0);
        grid->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return e.navigator()->dataSource() == dm.dsFamily; }));
        click(e.navigator(), TDBNavigator::Insert);
        // The friends table was empty, so the inserted row is row 0 of the grid.
        QVERIFY(grid->model()->setData(grid->model()->index(0, 0), QStringLiteral("Olga")));
        QTest::mouseClick(e.findChild<QPushButton*>(QStringLiteral("btClose")), Qt::LeftButton);
    }));

    DBGrid* grDisks = w.disksPage()->grDisks();
    // The LFamily cell of the only disk, row 0, whose cell editor is a list of friends.
    const QModelIndex family = grDisks->model()->index(0, grDisks->dataModel()->columnOfField(QStringLiteral("LFamily")));
    grDisks->setFocus();
    grDisks->setCurrentIndex(family);
    // The cast reaches QAbstractItemView's public edit(index) whatever edit overloads DBGrid
    // declares, so the cell editor opens without a user trigger.
    static_cast<QAbstractItemView*>(grDisks)->edit(family);
    auto* combo = grDisks->findChild<QComboBox*>();
    QVERIFY(combo);
    QVERIFY(combo->findText(QStringLiteral("Olga")) >= 0);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Olga")));
    // commitEditor writes the chosen name into the disk row; acDataSetPost then saves it.
    QVERIFY(grDisks->commitEditor());
    action(w, "acDataSetPost")->trigger();
    QCOMPARE(dm.queryColumn(QStringLiteral("SELECT Family FROM Disks")), QStringList{QStringLiteral("Olga")});
    // The IS NOT NULL test yields 1 when the loan date is set, so choosing Olga also stored a loan
    // date.
    QCOMPARE(dm.queryColumn(QStringLiteral("SELECT DateOfLoan IS NOT NULL FROM Disks")), QStringList{QStringLiteral("1")});
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
}

// The drop-down list of a narrow grid cell shows its longest entry whole.
void ListsWindowTest::cellListAsWideAsLongestEntry()
{
    TestEnv env;
    MessageLog log;
    const QString longest = QStringLiteral("Wolfgang Wilhelmsson");
    {
        TdmSource dm;
        dm.openCatalogue(env.newCatalogue(QStringLiteral("fresh")));
        dm.tbDisks->insert();
        dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Only disk"));
        dm.tbDisks->post();
        // Both names go into the FIO field of the friends table before the program starts.
        for (const QString& name : {QStringLiteral("Olga"), longest})
            dm.addWhenMissing(dm.tbFamily, QStringLiteral("FIO"), name);
    }
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    // The window is shown and exposed first, as popup and viewport widths are only laid out for
    // shown widgets.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DBGrid* grDisks = w.disksPage()->grDisks();
    const int column = grDisks->dataModel()->columnOfField(QStringLiteral("LFamily"));
    // A 60-pixel column, so the popup has to grow beyond the cell to pass.
    grDisks->setColumnWidth(column, 60);
    const QModelIndex family = grDisks->model()->index(0, column);
    grDisks->setFocus();
    grDisks->setCurrentIndex(family);
    static_cast<QAbstractItemView*>(grDisks)->edit(family);
    auto* combo = grDisks->findChild<QComboBox*>();
    QVERIFY(combo);
    QVERIFY(combo->findText(longest) >= 0);
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    // The pixel advance of the longest name in the popup's font, which the popup's viewport width
    // must exceed.
    const int needed = combo->view()->fontMetrics().horizontalAdvance(longest);
    const int shown = combo->view()->viewport()->width();
    combo->hidePopup();
    QVERIFY2(shown > needed, qPrintable(QStringLiteral("%1 wide for %2").arg(shown).arg(needed)));
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
}

void ListsWindowTest::renamedFriendStaysWithTheLentDisk()
{
    // Peter, who has Beta disk, renamed in the list: the disk is still lent, to him under his new name.
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    TdmSource& dm = sample.dm();
    QVERIFY(withEditor(w, "acFormFamily", [&](TfmChildTable& e) {
        DBGrid* grid = e.grid(0);
        grid->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return e.navigator()->dataSource() == dm.dsFamily; }));
        // Making Peter's row current lets recNo() give the grid row of his name.
        QVERIFY(dm.tbFamily->locate(QStringLiteral("FIO"), QStringLiteral("Peter")));
        QVERIFY(grid->model()->setData(grid->model()->index(dm.tbFamily->recNo(), 0), QStringLiteral("Pyotr")));
        click(e.navigator(), TDBNavigator::Post);
        QTest::mouseClick(e.findChild<QPushButton*>(QStringLiteral("btClose")), Qt::LeftButton);
    }));
    QVERIFY2(sample.log.errors.isEmpty(), qPrintable(sample.log.errors.join(u'\n')));
    // The disk's Family column holds the new name, so the rename reached the Disks table too.
    QCOMPARE(dm.queryColumn(QStringLiteral("SELECT Family FROM Disks WHERE Name = 'Beta disk'")),
             QStringList{QStringLiteral("Pyotr")});
    // The disk grid shows the borrower, and the lent-out filter still finds the disk.
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
    DBGrid* grDisks = w.disksPage()->grDisks();
    const QModelIndex family =
        grDisks->model()->index(dm.tbDisks->recNo(), grDisks->dataModel()->columnOfField(QStringLiteral("LFamily")));
    QCOMPARE(family.data().toString(), QStringLiteral("Pyotr"));
    // Return stays available, so the disk still counts as lent out.
    QVERIFY(w.diskCommands()->acDiskReturn()->isEnabled());
    QVERIFY(sample.stop());
}

// QTEST_MAIN builds the application object and runs every test slot of ListsWindowTest; the moc
// include supplies the meta-object the slots need.
QTEST_MAIN(ListsWindowTest)
#include "gui_test_lists.moc"
