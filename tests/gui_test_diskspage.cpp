// The Disks page as the user works it: sorting by a title click, the Delete key per column, "Disk is
// back", refused values, leaving the grid, deleting a disk, and the disk filter bar.

#include "mainwindow_fixture.h"

#include "app/dbgrid.h"
#include "app/browse/diskfilterbar.h"
#include "app/diskspage.h"
#include "app/moviepanel.h"
#include "app/browse/moviespage.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// Looks the action up by its object name among the window's children. A name that is not found
// gives null.
QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// The grid column that shows a field, as the grid's data model maps it. Lookup fields such as
// "LFirm" have columns of their own, apart from the stored field they show.
int column(DBGrid* grid, const char* field)
{
    return grid->dataModel()->columnOfField(QLatin1String(field));
}

// Clicks the middle of a column's title as a user would. Example: a section starting at 120 and 80
// wide, in a header 24 high, is clicked at (160, 12).
void clickTitle(DBGrid* grid, int col)
{
    // sectionViewportPosition is measured in the viewport, so the column is first scrolled into
    // view; a section scrolled off would give a point outside the header.
    grid->scrollTo(grid->model()->index(0, col));
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Makes the cell of the given disk and column current in the grid, with the focus in the grid.
void goToCell(DBGrid* grid, TDataSet* disks, const QString& diskName, int col)
{
    // locate makes the disk the current record. From then on the grid row equals recNo, since the
    // grid rows follow the data set's order.
    QVERIFY(disks->locate(QStringLiteral("Name"), diskName));
    grid->setFocus(Qt::TabFocusReason);
    // Focus arrives through the event loop, hence the retrying wait.
    QTRY_VERIFY(grid->hasFocus());
    grid->setCurrentIndex(grid->model()->index(disks->recNo(), col));
}

// The sort column is marked by a bold title, read from the header data's font role.
bool headerIsBold(DBGrid* grid, int col)
{
    return grid->model()->headerData(col, Qt::Horizontal, Qt::FontRole).value<QFont>().bold();
}

} // namespace

// Each test gets a fresh environment, catalogue and running program from init, and cleanup tears
// them down again, so no test sees another's edits.
class DisksPageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void titleClickSortsTwice_data();
    void titleClickSortsTwice();
    void secondColumnSortsAscendingAndMovesHighlight();
    void openingCatalogueResetsSortState();
    void deleteKeyClearsByColumn_data();
    void deleteKeyClearsByColumn();
    void deleteKeyInEmptyListStartsNewDisk();
    void diskIsBack_data();
    void diskIsBack();
    void friendRemovedFromListKeepsLoan();
    void downOnLastRowAddsNothing();
    void refusedValueLeavesRowUnsaved_data();
    void refusedValueLeavesRowUnsaved();
    void dateTypedWhole_data();
    void dateTypedWhole();
    void leavingGridSavesPendingEdit();
    void escapeDropsNewDisk();
    void ctrlEnterInCellEditorAppliesRow();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void filterBarSelectsDisks_data();
    void filterBarSelectsDisks();

private:
    // Made anew in init and released in cleanup in the order run, log, env: the reverse of their
    // making.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<MessageLog> m_log;
    std::unique_ptr<ProgramRun> m_run;
    QString m_catalogue;

    // These are valid only while m_run holds a started program. Tests that stop and reset m_run
    // read the file afterwards through diskNames and must not call them again.
    TfmDisks& w() { return m_run->w(); }
    TdmSource& dm() { return *m_run->dm; }
    DBGrid* grDisks() { return w().disksPage()->grDisks(); }
};

void DisksPageTest::init()
{
    m_env = std::make_unique<TestEnv>();
    m_log = std::make_unique<MessageLog>();
    m_catalogue = m_env->newCatalogue(QStringLiteral("sample"));
    // Only the empty-list test keeps its catalogue empty. Every other test gets the sample disks
    // "Alpha disk", "Beta disk" (lent to Peter) and "Gamma disk", numbered 1 to 3.
    if (QByteArray(QTest::currentTestFunction()) != "deleteKeyInEmptyListStartsNewDisk")
        fillSample(m_catalogue);
    m_run = std::make_unique<ProgramRun>();
    // A failed check here fails the current test before its body runs.
    QVERIFY(m_run->start());
    QVERIFY(dm().isConnected());
}

void DisksPageTest::cleanup()
{
    // Tests that already stopped and reset the run leave nothing to stop; the window check avoids
    // stopping a program twice.
    if (m_run && m_run->window)
        m_run->stop();
    m_run.reset();
    m_log.reset();
    m_env.reset();
}

void DisksPageTest::titleClickSortsTwice_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("firstOrder");
    QTest::addColumn<QString>("firstTop");
    QTest::addColumn<QString>("secondOrder");
    QTest::addColumn<QString>("secondTop");
    // Clicking the lookup column "LFirm" orders by the stored "Firm". Ascending puts "Gamma disk"
    // on top, and descending puts "Beta disk" on top.
    QTest::newRow("Manufacturer sorts by its stored column") << "LFirm"
                                                             << "Firm"
                                                             << "Gamma disk"
                                                             << "Firm DESC"
                                                             << "Beta disk";
    QTest::newRow("Name") << "Name"
                          << "Name"
                          << "Alpha disk"
                          << "Name DESC"
                          << "Gamma disk";
    // "Nr" is the sort column already, its flag cleared: the first click sets it.
    QTest::newRow("Nr, the first sort column") << "Number"
                                               << "Number"
                                               << "Alpha disk"
                                               << "Number DESC"
                                               << "Gamma disk";
}

void DisksPageTest::titleClickSortsTwice()
{
    QFETCH(QString, field);
    QFETCH(QString, firstOrder);
    QFETCH(QString, firstTop);
    QFETCH(QString, secondOrder);
    QFETCH(QString, secondTop);
    TDataSet* disks = dm().tbDisks;
    const int col = grDisks()->dataModel()->columnOfField(field);
    // "Beta disk" is made current before the clicks, so the test can check that sorting keeps the
    // same record current wherever its row moves.
    QVERIFY(disks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));

    // The first click sorts ascending and bolds the title. The second click on the same title
    // reverses the order.
    clickTitle(grDisks(), col);
    QCOMPARE(disks->order(), firstOrder);
    QCOMPARE(disks->value(0, QStringLiteral("Name")).toString(), firstTop);
    QCOMPARE(disks->fieldText(QStringLiteral("Name")), QStringLiteral("Beta disk"));
    // The grid's highlight follows the current record to its new row.
    QCOMPARE(grDisks()->currentIndex().row(), disks->recNo());
    QCOMPARE(grDisks()->dataModel()->sortColumn(), col);
    QVERIFY(headerIsBold(grDisks(), col));

    clickTitle(grDisks(), col);
    QCOMPARE(disks->order(), secondOrder);
    QCOMPARE(disks->value(0, QStringLiteral("Name")).toString(), secondTop);
    QCOMPARE(disks->fieldText(QStringLiteral("Name")), QStringLiteral("Beta disk"));
    QCOMPARE(grDisks()->dataModel()->sortColumn(), col);
    QVERIFY(m_log->errors.isEmpty());
}

// After a descending sort on one column, a click on another column starts ascending. The bold
// title also moves to the new column.
void DisksPageTest::secondColumnSortsAscendingAndMovesHighlight()
{
    const int firm = column(grDisks(), "LFirm");
    const int name = column(grDisks(), "Name");
    clickTitle(grDisks(), firm);
    clickTitle(grDisks(), firm);
    QCOMPARE(dm().tbDisks->order(), QStringLiteral("Firm DESC"));
    clickTitle(grDisks(), name);
    QCOMPARE(dm().tbDisks->order(), QStringLiteral("Name"));
    QCOMPARE(grDisks()->dataModel()->sortColumn(), name);
    QVERIFY(headerIsBold(grDisks(), name));
    QVERIFY(!headerIsBold(grDisks(), firm));
}

void DisksPageTest::openingCatalogueResetsSortState()
{
    const int firm = column(grDisks(), "LFirm");
    clickTitle(grDisks(), firm);
    QCOMPARE(w().disksPage()->sortColumn(), firm);
    // The same catalogue is opened again.
    QVERIFY(w().OpenCatalogue(m_catalogue));
    // The title highlight and the flag start again; the order chosen before stays.
    QCOMPARE(grDisks()->dataModel()->sortColumn(), 0);
    QVERIFY(!headerIsBold(grDisks(), firm));
    QCOMPARE(dm().tbDisks->order(), QStringLiteral("Firm"));
    // "Gamma disk" still heads the list, which shows that the Firm order was kept.
    QCOMPARE(dm().tbDisks->value(0, QStringLiteral("Name")).toString(), QStringLiteral("Gamma disk"));
    // With the flag reset, a click on column 0 sorts ascending ("Number"), not "Number DESC".
    clickTitle(grDisks(), 0);
    QCOMPARE(dm().tbDisks->order(), QStringLiteral("Number"));
}

void DisksPageTest::deleteKeyClearsByColumn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("cleared");
    // Clearing the friend ends the loan, so the date of loan goes too. On "Name", Delete still
    // starts editing, but no field changes.
    QTest::newRow("Family ends the loan")
        << "LFamily" << QStringList{QStringLiteral("Family"), QStringLiteral("DateOfLoan")};
    QTest::newRow("Category") << "LCategory" << QStringList{QStringLiteral("Category")};
    QTest::newRow("Manufacturer") << "LFirm" << QStringList{QStringLiteral("Firm")};
    QTest::newRow("Type") << "LType" << QStringList{QStringLiteral("TypeDisk")};
    QTest::newRow("Name keeps its value") << "Name" << QStringList{};
}

void DisksPageTest::deleteKeyClearsByColumn()
{
    QFETCH(QString, field);
    QFETCH(QStringList, cleared);
    TDataSet* disks = dm().tbDisks;
    const QStringList stored{QStringLiteral("Name"),     QStringLiteral("Firm"),   QStringLiteral("TypeDisk"),
                             QStringLiteral("Category"), QStringLiteral("Family"), QStringLiteral("DateOfLoan")};
    goToCell(grDisks(), disks, QStringLiteral("Beta disk"), grDisks()->dataModel()->columnOfField(field));
    QVariantMap before;
    for (const QString& f : stored)
        before[f] = disks->fieldValue(f);
    // "Beta disk" is the lent one, so the date of loan has a value that the "Family" row can be
    // seen to clear.
    QVERIFY(!before[QStringLiteral("DateOfLoan")].isNull());

    // Delete puts the record into editing for every column, whatever it clears.
    QTest::keyClick(grDisks(), Qt::Key_Delete);
    QVERIFY(disks->isEditing());
    action(w(), "acDataSetPost")->trigger();
    QCOMPARE(disks->state(), DataSetState::Browse);
    // refresh re-reads the table, so the comparison is against what was posted rather than cached
    // values; locate is needed again after it.
    disks->refresh();
    QVERIFY(disks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
    // Each stored field is null if the column's row lists it, and equal to its value before
    // otherwise.
    for (const QString& f : stored) {
        if (cleared.contains(f))
            QVERIFY2(disks->fieldValue(f).isNull(), qPrintable(f));
        else
            QVERIFY2(disks->fieldValue(f) == before[f], qPrintable(f));
    }
    QVERIFY(m_log->errors.isEmpty());
}

void DisksPageTest::deleteKeyInEmptyListStartsNewDisk()
{
    QCOMPARE(dm().tbDisks->recordCount(), 0);
    grDisks()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grDisks()->hasFocus());
    // In an empty list there is nothing to clear, so Delete starts a new disk, which the grid
    // shows as its one row.
    QTest::keyClick(grDisks(), Qt::Key_Delete);
    QCOMPARE(dm().tbDisks->state(), DataSetState::Insert);
    QCOMPARE(grDisks()->model()->rowCount(), 1);
}

void DisksPageTest::diskIsBack_data()
{
    QTest::addColumn<QString>("disk");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("lent disk") << "Beta disk" << true;
    QTest::newRow("disk at home") << "Alpha disk" << false;
}

void DisksPageTest::diskIsBack()
{
    QFETCH(QString, disk);
    QFETCH(bool, enabled);
    TDataSet* disks = dm().tbDisks;
    QVERIFY(disks->locate(QStringLiteral("Name"), disk));
    QAction* back = action(w(), "acDiskReturn");
    // The action is enabled only for a lent disk. For the disk at home the test ends here.
    QCOMPARE(back->isEnabled(), enabled);
    if (!enabled)
        return;
    // The return clears the friend and the date, and posts at once: the state is back to Browse
    // and the action is disabled again.
    back->trigger();
    QCOMPARE(disks->state(), DataSetState::Browse);
    QVERIFY(disks->fieldValue(QStringLiteral("Family")).isNull());
    QVERIFY(disks->fieldValue(QStringLiteral("DateOfLoan")).isNull());
    QVERIFY(!back->isEnabled());
    // Reading again shows that the cleared friend reached the file.
    disks->refresh();
    QVERIFY(disks->locate(QStringLiteral("Name"), disk));
    QVERIFY(disks->fieldValue(QStringLiteral("Family")).isNull());
}

void DisksPageTest::friendRemovedFromListKeepsLoan()
{
    // Peter leaves the friends list while he still has Beta disk.
    TDataSet* friends = dm().tbFamily;
    QVERIFY(friends->locate(QStringLiteral("FIO"), QStringLiteral("Peter")));
    friends->remove();
    TDataSet* disks = dm().tbDisks;
    QVERIFY(disks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
    // The lookup column finds no friend for "Peter" and shows empty text. The stored "Family"
    // still holds the name, so the disk still counts as lent and can be returned.
    const QModelIndex family = grDisks()->model()->index(disks->recNo(), column(grDisks(), "LFamily"));
    QCOMPARE(family.data().toString(), QString());
    QCOMPARE(disks->fieldText(QStringLiteral("Family")), QStringLiteral("Peter"));
    QVERIFY(action(w(), "acDiskReturn")->isEnabled());
    action(w(), "acDiskReturn")->trigger();
    QVERIFY(disks->fieldValue(QStringLiteral("Family")).isNull());
    QVERIFY(m_log->errors.isEmpty());
}

void DisksPageTest::downOnLastRowAddsNothing()
{
    TDataSet* disks = dm().tbDisks;
    goToCell(grDisks(), disks, QStringLiteral("Gamma disk"), 1);
    QCOMPARE(disks->recNo(), disks->recordCount() - 1);
    // Down on the last row appends no new disk: the count stays 3, and "Gamma disk" stays current
    // in Browse.
    QTest::keyClick(grDisks(), Qt::Key_Down);
    QCOMPARE(disks->recordCount(), 3);
    QCOMPARE(disks->state(), DataSetState::Browse);
    QCOMPARE(disks->fieldText(QStringLiteral("Name")), QStringLiteral("Gamma disk"));
}

void DisksPageTest::refusedValueLeavesRowUnsaved_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters in the number") << "Number"
                                           << "twelve";
    // Each value is one past its column's limit: 101 characters for Name, 51 for Label. "twelve"
    // is no number, and "Foo" is no month.
    QTest::newRow("name longer than its column") << "Name" << QString(101, QLatin1Char('x'));
    QTest::newRow("label longer than its column") << "Label" << QString(51, QLatin1Char('y'));
    QTest::newRow("date that is none") << "DateOfLoan"
                                       << "31 Foo 2020";
}

void DisksPageTest::refusedValueLeavesRowUnsaved()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    TDataSet* disks = dm().tbDisks;
    const int col = grDisks()->dataModel()->columnOfField(field);
    goToCell(grDisks(), disks, QStringLiteral("Alpha disk"), col);
    const QVariant before = disks->fieldValue(field);
    // The cell's value as it reaches the grid's model from an editor.
    QVERIFY(!grDisks()->model()->setData(grDisks()->currentIndex(), typed));
    QTRY_COMPARE(m_log->errors.size(), 1);
    QCOMPARE(disks->fieldValue(field), before);
    QVERIFY(!disks->isModified());
    // Nothing reached the file.
    m_run->stop();
    m_run.reset();
    QCOMPARE(diskNames(m_catalogue).first(), QStringLiteral("Alpha disk"));
}

void DisksPageTest::dateTypedWhole_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("stored"); // null: refused, the date as it was
    QTest::newRow("numeric, day first") << "14.12.2025" << QDate(2025, 12, 14);
    QTest::newRow("numeric, another month") << "01.11.2025" << QDate(2025, 11, 1);
    QTest::newRow("year first") << "2025-12-14" << QDate(2025, 12, 14);
    QTest::newRow("as shown") << "14 Dec 2025" << QDate(2025, 12, 14);
    // Month 13 does not exist, and a lone day has no month or year: both are refused.
    QTest::newRow("no such month") << "14.13.2025" << QDate();
    QTest::newRow("a day alone") << "14" << QDate();
}

// A loan's date typed into its cell is read whole, or refused with the field named: never the typed
// day with the month and year of the date before.
void DisksPageTest::dateTypedWhole()
{
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    TDataSet* disks = dm().tbDisks;
    const int col = grDisks()->dataModel()->columnOfField(QStringLiteral("DateOfLoan"));
    goToCell(grDisks(), disks, QStringLiteral("Beta disk"), col); // the lent one
    const QDateTime before = disks->fieldValue(QStringLiteral("DateOfLoan")).toDateTime();
    QVERIFY(before.isValid());
    const QModelIndex index = grDisks()->currentIndex();
    // The cell editor is made and driven directly through the delegate, as the grid would drive
    // it, without typing keys.
    QAbstractItemDelegate* delegate = grDisks()->itemDelegateForIndex(index);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(delegate->createEditor(grDisks()->viewport(), option, index));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    QVERIFY(line);
    delegate->setEditorData(line, index);
    // The editor starts from the date as shown, for example "14 Dec 2025".
    QCOMPARE(line->text(), before.toString(QStringLiteral("dd MMM yyyy")));
    line->setText(typed);
    delegate->setModelData(line, grDisks()->model(), index);
    if (stored.isNull()) {
        QTRY_COMPARE(m_log->errors.size(), 1);
        // The error names the field either by its caption or by its stored name.
        QVERIFY2(m_log->errors.first().contains(QStringLiteral("Date of Loan")) ||
                     m_log->errors.first().contains(QStringLiteral("DateOfLoan")),
                 qPrintable(m_log->errors.first()));
        QCOMPARE(disks->fieldValue(QStringLiteral("DateOfLoan")).toDateTime(), before);
    } else {
        QVERIFY2(m_log->errors.isEmpty(), qPrintable(m_log->errors.join(QLatin1Char('\n'))));
        // Only the date part is compared, since the stored value is a date-time.
        QCOMPARE(disks->fieldValue(QStringLiteral("DateOfLoan")).toDateTime().date(), stored);
    }
}

void DisksPageTest::leavingGridSavesPendingEdit()
{
    TDataSet* disks = dm().tbDisks;
    goToCell(grDisks(), disks, QStringLiteral("Gamma disk"), column(grDisks(), "Name"));
    // Setting the name starts an edit, which stays pending while the focus remains in the disk
    // grid.
    QVERIFY(grDisks()->model()->setData(grDisks()->currentIndex(), QStringLiteral("Gamma disk, boxed")));
    QCOMPARE(disks->state(), DataSetState::Edit);
    // Moving the focus to the movies grid posts the pending edit; the wait lets the focus change
    // arrive.
    w().disksPage()->moviePanel()->grMovies()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(disks->state(), DataSetState::Browse);
    QVERIFY(m_log->errors.isEmpty());
    m_run->stop();
    m_run.reset();
    // "Gamma disk" is the last name read back, so the new name must appear last in the file.
    QCOMPARE(diskNames(m_catalogue).last(), QStringLiteral("Gamma disk, boxed"));
}

void DisksPageTest::escapeDropsNewDisk()
{
    TDataSet* disks = dm().tbDisks;
    goToCell(grDisks(), disks, QStringLiteral("Beta disk"), column(grDisks(), "Name"));
    // The new disk is inserted while "Beta disk" is current, and is given a name before Escape.
    action(w(), "acDataSetInsert")->trigger();
    QCOMPARE(disks->state(), DataSetState::Insert);
    QVERIFY(grDisks()->model()->setData(grDisks()->model()->index(disks->recNo(), column(grDisks(), "Name")),
                                        QStringLiteral("Never kept")));
    // Escape drops the unsaved insertion: the count is back to 3, and the grid row again matches
    // the current record.
    QTest::keyClick(grDisks(), Qt::Key_Escape);
    QCOMPARE(disks->state(), DataSetState::Browse);
    QCOMPARE(disks->recordCount(), 3);
    QCOMPARE(grDisks()->currentIndex().row(), disks->recNo());
    m_run->stop();
    m_run.reset();
    QCOMPARE(diskNames(m_catalogue).size(), 3);
}

void DisksPageTest::ctrlEnterInCellEditorAppliesRow()
{
    TDataSet* disks = dm().tbDisks;
    goToCell(grDisks(), disks, QStringLiteral("Gamma disk"), column(grDisks(), "Name"));
    // F2 opens the cell editor, which takes the focus and puts the record into editing, so Post is
    // enabled.
    QTest::keyClick(grDisks(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QVERIFY(disks->isEditing());
    QVERIFY(action(w(), "acDataSetPost")->isEnabled());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Gamma, second copy"));
    // Ctrl+Return posts the whole row from inside the editor in one step, leaving the data set in
    // Browse.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(disks->state(), DataSetState::Browse);
    QCOMPARE(disks->fieldText(QStringLiteral("Name")), QStringLiteral("Gamma, second copy"));
    m_run->stop();
    m_run.reset();
    QCOMPARE(diskNames(m_catalogue).last(), QStringLiteral("Gamma, second copy"));
}

void DisksPageTest::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("left");
    QTest::newRow("Yes deletes") << true << 2;
    QTest::newRow("No keeps the disk") << false << 3;
}

void DisksPageTest::deleteAsksFirst()
{
    QFETCH(bool, yes);
    QFETCH(int, left);
    m_log->answer = yes;
    goToCell(grDisks(), dm().tbDisks, QStringLiteral("Gamma disk"), 1);
    action(w(), "acDataSetDelete")->trigger();
    // "Gamma disk" has no movies, so the question names none (compare "and its 2 movies" for
    // "Alpha disk"). The logged answer decides whether the disk goes.
    QCOMPARE(m_log->questions, QStringList{QStringLiteral("Delete disk 3 \"Gamma disk\"?")});
    QCOMPARE(dm().tbDisks->recordCount(), left);
    m_run->stop();
    m_run.reset();
    QCOMPARE(diskNames(m_catalogue).size(), left);
}

void DisksPageTest::filterBarSelectsDisks_data()
{
    // Buttons down ("c" category, "t" type, "p" loans), the entries chosen, and what the disks page and
    // the Movies page then count.
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("loans"); // 0 "Given out", 1 "On hand"
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("disks");
    QTest::addColumn<int>("movieRows");
    QTest::newRow("none") << ""
                          << ""
                          << "" << 0 << "" << 3 << 4;
    QTest::newRow("given out") << "p"
                               << ""
                               << "" << 0 << "Family <>''" << 1 << 1;
    QTest::newRow("on hand") << "p"
                             << ""
                             << "" << 1 << "Family = NULL" << 2 << 3;
    QTest::newRow("type") << "t"
                          << ""
                          << "CD" << 0 << "TypeDisk = 'CD'" << 2 << 3;
    QTest::newRow("category and type") << "ct"
                                       << "Movies"
                                       << "CD" << 0 << "Category = 'Movies' AND TypeDisk = 'CD'" << 1 << 2;
    QTest::newRow("all three") << "ctp"
                               << "Series"
                               << "CD" << 1 << "Category = 'Series' AND Family = NULL AND TypeDisk = 'CD'" << 1 << 1;
}

void DisksPageTest::filterBarSelectsDisks()
{
    QFETCH(QString, buttons);
    QFETCH(QString, category);
    QFETCH(QString, type);
    QFETCH(int, loans);
    QFETCH(QString, filter);
    QFETCH(int, disks);
    QFETCH(int, movieRows);
    TDiskFilterBar* bar = w().filterBar();
    // Each combo stays disabled until its button is down.
    QVERIFY(!bar->cbCategory()->isEnabled());
    if (buttons.contains(QLatin1Char('c'))) {
        bar->chFilterCategory()->click();
        QVERIFY(bar->cbCategory()->isEnabled());
        bar->cbCategory()->setCurrentText(category);
    }
    if (buttons.contains(QLatin1Char('t'))) {
        bar->chFilterType()->click();
        bar->cbTypes()->setCurrentText(type);
    }
    if (buttons.contains(QLatin1Char('p'))) {
        bar->chPresent()->click();
        bar->cbPresent()->setCurrentIndex(loans);
    }
    QCOMPARE(dm().tbDisks->filterText(), filter);
    // Status field 1 counts the rows of the shown page. It switches to movie rows on the Movies
    // page and back to disks on return.
    QCOMPARE(w().statusText(1), QString::number(disks));
    w().pageControl()->setCurrentWidget(w().moviesPage());
    QCOMPARE(w().statusText(1), QString::number(movieRows));
    w().pageControl()->setCurrentWidget(w().disksPage());
    QCOMPARE(w().statusText(1), QString::number(disks));

    // Releasing every button shows all disks again.
    for (QToolButton* b : {bar->chFilterCategory(), bar->chFilterType(), bar->chPresent()})
        if (b->isChecked())
            b->click();
    QCOMPARE(dm().tbDisks->filterText(), QString());
    QCOMPARE(w().statusText(1), QStringLiteral("3"));
    QVERIFY(!bar->cbTypes()->isEnabled());
    QVERIFY(m_log->errors.isEmpty());
}

// Creates the application and runs each slot between init and cleanup. The moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(DisksPageTest)
#include "gui_test_diskspage.moc"
