// Keyboard access to the menus: in every language, every entry of every menu of the main window (the
// menu bar, its menus and submenus, the pop-up menus of its lists and buttons, and any menu reached from
// their entries) has one mnemonic, no letter serves two entries of one menu, and an entry with a
// shortcut shows it, in the pop-up menus too. Entries that name the user's data (the catalogues under
// "Open") carry no mnemonic.
//
// The menus are found by walking the window, so menus added later are checked as well.

#include "mainwindow_fixture.h"

#include "common/i18n.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// The mnemonic letter of a caption ("&&" is a plain "&"), null without one; count tells how many.
QChar mnemonicOf(const QString& text, int* count)
{
    QChar letter;
    *count = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        ++*count;
        letter = text[i + 1].toLower();
    }
    return letter;
}

// An entry that lists the user's data, not a command: the catalogues under "Open" keep their file in
// the entry's data.
bool isDataEntry(const QAction* a)
{
    return a->data().typeId() == QMetaType::QString && !a->data().toString().isEmpty();
}

// Every menu the window offers: the menus of its widgets and actions, the menus of buttons, and every
// submenu reached from their entries.
QList<QMenu*> allMenus(QWidget* window)
{
    QList<QMenu*> found;
    QList<QMenu*> todo = window->findChildren<QMenu*>();
    for (QAction* a : window->findChildren<QAction*>())
        if (a->menu())
            todo << a->menu();
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->menu())
            todo << b->menu();
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->menu())
            todo << b->menu();
    while (!todo.isEmpty()) {
        QMenu* m = todo.takeFirst();
        if (!m || found.contains(m))
            continue;
        found << m;
        // Menus filled when they open are filled now.
        QMetaObject::invokeMethod(m, "aboutToShow", Qt::DirectConnection);
        for (QAction* a : m->actions())
            if (a->menu())
                todo << a->menu();
    }
    return found;
}

QString nameOf(const QObject* o)
{
    return o->objectName().isEmpty() ? QLatin1String(o->metaObject()->className()) : o->objectName();
}

// The faults of one menu's entries (the menu bar's entries are the menus' titles).
QStringList checkEntries(const QString& menuName, const QList<QAction*>& entries, bool popup)
{
    QStringList faults;
    QMap<QChar, QString> used;
    for (QAction* a : entries) {
        if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
            continue;
        int count = 0;
        const QChar letter = mnemonicOf(a->text(), &count);
        const QString where = menuName + QStringLiteral(" > \"") + a->text() + QLatin1Char('"');
        if (isDataEntry(a)) {
            if (count != 0)
                faults << where + QStringLiteral(": a name of the user's data with a mnemonic");
            continue;
        }
        if (count != 1) {
            faults << where + QStringLiteral(": %1 mnemonics instead of one").arg(count);
            continue;
        }
        if (!letter.isLetterOrNumber())
            faults << where + QStringLiteral(": the mnemonic is not a letter");
        if (used.contains(letter))
            faults << where + QStringLiteral(": \"%1\" is the mnemonic of \"%2\" too").arg(letter, used[letter]);
        used.insert(letter, a->text());
        if (popup && !a->shortcut().isEmpty() && !a->isShortcutVisibleInContextMenu())
            faults << where + QStringLiteral(": its shortcut %1 is not shown").arg(a->shortcut().toString());
    }
    return faults;
}

} // namespace

class MnemonicsTest : public QObject
{
    Q_OBJECT
private slots:
    void everyMenuInEveryLanguage_data();
    void everyMenuInEveryLanguage();
};

void MnemonicsTest::everyMenuInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Russian") << QStringLiteral("ru");
    QTest::newRow("Ukrainian") << QStringLiteral("ua");
}

void MnemonicsTest::everyMenuInEveryLanguage()
{
    QFETCH(QString, language);
    SampleRun sample;
    sample.env.newCatalogue(QStringLiteral("second"));
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    w.SwitchLanguage(language);
    QCOMPARE(Language::current(), language);

    // Both pages once, so that whatever a page adds to the menus is there.
    w.pageControl()->setCurrentIndex(1);
    w.pageControl()->setCurrentIndex(0);

    QStringList faults = checkEntries(QStringLiteral("menu bar"), w.menuBar()->actions(), false);
    const QList<QMenu*> menus = allMenus(&w);
    // The menu bar's menus, the pop-up menus of the lists and the movie editor's "Get information".
    QVERIFY2(menus.size() >= 10, qPrintable(QString::number(menus.size())));
    for (QMenu* m : menus) {
        const bool inMenuBar = w.menuBar()->actions().contains(m->menuAction());
        faults << checkEntries(nameOf(m), m->actions(), !inMenuBar);
        QVERIFY2(!m->actions().isEmpty() || !m->menuAction()->isVisible() || !m->menuAction()->isEnabled(),
                 qPrintable(nameOf(m) + QStringLiteral(" is offered without entries")));
    }
    // QtTest cuts long messages: each fault on a line of its own.
    for (const QString& f : std::as_const(faults))
        qInfo("%s", qPrintable(f));
    QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));

    // The catalogues of the sample were listed, so the Open menu was checked with entries.
    QCOMPARE(w.openMenu()->actions().size(), 2);
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

// The program's own application object, with the program's message catalogues bound as at start.
int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    Language::initialize();
    MnemonicsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "gui_test_mnemonics.moc"
