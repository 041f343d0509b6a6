// The main window as a whole: start-up and the choice of catalogue, the Open menu and "New", the
// record commands following the focus, page switching, Enter as Tab, and what survives a restart.

#include "mainwindow_fixture.h"

#include "app/dbgrid.h"
#include "app/browse/diskfilterbar.h"
#include "app/diskspage.h"
#include "app/fmnewbase.h"
#include "app/moviepanel.h"
#include "app/recordcommands.h"
#include "app/browse/moviespage.h"
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// Finds a command by object name among the window's descendants; callers use the result directly,
// so the name has to match an existing action.
QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// Matches Open entries by the file name stored as their data, not by their text, which is the name
// without ".rnk"; null when no entry has it.
QAction* openEntry(TfmDisks& w, const QString& fileName)
{
    for (QAction* a : w.openMenu()->actions())
        if (a->data().toString() == fileName)
            return a;
    return nullptr;
}

// Collects the file names of the checked Open entries in menu order; the tests expect exactly one,
// the open catalogue.
QStringList checkedOpenEntries(TfmDisks& w)
{
    QStringList names;
    for (QAction* a : w.openMenu()->actions())
        if (a->isChecked())
            names << a->data().toString();
    return names;
}

// Gives "Gamma disk" the label "shelf 3" without saving it, while another program removes the disk:
// the change cannot be saved.
bool editDiskRemovedMeanwhile(TdmSource& dm, const QString& path)
{
    // Returns false when either data module fails to find the disk, so the caller's QVERIFY stops
    // the test there.
    TDataSet* disks = dm.tbDisks;
    if (!disks->locate(QStringLiteral("Name"), QStringLiteral("Gamma disk")))
        return false;
    // The edit is left pending: the row is removed from the file below while this data module
    // still holds the change for it.
    disks->edit();
    disks->setFieldValue(QStringLiteral("Label"), QStringLiteral("shelf 3"));
    // A second data module on the same file plays the other program; it is destroyed on return,
    // after the removal.
    TdmSource other;
    other.openCatalogue(path);
    if (!other.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Gamma disk")))
        return false;
    other.tbDisks->remove();
    return true;
}

// Types text key by key, as a keyboard layout would deliver it (QTest's key clicks take Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // Key_unknown with the character as event text makes the line edit insert that text, so
        // letters outside Latin-1 arrive as typed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// SHA-256 of the whole file, or an empty array when it cannot be opened; tests compare it before
// and after an action.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Writes the catalogue file name read at start-up to section fmDisks, key Base; an empty value is
// written as it is, for the "nothing stored" row.
void writeBaseSetting(const QString& value)
{
    TSettings s;
    s.load(AppPaths::settingsFile());
    s.writeString(QStringLiteral("fmDisks"), QStringLiteral("Base"), value);
    s.save();
}

// Reads a key of the fmDisks section back from the settings file, to check what the program stored
// on stopping.
QString readSetting(const QString& key)
{
    TSettings s;
    s.load(AppPaths::settingsFile());
    return s.readString(QStringLiteral("fmDisks"), key);
}

} // namespace

// Each private slot is one QtTest function; _data slots give rows to their namesakes, and main at
// the end runs them under the program's own application object.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyBaseFolderAsksForNewCatalogue_cancelLeavesEmptyWindow();
    void emptyBaseFolderAsksForNewCatalogue_nameCreatesAndOpens();
    void startupChoosesCatalogue_data();
    void startupChoosesCatalogue();
    void openMenuOffersCataloguesMadeMeanwhile();
    void openMenuSwitchesCatalogue_data();
    void openMenuSwitchesCatalogue();
    void unreadableCatalogueLeavesOpenOneOpen();
    void newCatalogueWithExistingNameTouchesNothing();
    void nameFieldKeyFilter_data();
    void nameFieldKeyFilter();
    void recordCommandsFollowFocus_data();
    void recordCommandsFollowFocus();
    void recordCommandsFollowFocusAfterNew();
    void pageSwitchKeepsDiskAndMovie();
    void switchingToMoviesPageSavesEditedMovie();
    void enterMovesToNextControl_data();
    void enterMovesToNextControl();
    void placementAndColumnsSurviveRestart_data();
    void placementAndColumnsSurviveRestart();
    void viewSurvivesLanguageAndRestart();
    void guideBoardShowsAndHidesReferenceBar();
    void readOnlyCatalogueIsShownWithoutChanges();
    void closingKeepsWindowWhileDiskCannotBeSaved();
    void closingDiscardsChangeThatCannotBeSaved();
    void escapeGivesBackStoredValue();
    void filterBarShowsTheFilterTheDisksHave();
    void companyListIsRefilledOncePerChange();
    void uncaughtErrorIsShownAndProgramGoesOn();
    void storedLanguageIsSelected_data();
    void storedLanguageIsSelected();
    void changesOfAnotherProgramShownOnActivation();
};

// Nothing stored and no catalogue in the base folder: the program asks for a new one, and Cancel
// leaves a window with no connection, no rows and an empty Open menu.
void MainWindowTest::emptyBaseFolderAsksForNewCatalogue_cancelLeavesEmptyWindow()
{
    TestEnv env;
    MessageLog log;
    bool asked = false;
    // Registered before start, since the question comes during ProgramRun::start; asked records
    // that it came.
    onNextDialog<TfmNewDataBase>([&](TfmNewDataBase* d) {
        asked = true;
        d->btCancel()->click();
    });
    ProgramRun run;
    QVERIFY(run.start());
    QVERIFY(asked);
    TfmDisks& w = run.w();
    QVERIFY(!run.dm->isConnected());
    QCOMPARE(w.disksPage()->grDisks()->model()->rowCount(), 0);
    QCOMPARE(w.statusText(3), QString());
    QCOMPARE(w.statusText(1), QStringLiteral("0"));
    QVERIFY(w.openMenu()->actions().isEmpty());
    // Cancel wrote no catalogue file into the base folder.
    QVERIFY(Catalogues::list(env.baseFolder()).isEmpty());
    QVERIFY(log.errors.isEmpty());

    // Commands that need the tables say so instead of failing silently or crashing.
    QVERIFY(!action(w, "acDiskReturn")->isEnabled());
    QVERIFY(!action(w, "acDataSetPost")->isEnabled());
    action(w, "acDataSetInsert")->trigger();
    QCOMPARE(log.errors.size(), 1);
    QVERIFY2(log.errors.first().contains(QLatin1String("Open a catalogue")), qPrintable(log.errors.first()));
    QVERIFY(run.stop());
}

void MainWindowTest::emptyBaseFolderAsksForNewCatalogue_nameCreatesAndOpens()
{
    TestEnv env;
    MessageLog log;
    onNextDialog<TfmNewDataBase>([](TfmNewDataBase* d) {
        // keyClicks suffices here, as the name is plain Latin-1.
        QTest::keyClicks(d->edName(), QStringLiteral("Family_2024"));
        d->btOk()->click();
    });
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    // The new file is the typed name plus ".rnk" in the base folder, e.g. Family_2024 gives
    // Family_2024.rnk.
    const QString path = env.baseFolder() + QStringLiteral("Family_2024.rnk");
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(run.dm->isConnected());
    QCOMPARE(run.dm->cataloguePath(), path);
    QCOMPARE(checkedOpenEntries(w), QStringList{QStringLiteral("Family_2024.rnk")});
    // The new entry comes last in the Open menu, its text the name without the extension.
    QCOMPARE(w.openMenu()->actions().constLast()->text(), QStringLiteral("Family_2024"));
    // Status field 3 shows the open catalogue's path with native separators.
    QCOMPARE(w.statusText(3), QDir::toNativeSeparators(path));
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
    // Read after stop: the Base key holds just the file name of the new catalogue, not its path.
    QCOMPARE(readSetting(QStringLiteral("Base")), QStringLiteral("Family_2024.rnk"));
}

void MainWindowTest::startupChoosesCatalogue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("opened");
    // A stored name that no longer exists, or none, falls back to alpha.rnk although beta was
    // created first, so the fallback does not follow creation order.
    QTest::newRow("stored one exists") << QStringLiteral("beta.rnk") << QStringLiteral("beta.rnk");
    QTest::newRow("stored one was deleted") << QStringLiteral("gone.rnk") << QStringLiteral("alpha.rnk");
    QTest::newRow("nothing stored") << QString() << QStringLiteral("alpha.rnk");
}

void MainWindowTest::startupChoosesCatalogue()
{
    QFETCH(QString, stored);
    QFETCH(QString, opened);
    TestEnv env;
    MessageLog log;
    env.newCatalogue(QStringLiteral("beta"));
    env.newCatalogue(QStringLiteral("alpha"));
    // An empty string is stored for the "nothing stored" row.
    writeBaseSetting(stored);

    ProgramRun run;
    QVERIFY(run.start());
    QCOMPARE(QFileInfo(run.dm->cataloguePath()).fileName(), opened);
    QCOMPARE(checkedOpenEntries(run.w()), QStringList{opened});
    // One Open entry per catalogue file, two here.
    QCOMPARE(run.w().openMenu()->actions().size(), 2);
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
    // After stop the setting names the catalogue actually opened, replacing a stored gone.rnk.
    QCOMPARE(readSetting(QStringLiteral("Base")), opened);
}

void MainWindowTest::openMenuOffersCataloguesMadeMeanwhile()
{
    TestEnv env;
    MessageLog log;
    env.newCatalogue(QStringLiteral("alpha"));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    QCOMPARE(w.openMenu()->actions().size(), 1);
    // The file appears after start, so the menu lists one entry until it is rebuilt.
    env.newCatalogue(QStringLiteral("beta")); // as another program makes it
    auto* database = w.findChild<QMenu*>(QStringLiteral("miDatabase"));
    QVERIFY(database);
    // Emitting aboutToShow does what opening the Database menu does: the Open menu is refilled and
    // now lists both files.
    emit database->aboutToShow();
    QCOMPARE(w.openMenu()->actions().size(), 2);
    QAction* beta = openEntry(w, QStringLiteral("beta.rnk"));
    QVERIFY(beta);
    // Refilling keeps alpha.rnk checked and leaves the new entry unchecked until it is chosen.
    QCOMPARE(checkedOpenEntries(w), QStringList{QStringLiteral("alpha.rnk")});
    beta->trigger();
    QCOMPARE(QFileInfo(run.dm->cataloguePath()).fileName(), QStringLiteral("beta.rnk"));
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
}

void MainWindowTest::openMenuSwitchesCatalogue_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QStringList>("namesAfter");
    // The three disk names fillSample stores, which the first catalogue still holds when the
    // half-typed new disk is dropped.
    const QStringList sample{QStringLiteral("Alpha disk"), QStringLiteral("Beta disk"), QStringLiteral("Gamma disk")};
    QTest::newRow("new disk being entered is dropped") << true << sample;
    QTest::newRow("disk being edited is saved")
        << false
        << QStringList{QStringLiteral("Alpha disk"), QStringLiteral("Renamed disk"), QStringLiteral("Gamma disk")};
}

void MainWindowTest::openMenuSwitchesCatalogue()
{
    QFETCH(bool, inserting);
    QFETCH(QStringList, namesAfter);
    TestEnv env;
    MessageLog log;
    const QString first = env.newCatalogue(QStringLiteral("first"));
    const QString second = env.newCatalogue(QStringLiteral("second"));
    // The first catalogue gets the sample disks and becomes the stored choice; the second stays
    // empty.
    fillSample(first);
    writeBaseSetting(QStringLiteral("first.rnk"));

    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    TDataSet* disks = run.dm->tbDisks;
    // Leaves a pending change in the first catalogue: a new row being inserted, or Beta disk being
    // renamed, depending on the row.
    if (inserting) {
        disks->insert();
        disks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Half-typed disk"));
    } else {
        QVERIFY(disks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
        disks->edit();
        disks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Renamed disk"));
    }
    QAction* entry = openEntry(w, QStringLiteral("second.rnk"));
    QVERIFY(entry);
    entry->trigger();
    // The switch is checked three ways: the data module's path, the checked menu entry and status
    // field 3.
    QCOMPARE(run.dm->cataloguePath(), second);
    QCOMPARE(checkedOpenEntries(w), QStringList{QStringLiteral("second.rnk")});
    QCOMPARE(w.statusText(3), QDir::toNativeSeparators(second));
    // The second catalogue is empty, so the disk count shown is 0.
    QCOMPARE(w.statusText(1), QStringLiteral("0"));
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
    // Read from the file after stop: the renamed disk was saved while switching, the half-typed
    // one was not.
    QCOMPARE(diskNames(first), namesAfter);
    QCOMPARE(readSetting(QStringLiteral("Base")), QStringLiteral("second.rnk"));
}

void MainWindowTest::unreadableCatalogueLeavesOpenOneOpen()
{
    TestEnv env;
    MessageLog log;
    env.newCatalogue(QStringLiteral("good"));
    QFile broken(env.baseFolder() + QStringLiteral("broken.rnk"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Plain text under a catalogue name, which the program fails to open as a catalogue.
    broken.write("this is no catalogue at all, just some text that is long enough to be read as a header");
    broken.close();
    writeBaseSetting(QStringLiteral("good.rnk"));

    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    QVERIFY(run.dm->isConnected());
    // Kept to show that the failed open leaves the category list as it was.
    const int categories = w.filterBar()->cbCategory()->count();
    QVERIFY(categories > 0);
    // Exactly one error for the failed open.
    openEntry(w, QStringLiteral("broken.rnk"))->trigger();
    QCOMPARE(log.errors.size(), 1);
    // The catalogue that was open stays open, as it was shown.
    QVERIFY(run.dm->isConnected());
    QCOMPARE(run.dm->cataloguePath(), env.baseFolder() + QStringLiteral("good.rnk"));
    QCOMPARE(checkedOpenEntries(w), QStringList{QStringLiteral("good.rnk")});
    QCOMPARE(w.statusText(3), env.baseFolder() + QStringLiteral("good.rnk"));
    QCOMPARE(w.filterBar()->cbCategory()->count(), categories);
    QVERIFY(run.stop());
    // The last catalogue that did open stays the one to open next time.
    QCOMPARE(readSetting(QStringLiteral("Base")), QStringLiteral("good.rnk"));
}

void MainWindowTest::newCatalogueWithExistingNameTouchesNothing()
{
    TestEnv env;
    MessageLog log;
    const QString home = env.newCatalogue(QStringLiteral("home"));
    fillSample(home);
    writeBaseSetting(QStringLiteral("home.rnk"));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    // Hash and entry count taken before the dialog, to show afterwards that neither changed.
    const QByteArray before = fileHash(home);
    const int entries = w.openMenu()->actions().size();

    bool stayedOpen = false;
    // Types the existing name, presses OK, notes whether the dialog stayed open, then cancels it,
    // so NewCatalogue returns false.
    onNextDialog<TfmNewDataBase>([&](TfmNewDataBase* d) {
        QTest::keyClicks(d->edName(), QStringLiteral("home"));
        d->btOk()->click();
        stayedOpen = d->isVisible();
        d->btCancel()->click();
    });
    QVERIFY(!w.NewCatalogue());
    QVERIFY(stayedOpen);
    QCOMPARE(log.errors.size(), 1);
    QVERIFY2(log.errors.first().contains(QLatin1String("exists already")), qPrintable(log.errors.first()));
    // The existing catalogue is byte for byte unchanged, still open with its 3 sample disks.
    QCOMPARE(fileHash(home), before);
    QVERIFY(run.dm->isConnected());
    QCOMPARE(run.dm->cataloguePath(), home);
    QCOMPARE(run.dm->tbDisks->recordCount(), 3);
    QCOMPARE(w.openMenu()->actions().size(), entries);
    QCOMPARE(checkedOpenEntries(w), QStringList{QStringLiteral("home.rnk")});
    QVERIFY(run.stop());
}

void MainWindowTest::nameFieldKeyFilter_data()
{
    QTest::addColumn<QString>("input");
    // pasted chooses how the text arrives: insert() puts it in at once like a paste, otherwise
    // typeText sends it character by character.
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("refused"); // what the message under the box names; empty: no message, OK possible
    QTest::newRow("latin letters") << QStringLiteral("HomeMovies") << false << QString();
    // Cyrillic letters and a space are accepted like Latin ones.
    QTest::newRow("spaces and any alphabet") << QStringLiteral("Домашняя видеотека") << false << QString();
    QTest::newRow("Ukrainian, digits, dash, underscore") << QStringLiteral("Фільми-2024_ї") << true << QString();
    QTest::newRow("accented latin") << QStringLiteral("Café Ciné") << false << QString();
    QTest::newRow("slash") << QStringLiteral("a/b") << false << QStringLiteral("\"/\"");
    // Repeated characters are named once: "a.b.c!" names "." and "!" a single time each.
    QTest::newRow("punctuation, each named once") << QStringLiteral("a.b.c!") << false << QStringLiteral("\".\" \"!\"");
    QTest::newRow("pasted mixture") << QStringLiteral("new base: №1 (фильмы)") << true << QStringLiteral("\":\" \"№\" \"(\" \")\"");
    // A line break is named in the message by its code point.
    QTest::newRow("a line break pasted") << QStringLiteral("two\nlines") << true << QStringLiteral("U+000A");
    // A dash is refused only at the start; "Фільми-2024_ї" above keeps its inner dash.
    QTest::newRow("leading dash") << QStringLiteral("-x") << false << QStringLiteral("start with a space or \"-\"");
}

void MainWindowTest::nameFieldKeyFilter()
{
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, refused);
    // The dialog is tested on its own, without a running program.
    TfmNewDataBase dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // OK is disabled while the name is empty.
    QVERIFY(!dialog.btOk()->isEnabled());
    if (pasted)
        dialog.edName()->insert(input);
    else
        typeText(dialog.edName(), input);
    // Nothing typed is dropped: the name stays as typed, and a name that cannot be is refused with a reason.
    QCOMPARE(dialog.edName()->text(), input);
    QCOMPARE(dialog.btOk()->isEnabled(), refused.isEmpty());
    QCOMPARE(dialog.lbAllowed()->isVisible(), !refused.isEmpty());
    if (!refused.isEmpty())
        QVERIFY2(dialog.lbAllowed()->text().contains(refused), qPrintable(dialog.lbAllowed()->text()));
    // OK on a refused name leaves the dialog open; the name cleared, the message goes.
    if (!refused.isEmpty()) {
        // accept() is called directly because OK is disabled for a refused name; the dialog has to
        // stay open.
        dialog.accept();
        QVERIFY(dialog.isVisible());
    }
    // Clearing the field hides the message and leaves OK disabled, as for any empty name.
    dialog.edName()->clear();
    QVERIFY(!dialog.lbAllowed()->isVisible());
    QVERIFY(!dialog.btOk()->isEnabled());
}

void MainWindowTest::recordCommandsFollowFocus_data()
{
    // Where the focus goes, the disk made current first, and the expected binding and enabled states
    // of First, Last, Add, Delete, Apply, in that order.
    QTest::addColumn<QString>("focus");
    // diskNumber is the disk's Number field, located before the focus moves; the rows use disks 1
    // to 3 of the sample.
    QTest::addColumn<int>("diskNumber");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QList<bool>>("enabled");
    using L = QList<bool>;
    // First disk: First disabled, Last enabled; disk 3 the reverse; an edited disk enables all
    // five, Apply included.
    QTest::newRow("disk grid, first disk") << "grDisks" << 1 << false << "dsDisks" << L{false, true, true, true, false};
    QTest::newRow("disk grid, last disk") << "grDisks" << 3 << false << "dsDisks" << L{true, false, true, true, false};
    QTest::newRow("disk grid, disk edited") << "grDisks" << 2 << true << "dsDisks" << L{true, true, true, true, true};
    // Disk 1 has two movies, so the movie grid can move on; disk 3 has none, so only Add stays
    // enabled.
    QTest::newRow("movie grid, two movies")
        << "grMovies" << 1 << false << "dsMovies" << L{false, true, true, true, false};
    QTest::newRow("movie grid, no movies")
        << "grMovies" << 3 << false << "dsMovies" << L{false, false, true, false, false};
    // The disk filter's lists belong to no list: the commands stay with the one that had the focus.
    QTest::newRow("filter list on the disks page")
        << "cbTypes" << 1 << false << "dsDisks" << L{false, true, true, true, false};
    // On the all-movies grid neither Delete nor Apply is offered in these rows.
    QTest::newRow("all-movies grid") << "grAllMovie" << 3 << false << "dsQwMovies"
                                     << L{false, true, true, false, false};
    QTest::newRow("filter list on the movies page")
        << "cbTypes@movies" << 1 << false << "dsQwMovies" << L{false, true, true, false, false};
}

void MainWindowTest::recordCommandsFollowFocus()
{
    QFETCH(QString, focus);
    QFETCH(int, diskNumber);
    QFETCH(bool, editing);
    QFETCH(QString, bound);
    QFETCH(QList<bool>, enabled);
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    TdmSource& dm = *sample.run.dm;
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Number"), diskNumber));
    // The changed Label is what makes Apply enabled in the "disk edited" row.
    if (editing) {
        dm.tbDisks->edit();
        dm.tbDisks->setFieldValue(QStringLiteral("Label"), QStringLiteral("box 7"));
    }
    QWidget* target = nullptr;
    if (focus == QLatin1String("grDisks")) {
        target = w.disksPage()->grDisks();
    } else if (focus == QLatin1String("grMovies")) {
        target = w.disksPage()->moviePanel()->grMovies();
    } else if (focus == QLatin1String("grAllMovie")) {
        w.pageControl()->setCurrentWidget(w.moviesPage());
        target = w.moviesPage()->grAllMovie();
    } else {
        // "@movies" selects the movies page first; the filter list focused there is the same
        // cbTypes.
        if (focus.endsWith(QLatin1String("@movies")))
            w.pageControl()->setCurrentWidget(w.moviesPage());
        // A list takes the focus while its button is down; the first type, CD, keeps disk 1 in the list.
        w.filterBar()->chFilterType()->click();
        target = w.filterBar()->cbTypes();
    }
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    // QTRY_COMPARE waits because the binding follows the focus event, not the setFocus call.
    QTRY_COMPARE(w.boundSource()->objectName(), bound);
    // The names follow the enabled column's order, First, Last, Add, Delete, Apply; a mismatch
    // reports the action's name.
    const char* names[] = {"acDataSetFirst", "acDataSetLast", "acDataSetInsert", "acDataSetDelete", "acDataSetPost"};
    for (int i = 0; i < 5; ++i)
        QVERIFY2(action(w, names[i])->isEnabled() == enabled[i], names[i]);
    // Refresh is enabled in every row.
    QVERIFY(action(w, "acDataSetRefresh")->isEnabled());
    QVERIFY(sample.log.errors.isEmpty());
    sample.run.stop();
}

void MainWindowTest::recordCommandsFollowFocusAfterNew()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    TdmSource& dm = *sample.run.dm;
    // The focus is in the movie editor when a dialog takes it for a while.
    auto* nameAlt = w.findChild<QLineEdit*>(QStringLiteral("deNameAlt"));
    QVERIFY(nameAlt);
    nameAlt->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(nameAlt->hasFocus());
    QCOMPARE(w.boundSource(), dm.dsMovies);
    {
        // Meanwhile the record commands are bound to the disk list, as opening a catalogue binds them,
        // and the focus comes back to "Original title" when the dialog closes.
        QDialog dialog(&w);
        // The zero-delay timer fires inside dialog.exec()'s event loop: it rebinds the commands to
        // the disks while the dialog holds the focus, then closes it.
        QTimer::singleShot(0, &dialog, [&] {
            w.recordCommands()->BindDatasetActions(dm.dsDisks);
            dialog.accept();
        });
        dialog.exec();
    }
    // Activating the window lets the focus return to the movie field before anything is typed.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(nameAlt->hasFocus());

    // Typing there: the record commands act on the movie.
    QTest::keyClicks(nameAlt, QStringLiteral("Dawn"));
    QCOMPARE(w.boundSource(), dm.dsMovies);
    QVERIFY(action(w, "acDataSetPost")->isEnabled());
    // Ctrl+Return in the field applies the movie's change, leaving the table in Browse.
    QTest::keyClick(nameAlt, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(dm.tbMovies->state(), DataSetState::Browse);
    // The typed title reached the Films table once.
    QCOMPARE(dm.queryColumn(QStringLiteral("SELECT COUNT(*) FROM Films WHERE NameAlt = 'Dawn'")),
             QStringList{QStringLiteral("1")});
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.run.stop());
}

void MainWindowTest::pageSwitchKeepsDiskAndMovie()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    TdmSource& dm = *sample.run.dm;
    // Status field 0 names what is counted and field 1 the number: 3 disks on the Disks page.
    QCOMPARE(w.statusText(0), QStringLiteral("Count Disks"));
    QCOMPARE(w.statusText(1), QStringLiteral("3"));

    QVERIFY(dm.tbDisks->locate(QStringLiteral("Number"), 1));
    // Second movie belongs to disk 1; its Id carries over to the movies page's query as Films.Id.
    QVERIFY(dm.tbMovies->locate(QStringLiteral("NameMain"), QStringLiteral("Second movie")));
    const QVariant secondMovie = dm.tbMovies->fieldValue(QStringLiteral("Id"));
    w.pageControl()->setCurrentWidget(w.moviesPage());
    QCOMPARE(dm.qwMovies->fieldValue(QStringLiteral("Films.Id")), secondMovie);
    QCOMPARE(w.boundSource(), dm.dsQwMovies);
    QTRY_VERIFY(w.moviesPage()->grAllMovie()->hasFocus());
    QCOMPARE(w.statusText(0), QStringLiteral("Count Movies"));
    // one row per movie and one for the disk without movies
    QCOMPARE(w.statusText(1), QStringLiteral("4"));

    // Third movie is found in the query by the Id SQL gives, so the switch back has a different
    // movie to carry.
    QVERIFY(dm.qwMovies->locate(
        QStringLiteral("Films.Id"),
        dm.queryColumn(QStringLiteral("SELECT Id FROM Films WHERE NameMain = 'Third movie'")).value(0)));
    const QVariant thirdMovie = dm.qwMovies->fieldValue(QStringLiteral("Films.Id"));
    w.pageControl()->setCurrentWidget(w.disksPage());
    // Third movie belongs to Beta disk, so going back makes that disk current and that movie the
    // current one in the movie list.
    QCOMPARE(dm.tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Beta disk"));
    QCOMPARE(dm.tbMovies->fieldValue(QStringLiteral("Id")), thirdMovie);
    QTRY_VERIFY(w.disksPage()->grDisks()->hasFocus());
    QCOMPARE(w.boundSource(), dm.dsDisks);
    QCOMPARE(w.statusText(0), QStringLiteral("Count Disks"));
    QCOMPARE(w.statusText(1), QStringLiteral("3"));
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.run.stop());
}

void MainWindowTest::switchingToMoviesPageSavesEditedMovie()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    TdmSource& dm = *sample.run.dm;
    // Disk 2 is Beta disk, holding Third movie; the title is changed but not posted.
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Number"), 2));
    dm.tbMovies->edit();
    dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Third movie, cut"));
    w.pageControl()->setCurrentWidget(w.moviesPage());
    // The page switch posted the movie, and the query on the movies page shows the new title.
    QCOMPARE(dm.tbMovies->state(), DataSetState::Browse);
    QCOMPARE(dm.qwMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Third movie, cut"));
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.run.stop());
}

void MainWindowTest::enterMovesToNextControl_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("next"); // empty: the focus stays
    // An enabled list passes Enter on as Tab to its toggle button, while that button and the disk
    // grid keep the key.
    QTest::newRow("list moves on") << "cbTypes"
                                   << "chFilterType";
    QTest::newRow("toggle button keeps the key") << "chFilterType"
                                                 << "";
    QTest::newRow("grid keeps the key") << "grDisks"
                                        << "";
    // the movie editor of the Disks page
    QTest::newRow("Original title") << "deNameAlt" << "deYearCreate";
    // Each movie-editor field moves the focus to the control named in the second column, e.g. Year
    // to Production.
    QTest::newRow("Year") << "deYearCreate" << "dcCompany";
    QTest::newRow("Production (free text with a list)") << "dcCompany" << "dcProducer";
    QTest::newRow("Rating") << "seRating" << "chMark";
    QTest::newRow("audio quality (reference list)") << "dcQualityAudio" << "dcCodecAudio";
    QTest::newRow("actor name") << "cbAddActors" << "btAddActor";
}

void MainWindowTest::enterMovesToNextControl()
{
    QFETCH(QString, start);
    QFETCH(QString, next);
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    // The type filter is turned on so cbTypes is enabled and can take the focus.
    w.filterBar()->chFilterType()->click();
    auto* from = w.findChild<QWidget*>(start);
    QVERIFY(from);
    // Alpha disk is made current so the movie editor holds a movie of its own.
    QVERIFY(sample.run.dm->tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    from->setFocus(Qt::TabFocusReason);
    // Composite controls such as an editable combo box pass the focus to a child, so either the
    // control or a widget inside it may hold it.
    QTRY_VERIFY(from->hasFocus() || from->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // An empty next means the focus has to stay on the start control.
    QWidget* expected = w.findChild<QWidget*>(next.isEmpty() ? start : next);
    QWidget* now = QApplication::focusWidget();
    QVERIFY2(now && (now == expected || expected->isAncestorOf(now)), qPrintable(now ? now->objectName() : QString()));
    // the key neither started nor changed a row
    QCOMPARE(sample.run.dm->tbDisks->state(), DataSetState::Browse);
    QCOMPARE(sample.run.dm->tbMovies->state(), DataSetState::Browse);
    QVERIFY(sample.run.stop());
}

void MainWindowTest::placementAndColumnsSurviveRestart_data()
{
    // dpiShift is added to the stored PixelsPerInch, so the second start sees a resolution
    // differing from the saved one.
    QTest::addColumn<int>("dpiShift");
    QTest::newRow("same screen") << 0;
    QTest::newRow("other dots per inch") << 24;
}

void MainWindowTest::placementAndColumnsSurviveRestart()
{
    QFETCH(int, dpiShift);
    TestEnv env;
    MessageLog log;
    fillSample(env.newCatalogue(QStringLiteral("sample")));
    // A placement unlike the designed one, so its return can be told apart.
    const QRect placed(40, 50, 900, 650);
    QSize designedSize;
    {
        ProgramRun run;
        QVERIFY(run.start());
        TfmDisks& w = run.w();
        // The size before any change, expected back when the placement was saved at another
        // resolution.
        designedSize = w.size();
        w.setGeometry(placed);
        QTRY_COMPARE(w.geometry(), placed);
        DBGrid* grid = w.disksPage()->grDisks();
        // Column changes to be restored: Label hidden and Name moved to visual position 0.
        grid->setColumnHidden(grid->dataModel()->columnOfField(QStringLiteral("Label")), true);
        grid->horizontalHeader()->moveSection(grid->dataModel()->columnOfField(QStringLiteral("Name")), 0);
        QSplitter* split = w.disksPage()->splitter();
        // Gives the right pane 520 pixels and the left the rest less the handle; a splitter 880
        // wide with a 5-pixel handle gives 355 and 520.
        split->setSizes({split->width() - split->handleWidth() - 520, 520});
        QCOMPARE(w.disksPage()->paRight()->width(), 520);
        QVERIFY(run.stop());
    }
    if (dpiShift != 0) {
        TSettings s;
        s.load(AppPaths::settingsFile());
        // 0 is the default for a missing key, so saved > 0 shows the program wrote its resolution
        // on stop.
        const int saved = s.readInteger(QStringLiteral("fmDisks"), QStringLiteral("PixelsPerInch"), 0);
        QVERIFY(saved > 0);
        s.writeInteger(QStringLiteral("fmDisks"), QStringLiteral("PixelsPerInch"), saved + dpiShift);
        s.save();
    }
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    // Same resolution: the exact rectangle comes back; another one: only the designed size is
    // expected.
    if (dpiShift == 0)
        QCOMPARE(w.geometry(), placed);
    else
        QCOMPARE(w.size(), designedSize);
    DBGrid* grid = w.disksPage()->grDisks();
    QVERIFY(grid->isColumnHidden(grid->dataModel()->columnOfField(QStringLiteral("Label"))));
    // Only the hidden column stays hidden; Family is shown.
    QVERIFY(!grid->isColumnHidden(grid->dataModel()->columnOfField(QStringLiteral("Family"))));
    QCOMPARE(grid->horizontalHeader()->visualIndex(grid->dataModel()->columnOfField(QStringLiteral("Name"))), 0);
    // The right pane width comes back in both rows, changed resolution included.
    QCOMPARE(w.disksPage()->paRight()->width(), 520);
    QVERIFY(run.stop());
}

// The page, the orders of the grids, the current disk and a column's width stay through a language
// switch and come back at the next start on the same catalogue.
void MainWindowTest::viewSurvivesLanguageAndRestart()
{
    TestEnv env;
    MessageLog log;
    fillSample(env.newCatalogue(QStringLiteral("sample")));
    // Six strings: page index, sort orders of the disk grid, movie panel and all-movies grid, the
    // current disk's name and the Name column's width.
    const auto view = [](TfmDisks& w) {
        DBGrid* disks = w.disksPage()->grDisks();
        return QStringList{QString::number(w.pageControl()->currentIndex()), w.disksPage()->sortState(),
                           w.disksPage()->moviePanel()->sortState(), w.moviesPage()->sortState(),
                           w.disksPage()->grDisks()->dataModel()->dataSet()->fieldText(QStringLiteral("Name")),
                           QString::number(disks->columnWidth(disks->dataModel()->columnOfField(QStringLiteral("Name"))))};
    };
    QStringList left;
    {
        ProgramRun run;
        QVERIFY(run.start());
        TfmDisks& w = run.w();
        DBGrid* disks = w.disksPage()->grDisks();
        const int name = disks->dataModel()->columnOfField(QStringLiteral("Name"));
        // A width set by hand, to be found again after the language switches and the restart.
        disks->setColumnWidth(name, 177);
        w.disksPage()->grDisksTitleClick(name);
        w.disksPage()->grDisksTitleClick(name); // Name, descending
        // Title 0 of the movie panel's grid sorts it by NameMain, as the check below shows.
        emit w.disksPage()->moviePanel()->grMovies()->titleClicked(0);
        QVERIFY(run.dm->tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk")));
        w.pageControl()->setCurrentWidget(w.moviesPage());
        w.moviesPage()->grAllMovieTitleClick(w.moviesPage()->grAllMovie()->dataModel()->columnOfField(QStringLiteral("NameMain")));
        left = view(w);
        // Items 1 and 2 are the disk grid's and movie panel's sort orders.
        QCOMPARE(left.mid(1, 2), (QStringList{QStringLiteral("Name DESC"), QStringLiteral("NameMain")}));
        QCOMPARE(left.at(4), QStringLiteral("Beta disk"));
        w.SwitchLanguage(w.findChild<QAction*>(QStringLiteral("LangRussian")));
        QCOMPARE(view(w), left);
        w.SwitchLanguage(w.findChild<QAction*>(QStringLiteral("LangEnglish")));
        QCOMPARE(view(w), left);
        QVERIFY(run.stop());
    }
    ProgramRun run;
    QVERIFY(run.start());
    // The restarted program on the same catalogue brings back all six values.
    QCOMPARE(view(run.w()), left);
    QVERIFY(run.stop());
}

void MainWindowTest::guideBoardShowsAndHidesReferenceBar()
{
    TestEnv env;
    MessageLog log;
    fillSample(env.newCatalogue(QStringLiteral("sample")));
    // Object names of the actions without separators, so only membership and order are compared.
    const auto names = [](const QList<QAction*>& actions) {
        QStringList n;
        for (QAction* a : actions)
            if (!a->isSeparator())
                n << a->objectName();
        return n;
    };
    {
        ProgramRun run;
        QVERIFY(run.start());
        TfmDisks& w = run.w();
        // The reference toolbar holds six commands, acFormCodec not among them.
        QCOMPARE(names(w.tbRefer()->actions()),
                 QStringLiteral("acFormFirm acFormCategory acFormFamily acFormJanre acQuality acFormActors").split(QLatin1Char(' ')));
        QMenu* guides = w.findChild<QMenu*>(QStringLiteral("miGuides"));
        QVERIFY(guides);
        QVERIFY(w.settingsMenu()->actions().contains(guides->menuAction()));
        // The Guides submenu of the settings menu lists seven, in another order, acFormCodec
        // included.
        QCOMPARE(names(guides->actions()),
                 QStringLiteral("acFormFirm acFormFamily acFormJanre acFormCodec acFormCategory acFormActors acQuality")
                     .split(QLatin1Char(' ')));
        // The show-reference entry is visible and checked at the first start, with the toolbar
        // shown.
        QAction* guide = action(w, "acShowRefer");
        QVERIFY(guide->isVisible());
        QVERIFY(guide->isChecked());
        QVERIFY(w.tbRefer()->isVisible());
        guide->trigger();
        QVERIFY(!guide->isChecked());
        QVERIFY(!w.tbRefer()->isVisible());
        QVERIFY(run.stop());
    }
    // Hidden it stays hidden after a restart, until the entry is checked again.
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    QVERIFY(!action(w, "acShowRefer")->isChecked());
    QVERIFY(!w.tbRefer()->isVisible());
    action(w, "acShowRefer")->trigger();
    QVERIFY(w.tbRefer()->isVisible());
    QVERIFY(run.stop());
}

void MainWindowTest::readOnlyCatalogueIsShownWithoutChanges()
{
    TestEnv env;
    MessageLog log;
    const QString path = env.newCatalogue(QStringLiteral("sample"));
    fillSample(path);
    const QString writable = env.newCatalogue(QStringLiteral("writable"));
    // Read permission only, for owner, group and others, so the program cannot write the file.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Contents read before the run, compared after stop to show the file was not written.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    writeBaseSetting(QStringLiteral("sample.rnk"));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    TdmSource& dm = *run.dm;
    QVERIFY(dm.isReadOnly());
    QCOMPARE(dm.tbDisks->recordCount(), 3);
    auto* notice = w.findChild<QLabel*>(QStringLiteral("stReadOnly"));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(!notice->toolTip().isEmpty());
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk"))); // lent to Peter
    w.disksPage()->grDisks()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(w.boundSource(), dm.dsDisks);
    // Every command that would change data is disabled, Return and the two other disk commands
    // included.
    for (const char* name : {"acDataSetInsert", "acDataSetDelete", "acDataSetPost", "acDiskReturn", "acSendName",
                             "acGetInfoAVI"})
        QVERIFY2(!action(w, name)->isEnabled(), name);
    // At least one of First and Last stays enabled, so moving between records still works.
    QVERIFY(action(w, "acDataSetFirst")->isEnabled() || action(w, "acDataSetLast")->isEnabled());
    auto* year = w.findChild<QLineEdit*>(QStringLiteral("deYearCreate"));
    QVERIFY(year && year->isReadOnly());
    auto* grid = w.disksPage()->grDisks();
    // Cell (0, 1) of the disk grid reports no ItemIsEditable flag.
    QVERIFY(!(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable));

    // Another catalogue that can be changed: everything is offered again.
    QVERIFY(w.OpenCatalogue(writable));
    QVERIFY(!notice->isVisible());
    QVERIFY(!year->isReadOnly());
    QVERIFY(action(w, "acDataSetInsert")->isEnabled());
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void MainWindowTest::closingKeepsWindowWhileDiskCannotBeSaved()
{
    TestEnv env;
    MessageLog log;
    const QString path = env.newCatalogue(QStringLiteral("sample"));
    fillSample(path);
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    TDataSet* disks = run.dm->tbDisks;
    // The disk now holds an unsaved Label change for a row another program removed.
    QVERIFY(editDiskRemovedMeanwhile(*run.dm, path));
    // "No": the window stays with the change.
    log.answer = false;
    // close() returns false since the window stays open while the change is pending.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(log.questions.size(), 1);
    QVERIFY2(log.questions[0].contains(QLatin1String("Discard")), qPrintable(log.questions[0]));
    QCOMPARE(disks->state(), DataSetState::Edit);
    QCOMPARE(disks->fieldText(QStringLiteral("Label")), QStringLiteral("shelf 3"));

    // Escape in the disk list gives the change up; then the window closes without a question.
    w.disksPage()->grDisks()->setFocus(Qt::TabFocusReason);
    // Escape in the grid cancels the disk's change, putting the table back in Browse.
    QTest::keyClick(w.disksPage()->grDisks(), Qt::Key_Escape);
    QCOMPARE(disks->state(), DataSetState::Browse);
    QVERIFY(run.stop());
    // stop asked no second question once nothing was pending.
    QCOMPARE(log.questions.size(), 1);
}

void MainWindowTest::closingDiscardsChangeThatCannotBeSaved()
{
    TestEnv env;
    MessageLog log;
    const QString path = env.newCatalogue(QStringLiteral("sample"));
    fillSample(path);
    ProgramRun run;
    QVERIFY(run.start());
    QVERIFY(editDiskRemovedMeanwhile(*run.dm, path));
    // true answers "Yes", so stop discards the change and the window closes.
    log.answer = true; // "Yes": discard and close
    QVERIFY(run.stop());
    QCOMPARE(log.questions.size(), 1);
    QVERIFY(log.errors.isEmpty());
    // Gamma disk was removed by the other data module and the label change was dropped, leaving
    // two disks.
    QCOMPARE(diskNames(path), (QStringList{QStringLiteral("Alpha disk"), QStringLiteral("Beta disk")}));
}

void MainWindowTest::escapeGivesBackStoredValue()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    TdmSource& dm = *sample.run.dm;
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    auto* nameAlt = w.findChild<QLineEdit*>(QStringLiteral("deNameAlt"));
    auto* year = w.findChild<QLineEdit*>(QStringLiteral("deYearCreate"));
    QVERIFY(nameAlt && year);
    nameAlt->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(nameAlt->hasFocus());
    QCoreApplication::processEvents(); // the disk list hears that it lost the focus
    QTest::keyClicks(nameAlt, QStringLiteral("Kept"));
    year->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(year->hasFocus());
    // A year with a letter in it.
    QTest::keyClicks(year, QStringLiteral("19x5"));
    // Leaving the box refuses the letters and keeps the user there.
    QTest::keyClick(year, Qt::Key_Tab);
    // One error for the refused year; on failure the logged errors are printed one per line,
    // QLatin1Char(10) being a line feed.
    QTRY_VERIFY2(sample.log.errors.size() == 1, qPrintable(sample.log.errors.join(QLatin1Char(10))));
    QTRY_VERIFY(year->hasFocus());
    QCOMPARE(dm.tbMovies->state(), DataSetState::Edit);

    // Escape: the year the catalogue holds (none) comes back; the other typed field stays.
    QTest::keyClick(year, Qt::Key_Escape);
    QCOMPARE(year->text(), QString());
    QCOMPARE(dm.tbMovies->state(), DataSetState::Edit);
    QCOMPARE(nameAlt->text(), QStringLiteral("Kept"));
    // A second Escape drops the movie's pending change; then another disk can be chosen.
    QTest::keyClick(year, Qt::Key_Escape);
    QCOMPARE(dm.tbMovies->state(), DataSetState::Browse);
    QCOMPARE(nameAlt->text(), QString());
    // Another disk can be made current now that nothing is pending.
    dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Beta disk"));
    QCOMPARE(dm.tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Beta disk"));
    QVERIFY2(sample.log.errors.size() == 1, qPrintable(sample.log.errors.join(QLatin1Char('\n'))));
    // "Kept" never reached the Films table.
    QCOMPARE(dm.queryColumn(QStringLiteral("SELECT COUNT(*) FROM Films WHERE NameAlt = 'Kept'")),
             QStringList{QStringLiteral("0")});
    QVERIFY(sample.run.stop());
}

void MainWindowTest::filterBarShowsTheFilterTheDisksHave()
{
    TestEnv env;
    MessageLog log;
    const QString path = env.newCatalogue(QStringLiteral("sample"));
    fillSample(path);
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    TDataSet* disks = run.dm->tbDisks;
    // A pending disk change that cannot be saved.
    QVERIFY(editDiskRemovedMeanwhile(*run.dm, path));
    TDiskFilterBar* bar = w.filterBar();
    // Applying a filter needs the pending change saved first; that fails with one error.
    bar->chFilterCategory()->click();
    QCOMPARE(log.errors.size(), 1);
    // The disks stay unfiltered, and so does the bar.
    QCOMPARE(disks->recordCount(), 3);
    // The toggle is unchecked again and its list disabled, matching the unfiltered disks.
    QVERIFY(!bar->chFilterCategory()->isChecked());
    QVERIFY(!bar->cbCategory()->isEnabled());
    QVERIFY(!bar->state().byCategory);

    // Once the change is given up the filter applies, and the bar shows it.
    disks->cancel();
    bar->chFilterCategory()->click();
    QVERIFY(bar->chFilterCategory()->isChecked());
    QCOMPARE(disks->recordCount(), 1);
    QVERIFY(run.stop());
}

void MainWindowTest::companyListIsRefilledOncePerChange()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    auto* company = w.findChild<QComboBox*>(QStringLiteral("dcCompany"));
    QVERIFY(company);
    // Every refill of the company list inserts rows into its model, so the spy counts rowsInserted
    // signals.
    QSignalSpy refills(company->model(), &QAbstractItemModel::rowsInserted);
    TDataSet* movies = sample.run.dm->tbMovies;
    QVERIFY(sample.run.dm->tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    movies->edit();
    movies->setFieldValue(QStringLiteral("Company"), QStringLiteral("Lenfilm"));
    movies->post();
    // One post gives one rowsInserted, a single refill, and the new company is in the list.
    QCOMPARE(refills.count(), 1);
    QVERIFY(company->findText(QStringLiteral("Lenfilm")) >= 0);
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.run.stop());
}

// Runs without a window or catalogue: three zero-delay timers fire in order on the application's
// event loop.
void MainWindowTest::uncaughtErrorIsShownAndProgramGoesOn()
{
    MessageLog log;
    bool nextEventRan = false;
    // The Error's message is expected in the error log.
    QTimer::singleShot(0, qApp, [] { throw Error(QStringLiteral("The disk is full.")); });
    // Abort leaves no message; only the first text is logged.
    QTimer::singleShot(0, qApp, [] { throw Abort(); });
    // Runs only if the loop went on after both exceptions.
    QTimer::singleShot(0, qApp, [&] { nextEventRan = true; });
    QTRY_VERIFY(nextEventRan);
    QCOMPARE(log.errors, QStringList{QStringLiteral("The disk is full.")});
}

void MainWindowTest::storedLanguageIsSelected_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    QTest::newRow("Ukrainian") << "ua" << "ua";
    QTest::newRow("Russian") << "ru" << "ru";
    // Codes are matched as stored: "UA" is not known, so the language falls back to en.
    QTest::newRow("code in capitals") << "UA" << "en";
    QTest::newRow("unknown code") << "de" << "en";
    QTest::newRow("nothing stored") << "" << "en";
}

void MainWindowTest::storedLanguageIsSelected()
{
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    TestEnv env;
    MessageLog log;
    env.newCatalogue(QStringLiteral("sample"));
    {
        TSettings s;
        s.load(AppPaths::settingsFile());
        s.writeString(QStringLiteral("fmDisks"), QStringLiteral("Lang"), stored);
        s.save();
    }
    // Resets the language so each row starts from English whatever the previous row selected.
    Language::select(QStringLiteral("en"));
    {
        // The window is in the stored language before it is first painted.
        TdmSource dm;
        // Settings are loaded into the data module before the window is built, since the language
        // is expected to be chosen during construction.
        dm.settings().load(AppPaths::settingsFile());
        TfmDisks window(dm);
        QCOMPARE(Language::current(), selected);
        // translate gives the text in the current language, so this compares with the selected
        // language's "Disks".
        QCOMPARE(window.pageControl()->tabText(0), translate("Disks"));
        QCOMPARE(action(window, "acDataSetPost")->text(), translate("A&pply"));
        // Back to English before the window is destroyed at the end of the block.
        Language::select(QStringLiteral("en"));
    }
    ProgramRun run;
    QVERIFY(run.start());
    // A full start selects the same language.
    QCOMPARE(Language::current(), selected);
    QVERIFY(run.stop());
    Language::select(QStringLiteral("en"));
    // The user chose nothing: the file keeps what it held, also a code the program does not know.
    QCOMPARE(readSetting(QStringLiteral("Lang")), stored);
}

// Another program renames a disk and adds one while the window is in the background: once the window
// is active again it shows them (the catalogue's data version tells that another program wrote). A row
// being edited is left as it is, typed value and all, until it is saved.
void MainWindowTest::changesOfAnotherProgramShownOnActivation()
{
    SampleRun s;
    QVERIFY(s.start());
    // The sample's catalogue file, which the other program's connection opens.
    const QString path = s.env.baseFolder() + QStringLiteral("sample.rnk");
    s.dm().tbDisks->first();
    QCOMPARE(s.dm().tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Alpha disk"));
    // Opens its own connection on the file and runs the SQL there, two statements in one exec in
    // the first call; the program's data module is not touched.
    const auto otherProgram = [&](const QString& sql) {
        Database other;
        other.open(path);
        Catalogues::prepareConnection(other);
        other.exec(sql);
    };
    // A second top-level window, used to take activation away from the main window and give it
    // back.
    QWidget elsewhere;
    const auto leaveAndComeBack = [&] {
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        s.w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.w()));
    };
    otherProgram(QStringLiteral("UPDATE Disks SET Name = 'Renamed elsewhere' WHERE Name = 'Alpha disk'; "
                                "INSERT INTO Disks (Number, Name) VALUES (9, 'Added elsewhere')"));
    // Nothing changes while the window stays active.
    QCOMPARE(s.dm().tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Alpha disk"));
    leaveAndComeBack();
    QCOMPARE(s.dm().tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Renamed elsewhere"));
    // Three sample disks plus the one added elsewhere.
    QCOMPARE(s.dm().tbDisks->recordCount(), 4);
    QCOMPARE(s.w().disksPage()->grDisks()->model()->rowCount(), 4);

    // A row being edited stays as it is while it is edited.
    s.dm().tbDisks->edit();
    s.dm().tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Typed here"));
    otherProgram(QStringLiteral("INSERT INTO Disks (Number, Name) VALUES (10, 'Added later')"));
    leaveAndComeBack();
    // The row in editing keeps its state and typed value although another row was added meanwhile.
    QCOMPARE(s.dm().tbDisks->state(), DataSetState::Edit);
    QCOMPARE(s.dm().tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Typed here"));
    s.dm().tbDisks->post();
    leaveAndComeBack();
    // 5 rows: the four before plus "Added later", read once the posted row let the window reload.
    QCOMPARE(s.dm().tbDisks->recordCount(), 5);
    QCOMPARE(s.dm().tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Typed here"));
    QCOMPARE(s.log.errors, QStringList());
    QVERIFY(s.stop());
}

// The program's own application object, so that its safety net is what the tests run under.
int main(int argc, char** argv)
{
    // TApplication is built before the test object, so every test runs under it.
    TApplication app(argc, argv);
    MainWindowTest test;
    // Sets the source directory QtTest uses to find test data files.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "gui_test_mainwindow.moc"
