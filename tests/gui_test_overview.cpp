// The collection overview's windows on the sample catalogue: "Find duplicates..." with its double click
// and "Not a duplicate", "Collection overview" with the filtered disks and its charts saved, and the disk
// types' capacity edited in "List values".
#include "mainwindow_fixture.h"

#include "app/browse/diskfilterbar.h"
#include "app/dbgrid.h"
#include "app/dbnavigator.h"
#include "app/lists/fmlistvalues.h"
#include "app/overview/fmduplicates.h"
#include "app/overview/fmoverview.h"
#include "app/overview/overviewcommands.h"
#include "catalogue/sqlite.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace reelnook;
using namespace reelnook::test;

namespace {

QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// The sample, and a copy of "First movie" (disk 1) on disk 3, "Gamma disk", with years and genres.
void addCopies(const QString& path)
{
    Database db;
    db.open(path);
    db.exec(QStringLiteral(
        "INSERT INTO Films (IdDisk, NameMain, YearCreate, Genres, FileSize) SELECT Id, 'FIRST MOVIE', 1994, "
        "'Drama', 300 FROM Disks WHERE Number = 3;"
        "UPDATE Films SET YearCreate = 1994, Genres = 'Drama, Comedy', FileSize = 500 WHERE NameMain = 'First movie' COLLATE BINARY;"
        "UPDATE Films SET YearCreate = 2003, FileSize = 4000 WHERE NameMain = 'Third movie';"));
}

QStringList categoriesOf(QChart* chart)
{
    for (QAbstractAxis* axis : chart->axes())
        if (auto* names = qobject_cast<QBarCategoryAxis*>(axis))
            return names->categories();
    return {};
}

QList<qreal> valuesOf(QChart* chart)
{
    QList<qreal> out;
    if (chart->series().isEmpty())
        return out;
    QBarSet* set = static_cast<QAbstractBarSeries*>(chart->series().first())->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class OverviewWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void commandsInDatabaseMenu();
    void duplicates();
    void overview();
    void typeCapacityEdited();
    void manyGenresEachOnALine();
};

void OverviewWindowTest::commandsInDatabaseMenu()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    auto* menu = w.findChild<QMenu*>(QStringLiteral("miDatabase"));
    QVERIFY(menu);
    QVERIFY(menu->actions().contains(action(w, "acFindDuplicates")));
    QVERIFY(menu->actions().contains(action(w, "acOverview")));
    QVERIFY(action(w, "acFindDuplicates")->isEnabled());
    QCOMPARE(action(w, "acFindDuplicates")->text(), QStringLiteral("Find &duplicates..."));
    QVERIFY(sample.stop());
}

void OverviewWindowTest::duplicates()
{
    SampleRun sample;
    const QString path = sample.env.baseFolder() + QStringLiteral("sample.rnk");
    addCopies(path);
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    TdmSource& dm = sample.dm();
    // The bottom bar shows the cartoons only: disk 3 is hidden.
    TDiskFilterBar* bar = w.filterBar();
    bar->chFilterCategory()->click();
    bar->cbCategory()->setCurrentIndex(bar->cbCategory()->findText(QStringLiteral("Cartoons")));
    QCOMPARE(dm.tbDisks->recordCount(), 1);

    action(w, "acFindDuplicates")->trigger();
    TfmDuplicates* window = w.overviewCommands()->duplicatesWindow();
    QVERIFY(window && window->isVisible());
    QTreeWidget* tree = window->tvGroups();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree->topLevelItem(0);
    QCOMPARE(group->text(0), QStringLiteral("First movie (1994): 2 copies"));
    QCOMPARE(group->childCount(), 2);
    QCOMPARE(group->child(0)->text(1), QStringLiteral("Alpha disk"));
    QCOMPARE(group->child(1)->text(0), QStringLiteral("3"));
    QCOMPARE(group->child(1)->text(1), QStringLiteral("Gamma disk"));
    QCOMPARE(group->child(1)->text(2), QStringLiteral("FIRST MOVIE"));
    QCOMPARE(group->child(1)->text(5), QStringLiteral("300"));

    // The double click on the copy of the hidden disk releases the filters and makes it current.
    const QRect rect = tree->visualItemRect(group->child(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(!w.isMoviesPageShown());
    QVERIFY(!bar->state().byCategory);
    QCOMPARE(dm.tbDisks->value(dm.tbDisks->recNo(), QStringLiteral("Name")).toString(), QStringLiteral("Gamma disk"));
    QCOMPARE(dm.tbMovies->value(dm.tbMovies->recNo(), QStringLiteral("NameMain")).toString(), QStringLiteral("FIRST MOVIE"));
    QVERIFY(window->isVisible());

    // The same file test finds none: the copies' sizes differ and they have no file name.
    window->rbFile()->click();
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(window->lbFound()->text(), QStringLiteral("No duplicates found."));
    QVERIFY(!window->btNotDuplicate()->isEnabled());

    // "Not a duplicate" is remembered: the group stays away from a new search and from a new window.
    window->rbTitle()->click();
    QCOMPARE(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    QVERIFY(window->btNotDuplicate()->isEnabled());
    window->btNotDuplicate()->click();
    QCOMPARE(tree->topLevelItemCount(), 0);
    window->close();
    QVERIFY(QTest::qWaitFor([&] { return !w.overviewCommands()->duplicatesWindow(); }));
    action(w, "acFindDuplicates")->trigger();
    QCOMPARE(w.overviewCommands()->duplicatesWindow()->tvGroups()->topLevelItemCount(), 0);
    QCOMPARE(dm.queryColumn(QStringLiteral("SELECT count(*) FROM NotDuplicates")).value(0).toInt(), 2);
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

void OverviewWindowTest::overview()
{
    SampleRun sample;
    const QString path = sample.env.baseFolder() + QStringLiteral("sample.rnk");
    addCopies(path);
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    action(w, "acOverview")->trigger();
    TfmOverview* window = w.overviewCommands()->overviewWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->figures().movies, 4);
    QCOMPARE(window->figures().disks, 3);

    // Decades, then the years of the 1990s by a click on the list.
    QChart* years = window->chart(TfmOverview::PageYears);
    QCOMPARE(categoriesOf(years), (QStringList{QStringLiteral("1990s"), QStringLiteral("2000s")}));
    QCOMPARE(valuesOf(years), (QList<qreal>{2, 1}));
    QVERIFY(years->title().contains(QLatin1String("Movies without a year: 1")));
    window->cbDecade()->setCurrentIndex(window->cbDecade()->findData(1990));
    emit window->cbDecade()->activated(window->cbDecade()->currentIndex());
    years = window->chart(TfmOverview::PageYears);
    QCOMPARE(categoriesOf(years).size(), 10);
    QCOMPARE(valuesOf(years).at(4), 2);

    // Genres: horizontal bars, the most at the top (the last category is drawn at the top).
    QChart* genres = window->chart(TfmOverview::PageGenres);
    QCOMPARE(categoriesOf(genres).last(), QStringLiteral("Drama"));
    QCOMPARE(valuesOf(genres).last(), 2);
    QVERIFY(categoriesOf(genres).contains(QStringLiteral("No genre")));

    // The disks' fill: disk 1 (CD, 700 Mb) holds 500 Mb, disk 2 (DVD) 4000 of 4482, disk 3 (CD) 300;
    // horizontal bars, the emptiest band at the top (drawn last).
    QChart* fill = window->chart(TfmOverview::PageFill);
    QCOMPARE(categoriesOf(fill).last(), QStringLiteral("0–10 %"));
    QCOMPARE(categoriesOf(fill).first(), QStringLiteral("Capacity not known"));
    QCOMPARE(valuesOf(fill), (QList<qreal>{0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0}));

    // Lent disks: disk 2 to Peter, lent today.
    QChart* lent = window->chart(TfmOverview::PageLent);
    QCOMPARE(categoriesOf(lent), QStringList{QStringLiteral("No. 2 Beta disk: Peter")});
    QCOMPARE(valuesOf(lent), QList<qreal>{0});

    // Only the filtered disks: the cartoons' disk alone.
    TDiskFilterBar* bar = w.filterBar();
    bar->chFilterCategory()->click();
    bar->cbCategory()->setCurrentIndex(bar->cbCategory()->findText(QStringLiteral("Cartoons")));
    window->chFiltered()->click();
    QCOMPARE(window->figures().disks, 1);
    QCOMPARE(window->figures().movies, 1);
    QCOMPARE(valuesOf(window->chart(TfmOverview::PageYears)), QList<qreal>{1});
    QCOMPARE(categoriesOf(window->chart(TfmOverview::PageTypes)), QStringList{QStringLiteral("DVD (disks: 1)")});
    window->chFiltered()->click();
    QCOMPARE(window->figures().movies, 4);

    // The chart shown, saved as PNG and as SVG.
    window->pages()->setCurrentIndex(TfmOverview::PageTypes);
    QStringList asked;
    QString target = sample.env.root() + QStringLiteral("/types.png");
    window->chooseSaveFile = [&](QWidget*, const QString& suggested) {
        asked << suggested;
        return target;
    };
    QVERIFY(window->saveChartAs());
    QVERIFY(asked.last().endsWith(QLatin1String("/Disk types.png")));
    QImage png(target);
    QVERIFY(!png.isNull());
    QVERIFY(png.width() > 200 && png.height() > 200);
    target = sample.env.root() + QStringLiteral("/types.svg");
    QVERIFY(window->saveChartAs());
    const QByteArray svg = fileBytes(target);
    QVERIFY(svg.contains("<svg"));
    QVERIFY(svg.contains("Movies by disk type"));
    QVERIFY(svg.contains("DVD (disks: 1)"));
    // A folder that cannot be written: the reason is shown, nothing is left behind.
    target = sample.env.root() + QStringLiteral("/no such folder/types.png");
    QVERIFY(!window->saveChartAs());
    QCOMPARE(sample.log.errors.size(), 1);
    QVERIFY(sample.log.errors.first().contains(QLatin1String("types.png")));
    QVERIFY(sample.stop());
}

// Forty genres at the window's first size: each bar's name has a line of its own (Qt Charts cuts a name to
// "..." when it has less), the chart scrolling instead.
void OverviewWindowTest::manyGenresEachOnALine()
{
    SampleRun sample;
    {
        Database db;
        db.open(sample.env.baseFolder() + QStringLiteral("sample.rnk"));
        for (int g = 0; g < 40; ++g)
            db.exec(QStringLiteral("INSERT INTO Films (IdDisk, NameMain, Genres) SELECT Id, 'Movie %1', 'Genre number %1' "
                                   "FROM Disks WHERE Number = 1")
                        .arg(g));
    }
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    action(w, "acOverview")->trigger();
    TfmOverview* window = w.overviewCommands()->overviewWindow();
    QVERIFY(window && window->isVisible());
    window->pages()->setCurrentIndex(TfmOverview::PageGenres);
    QChart* genres = window->chart(TfmOverview::PageGenres);
    QVERIFY(categoriesOf(genres).size() >= 40);
    QApplication::processEvents();
    QRectF plot = genres->plotArea();
    QBarCategoryAxis* names = nullptr;
    for (QAbstractAxis* axis : genres->axes())
        if (auto* a = qobject_cast<QBarCategoryAxis*>(axis))
            names = a;
    QVERIFY(names);
    const qreal perBar = plot.height() / names->count();
    QVERIFY2(perBar >= QFontMetrics(names->labelsFont()).lineSpacing(), qPrintable(QString::number(perBar)));
    QVERIFY(sample.stop());
}

// The capacity of a disk type is a column of the types' list, edited there and kept in the catalogue.
void OverviewWindowTest::typeCapacityEdited()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.w();
    TdmSource& dm = sample.dm();
    bool seen = false;
    onNextDialog<TfmChildTable>([&](TfmChildTable* e) {
        seen = true;
        e->showTab(2);
        DBGrid* grid = e->grid(2);
        QCOMPARE(grid->model()->columnCount(), 2);
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Capacity (Mb)"));
        QVERIFY(dm.tbType->locate(QStringLiteral("Name"), QStringLiteral("HDD")));
        grid->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return e->navigator()->dataSource() == dm.dsType; }));
        QVERIFY(grid->model()->setData(grid->model()->index(dm.tbType->recNo(), 1), 953869));
        e->navigator()->button(TDBNavigator::Post)->click();
        e->reject();
    });
    action(w, "acFormCategory")->trigger();
    QVERIFY(seen);
    QCOMPARE(dm.queryColumn(QStringLiteral("SELECT Capacity FROM Types WHERE Name = 'HDD'")),
             QStringList{QStringLiteral("953869")});
    QVERIFY(sample.log.errors.isEmpty());
    QVERIFY(sample.stop());
}

QTEST_MAIN(OverviewWindowTest)
#include "gui_test_overview.moc"
