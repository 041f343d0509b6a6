// Switching the interface language under Settings > "Language": every text of the main window follows
// at once and comes back exactly when English is chosen again, the catalogue's data and the settings
// keys never change, dialogs and Qt's own buttons follow, and the stored language is used at start.
//
// The assertions on translated texts need the program's real catalogues (<build>/share/locale).

#include "mainwindow_fixture.h"

#include "app/aboutbox.h"
#include "app/dbcontrols.h"
#include "app/dbgrid.h"
#include "app/browse/diskfilterbar.h"
#include "app/diskspage.h"
#include "app/fmnewbase.h"
#include "app/moviepanel.h"
#include "common/i18n.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

using Texts = QMap<QString, QString>;

// Looks up the action by object name anywhere below the window; callers such as checkedLanguages
// and switchTo use the result at once, so an entry name the window lacks makes them fail.
QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// Same lookup for a menu by object name; the headings in kMenuHeadings and the Settings and Print
// checks depend on it.
QMenu* menu(TfmDisks& w, const char* name)
{
    return w.findChild<QMenu*>(QLatin1String(name));
}

// Where an object sits under root: the names of its owners, an unnamed one as its class and its
// number among the owner's children of that class.
QString pathOf(const QObject* o, const QObject* root)
{
    // Walks upward from o and stops at root, so root itself adds no part: pathOf(window, window)
    // is the empty string, and the window's own keys in collectTexts begin with ':'.
    QStringList parts;
    for (; o && o != root; o = o->parent()) {
        QString name = o->objectName();
        // An unnamed object is named by its class and position, which depend only on the tree and
        // never on any text, so the same widget keeps the same path before and after a language
        // switch.
        if (name.isEmpty()) {
            int index = 0;
            // Counts only earlier siblings of exactly the same class; subclasses don't count. The
            // third unnamed QLabel under a widget named "panel" becomes "panel/QLabel#2".
            if (o->parent())
                for (const QObject* sibling : o->parent()->children()) {
                    if (sibling == o)
                        break;
                    if (sibling->metaObject() == o->metaObject())
                        ++index;
                }
            name = QLatin1String(o->metaObject()->className()) + QLatin1Char('#') + QString::number(index);
        }
        parts.prepend(name);
    }
    return parts.join(QLatin1Char('/'));
}

// Every text a window shows or offers: captions and hints of actions and widgets, menu titles, labels,
// buttons, group titles, tab texts, list entries, grid column titles and placeholder texts.
Texts collectTexts(QWidget* window)
{
    // Keys are "<path>:<kind>", such as "miHelp:title" or "grDisks:title 2". Two named siblings
    // with the same name share a key, and the text inserted later is kept.
    Texts texts;
    // Empty texts are skipped, so a text that becomes empty after a switch removes its key; the
    // callers compare key sets to catch this.
    auto add = [&](const QObject* o, const QString& what, const QString& text) {
        if (!text.isEmpty())
            texts.insert(pathOf(o, window) + QLatin1Char(':') + what, text);
    };
    // findChildren searches the whole subtree, not only direct children.
    QList<QObject*> objects = window->findChildren<QObject*>();
    // Puts the window first so its own title and hints are collected too, under keys such as
    // ":windowTitle".
    objects.prepend(window);
    for (QObject* o : std::as_const(objects)) {
        if (auto* a = qobject_cast<QAction*>(o)) {
            add(a, QStringLiteral("text"), a->text());
            add(a, QStringLiteral("iconText"), a->iconText());
            add(a, QStringLiteral("toolTip"), a->toolTip());
            add(a, QStringLiteral("statusTip"), a->statusTip());
        }
        // The checks are not exclusive: a QLabel also passes the QWidget check, so it contributes
        // both its label text and its widget hints.
        if (auto* w = qobject_cast<QWidget*>(o)) {
            add(w, QStringLiteral("windowTitle"), w->windowTitle());
            add(w, QStringLiteral("toolTip"), w->toolTip());
            add(w, QStringLiteral("statusTip"), w->statusTip());
            add(w, QStringLiteral("whatsThis"), w->whatsThis());
        }
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            add(b, QStringLiteral("text"), b->text());
        if (auto* l = qobject_cast<QLabel*>(o))
            add(l, QStringLiteral("text"), l->text());
        if (auto* g = qobject_cast<QGroupBox*>(o))
            add(g, QStringLiteral("title"), g->title());
        if (auto* m = qobject_cast<QMenu*>(o))
            add(m, QStringLiteral("title"), m->title());
        if (auto* e = qobject_cast<QLineEdit*>(o))
            add(e, QStringLiteral("placeholder"), e->placeholderText());
        if (auto* bar = qobject_cast<QTabBar*>(o))
            for (int i = 0; i < bar->count(); ++i) {
                // Tab texts and tab hints are keyed by index, so a change in tab order would show
                // up as changed texts.
                add(bar, QStringLiteral("tab %1").arg(i), bar->tabText(i));
                add(bar, QStringLiteral("tab hint %1").arg(i), bar->tabToolTip(i));
            }
        if (auto* box = qobject_cast<QComboBox*>(o))
            for (int i = 0; i < box->count(); ++i)
                add(box, QStringLiteral("item %1").arg(i), box->itemText(i));
        // Column titles are read through the grid's model, which is where the grid gets its
        // translated titles.
        if (auto* grid = qobject_cast<DBGrid*>(o))
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                add(grid, QStringLiteral("title %1").arg(c),
                    grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    return texts;
}

// Texts that are the catalogue's data and never translated: the catalogue names of the Open menu and
// the entries of the lists filled from the catalogue (all lists but the lent-out one).
bool isDataText(TfmDisks& w, const QString& key)
{
    // Open-menu actions that carry data are the catalogue entries. The "path:" prefix covers every
    // kind of text on that action: text, iconText, toolTip and statusTip.
    for (QAction* entry : w.openMenu()->actions())
        if (!entry->data().toString().isEmpty() && key.startsWith(pathOf(entry, &w) + QLatin1Char(':')))
            return true;
    // The lent-out list (cbPresent) is left out because its entries are interface words and must
    // be translated; the entries of every other combo box are taken as catalogue data.
    for (QComboBox* box : w.findChildren<QComboBox*>())
        if (box != w.filterBar()->cbPresent() && key.startsWith(pathOf(box, &w) + QLatin1String(":item ")))
            return true;
    return false;
}

QString translated(const QString& english)
{
    // Passes the English source as UTF-8 to the program's translate. Callers treat a result equal
    // to the input as untranslated and check such texts no further.
    return translate(english.toUtf8().constData());
}

// The checked entries of Settings > "Language".
QStringList checkedLanguages(TfmDisks& w)
{
    QStringList names;
    // Only the three known entries are checked, and each must exist. The result is compared as a
    // list, so exactly one name is expected.
    for (const char* name : {"LangEnglish", "LangRussian", "LangUkrainian"})
        if (action(w, name)->isChecked())
            names << QLatin1String(name);
    return names;
}

void switchTo(TfmDisks& w, const char* entry)
{
    // QVERIFY inside this helper returns only from the helper; the failure is still recorded and
    // the calling test goes on.
    QAction* a = action(w, entry);
    QVERIFY(a);
    a->trigger();
    // Qt announces the change of its own translations with events of its own; they must change nothing.
    QCoreApplication::sendPostedEvents();
    // Also delivers the events posted while the queued ones were being handled.
    QCoreApplication::processEvents();
}

void writeLangSetting(const QString& value)
{
    // Loads the existing settings file, changes only fmDisks/Lang, then saves. Callers do this
    // before the program starts, so the value is read as the stored language.
    TSettings s;
    s.load(AppPaths::settingsFile());
    s.writeString(QStringLiteral("fmDisks"), QStringLiteral("Lang"), value);
    s.save();
}

// Pairs a menu's object name with its English title, '&' mnemonic included, because translate is
// looked up with the exact source string.
struct MenuHeading
{
    const char* name;
    const char* english;
};
constexpr MenuHeading kMenuHeadings[] = {
    {"miDatabase", "&Database"},
    {"miSettings", "&Settings"},
    {"miPrint", "&Print"},
    {"miHelp", "&Help"},
};

} // namespace

// Each slot starts its own program run. init and cleanup reset the process-wide language, so one
// test that fails in Russian or Ukrainian doesn't change what the next test sees.
class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void switchingToRussianAndBackRestoresEveryText();
    void languageEntriesAreExclusive_data();
    void languageEntriesAreExclusive();
    void storedLanguageShownFromStart_data();
    void storedLanguageShownFromStart();
    void lentOutListAfterSwitch_data();
    void lentOutListAfterSwitch();
    void settingsKeysAndBindingsStayEnglish();
    void switchKeepsSplitters();
    void refusalNamesFieldAsShown_data();
    void refusalNamesFieldAsShown();
    void textsMadeLaterFollowLanguage();
    void dialogsOpenedLaterAreTranslated();
    void qtStandardButtonsFollowLanguage_data();
    void qtStandardButtonsFollowLanguage();
    void translatedTextsFitTheirPlaces_data();
    void translatedTextsFitTheirPlaces();
};

void LanguageTest::init()
{
    Language::select(QStringLiteral("en"));
}

void LanguageTest::cleanup()
{
    Language::select(QStringLiteral("en"));
}

void LanguageTest::switchingToRussianAndBackRestoresEveryText()
{
    // MessageLog gathers the messages the program shows; each test ends by requiring that no
    // errors were logged.
    TestEnv env;
    MessageLog log;
    // A catalogue whose name is also a text of the window: it is a name, and stays one.
    fillSample(env.newCatalogue(QStringLiteral("Movies")));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    // A fresh run with nothing stored starts in English.
    QCOMPARE(checkedLanguages(w), QStringList{QStringLiteral("LangEnglish")});
    const Texts english = collectTexts(&w);
    // The catalogue entry is expected to be the last action of the Open menu.
    QCOMPARE(english.value(pathOf(w.openMenu()->actions().constLast(), &w) + QStringLiteral(":text")),
             QStringLiteral("Movies"));

    switchTo(w, "LangRussian");
    QCOMPARE(Language::current(), QStringLiteral("ru"));
    QCOMPARE(checkedLanguages(w), QStringList{QStringLiteral("LangRussian")});
    const Texts russian = collectTexts(&w);
    // Same key set: no text appears or disappears after the switch, since empty texts would drop
    // their keys.
    QCOMPARE(russian.keys(), english.keys());
    int translatedTexts = 0;
    // Three cases: catalogue data must stay byte for byte; a text the catalogue translates must
    // show exactly that translation; a text it doesn't translate is not checked.
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const QString shown = russian.value(it.key());
        if (isDataText(w, it.key())) {
            QVERIFY2(shown == it.value(), qPrintable(it.key() + QStringLiteral(" is data: ") + shown));
        } else if (const QString expected = translated(it.value()); expected != it.value()) {
            QVERIFY2(shown == expected,
                     qPrintable(it.key() + QStringLiteral(": ") + shown + QStringLiteral(" instead of ") + expected));
            ++translatedTexts;
        }
    }
    // Texts that the Russian catalogue certainly translates, shown in Russian.
    for (const MenuHeading& heading : kMenuHeadings) {
        // Each heading is checked three ways: English at start, changed after the switch, and
        // equal to its catalogue form.
        QCOMPARE(english.value(pathOf(menu(w, heading.name), &w) + QStringLiteral(":title")),
                 QLatin1String(heading.english));
        const QString title = menu(w, heading.name)->title();
        QVERIFY2(title != QLatin1String(heading.english), heading.english);
        QCOMPARE(title, translated(QLatin1String(heading.english)));
    }
    // Stricter than the loop above: these status, tab and lent-out texts must match no English
    // text anywhere in the window.
    for (const QString& text :
         {w.statusText(0), w.statusText(2), w.pageControl()->tabText(0), w.pageControl()->tabText(1),
          w.filterBar()->cbPresent()->itemText(0), w.filterBar()->cbPresent()->itemText(1)})
        QVERIFY2(!english.values().contains(text), qPrintable(text));
    QCOMPARE(w.statusText(0), translated(QStringLiteral("Count Disks")));
    QCOMPARE(w.statusText(2), translated(QStringLiteral("Database")));
    // Guards against a run where the catalogues were not found and almost nothing was compared.
    QVERIFY(translatedTexts > 50);
    // The Language submenu gives the Settings menu an entry; the print commands give Print theirs.
    QVERIFY(menu(w, "miSettings")->menuAction()->isVisible());
    QVERIFY(menu(w, "miPrint")->menuAction()->isVisible());

    switchTo(w, "LangEnglish");
    QCOMPARE(Language::current(), QStringLiteral("en"));
    QCOMPARE(checkedLanguages(w), QStringList{QStringLiteral("LangEnglish")});
    const Texts back = collectTexts(&w);
    // Checks key by key first to name the text that failed; the whole-map compare after it also
    // catches extra keys.
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        QVERIFY2(back.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(": ") + back.value(it.key()) +
                                                                QStringLiteral(" instead of ") + it.value()));
    QCOMPARE(back, english);
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
}

void LanguageTest::languageEntriesAreExclusive_data()
{
    // clicks are entry names triggered in order; checked, language and stored are the entry that
    // ends checked, the language code in use, and the Lang setting.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Russian") << QStringList{QStringLiteral("LangRussian")} << "LangRussian"
                             << "ru"
                             << "ru";
    // Ukrainian uses the code "ua", both as the language in use and as the stored value.
    QTest::newRow("Ukrainian") << QStringList{QStringLiteral("LangUkrainian")} << "LangUkrainian"
                               << "ua"
                               << "ua";
    QTest::newRow("Russian, then Ukrainian")
        << QStringList{QStringLiteral("LangRussian"), QStringLiteral("LangUkrainian")} << "LangUkrainian"
        << "ua"
        << "ua";
    QTest::newRow("Ukrainian, then English")
        << QStringList{QStringLiteral("LangUkrainian"), QStringLiteral("LangEnglish")} << "LangEnglish"
        << "en"
        << "en";
    // Triggering the entry that is already checked must leave it checked and the language
    // unchanged.
    QTest::newRow("the checked one again")
        << QStringList{QStringLiteral("LangRussian"), QStringLiteral("LangRussian")} << "LangRussian"
        << "ru"
        << "ru";
}

void LanguageTest::languageEntriesAreExclusive()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, checked);
    QFETCH(QString, language);
    QFETCH(QString, stored);
    TestEnv env;
    MessageLog log;
    env.newCatalogue(QStringLiteral("sample"));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    QMenu* languages = w.languageMenu();
    // Exactly three entries, each checkable, so the checked state reflects the choice.
    QCOMPARE(languages->actions().size(), 3);
    for (QAction* entry : languages->actions())
        QVERIFY(entry->isCheckable());
    for (const QString& name : std::as_const(clicks))
        switchTo(w, name.toLatin1().constData());
    QCOMPARE(checkedLanguages(w), QStringList{checked});
    QCOMPARE(Language::current(), language);
    // The choice is kept for the next start.
    QCOMPARE(run.dm->settings().readString(QStringLiteral("fmDisks"), QStringLiteral("Lang")), stored);
    QVERIFY(run.stop());
    // After stop, reads the file from disk again, so this passes only if the choice was saved at
    // close.
    TSettings file;
    QVERIFY(file.load(AppPaths::settingsFile()));
    QCOMPARE(file.readString(QStringLiteral("fmDisks"), QStringLiteral("Lang")), stored);
}

void LanguageTest::storedLanguageShownFromStart_data()
{
    // stored is written before start; checked and language are what the program must show.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("language");
    QTest::newRow("Ukrainian") << "ua"
                               << "LangUkrainian"
                               << "ua";
    QTest::newRow("Russian") << "ru"
                             << "LangRussian"
                             << "ru";
    // Codes are matched as written: capitals, unknown codes and an empty value all fall back to
    // English.
    QTest::newRow("code in capitals") << "UA"
                                      << "LangEnglish"
                                      << "en";
    QTest::newRow("unknown language") << "de"
                                      << "LangEnglish"
                                      << "en";
    QTest::newRow("nothing stored") << ""
                                    << "LangEnglish"
                                    << "en";
}

void LanguageTest::storedLanguageShownFromStart()
{
    QFETCH(QString, stored);
    QFETCH(QString, checked);
    QFETCH(QString, language);
    TestEnv env;
    MessageLog log;
    env.newCatalogue(QStringLiteral("sample"));
    writeLangSetting(stored);
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    QCOMPARE(Language::current(), language);
    QCOMPARE(checkedLanguages(w), QStringList{checked});
    // In every row each heading equals its catalogue form, and it equals its English source only
    // when English is the language in use.
    const bool english = language == QLatin1String("en");
    for (const MenuHeading& heading : kMenuHeadings) {
        const QString title = menu(w, heading.name)->title();
        QCOMPARE(title, translated(QLatin1String(heading.english)));
        QCOMPARE(title == QLatin1String(heading.english), english);
    }
    // Tab 1 reads "Movies" only in English.
    QCOMPARE(w.pageControl()->tabText(1) == QLatin1String("Movies"), english);
    QCOMPARE(w.statusText(2), translated(QStringLiteral("Database")));
    QVERIFY(log.errors.isEmpty());
    QVERIFY(run.stop());
}

void LanguageTest::lentOutListAfterSwitch_data()
{
    // filterInUse is the final state of chPresent; entryBefore and entryAfter are the indices of
    // cbPresent before and after the switches (0 "Given out", 1 "On hand"); disksShown are the
    // sorted names the filter lets through.
    QTest::addColumn<bool>("filterInUse");
    QTest::addColumn<int>("entryBefore");
    QTest::addColumn<int>("entryAfter");
    QTest::addColumn<QStringList>("disksShown");
    const QStringList all{QStringLiteral("Alpha disk"), QStringLiteral("Beta disk"), QStringLiteral("Gamma disk")};
    const QStringList onHand{QStringLiteral("Alpha disk"), QStringLiteral("Gamma disk")};
    const QStringList givenOut{QStringLiteral("Beta disk")};
    // When the filter is off, a switch puts the list back on its first entry, and all three disks
    // stay shown.
    QTest::newRow("not in use, On hand chosen") << false << 1 << 0 << all;
    QTest::newRow("not in use, Given out chosen") << false << 0 << 0 << all;
    // The list keeps telling what the disks are filtered by.
    QTest::newRow("in use, On hand") << true << 1 << 1 << onHand;
    QTest::newRow("in use, Given out") << true << 0 << 0 << givenOut;
}

void LanguageTest::lentOutListAfterSwitch()
{
    QFETCH(bool, filterInUse);
    QFETCH(int, entryBefore);
    QFETCH(int, entryAfter);
    QFETCH(QStringList, disksShown);
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    TDiskFilterBar* bar = w.filterBar();
    // Checked first, then the entry is chosen, and only then is the filter set to its final state,
    // so the filter is built from the chosen entry.
    bar->chPresent()->setChecked(true);
    bar->cbPresent()->setCurrentIndex(entryBefore);
    bar->chPresent()->setChecked(filterInUse);
    TDataSet* disks = sample.run.dm->tbDisks;
    // The filter text is kept to prove that no switch rebuilds the filter.
    const QString filter = disks->filterText();
    // Sorted, so the comparison doesn't depend on record order.
    auto shownDisks = [disks] {
        QStringList names;
        for (int row = 0; row < disks->recordCount(); ++row)
            names << disks->value(row, QStringLiteral("Name")).toString();
        names.sort();
        return names;
    };
    QCOMPARE(shownDisks(), disksShown);

    // Three switches in a row, each checked on its own; the last one leaves the run in English.
    for (const char* entry : {"LangRussian", "LangUkrainian", "LangEnglish"}) {
        switchTo(w, entry);
        QCOMPARE(bar->cbPresent()->currentIndex(), entryAfter);
        QCOMPARE(bar->cbPresent()->currentText(),
                 translated(entryAfter == 0 ? QStringLiteral("Given out") : QStringLiteral("On hand")));
        QCOMPARE(bar->chPresent()->isChecked(), filterInUse);
        // The filter on the disks stays as it was.
        QCOMPARE(disks->filterText(), filter);
        QCOMPARE(shownDisks(), disksShown);
        // Status field 1 shows the count of disks shown, so 2 for the on-hand rows and 1 for the
        // given-out rows.
        QCOMPARE(w.statusText(1), QString::number(disksShown.size()));
    }
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.run.stop());
}

void LanguageTest::refusalNamesFieldAsShown_data()
{
    QTest::addColumn<QString>("language");
    // "where" is the object name of a DBGrid or of a QLineEdit in the movie editor.
    QTest::addColumn<QString>("where"); // a grid, or an edit box of the movie editor
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("caption"); // English; the message shows it in the interface language
    // Each of the nine field rows runs in English and in Russian, 18 rows in all, named like
    // "LangRussian, grDisks Number".
    for (const char* language : {"LangEnglish", "LangRussian"}) {
        auto row = [&](const char* where, const char* field, const QString& bad, const char* caption) {
            QTest::addRow("%s, %s %s", language, where, field) << language << where << field << bad << caption;
        };
        // Each bad value fails its field in one way: text where a number is expected, or a string
        // longer than the field.
        row("grDisks", "Number", QStringLiteral("1x"), "Nr");
        row("grDisks", "Name", QString(300, QLatin1Char('n')), "Name");
        row("grDisks", "Label", QString(60, QLatin1Char('l')), "Label");
        row("grMovies", "NameMain", QString(300, QLatin1Char('t')), "Title");
        row("grRoles", "Role", QString(300, QLatin1Char('r')), "Role");
        row("deYearCreate", "YearCreate", QStringLiteral("19x5"), "Year");
        row("deFileSize", "FileSize", QStringLiteral("12MB"), "File Size (Mb)");
        row("deBitRateVideo", "BitRateVideo", QStringLiteral("9k"), "Bitrate");
        row("deCountTrack", "CountTrack", QStringLiteral("two"), "Audio Tracks");
    }
}

void LanguageTest::refusalNamesFieldAsShown()
{
    QFETCH(QString, language);
    QFETCH(QString, where);
    QFETCH(QString, field);
    QFETCH(QString, bad);
    QFETCH(QString, caption);
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    switchTo(w, language.toLatin1().constData());
    // The edit lands on the current record, so the sample disk is made current first.
    QVERIFY(sample.run.dm->tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    if (where == QLatin1String("grRoles")) {
        // The roles grid needs a record to edit, so a new role with an actor name is inserted.
        sample.run.dm->tbRoles->insert();
        sample.run.dm->tbRoles->setFieldValue(QStringLiteral("NameAct"), QStringLiteral("Anna"));
    }
    QString message;
    if (auto* grid = w.findChild<DBGrid*>(where)) {
        QSignalSpy refused(grid->dataModel(), &TDataSetModel::errorOccurred);
        const int column = grid->dataModel()->columnOfField(field);
        QVERIFY(column >= 0);
        // Writes the bad value into the current row's column through the model. It must be
        // refused, and errorOccurred must carry the message exactly once.
        QVERIFY(!grid->model()->setData(grid->model()->index(grid->dataSet()->recNo(), column), bad));
        QCOMPARE(refused.count(), 1);
        message = refused.first().first().toString();
    } else {
        auto* box = w.findChild<QLineEdit*>(where);
        QVERIFY(box);
        // The refusal comes when focus leaves the box, so focus is set first and the log is
        // checked still empty; the single error then comes from the Tab key.
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QCoreApplication::processEvents();
        QVERIFY(sample.log.errors.isEmpty());
        QTest::keyClicks(box, bad);
        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_COMPARE(sample.log.errors.size(), 1);
        message = sample.log.errors.first();
    }
    // The message must quote the caption as shown. For "Nr" on field Number it must contain "Nr"
    // in quotes and not "Number"; for Name in English the caption equals the field, so the second
    // check is skipped.
    const QString shown = translated(caption);
    QVERIFY2(message.contains(QLatin1Char('"') + shown + QLatin1Char('"')), qPrintable(message));
    if (shown != field)
        QVERIFY2(!message.contains(QLatin1Char('"') + field + QLatin1Char('"')), qPrintable(message));
    // Back to English, then every dataset still in edit has its changes cancelled, so the run
    // stops with no half-made record.
    Language::select(QStringLiteral("en"));
    QCoreApplication::processEvents(); // the grid's message comes once the editing is over
    for (TDataSet* ds : {sample.run.dm->tbRoles, sample.run.dm->tbMovies, sample.run.dm->tbDisks})
        if (ds->isEditing())
            ds->cancel();
    QVERIFY(sample.run.stop());
}

void LanguageTest::switchKeepsSplitters()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    // The outer splitter of the disks page, and the inner one that holds the movie tabs.
    QSplitter* split = w.disksPage()->splitter();
    auto* inner = qobject_cast<QSplitter*>(w.disksPage()->moviePanel()->pcFilms()->parentWidget());
    QVERIFY(inner);
    // Waits until the layout has given the first pane a width before taking the sizes.
    QTRY_VERIFY(split->sizes().value(0) > 0);
    const QList<int> before = split->sizes();
    const QList<int> innerBefore = inner->sizes();
    switchTo(w, "LangRussian");
    switchTo(w, "LangEnglish");
    // TRY, because a splitter can be resized by layout events that arrive after the switch.
    QTRY_COMPARE(split->sizes(), before);
    QTRY_COMPARE(inner->sizes(), innerBefore);
    // Russian again, then the window is closed: the English positions are the ones kept.
    switchTo(w, "LangRussian");
    QVERIFY(sample.run.stop());
    TSettings s;
    s.load(AppPaths::settingsFile());
    // paRight.Width is stored from the second pane of the outer splitter, and it must hold the
    // English size even though the window closed in Russian.
    QCOMPARE(s.readProperty(QStringLiteral("fmDisks"), QStringLiteral("paRight.Width"), -1).toInt(), before.value(1));
    // The run ended in Russian, and the language is process-wide.
    Language::select(QStringLiteral("en"));
}

void LanguageTest::settingsKeysAndBindingsStayEnglish()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    // Maps each grid to its column field names, and each bound field link's owner path to its
    // field, both taken before the switch.
    QMap<QString, QStringList> fields;
    for (DBGrid* grid : w.findChildren<DBGrid*>())
        for (const GridColumnDef& c : grid->dataModel()->columns())
            fields[grid->objectName()] << c.field;
    QMap<QString, QString> bound;
    for (TDBFieldLink* link : w.findChildren<TDBFieldLink*>())
        bound.insert(pathOf(link->parent(), &w), link->field());
    QVERIFY(fields.contains(QStringLiteral("grDisks")));
    QVERIFY(!bound.isEmpty());

    switchTo(w, "LangRussian");
    // Column 2 of the disks grid must show the translated title while its field stays the same.
    QCOMPARE(w.disksPage()->grDisks()->model()->headerData(2, Qt::Horizontal).toString(),
             translated(QStringLiteral("Manufacturer")));
    QMap<QString, QStringList> fieldsNow;
    for (DBGrid* grid : w.findChildren<DBGrid*>())
        for (const GridColumnDef& c : grid->dataModel()->columns())
            fieldsNow[grid->objectName()] << c.field;
    QCOMPARE(fieldsNow, fields);
    QMap<QString, QString> boundNow;
    for (TDBFieldLink* link : w.findChildren<TDBFieldLink*>())
        boundNow.insert(pathOf(link->parent(), &w), link->field());
    QCOMPARE(boundNow, bound);
    QVERIFY(sample.run.stop());

    // The settings written in Russian: sections and keys as in English, one key per grid column.
    QFile file(AppPaths::settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ini = file.readAll();
    // Every byte must be ASCII, so no translated text has reached a section, key or value.
    for (char c : ini)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "only English names and values in the settings file");
    QVERIFY(ini.contains("\nLang=ru"));
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // One section per grid, such as "[fmDisks\TfmDisksgrDisks]", and one key per column such
        // as "grDisks.LFirm=". The leading newline makes the key match at the start of a line, not
        // as the tail of a longer key.
        const QByteArray section = "[fmDisks\\TfmDisks" + it.key().toLatin1() + "]";
        QVERIFY2(ini.contains(section), section.constData());
        for (const QString& field : it.value()) {
            const QByteArray key = "\n" + it.key().toLatin1() + "." + field.toLatin1() + "=";
            QVERIFY2(ini.contains(key), key.constData());
        }
    }
    QVERIFY(ini.contains("\ngrDisks.LFirm="));
    QVERIFY(sample.log.errors.isEmpty());
}

void LanguageTest::textsMadeLaterFollowLanguage()
{
    TestEnv env;
    MessageLog log;
    // Every question is answered no, so the delete below removes nothing.
    log.answer = false;
    fillSample(env.newCatalogue(QStringLiteral("sample")));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    switchTo(w, "LangUkrainian");
    // The status caption is set when the page changes, after the switch, so it shows whether texts
    // made later use the current language.
    w.pageControl()->setCurrentIndex(1);
    QCOMPARE(w.statusText(0), translated(QStringLiteral("Count Movies")));
    QVERIFY(w.statusText(0) != QLatin1String("Count Movies"));
    w.pageControl()->setCurrentIndex(0);
    QCOMPARE(w.statusText(0), translated(QStringLiteral("Count Disks")));
    w.disksPage()->grDisks()->setFocus();
    // The delete command works on the bound source, so the test waits until the disks grid has
    // become it.
    QTRY_COMPARE(w.boundSource(), run.dm->dsDisks);
    action(w, "acDataSetDelete")->trigger();
    // The first disk has two movies: the question names them.
    const QString english = QStringLiteral("Delete the disk \"%1\" and every movie on it? Movies on the disk: %2");
    // The template is translated first and filled in after, so the placeholders survive
    // translation.
    QCOMPARE(log.questions, QStringList{translated(english).arg(QStringLiteral("Alpha disk")).arg(2)});
    QVERIFY(!log.questions.constFirst().startsWith(QLatin1String("Delete the disk")));
    QVERIFY(run.stop());
}

void LanguageTest::dialogsOpenedLaterAreTranslated()
{
    TestEnv env;
    MessageLog log;
    env.newCatalogue(QStringLiteral("sample"));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    Texts newBaseEnglish;
    Texts aboutEnglish;
    {
        TfmNewDataBase newBase(&w);
        TAboutBox about(&w);
        newBaseEnglish = collectTexts(&newBase);
        aboutEnglish = collectTexts(&about);
    }
    switchTo(w, "LangRussian");
    // Made with w as parent, so Qt deletes them along with the window.
    auto* newBase = new TfmNewDataBase(&w);
    auto* about = new TAboutBox(&w);
    int translatedTexts = 0;
    for (const auto& [dialog, english] : {std::pair<QWidget*, Texts>{newBase, newBaseEnglish}, {about, aboutEnglish}}) {
        const Texts russian = collectTexts(dialog);
        QCOMPARE(russian.keys(), english.keys());
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            if (const QString expected = translated(it.value()); expected != it.value()) {
                QCOMPARE(russian.value(it.key()), expected);
                ++translatedTexts;
            }
        // Key ":windowTitle" is the dialog's own title, because pathOf of the dialog against
        // itself is empty.
        QVERIFY(dialog->windowTitle() != english.value(QStringLiteral(":windowTitle")));
    }
    // Counted over both dialogs together.
    QVERIFY(translatedTexts >= 4);
    QVERIFY(run.stop());
}

void LanguageTest::qtStandardButtonsFollowLanguage_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    // The expected texts come from Qt's own catalogues, mnemonic ampersands included.
    QTest::newRow("Russian") << "LangRussian" << QStringLiteral("&Да") << QStringLiteral("&Нет");
    QTest::newRow("Ukrainian") << "LangUkrainian" << QStringLiteral("Т&ак") << QStringLiteral("&Ні");
    QTest::newRow("English again") << "LangEnglish" << QStringLiteral("&Yes") << QStringLiteral("&No");
}

void LanguageTest::qtStandardButtonsFollowLanguage()
{
    QFETCH(QString, entry);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    TestEnv env;
    MessageLog log;
    env.newCatalogue(QStringLiteral("sample"));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    // From another language first, so that the switch really changes Qt's translations.
    switchTo(w, entry == QLatin1String("LangRussian") ? "LangUkrainian" : "LangRussian");
    switchTo(w, entry.toLatin1().constData());
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Reelnook Keeper"),
                        translated(QStringLiteral("Delete record?")), QMessageBox::Yes | QMessageBox::No, &w);
        // Qt names the standard buttons when the box is built, so they show the translations
        // installed at that moment.
        QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
        QCOMPARE(box.button(QMessageBox::No)->text(), no);
    }
    QVERIFY(run.stop());
}

void LanguageTest::translatedTextsFitTheirPlaces_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("Russian") << "LangRussian";
    QTest::newRow("Ukrainian") << "LangUkrainian";
    // Every row passes through Russian first, so the English row checks that the layouts shrink
    // back.
    QTest::newRow("English after Russian") << "LangEnglish";
}

// At the window's designed size: no column title, caption, button or record command is cut or pushed
// out of sight, and the movie editor does not scroll sideways.
void LanguageTest::translatedTextsFitTheirPlaces()
{
    QFETCH(QString, entry);
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    switchTo(w, "LangRussian");
    switchTo(w, entry.toLatin1().constData());

    auto cutTexts = [&w] {
        QStringList cut;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            // Only widgets that would be visible in the window count.
            if (!c->isVisibleTo(&w))
                continue;
            auto* label = qobject_cast<QLabel*>(c);
            auto* button = qobject_cast<QAbstractButton*>(c);
            if ((label && !label->text().isEmpty()) || (button && !button->text().isEmpty()))
                if (c->width() < c->minimumSizeHint().width())
                    cut << c->objectName() + QLatin1Char(' ') + (label ? label->text() : button->text());
        }
        for (DBGrid* grid : w.findChildren<DBGrid*>()) {
            QHeaderView* header = grid->horizontalHeader();
            // Titles are measured in the header's font made bold, plus the header margin on both
            // sides.
            QFont bold = header->font();
            bold.setBold(true);
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                const QString title = grid->model()->headerData(i, Qt::Horizontal).toString();
                // Hidden columns are left out.
                if (!header->isSectionHidden(i) &&
                    header->sectionSize(i) < QFontMetrics(bold).horizontalAdvance(title) + 2 * margin)
                    cut << grid->objectName() + QLatin1Char(' ') + title;
            }
        }
        QToolBar* records = w.disksPage()->recordBar();
        for (QAction* a : records->actions())
            if (records->isVisibleTo(&w) && !records->widgetForAction(a)->isVisible())
                cut << records->objectName() + QLatin1Char(' ') + a->text();
        auto* editor = w.findChild<QScrollArea*>(QStringLiteral("sbInformation"));
        // A horizontal range above 0 means the movie editor scrolls sideways.
        if (editor->horizontalScrollBar()->maximum() > 0)
            cut << editor->objectName();
        return cut;
    };
    // The layouts settle as their events come in.
    QTRY_COMPARE(cutTexts(), QStringList());
    // The movies page has its own layout, so it is checked as well.
    w.pageControl()->setCurrentIndex(1);
    QTRY_COMPARE(cutTexts(), QStringList());
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.run.stop());
}

// The program's own application object, with the program's message catalogues bound as at start.
int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // Catalogues are set up once before any test; init then selects English for each test.
    Language::initialize();
    LanguageTest test;
    // qExec runs every private slot, with init before and cleanup after each, and once per data
    // row for slots with a _data function.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "gui_test_language.moc"
