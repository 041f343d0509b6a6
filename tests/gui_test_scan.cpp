// "Scan disk..." and "Add disk (wizard)..." in the main window.
#include "mainwindow_fixture.h"

#include "app/diskspage.h"
#include "app/dbgrid.h"
#include "app/media/fmchoosedir.h"
#include "app/media/fmscansummary.h"
#include "app/media/scancommands.h"
#include "catalogue/settings.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;

namespace {

QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// A folder with two fixture videos, one in a subfolder, and a text file.
struct VideoTree
{
    QTemporaryDir dir;
    VideoTree()
    {
        const QString videos = QStringLiteral(RN_TEST_DATA "/video/");
        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        QFile::copy(videos + QStringLiteral("xvid-mp3.avi"), dir.filePath(QStringLiteral("First Movie.avi")));
        QFile::copy(videos + QStringLiteral("h264-aac.mp4"), dir.filePath(QStringLiteral("sub/Second.mp4")));
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        notes.open(QIODevice::WriteOnly);
    }
    // The folder dialog's choice of this folder, with *.mp4 added to the first types.
    std::function<bool(TfmChooseDir&)> chosen(bool subfolders)
    {
        return [this, subfolders](TfmChooseDir& dialog) {
            dialog.setFolder(dir.path());
            dialog.box("chMp4")->setChecked(true);
            dialog.box("chFindDir")->setChecked(subfolders);
            return true;
        };
    }
};

QStringList movieFiles(TdmSource& dm, int diskId)
{
    return dm.queryColumn(QStringLiteral("SELECT FileName FROM Films WHERE IdDisk = %1 ORDER BY Id").arg(diskId));
}

} // namespace

class ScanWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void commandsInDiskMenu();
    void scanAddsFilesToCurrentDisk_data();
    void scanAddsFilesToCurrentDisk();
    void wizardAddsDiskAndMovies();
    void folderDialogMaskAndStoredChoices();
};

void ScanWindowTest::commandsInDiskMenu()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    auto* menu = w.findChild<QMenu*>(QStringLiteral("pmDisks"));
    QVERIFY(menu);
    const auto actions = menu->actions();
    const int back = actions.indexOf(action(w, "acDiskReturn"));
    QVERIFY(back >= 0);
    QCOMPARE(actions.value(back + 1), action(w, "acScanDisk"));
    QCOMPARE(actions.value(back + 2), action(w, "acAddDisk"));
    QCOMPARE(action(w, "acScanDisk")->text(), QStringLiteral("&Scan disk..."));
    QCOMPARE(action(w, "acScanDisk")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(action(w, "acAddDisk")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    QVERIFY(action(w, "acScanDisk")->isEnabled());
    QVERIFY(action(w, "acAddDisk")->isEnabled());
    QVERIFY(sample.run.stop());

    // A catalogue without disks: nothing to scan into, but the wizard makes one.
    TestEnv empty;
    empty.newCatalogue(QStringLiteral("empty"));
    ProgramRun second;
    QVERIFY(second.start());
    QVERIFY(!action(second.w(), "acScanDisk")->isEnabled());
    QVERIFY(action(second.w(), "acAddDisk")->isEnabled());
    second.dm->tbDisks->insert(); // a disk being entered can be scanned into
    QVERIFY(action(second.w(), "acScanDisk")->isEnabled());
    second.dm->tbDisks->cancel();
    QVERIFY(second.stop());
}

void ScanWindowTest::scanAddsFilesToCurrentDisk_data()
{
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("folder only") << false << QStringList{QStringLiteral("First Movie.avi")};
    QTest::newRow("with subfolders") << true
                                     << QStringList{QStringLiteral("First Movie.avi"), QStringLiteral("Second.mp4")};
}

void ScanWindowTest::scanAddsFilesToCurrentDisk()
{
    QFETCH(bool, subfolders);
    QFETCH(QStringList, added);
    TestEnv env;
    MessageLog log;
    VideoTree tree;
    fillSample(env.newCatalogue(QStringLiteral("sample")));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    TdmSource& dm = *run.dm;
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Gamma disk")));
    const int gamma = dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt();
    TScanCommands* scan = w.scanCommands();
    scan->scanSettings.reader = inProcessReader();
    scan->chooseFolder = tree.chosen(subfolders);
    QList<TScanSummary> summaries;
    scan->showSummary = [&](const TScanSummary& s, bool) { summaries << s; };
    action(w, "acScanDisk")->trigger();
    QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(QLatin1Char('\n'))));
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(summaries[0].found, added.size());
    QCOMPARE(summaries[0].added, added.size());
    QCOMPARE(movieFiles(dm, gamma), added);
    // The movies show in the disk's list at once.
    QCOMPARE(dm.tbMovies->recordCount(), added.size());

    // Scanning again adds nothing: every name is on the disk already.
    action(w, "acScanDisk")->trigger();
    QCOMPARE(summaries.size(), 2);
    QCOMPARE(summaries[1].added, 0);
    QCOMPARE(summaries[1].skipped, added.size());
    QCOMPARE(movieFiles(dm, gamma), added);
    QVERIFY(run.stop());
}

void ScanWindowTest::wizardAddsDiskAndMovies()
{
    TestEnv env;
    MessageLog log;
    VideoTree tree;
    fillSample(env.newCatalogue(QStringLiteral("sample")));
    ProgramRun run;
    QVERIFY(run.start());
    TfmDisks& w = run.w();
    TdmSource& dm = *run.dm;
    TScanCommands* scan = w.scanCommands();
    scan->scanSettings.reader = inProcessReader();
    scan->chooseFolder = tree.chosen(true);
    QList<TScanSummary> summaries;
    scan->showSummary = [&](const TScanSummary& s, bool wizard) {
        QVERIFY(wizard);
        summaries << s;
    };
    action(w, "acAddDisk")->trigger();
    QVERIFY2(log.errors.isEmpty(), qPrintable(log.errors.join(QLatin1Char('\n'))));
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(dm.tbDisks->recordCount(), 4);
    QCOMPARE(w.statusText(1), QStringLiteral("4"));
    // The sample numbers its disks 1, 2 and 3: the first free number is 0; the new disk is current.
    QCOMPARE(dm.tbDisks->fieldValue(QStringLiteral("Number")).toInt(), 0);
    QCOMPARE(summaries[0].diskNumber, 0);
    const int disk = dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt();
    QCOMPARE(movieFiles(dm, disk), (QStringList{QStringLiteral("First Movie.avi"), QStringLiteral("Second.mp4")}));
    const QString counts = TfmScanSummary::countsText(summaries[0], true);
    QVERIFY2(counts.contains(QLatin1String("Movies added: 2")), qPrintable(counts));
    QVERIFY(run.stop());
}

void ScanWindowTest::folderDialogMaskAndStoredChoices()
{
    TestEnv env;
    VideoTree tree;
    TSettings settings;
    {
        TfmChooseDir dialog(settings);
        // First states: *.avi, *.mpg and *.dat.
        QCOMPARE(dialog.mask(), QStringLiteral("*.avi;*.mpg;*.dat;"));
        for (const char* name : {"chAvi", "chMPG", "chDat"})
            dialog.box(name)->setChecked(false);
        QCOMPARE(dialog.mask(), QStringLiteral("no"));
        dialog.box("chMp4")->setChecked(true);
        QCOMPARE(dialog.mask(), QStringLiteral("*.mp4;"));
        dialog.box("chFindDir")->setChecked(true);
        dialog.setFolder(tree.dir.path());
        QCOMPARE(QDir(dialog.folder()), QDir(tree.dir.path()));
        const TScanOptions o = dialog.options();
        QVERIFY(o.Mp4 && o.SubDirs && !o.Avi && !o.Mpg && !o.Dat && !o.Mpeg && !o.Vob);
        dialog.accept();
    }
    // The next dialog starts with the choices of the last one.
    TfmChooseDir again(settings);
    QCOMPARE(again.mask(), QStringLiteral("*.mp4;"));
    QVERIFY(again.options().SubDirs);
    QCOMPARE(QDir(again.folder()), QDir(tree.dir.path()));
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    ScanWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_test_scan.moc"
