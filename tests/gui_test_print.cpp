// "Print cover" and "Print report" in the main window: where they are, when they are enabled, and the
// print preview they open.
#include "mainwindow_fixture.h"

#include "app/print/fmpreview.h"
#include "app/print/reportholder.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// Looks the command up by object name; the result is null when no such action exists, which
// commandsInMenus checks before using it.
QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// The text a box of the preview's first page shows.
QString shown(const TfmPreview& preview, const QString& box)
{
    // Only the first box with that name on page 0 counts; a missing box gives a readable
    // placeholder instead of an empty string, so a failed compare names the box.
    for (const auto& placed : preview.report().page(0).items)
        if (placed.item.name == box)
            return placed.item.text;
    return QStringLiteral("<no box %1>").arg(box);
}

// Triggers a command and hands the preview it opens to look, then closes it; false when none opened.
bool openPreview(QAction* command, const std::function<void(TfmPreview&)>& look)
{
    bool opened = false;
    // When no preview opens, the watch outlives this call: it then only closes the next one.
    auto waiting = std::make_shared<bool>(true);
    // The flag is captured by value so it outlives this call, while opened and look are captured
    // by reference and are touched only while the flag is still true.
    onNextDialog<TfmPreview>([&, waiting](TfmPreview* preview) {
        if (*waiting) {
            opened = true;
            look(*preview);
        }
        // The preview is rejected in both cases, so no preview stays open after the check.
        preview->reject();
    });
    // The preview must open during this call to count; clearing the flag right after makes any
    // later preview only get closed.
    command->trigger();
    *waiting = false;
    return opened;
}

} // namespace

// Each slot starts its own SampleRun and stops it at its end, so no state passes between tests.
class PrintWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void commandsInMenus();
    void coverOnlyOnDisksPage();
    void coverOfCurrentDisk();
    void reportOfAllDisks();
    void noPreviewWithoutCatalogue();
};

void PrintWindowTest::commandsInMenus()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    QAction* cover = action(w, "acCallReport");
    QAction* report = action(w, "acReportDisks");
    QVERIFY(cover && report);
    QCOMPARE(cover->text(), QStringLiteral("Print &cover"));
    QCOMPARE(cover->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(report->text(), QStringLiteral("Print &report"));
    // The list compare also checks the order (cover, then report) and that the Print menu holds
    // nothing else.
    QCOMPARE(w.printMenu()->actions(), (QList<QAction*>{cover, report}));
    QVERIFY(w.printMenu()->menuAction()->isVisible());
    const auto popup = w.findChild<QMenu*>(QStringLiteral("pmDisks"))->actions();
    QVERIFY(popup.contains(cover));
    QVERIFY(!popup.contains(report));
    QVERIFY(sample.stop());
}

void PrintWindowTest::coverOnlyOnDisksPage()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    QAction* cover = action(w, "acCallReport");
    QAction* report = action(w, "acReportDisks");
    QVERIFY(cover->isEnabled());
    QVERIFY(report->isEnabled());
    // Page 1 is the movies page, as the next line checks; only the cover command depends on the
    // page.
    w.pageControl()->setCurrentIndex(1);
    QVERIFY(w.isMoviesPageShown());
    QVERIFY(!cover->isEnabled());
    QVERIFY(report->isEnabled());
    w.pageControl()->setCurrentIndex(0);
    QVERIFY(cover->isEnabled());
    QVERIFY(sample.stop());
}

void PrintWindowTest::coverOfCurrentDisk()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    TdmSource& dm = sample.dm();
    // The later query by Number = 1 expects this row to be Alpha disk.
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")));
    // A name typed but not saved yet is saved and printed.
    dm.tbDisks->edit();
    dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Alpha renamed"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cover.pdf"));
    const bool opened = openPreview(action(w, "acCallReport"), [&](TfmPreview& preview) {
        QCOMPARE(preview.windowTitle(), QStringLiteral("Print cover"));
        QCOMPARE(preview.report().pageCount(), 1);
        QCOMPARE(preview.report().orientation(), QPageLayout::Landscape);
        QCOMPARE(shown(preview, QStringLiteral("Memo1")), QStringLiteral("Alpha renamed"));
        QCOMPARE(shown(preview, QStringLiteral("Memo7")), QStringLiteral("1"));
        // "Save as PDF" writes the same pages.
        preview.askPdfFile = [&](QWidget*) { return pdf; };
        preview.acSavePdf()->trigger();
    });
    // Errors are checked only after the preview closed, so messages raised during printing or
    // saving are caught too.
    QVERIFY2(sample.log.errors.isEmpty(), qPrintable(sample.log.errors.join(u'\n')));
    QVERIFY(opened);
    // The table has left edit mode and the database holds the new name, so the pending edit was
    // posted before printing.
    QVERIFY(!dm.tbDisks->isEditing());
    QCOMPARE(dm.queryColumn(QStringLiteral("SELECT Name FROM Disks WHERE Number = 1")),
             QStringList{QStringLiteral("Alpha renamed")});
    QProcess text;
    // pdftotext must be on the PATH; "-" sends the extracted text to standard output.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Wait up to 60 seconds.
    QVERIFY(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains(QLatin1String("Alpha renamed")) && words.contains(QLatin1String("First movie")),
             qPrintable(words));
    QVERIFY(sample.stop());
}

void PrintWindowTest::reportOfAllDisks()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    // The disk filter of the bottom bar does not narrow the list.
    sample.dm().tbDisks->setFilterText(QStringLiteral("Category = 'Series'"));
    const bool opened = openPreview(action(w, "acReportDisks"), [](TfmPreview& preview) {
        QCOMPARE(preview.windowTitle(), QStringLiteral("Print report"));
        QCOMPARE(preview.report().orientation(), QPageLayout::Portrait);
        QStringList names;
        // Every Memo2 box is collected in page order, one per disk; shown would return only the
        // first.
        for (const auto& placed : preview.report().page(0).items)
            if (placed.item.name == QLatin1String("Memo2"))
                names << placed.item.text;
        QCOMPARE(names, (QStringList{QStringLiteral("Alpha disk"), QStringLiteral("Beta disk"),
                                     QStringLiteral("Gamma disk")}));
        QCOMPARE(shown(preview, QStringLiteral("Memo7")), QStringLiteral("LIST DISKS"));
    });
    QVERIFY2(sample.log.errors.isEmpty(), qPrintable(sample.log.errors.join(u'\n')));
    QVERIFY(opened);
    QVERIFY(sample.stop());
}

void PrintWindowTest::noPreviewWithoutCatalogue()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    // With the catalogue closed, neither command may build a preview.
    sample.dm().closeCatalogue();
    for (const char* name : {"acCallReport", "acReportDisks"}) {
        // Cleared on each pass, so the compare below sees exactly the one message this command
        // produced.
        sample.log.errors.clear();
        bool opened = false;
        // Each command maps to the report holder it drives: cover to fmCover, report to
        // fmReportDisk.
        auto* print = w.findChild<TReportHolder*>(QLatin1String(name) == QLatin1String("acCallReport")
                                                      ? QStringLiteral("fmCover")
                                                      : QStringLiteral("fmReportDisk"));
        QVERIFY(print);
        // The preview hook only records the call, so a wrongly shown preview sets the flag instead
        // of opening a window.
        print->showPreview = [&](TfmPreview&) { opened = true; };
        action(w, name)->trigger();
        QVERIFY2(!opened, name);
        QCOMPARE(sample.log.errors, QStringList{QStringLiteral("No catalogue is open.")});
    }
    QVERIFY(sample.stop());
}

QTEST_MAIN(PrintWindowTest)
#include "gui_test_print.moc"
