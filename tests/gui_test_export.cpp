// The export dialog and the "Export..." commands of the Database menu: the two field lists and their
// moves, the stored choices, and the files the three commands write.
#include "mainwindow_fixture.h"

#include "app/export/exportcommands.h"
#include "app/export/fmexport.h"
#include "app/browse/diskfilterbar.h"
#include "app/browse/moviesfilters.h"
#include "app/browse/moviespage.h"
#include "app/diskspage.h"
#include "app/rolloutpanel.h"
#include "export/exportfields.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <QToolButton>

#include <sqlite3.h>

using namespace reelnook;
using namespace reelnook::test;

// How the window's filters stand when "Export..." is given.
enum class Filters { DiskCategory, MarkSwitchedOff, MarkOnMoviesPage, DiskCategoryOnMoviesPage };
Q_DECLARE_METATYPE(Filters)

namespace {

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QString stored(TdmSource& dm, const QString& key)
{
    return dm.settings().readValue(QStringLiteral("fmExport\\ExportItem\\") + key, QStringLiteral("<none>")).toString();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The message that ends an export of movies into path.
QString doneMessage(const QString& path, int movies)
{
    return QStringLiteral("Export successful\nFile: %1\nMovies: %2").arg(path).arg(movies);
}

void showMoviesPage(TfmDisks& w, bool movies)
{
    w.pageControl()->setCurrentWidget(movies ? static_cast<QWidget*>(w.moviesPage())
                                             : static_cast<QWidget*>(w.disksPage()));
    QCOMPARE(w.isMoviesPageShown(), movies);
}

void setFilters(TfmDisks& w, TdmSource& dm, Filters filters)
{
    TDiskFilterBar* bar = w.filterBar();
    TMoviesFilters* panels = w.moviesPage()->filters();
    switch (filters) {
    case Filters::DiskCategory:
    case Filters::DiskCategoryOnMoviesPage:
        bar->chFilterCategory()->click();
        bar->cbCategory()->setCurrentIndex(bar->cbCategory()->findText(QStringLiteral("Cartoons")));
        showMoviesPage(w, filters == Filters::DiskCategoryOnMoviesPage);
        break;
    case Filters::MarkSwitchedOff:
    case Filters::MarkOnMoviesPage:
        // No movie of the sample is marked.
        showMoviesPage(w, true);
        panels->panel(TMoviesFilters::Mark)->titleButton()->click();
        QCOMPARE(dm.qwMovies->recordCount(), 0);
        if (filters == Filters::MarkSwitchedOff)
            showMoviesPage(w, false);
        QCOMPARE(panels->isOn(TMoviesFilters::Mark), filters == Filters::MarkOnMoviesPage);
        break;
    }
}

} // namespace

class ExportWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void commandsInMenu();
    void fieldLists();
    void textExport_data();
    void textExport();
    void cancelWritesNothing();
    void workbookAndScript();
};

void ExportWindowTest::commandsInMenu()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    auto* menu = w.findChild<QMenu*>(QStringLiteral("miExport"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&Export..."));
    QStringList captions, names;
    for (QAction* a : menu->actions()) {
        captions << a->text();
        names << a->objectName();
        QVERIFY(a->isEnabled());
    }
    QCOMPARE(names, (L({"acExportExcel", "acExoprtText", "acExportMySQL"})));
    QCOMPARE(captions, (L({"Microsoft &Excel", "&Text", "&MySQL"})));
    QVERIFY(w.findChild<QMenu*>(QStringLiteral("miDatabase"))->actions().contains(menu->menuAction()));
    QVERIFY(sample.stop());
}

void ExportWindowTest::fieldLists()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TdmSource& dm = sample.dm();
    dm.settings().writeValue(QStringLiteral("fmExport\\ExportItem\\FieldExport"), QStringLiteral("ar0"));
    dm.settings().writeValue(QStringLiteral("fmExport\\ExportItem\\FieldSort"), 7);
    // The dialogs go before the window that owns them.
    {
        TfmExport dialog(dm, &sample.w());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget* base = dialog.lbBase();
        QListWidget* exported = dialog.lbExport();
        QCOMPARE(texts(exported), (L({"Disks - Number", "Movie - Filename", "Movie - Title"})));
        QCOMPARE(base->count(), 28);
        QCOMPARE(base->item(0)->text(), QStringLiteral("Disks - Name"));
        QCOMPARE(dialog.cbSort()->currentIndex(), 7);
        QCOMPARE(dialog.cbSort()->count(), 10);
        QCOMPARE(dialog.cbSort()->itemText(6), QStringLiteral("Year"));
        QVERIFY(dialog.width() >= 400 && dialog.height() >= 300);
        // Two lists of equal width (to the pixel the layout has left over).
        QVERIFY2(qAbs(base->width() - exported->width()) <= 1,
                 qPrintable(QStringLiteral("%1 and %2").arg(base->width()).arg(exported->width())));

        // The title cannot leave the export list.
        exported->setCurrentRow(2);
        dialog.btDelExport()->click();
        QCOMPARE(exported->count(), 3);
        // Another field goes back to the end of the available list; the position in the export list stays.
        exported->setCurrentRow(0);
        dialog.btDelExport()->click();
        QCOMPARE(texts(exported), (L({"Movie - Filename", "Movie - Title"})));
        QCOMPARE(base->item(base->count() - 1)->text(), QStringLiteral("Disks - Number"));
        QCOMPARE(exported->currentRow(), 0);
        // Adding takes the selected available field to the end; the next one becomes selected.
        base->setCurrentRow(1);
        const QString next = base->item(2)->text();
        dialog.btAddExport()->click();
        QCOMPARE(texts(exported).last(), QStringLiteral("Disks - Category"));
        QCOMPARE(base->currentItem()->text(), next);
        // A double-click moves a field too, either way.
        const QRect rect = base->visualItemRect(base->item(0));
        QTest::mouseClick(base->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(base->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_COMPARE(texts(exported).last(), QStringLiteral("Disks - Name"));
        const QRect back = exported->visualItemRect(exported->item(0));
        QTest::mouseClick(exported->viewport(), Qt::LeftButton, {}, back.center());
        QTest::mouseDClick(exported->viewport(), Qt::LeftButton, {}, back.center());
        QTRY_COMPARE(texts(exported), (L({"Movie - Title", "Disks - Category", "Disks - Name"})));
        // Up and down move within the list that had the focus last.
        exported->setFocus();
        exported->setCurrentRow(2);
        dialog.btUp()->click();
        dialog.btUp()->click();
        dialog.btUp()->click();
        QCOMPARE(texts(exported), (L({"Disks - Name", "Movie - Title", "Disks - Category"})));
        dialog.btDown()->click();
        QCOMPARE(texts(exported), (L({"Movie - Title", "Disks - Name", "Disks - Category"})));
        base->setFocus();
        base->setCurrentRow(0);
        const QString first = base->item(0)->text();
        dialog.btDown()->click();
        QCOMPARE(base->item(1)->text(), first);

        // The sort key is kept at each change; the rest when the dialog closes.
        dialog.cbSort()->setCurrentIndex(2);
        QCOMPARE(stored(dm, QStringLiteral("FieldSort")), QStringLiteral("2"));
        QCOMPARE(stored(dm, QStringLiteral("FieldExport")), QStringLiteral("ar0"));
        dialog.chNameColumn()->setChecked(false);
        dialog.btExportClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(stored(dm, QStringLiteral("FieldExport")), QStringLiteral("0bc"));
        QCOMPARE(dm.settings().readProperty(QStringLiteral("fmExport"), QStringLiteral("chNameColumn.Checked"), true),
                 QVariant(false));
        // Headings off, sorted by category: Cartoons, Movies, Movies, Series.
        const TExportTable& t = dialog.exportTable();
        QCOMPARE(t.ExportRows, 5);
        QCOMPARE(t.ExportData.first(), (QStringList{QString(), QString(), QString()}));
        QCOMPARE(t.cell(2, 3), QStringLiteral("Cartoons"));
        QCOMPARE(t.cell(5, 2), QStringLiteral("Gamma disk"));
        QCOMPARE(t.cell(5, 1), QString());

        // Opened again, the dialog shows what was kept.
        TfmExport again(dm, &sample.w());
        QCOMPARE(texts(again.lbExport()), (L({"Movie - Title", "Disks - Name", "Disks - Category"})));
        QCOMPARE(again.cbSort()->currentIndex(), 2);
        QVERIFY(!again.chNameColumn()->isChecked());
    }
    QVERIFY(sample.stop());
}

void ExportWindowTest::textExport_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<bool>("useFilter");
    QTest::addColumn<QByteArray>("text"); // empty: no file
    QTest::addColumn<int>("movies");
    const QByteArray all("Movie - Title | \r\n | \r\nFirst movie | \r\nSecond movie | \r\nThird movie | \r\n");
    const QByteArray cartoons("Movie - Title | \r\nThird movie | \r\n");
    QTest::addRow("disk filter, with the filters") << Filters::DiskCategory << true << cartoons << 1;
    QTest::addRow("disk filter on the Movies page") << Filters::DiskCategoryOnMoviesPage << true << cartoons << 1;
    // Unchecked, the box exports everything whatever the window shows.
    QTest::addRow("disk filter, without") << Filters::DiskCategory << false << all << 3;
    // Back on the Disks page the Movies page's panels are rolled in: they filter nothing any more.
    QTest::addRow("mark filter switched off by the page change") << Filters::MarkSwitchedOff << true << all << 3;
    QTest::addRow("mark filter on the Movies page, no movie") << Filters::MarkOnMoviesPage << true << QByteArray() << 0;
    QTest::addRow("mark filter on the Movies page, without") << Filters::MarkOnMoviesPage << false << all << 3;
}

void ExportWindowTest::textExport()
{
    QFETCH(Filters, filters);
    QFETCH(bool, useFilter);
    QFETCH(QByteArray, text);
    QFETCH(int, movies);
    SampleRun sample;
    QVERIFY(sample.start());
    TdmSource& dm = sample.dm();
    setFilters(sample.w(), sample.dm(), filters);
    TExportCommands* commands = sample.w().exportCommands();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("movies.txt"));
    QStringList asked;
    commands->chooseSaveFile = [&](QWidget*, const QString& filter, const QString& suffix) {
        asked << filter << suffix;
        return path;
    };
    QString caption;
    commands->dialogShown = [&](TfmExport* dialog) {
        caption = dialog->windowTitle();
        dialog->chFilter()->setChecked(useFilter);
        QTimer::singleShot(0, dialog, [dialog] { dialog->btExport()->click(); });
    };
    // Through the menu entry, as the user gives the command.
    auto* menu = sample.w().findChild<QMenu*>(QStringLiteral("miExport"));
    QVERIFY(menu);
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("acExoprtText"))
            entry = a;
    QVERIFY(entry);
    entry->trigger();
    QVERIFY2(sample.log.errors.isEmpty(), qPrintable(sample.log.errors.join(u'\n')));
    QCOMPARE(asked, (L({"Text (*.txt)", "txt"})));
    QCOMPARE(caption, QStringLiteral("Export to Text"));
    if (text.isEmpty()) {
        // Nothing to export is said as such, and no file of headings alone is left behind.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(sample.log.informations, QStringList{QStringLiteral("No movie found")});
    } else {
        QCOMPARE(readAll(path), text);
        QCOMPARE(sample.log.informations, QStringList{doneMessage(path, movies)});
    }
    QCOMPARE(dm.settings().readProperty(QStringLiteral("fmExport"), QStringLiteral("chFilter.Checked"), !useFilter),
             QVariant(useFilter));
    QVERIFY(sample.stop());
}

void ExportWindowTest::cancelWritesNothing()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TExportCommands* commands = sample.w().exportCommands();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("movies.txt"));
    commands->chooseSaveFile = [&](QWidget*, const QString&, const QString&) { return path; };
    commands->dialogShown = [](TfmExport* dialog) {
        QTimer::singleShot(0, dialog, [dialog] { dialog->btCancel()->click(); });
    };
    commands->acExoprtText()->trigger();
    commands->acExportExcel()->trigger();
    QVERIFY(!QFile::exists(path));
    QVERIFY(sample.log.informations.isEmpty());
    QVERIFY(sample.log.errors.isEmpty());

    // A table that cannot be built (another program took the title column away): the error is shown,
    // then "Not selected strings", and no file.
    {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(sample.dm().cataloguePath().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        sqlite3_busy_timeout(raw, 5000);
        const int rc = sqlite3_exec(raw, "ALTER TABLE Films RENAME COLUMN NameMain TO TitleGone", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        QCOMPARE(rc, SQLITE_OK);
    }
    commands->dialogShown = [](TfmExport* dialog) {
        QTimer::singleShot(0, dialog, [dialog] { dialog->btExport()->click(); });
    };
    commands->acExoprtText()->trigger();
    QCOMPARE(sample.log.errors.size(), 1);
    QVERIFY2(sample.log.errors.first().contains(QLatin1String("NameMain")), qPrintable(sample.log.errors.first()));
    QCOMPARE(sample.log.informations, QStringList{QStringLiteral("Not selected strings")});
    QVERIFY(!QFile::exists(path));
    QVERIFY(sample.stop());
}

void ExportWindowTest::workbookAndScript()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TExportCommands* commands = sample.w().exportCommands();
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("movies.xlsx"));
    QStringList asked;
    commands->chooseSaveFile = [&](QWidget*, const QString& filter, const QString& suffix) {
        asked << filter << suffix;
        return path;
    };
    QString caption;
    commands->dialogShown = [&](TfmExport* dialog) {
        caption = dialog->windowTitle();
        QTimer::singleShot(0, dialog, [dialog] { dialog->btExport()->click(); });
    };
    QList<QUrl> opened;
    commands->openUrl = [&](const QUrl& url) {
        opened << url;
        return false;
    };
    commands->acExportExcel()->trigger();
    QVERIFY2(sample.log.errors.isEmpty(), qPrintable(sample.log.errors.join(u'\n')));
    QCOMPARE(caption, QStringLiteral("Export to Excel"));
    QCOMPARE(asked, (L({"Excel workbook (*.xlsx)", "xlsx"})));
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QVERIFY(readAll(path).startsWith("PK"));
    // No application to open it: one message says where the workbook is, how many movies it holds and
    // that it could not be opened.
    QCOMPARE(sample.log.informations,
             QStringList{doneMessage(path, 3) +
                         QStringLiteral("\n\nNo application on this computer could open the workbook.")});

    // Opened: the same message without the last sentence.
    sample.log.informations.clear();
    commands->openUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    commands->acExportExcel()->trigger();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(sample.log.informations, QStringList{doneMessage(path, 3)});

    // A filter that lets no movie through: said as such, and the workbook of before stays.
    sample.log.informations.clear();
    const QByteArray before = readAll(path);
    setFilters(sample.w(), sample.dm(), Filters::MarkOnMoviesPage);
    commands->acExportExcel()->trigger();
    QCOMPARE(sample.log.informations, QStringList{QStringLiteral("No movie found")});
    QCOMPARE(opened.size(), 2);
    QCOMPARE(readAll(path), before);
    sample.log.informations.clear();

    path = dir.filePath(QStringLiteral("site.sql"));
    asked.clear();
    commands->acExportMySQL()->trigger();
    QCOMPARE(asked, (L({"SQL Script (*.sql)", "sql"})));
    const QList<QByteArray> lines = readAll(path).split('\n');
    QCOMPARE(lines.first(), QByteArray("SET NAMES utf8mb4;\r"));
    QCOMPARE(lines.value(1), QByteArray("DELETE FROM /*PREFIX*/KLT_Movies;\r"));
    QCOMPARE(lines.count(QByteArray("DELETE FROM /*PREFIX*/KLT_Genres;\r")), 1);
    // The script holds every movie of the catalogue, whatever the window shows.
    QCOMPARE(lines.count(QByteArray("DELETE FROM /*PREFIX*/KLT_Genres;\r")), 1);
    QCOMPARE(sample.log.informations, QStringList{doneMessage(path, 3)});
    QVERIFY(sample.stop());
}

QTEST_MAIN(ExportWindowTest)
#include "gui_test_export.moc"
