// "Rescan disk..." in the main window: the commands, the folder dialog's first folder, the review
// (tick, untick, Apply, Cancel) and the counts in the status bar.
#include "mainwindow_fixture.h"

#include "app/media/fmchoosedir.h"
#include "app/media/fmrescanreview.h"
#include "app/media/scancommands.h"
#include "media/nfo.h"
#include "media/volumes.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace reelnook;
using namespace reelnook::test;
using Kind = TRescanEntry::Kind;

namespace {

// The action is found by object name, and the result is a null pointer when no child action has
// that name.
QAction* action(TfmDisks& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

// RN_TEST_DATA is joined to the literal at compile time, so it has to expand to a string literal.
QString video(const char* name)
{
    return QStringLiteral(RN_TEST_DATA "/video/") + QLatin1String(name);
}

// A folder tree scanned into the sample's "Gamma disk", then changed: one file gone, one moved, one
// grown, one added.
struct ChangedDisk
{
    TestEnv env;
    MessageLog log;
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so `run` ends before the temporary folder, the log
    // and the environment.
    ProgramRun run;
    // This is -1 until start() reads Gamma disk's Id. Before that, movieFiles() asks for IdDisk =
    // -1.
    int gamma = -1;

    QString file(const QString& name) const { return dir.filePath(name); }

    // start() copies four test videos under new names, one of them into sub/, and fills and opens
    // the sample. It then scans the folder into Gamma disk through stubs and changes the files. It
    // returns false at the first step that fails.
    bool start()
    {
        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        for (const auto& [from, to] :
             {std::pair{"xvid-mp3.avi", "Keep.avi"}, std::pair{"h264-aac.mp4", "sub/Gone.mp4"},
              std::pair{"two-audio.avi", "Traveller.avi"}, std::pair{"mpeg2-mp2.mpg", "Grows.mpg"}})
            if (!QFile::copy(video(from), file(QLatin1String(to))))
                return false;
        // The sample must be filled before run.start(), so that the program opens a catalogue that
        // already holds Gamma disk.
        fillSample(env.newCatalogue(QStringLiteral("sample")));
        if (!run.start() || !run.dm->tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Gamma disk")))
            return false;
        gamma = run.dm->tbDisks->fieldValue(QStringLiteral("Id")).toInt();
        TScanCommands* scan = run.w().scanCommands();
        // The stubs swap the reader for an in-process one, answer the folder dialog with chosen(),
        // and drop the scan summary, so the scan runs without any window.
        scan->scanSettings.reader = inProcessReader();
        scan->chooseFolder = chosen();
        scan->showSummary = [](const TScanSummary&, bool) {};
        // The scan goes into the current disk, Gamma disk, which was located above.
        action(run.w(), "acScanDisk")->trigger();
        // Four rows prove that every copied file was recorded before the changes are made.
        if (!log.errors.isEmpty() || movieFiles().size() != 4)
            return false;
        // What changed on the disk since.
        QFile::remove(file(QStringLiteral("sub/Gone.mp4")));
        QDir(dir.path()).mkpath(QStringLiteral("moved"));
        QFile::rename(file(QStringLiteral("Traveller.avi")), file(QStringLiteral("moved/Traveller.avi")));
        QFile grown(file(QStringLiteral("Grows.mpg")));
        // The file is resized to 3 × 1024 × 1024 = 3145728 bytes. reviewAndApply then expects
        // "Grows.mpg 3", while the small test videos read 0.
        if (!grown.open(QIODevice::ReadWrite) || !grown.resize(3 * 1024 * 1024))
            return false;
        grown.close();
        // The added file has a non-ASCII name, and it later shows up as a new movie.
        return QFile::copy(video("h264-aac.mp4"), file(QStringLiteral("Новый.mp4")));
    }

    // The folder dialog is answered with the temporary folder, the boxes named chMp4 and chFindDir
    // are ticked, and the dialog is accepted.
    std::function<bool(TfmChooseDir&)> chosen()
    {
        return [this](TfmChooseDir& dialog) {
            dialog.setFolder(dir.path());
            dialog.box("chMp4")->setChecked(true);
            dialog.box("chFindDir")->setChecked(true);
            return true;
        };
    }

    // Returns each Gamma film as path, file name, a space and FileSize, ordered by Id.
    QStringList movieFiles()
    {
        return run.dm->queryColumn(
            QStringLiteral("SELECT PathFile || FileName || ' ' || FileSize FROM Films WHERE IdDisk = %1 ORDER BY Id")
                .arg(gamma));
    }
};

// Reads only top-level items, in order; child items are not included.
QStringList rowTexts(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

class RescanWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void commandsInMenus();
    void folderDialogOpensOnTheDisk();
    void reviewAndApply();
    void reviewCancelled();
    void changedElsewhereTold();
    void diskInDriveNotice();
    void writeNfoFiles();
};

// Checks that "Rescan disk..." sits right after "Scan disk..." in the disk list menu and also
// appears in the Database menu. It must be greyed while a disk is being entered or when the
// catalogue can only be read.
void RescanWindowTest::commandsInMenus()
{
    SampleRun sample;
    QVERIFY(sample.start());
    TfmDisks& w = sample.run.w();
    QAction* rescan = action(w, "acRescanDisk");
    QVERIFY(rescan);
    QCOMPARE(rescan->text(), QStringLiteral("Rescan dis&k..."));
    auto* menu = w.findChild<QMenu*>(QStringLiteral("pmDisks"));
    const auto actions = menu->actions();
    // value() returns a null pointer past the end of the list, so a rescan command placed last
    // makes the comparison fail instead of crashing.
    QCOMPARE(actions.value(actions.indexOf(action(w, "acScanDisk")) + 1), rescan);
    auto* database = w.findChild<QMenu*>(QStringLiteral("miDatabase"));
    QVERIFY(database->actions().contains(rescan));
    QVERIFY(rescan->isEnabled());
    // A disk being entered has nothing to rescan yet.
    sample.run.dm->tbDisks->insert();
    QVERIFY(!rescan->isEnabled());
    sample.run.dm->tbDisks->cancel();
    QVERIFY(rescan->isEnabled());
    const QString path = sample.run.dm->cataloguePath();
    // The first run is stopped before the catalogue file's permissions are changed.
    QVERIFY(sample.stop());

    // A catalogue that can only be read cannot be rescanned into.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ProgramRun readOnly;
    QVERIFY(readOnly.start());
    // The second run opens the now read-only catalogue, as isReadOnly() confirms.
    QVERIFY(readOnly.dm->isReadOnly());
    QVERIFY(!action(readOnly.w(), "acRescanDisk")->isEnabled());
    QVERIFY(readOnly.stop());
    // The owner gets write access back once the read-only case has been checked.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// The folder dialog opens on the mounted volume named as the disk, else on the folder of its movies.
void RescanWindowTest::folderDialogOpensOnTheDisk()
{
    // The dialog stub records the folder it was opened on and refuses, so no rescan runs. With
    // only "/" labelled "Other", the dialog opens on the scanned folder.
    ChangedDisk d;
    QVERIFY(d.start());
    TScanCommands* scan = d.run.w().scanCommands();
    QString shown;
    scan->chooseFolder = [&](TfmChooseDir& dialog) {
        shown = dialog.folder();
        return false;
    };
    scan->volumes = [] { return QList<TVolume>{TVolume{QStringLiteral("/"), QStringLiteral("Other"), QString()}}; };
    action(d.run.w(), "acRescanDisk")->trigger();
    QCOMPARE(shown, d.dir.path());

    QTemporaryDir mounted;
    scan->volumes = [&] {
        return QList<TVolume>{TVolume{QStringLiteral("/"), QStringLiteral("Other"), QString()},
                              TVolume{mounted.path(), QStringLiteral("Gamma disk"), QStringLiteral("1234-ABCD")}};
    };
    action(d.run.w(), "acRescanDisk")->trigger();
    // Adding a volume labelled "Gamma disk" moves the first folder to that volume's path.
    QCOMPARE(shown, mounted.path());
    QVERIFY(d.log.errors.isEmpty());
    QVERIFY(d.run.stop());
}

// The review runs inside onNextDialog's handler. The file changes give one entry each to Moved,
// Changed, New, Missing and Unchanged. Unticking the move and ticking the missing file changes
// what Apply writes.
void RescanWindowTest::reviewAndApply()
{
    ChangedDisk d;
    QVERIFY(d.start());
    TfmDisks& w = d.run.w();
    const QStringList before = d.movieFiles();
    int shownTabs = 0;
    onNextDialog<TfmRescanReview>([&](TfmRescanReview* review) {
        QVERIFY(review->windowTitle().contains(QLatin1String("Gamma disk")));
        shownTabs = review->tabs()->count();
        QCOMPARE(review->tabs()->tabText(review->tabOf(Kind::Moved)), QStringLiteral("Moved (1)"));
        QCOMPARE(review->tabs()->tabText(review->tabOf(Kind::Changed)), QStringLiteral("Changed (1)"));
        QCOMPARE(review->tabs()->tabText(review->tabOf(Kind::New)), QStringLiteral("New (1)"));
        QCOMPARE(review->tabs()->tabText(review->tabOf(Kind::Missing)), QStringLiteral("Missing (1)"));
        QCOMPARE(review->tabs()->tabText(review->tabOf(Kind::Unchanged)), QStringLiteral("Unchanged (1)"));
        // Column 1 of the Moved list shows the file's new path, while the Missing list shows the
        // old path.
        QCOMPARE(rowTexts(review->list(Kind::Moved), 1), QStringList{d.file(QStringLiteral("moved/Traveller.avi"))});
        QCOMPARE(rowTexts(review->list(Kind::Missing), 1), QStringList{d.file(QStringLiteral("sub/Gone.mp4"))});
        // Missing unticked, the others ticked; the user unticks the move and ticks the missing movie.
        QTreeWidgetItem* missing = review->list(Kind::Missing)->topLevelItem(0);
        QTreeWidgetItem* moved = review->list(Kind::Moved)->topLevelItem(0);
        QCOMPARE(missing->checkState(0), Qt::Unchecked);
        QCOMPARE(moved->checkState(0), Qt::Checked);
        QCOMPARE(review->list(Kind::New)->topLevelItem(0)->checkState(0), Qt::Checked);
        // Three entries are ticked: the moved, changed and new ones. Missing starts unticked and
        // Unchanged is not counted.
        QCOMPARE(review->tickedCount(), 3);
        moved->setCheckState(0, Qt::Unchecked);
        missing->setCheckState(0, Qt::Checked);
        QVERIFY(review->btApply()->isEnabled());
        QTest::mouseClick(review->btApply(), Qt::LeftButton);
    });
    action(w, "acRescanDisk")->trigger();
    QVERIFY2(d.log.errors.isEmpty(), qPrintable(d.log.errors.join(QLatin1Char('\n'))));
    QCOMPARE(shownTabs, 7); // one for each class, those in folders not read too
    const QString root = d.dir.path() + QLatin1Char('/');
    // Sorted, the rows are: Gone.mp4 deleted because Missing was ticked, Traveller.avi still at
    // its old path because the move was unticked, Grows.mpg at size 3, and the new file added.
    QStringList after = d.movieFiles();
    after.sort();
    QCOMPARE(after, (QStringList{root + QStringLiteral("Grows.mpg 3"), root + QStringLiteral("Keep.avi 0"),
                                 root + QStringLiteral("Traveller.avi 0"), root + QStringLiteral("Новый.mp4 0")}));
    QVERIFY(before != d.movieFiles());
    // The counts in the status bar, and the new movie in the disk's list.
    QCOMPARE(w.statusBar()->currentMessage(),
             QStringLiteral("Disk rescanned: 0 moved, 1 changed, 1 added, 1 deleted, 1 unchanged."));
    // tbMovies can locate the added file, so the disk's movie table was refreshed after Apply.
    QVERIFY(d.run.dm->tbMovies->locate(QStringLiteral("FileName"), QStringLiteral("Новый.mp4")));

    // The moved file was left unticked: it is still to do. Once applied, a rescan has nothing to review.
    onNextDialog<TfmRescanReview>([&](TfmRescanReview* review) {
        QCOMPARE(review->tickedCount(), 1);
        QCOMPARE(review->list(Kind::Moved)->topLevelItemCount(), 1);
        QTest::mouseClick(review->btApply(), Qt::LeftButton);
    });
    action(w, "acRescanDisk")->trigger();
    QCOMPARE(w.statusBar()->currentMessage(),
             QStringLiteral("Disk rescanned: 1 moved, 0 changed, 0 added, 0 deleted, 3 unchanged."));
    bool reviewed = false;
    // On the third rescan nothing differs, so the review stub must never be called and only the
    // status message reports the result.
    w.scanCommands()->reviewRescan = [&](TfmRescanReview&) {
        reviewed = true;
        return false;
    };
    action(w, "acRescanDisk")->trigger();
    QVERIFY(!reviewed);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Disk rescanned: nothing changed, 4 movies as they were."));
    QVERIFY2(d.log.errors.isEmpty(), qPrintable(d.log.errors.join(QLatin1Char('\n'))));
    QVERIFY(d.run.stop());
}

// Cancel in the review leaves every Gamma film row exactly as before and writes a "not applied"
// status message.
void RescanWindowTest::reviewCancelled()
{
    ChangedDisk d;
    QVERIFY(d.start());
    TfmDisks& w = d.run.w();
    const QStringList before = d.movieFiles();
    bool reviewed = false;
    onNextDialog<TfmRescanReview>([&](TfmRescanReview* review) {
        reviewed = true;
        QTest::mouseClick(review->btCancel(), Qt::LeftButton);
    });
    action(w, "acRescanDisk")->trigger();
    QVERIFY(reviewed);
    QVERIFY(d.log.errors.isEmpty());
    QCOMPARE(d.movieFiles(), before);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Rescan not applied: nothing was written."));
    QVERIFY(d.run.stop());
}

// Another program changed a movie of the review before Apply: the user is told, nothing is written.
void RescanWindowTest::changedElsewhereTold()
{
    ChangedDisk d;
    QVERIFY(d.start());
    TfmDisks& w = d.run.w();
    const QString catalogue = d.run.dm->cataloguePath();
    // A second connection changes Grows.mpg's size in the catalogue file while the review is open.
    // `other` is still in scope when Apply is clicked.
    onNextDialog<TfmRescanReview>([&](TfmRescanReview* review) {
        Database other;
        other.open(catalogue);
        other.exec(QStringLiteral("UPDATE Films SET FileSize = 42 WHERE FileName = 'Grows.mpg'"));
        QTest::mouseClick(review->btApply(), Qt::LeftButton);
    });
    action(w, "acRescanDisk")->trigger();
    QCOMPARE(d.log.errors.size(), 1);
    QVERIFY2(d.log.errors[0].contains(QLatin1String("Nothing was written")), qPrintable(d.log.errors[0]));
    // Four films remain. Had Apply gone through, the ticked new file would have made five.
    QCOMPARE(d.run.dm->queryColumn(QStringLiteral("SELECT count(*) FROM Films WHERE IdDisk = %1").arg(d.gamma)),
             QStringList{QStringLiteral("4")});
    QVERIFY(d.run.stop());
}

namespace {
// The class returns whatever list the pointer holds at each call, so the test mounts and unmounts
// volumes by editing that list and calling check(). It does not own the list, which must outlive
// every poll.
class FakeVolumes final : public TVolumeSource
{
public:
    QList<TVolume>* now;
    explicit FakeVolumes(QList<TVolume>* list) : now(list) {}
    QList<TVolume> volumes() override { return *now; }
};
} // namespace

// A volume mounted while the program runs that is a disk of the catalogue: the notice in the status bar,
// "Show" makes it the current disk, "Rescan" opens the folder dialog on it.
void RescanWindowTest::diskInDriveNotice()
{
    ChangedDisk d;
    QVERIFY(d.start());
    TfmDisks& w = d.run.w();
    TdmSource& dm = *d.run.dm;
    // Gamma disk's stored volume id is set to the id of the volume mounted below. That volume's
    // label "GAMMA" differs from the disk name.
    dm.database().exec(QStringLiteral("UPDATE DiskVolumes SET VolumeUuid = 'AB12-CD34' WHERE IdDisk = %1").arg(d.gamma));
    const QString number =
        dm.queryColumn(QStringLiteral("SELECT Number FROM Disks WHERE Id = %1").arg(d.gamma)).value(0);
    TScanCommands* scan = w.scanCommands();
    QList<TVolume> mounted{TVolume{QStringLiteral("/"), QString(), QString()}};
    // The watcher is handed a fake source that reads `mounted`. At first that list holds only "/"
    // with empty label and id, so no notice shows.
    scan->setVolumeSource(std::make_unique<FakeVolumes>(&mounted));
    QVERIFY(scan->diskNotice()->isHidden());
    // Another disk is the current one when the volume comes.
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Name"), QStringLiteral("Alpha disk")) ||
            dm.tbDisks->locate(QStringLiteral("Id"), d.gamma == 1 ? 2 : 1));
    // Alpha disk is tried first, then Id 2 or 1, whichever is not Gamma's. Either way Gamma disk
    // must not be current.
    QVERIFY(dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt() != d.gamma);
    mounted << TVolume{d.dir.path(), QStringLiteral("GAMMA"), QStringLiteral("AB12-CD34")};
    // check() polls the source once and sees the added volume.
    scan->volumeWatcher()->check();
    QVERIFY(scan->diskNotice()->isVisible());
    QCOMPARE(scan->diskNoticeText()->text(), QStringLiteral("Disk %1 \"Gamma disk\" is in the drive").arg(number));
    // "Show" makes Gamma disk current and hides the notice.
    QTest::mouseClick(scan->diskNoticeShow(), Qt::LeftButton);
    QCOMPARE(dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt(), d.gamma);
    QVERIFY(scan->diskNotice()->isHidden());

    // Out and in again: "Rescan" opens the folder dialog on the volume, at the folder last read.
    mounted.removeLast();
    scan->volumeWatcher()->check();
    QVERIFY(dm.tbDisks->locate(QStringLiteral("Id"), d.gamma == 1 ? 2 : 1));
    mounted << TVolume{d.dir.path(), QStringLiteral("GAMMA"), QStringLiteral("AB12-CD34")};
    scan->volumeWatcher()->check();
    QVERIFY(scan->diskNotice()->isVisible());
    QString shown;
    scan->chooseFolder = [&](TfmChooseDir& dialog) {
        shown = dialog.folder();
        return false;
    };
    // "Rescan" makes Gamma disk current again and opens the folder dialog on the volume's path,
    // here the scanned folder itself.
    QTest::mouseClick(scan->diskNoticeRescan(), Qt::LeftButton);
    QCOMPARE(dm.tbDisks->fieldValue(QStringLiteral("Id")).toInt(), d.gamma);
    QCOMPARE(shown, d.dir.path());
    QVERIFY(d.log.errors.isEmpty());
    QVERIFY(d.run.stop());
}

// "Write .nfo files..." in the disk list's pop-up menu and the Database menu: the folder offered is
// the one the disk was scanned from, the files go where the user chose, an existing file is replaced
// only when ticked, and the summary counts them.
void RescanWindowTest::writeNfoFiles()
{
    ChangedDisk disk;
    QVERIFY(disk.start());
    TfmDisks& w = disk.run.w();
    QAction* write = action(w, "acWriteNfo");
    QVERIFY(write);
    QVERIFY(w.findChild<QMenu*>(QStringLiteral("pmDisks"))->actions().contains(write));
    QVERIFY(w.findChild<QMenu*>(QStringLiteral("miDatabase"))->actions().contains(write));
    QVERIFY(write->isEnabled());

    TScanCommands* scan = w.scanCommands();
    QTemporaryDir out;
    QString offered;
    bool replace = false;
    scan->chooseNfoFolder = [&](QString& folder, bool& overwrite) {
        offered = folder;
        folder = out.path();
        overwrite = replace;
        return true;
    };
    QString summary;
    scan->showNfoSummary = [&](const QString& text) { summary = text; };
    // Gone.nfo is written even though Gone.mp4 was deleted, because the catalogue still holds that
    // film.
    write->trigger();
    QVERIFY2(disk.log.errors.isEmpty(), qPrintable(disk.log.errors.join(QLatin1Char('\n'))));
    QCOMPARE(QDir(offered).absolutePath(), QDir(disk.dir.path()).absolutePath());
    QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.nfo")}, QDir::Files),
             (QStringList{QStringLiteral("Gone.nfo"), QStringLiteral("Grows.nfo"), QStringLiteral("Keep.nfo"),
                          QStringLiteral("Traveller.nfo")}));
    QVERIFY2(summary.contains(QStringLiteral(".nfo files written: 4 of 4 movies")), qPrintable(summary));

    // Again: the files there are left alone, unless replacing is ticked.
    QFile keep(out.filePath(QStringLiteral("Keep.nfo")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();
    write->trigger();
    QVERIFY2(summary.contains(QStringLiteral("written: 0 of 4")) && summary.contains(QStringLiteral("Left alone: 4")),
             qPrintable(summary));
    QVERIFY(keep.open(QIODevice::ReadOnly));
    QCOMPARE(keep.readAll(), QByteArray("mine"));
    keep.close();
    replace = true;
    write->trigger();
    QVERIFY2(summary.contains(QStringLiteral("written: 4 of 4")), qPrintable(summary));
    // After a run with replacing on, Keep.nfo reads back as a movie entry instead of "mine".
    QVERIFY(nfo::ReadNfoFile(out.filePath(QStringLiteral("Keep.nfo"))).movie);
}

QTEST_MAIN(RescanWindowTest)
#include "gui_test_rescan.moc"
