// The export dialog and the "Export..." commands of the Database menu: the two field lists and their
// moves, the stored choices, and the files the three commands write.
#include "mainwindow_fixture.h"

#include "app/export/exportcommands.h"
#include "app/export/fmexport.h"
#include "browse/moviesstatement.h"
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

using namespace reelnook;
using namespace reelnook::test;

namespace {

// A list of texts written as UTF-8 literals.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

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

// The sample's movies of category Cartoons: the Movies page's statement with that disk filter.
void filterCartoons(TdmSource& dm)
{
    dm.qwMovies->close();
    dm.qwMovies->setSql(
        MoviesStatement(QStringLiteral("Category = 'Cartoons'"), QString(), QStringLiteral("Number"), false));
    dm.qwMovies->open();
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
    QTest::addColumn<bool>("useFilter");
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("with the Movies page's filter") << true << QByteArray("Movie - Title | \r\nThird movie | \r\n");
    // Unchecked, the box exports everything whatever the Movies page shows.
    QTest::addRow("without") << false
                             << QByteArray("Movie - Title | \r\n | \r\nFirst movie | \r\nSecond movie | \r\n"
                                           "Third movie | \r\n");
}

void ExportWindowTest::textExport()
{
    QFETCH(bool, useFilter);
    QFETCH(QByteArray, text);
    SampleRun sample;
    QVERIFY(sample.start());
    TdmSource& dm = sample.dm();
    filterCartoons(dm);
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
    commands->acExoprtText()->trigger();
    QVERIFY2(sample.log.errors.isEmpty(), qPrintable(sample.log.errors.join(u'\n')));
    QCOMPARE(asked, (L({"Text (*.txt)", "txt"})));
    QCOMPARE(caption, QStringLiteral("Export to Text"));
    QCOMPARE(readAll(path), text);
    QCOMPARE(sample.log.informations, QStringList{QStringLiteral("Export successful")});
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

    // A table that cannot be built: the error is shown, then "Not selected strings", and no file.
    sample.dm().qwMovies->setSql(QStringLiteral("SELECT * FROM disks\nWHERE NoSuchColumn = 1 \nORDER BY Number "));
    commands->dialogShown = [](TfmExport* dialog) {
        QTimer::singleShot(0, dialog, [dialog] { dialog->btExport()->click(); });
    };
    commands->acExoprtText()->trigger();
    QCOMPARE(sample.log.errors.size(), 1);
    QVERIFY2(sample.log.errors.first().contains(QLatin1String("NoSuchColumn")), qPrintable(sample.log.errors.first()));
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
    // No application to open it: the message says where the workbook is.
    QCOMPARE(sample.log.informations.size(), 1);
    QVERIFY(sample.log.informations.first().contains(path));

    path = dir.filePath(QStringLiteral("site.sql"));
    asked.clear();
    commands->acExportMySQL()->trigger();
    QCOMPARE(asked, (L({"SQL Script (*.sql)", "sql"})));
    const QList<QByteArray> lines = readAll(path).split('\n');
    QCOMPARE(lines.first(), QByteArray("SET NAMES utf8mb4;\r"));
    QCOMPARE(lines.value(1), QByteArray("DELETE FROM /*PREFIX*/KLT_Movies;\r"));
    QCOMPARE(lines.count(QByteArray("DELETE FROM /*PREFIX*/KLT_Genres;\r")), 1);
    // No message after the script.
    QCOMPARE(sample.log.informations.size(), 1);
    QVERIFY(sample.stop());
}

QTEST_MAIN(ExportWindowTest)
#include "gui_test_export.moc"
