// Database > Import on the sample catalogue: a CSV table through the column mapping window, a Tellico
// collection, and the summary window.
#include "mainwindow_fixture.h"

#include "app/import/fmcsvimport.h"
#include "app/import/fmimportsummary.h"
#include "app/import/importcommands.h"
#include "catalogue/sqlite.h"
#include "text/cp1251.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// Looks up an action by object name among the main window's children. It returns null when none
// matches, and the callers dereference the result without checking.
QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// Header texts of the preview columns from left to right. It dereferences each header item, so
// every column must have one.
QStringList headerTitles(QTableWidget* table)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->horizontalHeaderItem(c)->text();
    return out;
}

} // namespace

// Every test starts the sample run and ends by checking that stop() succeeds.
class ImportWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void commandsInImportMenu();
    void csvThroughTheMappingWindow();
    void csvOfTwoEncodingsAsked();
    void tellicoWithSummaryWindow();
};

// The Import submenu must hang in the Database menu and hold exactly the Tellico and CSV commands,
// in that order.
void ImportWindowTest::commandsInImportMenu()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    auto* import = w.findChild<QMenu*>(QStringLiteral("miImport"));
    QVERIFY(import);
    QVERIFY(w.findChild<QMenu*>(QStringLiteral("miDatabase"))->actions().contains(import->menuAction()));
    QCOMPARE(import->title(), QStringLiteral("I&mport"));
    QCOMPARE(import->actions(), (QList<QAction*>{action(w, "acImportTellico"), action(w, "acImportCsv")}));
    QCOMPARE(action(w, "acImportTellico")->text(), QStringLiteral("&Tellico collection..."));
    QCOMPARE(action(w, "acImportCsv")->text(), QStringLiteral("&CSV table..."));
    QVERIFY(action(w, "acImportCsv")->isEnabled());
    QVERIFY(sample.stop());
}

// The file dialog and the summary window are replaced by hooks: the table path is returned, and
// the summary is captured instead of shown.
void ImportWindowTest::csvThroughTheMappingWindow()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    TImportCommands* commands = w.importCommands();
    const QString table = testDataPath(QStringLiteral("import/films-1251.csv"));
    commands->chooseFile = [&](const QString&, const QString&) { return table; };
    import::TImportSummary shown;
    commands->showSummary = [&](const import::TImportSummary& s, const QString&) { shown = s; };

    // Set only inside the callback, so the QVERIFY(checked) below fails if the mapping window
    // never opened.
    bool checked = false;
    // The callback runs on the next mapping window shown, drives it, and ends by clicking Import.
    onNextDialog<TfmCsvImport>([&](TfmCsvImport* window) {
        // The guesses from the Russian header.
        QCOMPARE(window->fieldBox(0)->currentText(), QStringLiteral("Title"));
        QCOMPARE(window->fieldBox(5)->currentText(), QStringLiteral("Actors"));
        // The wheel turned over a box, focused or not, scrolls the list and leaves the box as it was.
        for (bool focused : {false, true}) {
            QComboBox* box = window->fieldBox(5);
            if (focused)
                box->setFocus();
            // Three notches with a net of -120: if the box took the wheel its selection would
            // move, so an unchanged "Actors" shows it ignored all of them.
            for (int delta : {-120, 120, -120}) {
                const QPointF at(box->width() / 2.0, box->height() / 2.0);
                QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(box, &wheel);
            }
            QCOMPARE(box->currentText(), QStringLiteral("Actors"));
        }
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("lbFile"))->text().contains(QStringLiteral("Windows-1251")));
        QTableWidget* preview = window->tvPreview();
        QCOMPARE(preview->rowCount(), 4);
        QVERIFY(headerTitles(preview).contains(QStringLiteral("Rating")));
        // The last preview column gives the reason a row is refused: row 3 has one and row 0 has
        // none.
        const int refused = preview->columnCount() - 1;
        QVERIFY(preview->item(3, refused)->text().contains(QStringLiteral("в прошлом веке")));
        QVERIFY(preview->item(0, refused)->text().isEmpty());
        QCOMPARE(preview->verticalHeaderItem(1)->text(), QStringLiteral("4")); // the line the record starts on

        // The rating column left out; the title taken by another column leaves the first one.
        window->setField(9, import::TImportField::None);
        QVERIFY(!headerTitles(preview).contains(QStringLiteral("Rating")));
        // A field can belong to one column only: giving Title to column 1 takes it from column 0.
        window->setField(1, import::TImportField::Title);
        QCOMPARE(window->fieldBox(0)->currentText(), QStringLiteral("(not imported)"));
        QCOMPARE(preview->item(1, 0)->text(), QStringLiteral("Yolki 2"));
        // Title goes back to column 0, which frees column 1 to take OriginalTitle.
        window->setField(0, import::TImportField::Title);
        QCOMPARE(window->fieldBox(1)->currentText(), QStringLiteral("(not imported)"));
        window->setField(1, import::TImportField::OriginalTitle);

        // Every movie on "Gamma disk".
        QVERIFY(!window->cbDisk()->isEnabled());
        window->rbOneDisk()->click();
        QVERIFY(window->cbDisk()->isEnabled());
        // MatchEndsWith finds the entry by the end of its text.
        window->cbDisk()->setCurrentIndex(window->cbDisk()->findText(QStringLiteral("Gamma disk"), Qt::MatchEndsWith));
        checked = true;
        window->btImport()->click();
    });
    action(w, "acImportCsv")->trigger();
    QVERIFY(checked);
    // Three movies imported and the one refused row skipped. No disk is created, since every movie
    // goes on the disk that already exists.
    QCOMPARE(shown.movies, 3);
    QCOMPARE(shown.skipped.size(), 1);
    QCOMPARE(shown.disks, 0);

    TdmSource& dm = sample.dm();
    // The disk of the first movie imported is current, with its movies.
    QCOMPARE(dm.tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Gamma disk"));
    QCOMPARE(dm.tbMovies->recordCount(), 3);
    QCOMPARE(dm.tbMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Брат"));
    // Rating stays null because its column was left out.
    QVERIFY(dm.tbMovies->fieldValue(QStringLiteral("Rating")).isNull());
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

// A table mixing UTF-8 and Windows-1251 lines: the window says so, naming the lines, and reads it as
// Windows-1251 only when the user says so; "No" imports nothing.
void ImportWindowTest::csvOfTwoEncodingsAsked()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    TImportCommands* commands = w.importCommands();
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("mixed.csv"));
    QFile f(table);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Title;Year\n" + QStringLiteral("Брат;1997\n").toUtf8() + cp1251::fromUnicode(QStringLiteral("Сталкер;1979\n")));
    f.close();
    commands->chooseFile = [&](const QString&, const QString&) { return table; };
    QString shownInWindow;
    // Returning false closes the window without importing; the hook only records the first preview
    // cell.
    commands->mapColumns = [&](TfmCsvImport& window) {
        shownInWindow = window.tvPreview()->item(1, 0)->text();
        return false;
    };
    // Answering "No" ends the import before the window opens, so shownInWindow stays empty.
    sample.log.answer = false;
    action(w, "acImportCsv")->trigger();
    QCOMPARE(sample.log.questions.size(), 1);
    QVERIFY2(sample.log.questions.first().contains(QStringLiteral("line 2 is UTF-8 text, line 3 is not")),
             qPrintable(sample.log.questions.first()));
    QVERIFY(shownInWindow.isEmpty());
    sample.log.answer = true;
    QString afterUtf8;
    commands->mapColumns = [&](TfmCsvImport& window) {
        shownInWindow = window.tvPreview()->item(1, 0)->text();
        // UTF-8 chosen in the window: refused with the line, and the table stays as it was read.
        window.cbEncoding()->setCurrentIndex(window.cbEncoding()->findText(QStringLiteral("UTF-8")));
        // setCurrentIndex does not emit activated, so it is emitted here as a user's choice would
        // emit it.
        emit window.cbEncoding()->activated(window.cbEncoding()->currentIndex());
        // Encoding and cell are joined with '|' so that one compare shows both unchanged.
        afterUtf8 = window.cbEncoding()->currentText() + QLatin1Char('|') + window.tvPreview()->item(1, 0)->text();
        return false;
    };
    action(w, "acImportCsv")->trigger();
    QCOMPARE(shownInWindow, QStringLiteral("Сталкер"));
    QCOMPARE(afterUtf8, QStringLiteral("Windows-1251|Сталкер"));
    QCOMPARE(sample.log.errors, QStringList{QStringLiteral("Line 3 of the table is not UTF-8 text.")});
    // The expected error is cleared, so only unexpected errors are left to check.
    sample.log.errors.clear();
    QVERIFY2(sample.log.errors.isEmpty(), qPrintable(sample.log.errors.join(QLatin1Char('\n'))));
    QVERIFY(sample.stop());
}

void ImportWindowTest::tellicoWithSummaryWindow()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    TImportCommands* commands = w.importCommands();
    commands->chooseFile = [](const QString&, const QString&) { return testDataPath(QStringLiteral("import/collection.xml")); };
    QString counts;
    QString entries;
    // The callback reads the summary window, then accepts it so that the import command can
    // return.
    onNextDialog<TfmImportSummary>([&](TfmImportSummary* window) {
        counts = window->lbCounts()->text();
        // The entry list is read only when it is shown; a hidden list gives an empty string, and
        // the checks on entries below then fail.
        entries = window->meEntries()->isVisibleTo(window) ? window->meEntries()->toPlainText() : QString();
        window->accept();
    });
    action(w, "acImportTellico")->trigger();
    QVERIFY2(counts.contains(QStringLiteral("Movies: 3")), qPrintable(counts));
    QVERIFY(counts.contains(QStringLiteral("Lent disks: 1")));
    QVERIFY2(entries.contains(QStringLiteral("Entries skipped: 2")), qPrintable(entries));
    QVERIFY(entries.contains(QStringLiteral("entry 5 \"Year unknown\"")));
    QVERIFY(entries.contains(QStringLiteral("missing.jpeg")));

    TdmSource& dm = sample.dm();
    // After the import the current disk is "Полка 1", lent to "Петя", and a family record for that
    // name exists.
    QCOMPARE(dm.tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Полка 1"));
    QCOMPARE(dm.tbDisks->fieldText(QStringLiteral("Family")), QStringLiteral("Петя"));
    QCOMPARE(dm.tbMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("Брат 2"));
    QVERIFY(dm.tbFamily->locate(QStringLiteral("FIO"), QStringLiteral("Петя")));
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

QTEST_MAIN(ImportWindowTest)
#include "gui_test_import.moc"
