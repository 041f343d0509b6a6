// "Scan disk..." and "Add disk (wizard)..." in the main window.
#include "mainwindow_fixture.h"

#include "app/diskspage.h"
#include "app/dbgrid.h"
#include "app/media/fmchoosedir.h"
#include "app/media/fmscansummary.h"
#include "app/media/scancommands.h"
#include "catalogue/settings.h"
#include "common/progress.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeView>
#include <QMenu>
#include <QPushButton>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace reelnook;
using namespace reelnook::test;

namespace {

QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// The folder dialog's file type boxes.
QList<QCheckBox*> boxes(TfmChooseDir& dialog)
{
    QList<QCheckBox*> out;
    for (QCheckBox* b : dialog.findChildren<QCheckBox*>())
        if (b->text().startsWith(QLatin1String("*.")))
            out << b;
    return out;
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
    // The folder dialog's choice of this folder, *.mp4 ticked.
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

// Cancels once a counter of the progress reaches a value.
class CancelAt final : public TProgress
{
public:
    CancelAt(const QString& counter, qint64 value) : m_counter(counter), m_value(value) {}
    bool ask(const QString&) override { return false; }

protected:
    void progressChanged(Change) override {}
    void poll() override
    {
        if (counter(m_counter) >= m_value)
            cancel();
    }

private:
    QString m_counter;
    qint64 m_value;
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
    void folderDialogOffersEveryVideoType();
    void folderTreeOpensOnTheFolderScanned();
    void folderPathTyped();
    void cancelledScanSummary();
    void countFollowsDisksAddedByHand();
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
    QCOMPARE(actions.value(back + 2), action(w, "acRescanDisk"));
    QCOMPARE(actions.value(back + 3), action(w, "acAddDisk"));
    // The wizard is in the Database menu as well, before the rescan.
    const auto database = w.findChild<QMenu*>(QStringLiteral("miDatabase"))->actions();
    QCOMPARE(database.value(database.indexOf(action(w, "acAddDisk")) + 1), action(w, "acRescanDisk"));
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
        // First states: every video type.
        QCOMPARE(dialog.mask(), QStringLiteral("*.avi;*.mpg;*.mpeg;*.mp4;*.vob;*.dat;*.mkv;*.mov;*.m4v;*.wmv;*.webm;*.ts;"
                                               "*.m2ts;*.flv;*.3gp;"));
        QVERIFY(dialog.options().Mkv && dialog.options().Mp4 && !dialog.options().SubDirs);
        // The file list shows the chosen folder's own video files of the ticked types, or says it has none.
        const auto listed = [&] {
            QStringList names;
            for (int i = 0; i < dialog.lbListFile()->count(); ++i)
                names << dialog.lbListFile()->item(i)->text();
            return names;
        };
        dialog.setFolder(tree.dir.path());
        QCOMPARE(listed(), QStringList{QStringLiteral("First Movie.avi")});
        dialog.setFolder(tree.dir.filePath(QStringLiteral("sub")));
        QCOMPARE(listed(), QStringList{QStringLiteral("Second.mp4")});
        for (QCheckBox* b : boxes(dialog))
            b->setChecked(false);
        QCOMPARE(dialog.mask(), QStringLiteral("no"));
        QCOMPARE(listed(), QStringList{QStringLiteral("No file type is ticked.")});
        dialog.box("chMp4")->setChecked(true);
        QCOMPARE(dialog.mask(), QStringLiteral("*.mp4;"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Second.mp4")});
        dialog.box("chFindDir")->setChecked(true);
        dialog.setFolder(tree.dir.path());
        QCOMPARE(listed(), QStringList{QStringLiteral("This folder holds no video file of the ticked types.")});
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

void ScanWindowTest::folderDialogOffersEveryVideoType()
{
    TestEnv env;
    TSettings settings;
    {
        TfmChooseDir dialog(settings);
        for (const TScanOptions::Type& t : TScanOptions::types()) {
            const auto boxes = dialog.findChildren<QCheckBox*>();
            const auto found = std::find_if(boxes.begin(), boxes.end(), [&](QCheckBox* b) {
                return b->text() == QStringLiteral("*.") + QLatin1String(t.extension);
            });
            QVERIFY2(found != boxes.end(), t.extension);
        }
        for (QCheckBox* b : boxes(dialog))
            b->setChecked(false);
        for (const char* name : {"chMkv", "ch3gp", "chM2ts"})
            dialog.box(name)->setChecked(true);
        QCOMPARE(dialog.mask(), QStringLiteral("*.mkv;*.m2ts;*.3gp;"));
        const TScanOptions o = dialog.options();
        QCOMPARE(o.extensions(), (QStringList{QStringLiteral(".mkv"), QStringLiteral(".m2ts"), QStringLiteral(".3gp")}));
        dialog.setFolder(QDir::homePath());
        dialog.accept();
    }
    TfmChooseDir again(settings);
    QCOMPARE(again.mask(), QStringLiteral("*.mkv;*.m2ts;*.3gp;"));
}

// The tree opens down to the folder OK will scan and shows it; its path is in the path field.
void ScanWindowTest::folderTreeOpensOnTheFolderScanned()
{
    TestEnv env;
    QTemporaryDir root;
    // Many folders before it, so that it is far below the top of the tree.
    for (int i = 0; i < 60; ++i)
        QDir(root.path()).mkpath(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')));
    const QString target = root.path() + QStringLiteral("/z/deeper/target");
    QVERIFY(QDir().mkpath(target));
    TSettings settings;
    settings.writeProperty(QStringLiteral("fmChooseDir"), QStringLiteral("lbDirectory.Directory"), target);
    TfmChooseDir dialog(settings);
    dialog.resize(600, 400);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.folder(), target);
    QCOMPARE(dialog.edPath()->text(), target);
    QTreeView* tree = dialog.lbDirectory();
    // The folders are read in the background; the tree follows as they come.
    QTRY_VERIFY_WITH_TIMEOUT(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center()), 10000);
    const QModelIndex current = tree->currentIndex();
    QCOMPARE(current.data(QFileSystemModel::FilePathRole).toString(), target);
    for (QModelIndex parent = current.parent(); parent.isValid(); parent = parent.parent())
        QVERIFY2(tree->isExpanded(parent), qPrintable(parent.data(QFileSystemModel::FilePathRole).toString()));
    // A folder the user picks in the tree is the one scanned, and its path is shown.
    const QModelIndex up = current.parent();
    tree->setCurrentIndex(up);
    QCOMPARE(dialog.folder(), root.path() + QStringLiteral("/z/deeper"));
    QCOMPARE(dialog.edPath()->text(), dialog.folder());
}

// A path typed in the path field is chosen in the tree as soon as it is a folder; OK scans it; a path
// that is no folder is refused with a message and the dialog stays.
void ScanWindowTest::folderPathTyped()
{
    TestEnv env;
    MessageLog log;
    VideoTree tree;
    TSettings settings;
    TfmChooseDir dialog(settings);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString sub = tree.dir.path() + QStringLiteral("/sub");
    dialog.edPath()->clear();
    QTest::keyClicks(dialog.edPath(), sub);
    QCOMPARE(dialog.folder(), sub);
    QCOMPARE(dialog.lbDirectory()->currentIndex().data(QFileSystemModel::FilePathRole).toString(), sub);
    QCOMPARE(dialog.edPath()->text(), sub);

    dialog.edPath()->clear();
    QTest::keyClicks(dialog.edPath(), tree.dir.path() + QStringLiteral("/none"));
    QCOMPARE(dialog.folder(), tree.dir.path()); // the last folder the typing reached
    QTest::keyClick(dialog.edPath(), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(log.warnings.size(), 1);
    QVERIFY2(log.warnings.first().contains(tree.dir.path() + QStringLiteral("/none")), qPrintable(log.warnings.first()));

    dialog.edPath()->setText(sub + QLatin1Char('/'));
    QTest::mouseClick(dialog.btOK(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.folder(), sub);
    QCOMPARE(TfmChooseDir(settings).folder(), sub);
}

// A cancelled scan's summary says so and how far it got; each listed file is followed by its reason
// after a colon and a space.
void ScanWindowTest::cancelledScanSummary()
{
    TestEnv env;
    VideoTree tree;
    TdmSource dm;
    dm.openCatalogue(env.newCatalogue(QStringLiteral("scan")));
    dm.tbDisks->insert();
    dm.tbDisks->post();
    TScanOptions options;
    options.Avi = options.Mp4 = options.SubDirs = true;
    CancelAt progress(QStringLiteral("Added to the base:"), 1);
    TScanSummary summary;
    TScanSettings settings;
    settings.reader = inProcessReader();
    QVERIFY_THROWS_EXCEPTION(Cancelled, ScanDisk(dm, tree.dir.path(), options, progress, summary, settings));
    TfmScanSummary box(summary, false);
    QCOMPARE(box.windowTitle(), QStringLiteral("Scan cancelled"));
    const QString counts = TfmScanSummary::countsText(summary, false);
    QVERIFY2(counts.startsWith(QStringLiteral("The scan was cancelled after 1 of 2 files")), qPrintable(counts));

    // Cancelled while the files were being looked for.
    TScanSummary searching;
    CancelAt early(QStringLiteral("Files found:"), 1);
    QVERIFY_THROWS_EXCEPTION(Cancelled, ScanDisk(dm, tree.dir.path(), options, early, searching, settings));
    QVERIFY2(TfmScanSummary::countsText(searching, false).startsWith(QStringLiteral("The scan was cancelled while looking for files")),
             qPrintable(TfmScanSummary::countsText(searching, false)));

    // A finished scan says nothing of a cancel.
    TScanSummary whole;
    TNullProgress quiet;
    ScanDisk(dm, tree.dir.path(), options, quiet, whole, settings);
    QVERIFY(!whole.cancelled);
    QVERIFY(!TfmScanSummary::countsText(whole, false).contains(QStringLiteral("cancelled")));
    QCOMPARE(TfmScanSummary(whole, false).windowTitle(), QStringLiteral("Scan finished"));

    TScanSummary listed;
    listed.unreadable << TScanSummary::File{QStringLiteral("/films/a.avi"), QStringLiteral("No video or sound was found in the file.")};
    listed.bitRatesUnknown << TScanSummary::File{QStringLiteral("/films/b.avi"), QString()};
    QCOMPARE(TfmScanSummary::filesText(listed),
             QStringLiteral("/films/a.avi: No video or sound was found in the file.\n/films/b.avi: bit rates unknown"));
}

// "Count Disks" follows disks added and deleted by hand.
void ScanWindowTest::countFollowsDisksAddedByHand()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    TdmSource& dm = *sample.run.dm;
    QCOMPARE(w.statusText(1), QStringLiteral("3"));
    dm.tbDisks->insert();
    dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("By hand"));
    dm.tbDisks->post();
    QCOMPARE(w.statusText(1), QStringLiteral("4"));
    dm.tbDisks->remove();
    QCOMPARE(w.statusText(1), QStringLiteral("3"));
    QVERIFY(sample.run.stop());
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    ScanWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_test_scan.moc"
