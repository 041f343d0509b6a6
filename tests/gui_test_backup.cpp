// The check of a catalogue once the window shows, the daily backup, "Restore from backup..." and a
// Backups folder that cannot be written.
#include "mainwindow_fixture.h"

#include "app/backup/fmrestorebackup.h"
#include "app/cataloguecommands.h"
#include "app/dbgrid.h"
#include "app/diskspage.h"
#include "app/progresswindow.h"
#include "app/recordcommands.h"
#include "catalogue/backups.h"
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "common/i18n.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeWidget>

using namespace reelnook;
using namespace reelnook::test;

namespace {

// Adds a disk with many movies to the sample (enough that the newest movies have pages of their own).
void addLargeDisk(const QString& path)
{
    Database db;
    db.open(path);
    Catalogues::prepareConnection(db);
    db.transaction([&] {
        db.exec(QStringLiteral("INSERT INTO Disks (Number, Name) VALUES (50, 'Large disk')"));
        const qint64 id = db.lastInsertRowId();
        for (int m = 0; m < 200; ++m) {
            Statement st = db.prepare(QStringLiteral("INSERT INTO Films (IdDisk, NameMain, Info) VALUES (?, ?, ?)"));
            st.bind(1, id).bind(2, QStringLiteral("Movie %1").arg(m)).bind(3, QString(200, QLatin1Char('x'))).run();
        }
    });
}

// Overwrites all of the Disks table's page but its header: the catalogue cannot even be opened.
bool damageDisksPage(const QString& path)
{
    qint64 pageSize = 0, root = 0;
    {
        Database db;
        db.open(path, Database::OpenMode::ReadOnly);
        pageSize = scalar(db, QStringLiteral("PRAGMA page_size"));
        root = scalar(db, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'Disks'"));
    }
    QFile f(path);
    return root > 0 && f.open(QIODevice::ReadWrite) && f.seek((root - 1) * pageSize + 8) &&
           f.write(QByteArray(int(pageSize - 8), char(0xA5))) == pageSize - 8;
}

qint64 diskCount(const QString& path)
{
    Database db;
    db.open(path, Database::OpenMode::ReadOnly);
    return scalar(db, QStringLiteral("SELECT count(*) FROM Disks"));
}

// The stage captions of the progress windows shown while it lives, in the order they came.
class ProgressWatch : public QObject
{
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QStringList captions;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The window or one of its labels, whichever the event is for; a stage too short to be painted
        // is seen as the window hides at its end.
        auto* widget = qobject_cast<QWidget*>(object);
        auto* progress = widget ? qobject_cast<TProgressWindow*>(widget->window()) : nullptr;
        if (progress && (progress->isVisible() || (event->type() == QEvent::Hide && object == progress)) &&
            !progress->caption().isEmpty() &&
            (captions.isEmpty() || captions.last() != progress->caption()))
            captions << progress->caption();
        return false;
    }
};

bool waitForCheck(TfmDisks& w)
{
    TCatalogueCheck* check = w.catalogueCommands()->catalogueCheck();
    // The check starts once the opening is over, and its result comes through the event loop.
    QTest::qWait(20);
    return QTest::qWaitFor([check] { return !check->isRunning(); }, 20000) && (QTest::qWait(50), true);
}

} // namespace

class TestBackupWindow : public QObject
{
    Q_OBJECT

private slots:
    void damagedCatalogueOnStart_data();
    void damagedCatalogueOnStart();
    void dailyBackupAndRestoreWindow();
    void unwritableBackupFolderToldOnce();
    void failingBackupsMarkedAndLongWorkShown();
};

void TestBackupWindow::damagedCatalogueOnStart_data()
{
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("restore");
    QTest::newRow("restore the newest good backup") << true << true;
    QTest::newRow("keep it for reading only") << true << false;
    QTest::newRow("cannot be opened, restored") << false << true;
}

void TestBackupWindow::damagedCatalogueOnStart()
{
    QFETCH(bool, opens);
    QFETCH(bool, restore);
    TestEnv env;
    MessageLog log;
    log.answer = restore;
    const QString path = env.newCatalogue(QStringLiteral("home"));
    fillSample(path);
    addLargeDisk(path);
    const QString good = Backups::take(path, 10);
    const qint64 goodDisks = diskCount(path);
    addLargeDisk(path); // lost with the damage
    QVERIFY(opens ? damageMoviesPage(path) : damageDisksPage(path));

    ProgramRun run;
    QVERIFY(run.start());
    QCOMPARE(run.dm->isConnected(), opens);
    QVERIFY(waitForCheck(run.w()));
    QTRY_COMPARE(log.questions.size(), 1);
    QVERIFY2(log.questions.first().contains(QStringLiteral("damaged")), qPrintable(log.questions.first()));
    // What the window read of the damaged pages was reported as it was read.
    for (const QString& e : std::as_const(log.errors))
        QVERIFY2(e.contains(QStringLiteral("malformed")), qPrintable(e));
    // No second daily backup of a damaged file.
    QCOMPARE(Backups::list(path).size(), restore ? 2 : 1);

    auto* readOnlyLabel = run.w().statusBar()->findChild<QLabel*>(QStringLiteral("stReadOnly"));
    QVERIFY(readOnlyLabel);
    if (restore) {
        QVERIFY(run.dm->isConnected());
        QVERIFY(!run.dm->isReadOnly());
        QVERIFY(readOnlyLabel->isHidden());
        QCOMPARE(run.dm->tbDisks->recordCount(), int(goodDisks));
        QCOMPARE(Backups::check(path, true), QString());
        // The damaged file is kept as the newest backup, and the message says where.
        QVERIFY(Backups::list(path).first().path != good);
        QVERIFY(!Backups::check(Backups::list(path).first().path).isEmpty());
        QCOMPARE(log.informations.size(), 1);
        QVERIFY2(log.informations.first().contains(QDir::toNativeSeparators(Backups::list(path).first().path)),
                 qPrintable(log.informations.first()));
        QVERIFY2(log.informations.first().contains(QStringLiteral("(disks: %1,").arg(goodDisks)),
                 qPrintable(log.informations.first()));
    } else {
        QVERIFY(run.dm->isReadOnly());
        QVERIFY(!readOnlyLabel->isHidden());
        QVERIFY(!run.dm->tbDisks->canModify());
        QVERIFY(!run.w().findChild<QAction*>(QStringLiteral("acScanDisk"))->isEnabled());
        // What can be read is there.
        QCOMPARE(run.dm->tbDisks->recordCount(), int(goodDisks) + 1);
    }
    QVERIFY(run.stop());
}

void TestBackupWindow::dailyBackupAndRestoreWindow()
{
    SampleRun s;
    const QString path = s.env.baseFolder() + QStringLiteral("sample.rnk");
    QVERIFY(s.start());
    QVERIFY(waitForCheck(s.w()));
    QCOMPARE(s.log.errors, QStringList());
    // The first opening of the day took a backup; opening again the same day takes none.
    QCOMPARE(Backups::list(path).size(), 1);
    QVERIFY(s.w().OpenCatalogue(path));
    QVERIFY(waitForCheck(s.w()));
    QCOMPARE(Backups::list(path).size(), 1);

    // A disk added after the backup.
    s.dm().tbDisks->insert();
    s.dm().tbDisks->setFieldValue(QStringLiteral("Number"), 7);
    s.dm().tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Added later"));
    s.dm().tbDisks->post();
    QCOMPARE(s.dm().tbDisks->recordCount(), 4);

    QAction* restore = s.w().findChild<QAction*>(QStringLiteral("acRestoreBackup"));
    QVERIFY(restore && restore->isEnabled());
    QStringList rows;
    onNextDialog<TfmRestoreBackup>([&rows](TfmRestoreBackup* dialog) {
        QTreeWidget* list = dialog->lvBackups();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(2) + QLatin1Char('/') + list->topLevelItem(i)->text(3);
        QVERIFY(dialog->btRestore()->isEnabled());
        dialog->btRestore()->click();
    });
    restore->trigger();
    QCOMPARE(rows, QStringList{QStringLiteral("3/3")});
    QCOMPARE(s.log.questions.size(), 1);
    QCOMPARE(s.log.errors, QStringList());
    QVERIFY(s.dm().isConnected());
    QCOMPARE(s.dm().tbDisks->recordCount(), 3);
    // The message says what came back, from when, and where the catalogue as it was is kept.
    QCOMPARE(s.log.informations.size(), 1);
    const QString told = s.log.informations.first();
    const QString before = Backups::list(path).first().path;
    for (const QString& part : {QStringLiteral("\"sample\" was restored from the backup taken "),
                                QStringLiteral(" (disks: 3, movies: 3)."), QDir::toNativeSeparators(before)})
        QVERIFY2(told.contains(part), qPrintable(told));
    QVERIFY2(told.contains(Language::dateLocale().toString(Backups::list(path).last().taken, QLocale::ShortFormat)),
             qPrintable(told));

    // The catalogue as it was before is the newest backup: restoring it undoes the restore.
    const QList<Backups::Entry> backups = Backups::list(path);
    QCOMPARE(backups.size(), 2);
    QCOMPARE(backups.first().disks, 4);
    onNextDialog<TfmRestoreBackup>([](TfmRestoreBackup* dialog) { dialog->btRestore()->click(); });
    restore->trigger();
    QCOMPARE(s.dm().tbDisks->recordCount(), 4);

    // No is no: nothing is restored.
    s.log.answer = false;
    onNextDialog<TfmRestoreBackup>([](TfmRestoreBackup* dialog) {
        dialog->lvBackups()->setCurrentItem(dialog->lvBackups()->topLevelItem(dialog->lvBackups()->topLevelItemCount() - 1));
        dialog->btRestore()->click();
    });
    restore->trigger();
    QCOMPARE(s.dm().tbDisks->recordCount(), 4);
    QCOMPARE(Backups::list(path).size(), 3);
    QVERIFY(s.stop());
}

void TestBackupWindow::unwritableBackupFolderToldOnce()
{
    SampleRun s;
    const QString path = s.env.baseFolder() + QStringLiteral("sample.rnk");
    // Where the Backups folder goes there is a file: no folder can be made there, whoever runs this.
    {
        QFile blocker(Backups::folderFor(path).chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QVERIFY(s.start());
    QVERIFY(waitForCheck(s.w()));
    QVERIFY(s.dm().isConnected());
    QVERIFY(!s.dm().isReadOnly());
    QTRY_COMPARE(s.log.errors.size(), 1);
    QVERIFY2(s.log.errors.first().contains(QStringLiteral("No backup")), qPrintable(s.log.errors.first()));

    // Deleting a disk with movies wants a backup too: it goes ahead, and the user is not told again.
    s.dm().tbDisks->first();
    QVERIFY(!s.dm().tbMovies->isEmpty());
    s.dm().tbDisks->remove();
    QCOMPARE(s.dm().tbDisks->recordCount(), 2);
    QCOMPARE(s.log.errors.size(), 1);
    QCOMPARE(diskCount(path), 2);
    QVERIFY(s.stop());
}

// "Restore from backup..." checks every backup, under the progress window: one that fails (here a file
// that is no catalogue) says so and cannot be chosen. The restore and the backup before a disk with
// movies is deleted show the progress window too, and the question names the movies deleted.
void TestBackupWindow::failingBackupsMarkedAndLongWorkShown()
{
    SampleRun s;
    const QString path = s.env.baseFolder() + QStringLiteral("sample.rnk");
    QVERIFY(s.start());
    QVERIFY(waitForCheck(s.w()));
    const QString good = Backups::list(path).first().path;
    const QString bad = Backups::folderFor(path) + QStringLiteral("sample-29990101-120000.rnk");
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("not a catalogue at all\n").repeated(100));
    }

    ProgressWatch watch;
    QStringList checks;
    QList<bool> disabled;
    QString chosen;
    onNextDialog<TfmRestoreBackup>([&](TfmRestoreBackup* dialog) {
        QTreeWidget* list = dialog->lvBackups();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            checks << list->topLevelItem(i)->text(4);
            disabled << list->topLevelItem(i)->isDisabled();
        }
        chosen = dialog->selected().path;
        dialog->btRestore()->click();
    });
    QAction* restore = s.w().findChild<QAction*>(QStringLiteral("acRestoreBackup"));
    restore->trigger();
    QCOMPARE(checks.size(), 2);
    QVERIFY2(checks[0].startsWith(QStringLiteral("failed: ")) && checks[0].contains(QStringLiteral("not a database")),
             qPrintable(checks[0]));
    QCOMPARE(checks[1], QStringLiteral("passed"));
    QCOMPARE(disabled, (QList<bool>{true, false}));
    QCOMPARE(chosen, good);
    QCOMPARE(s.log.errors, QStringList());
    for (const char* stage : {"Checking the backups", "Checking the backup", "Backing up the catalogue", "Restoring the catalogue"})
        QVERIFY2(watch.captions.contains(QLatin1String(stage)), qPrintable(watch.captions.join(QLatin1Char('|'))));

    watch.captions.clear();
    s.log.questions.clear();
    s.w().disksPage()->grDisks()->setFocus();
    QTRY_COMPARE(s.w().boundSource(), s.dm().dsDisks);
    s.dm().tbDisks->first();
    QCOMPARE(s.dm().tbDisks->fieldText(QStringLiteral("Name")), QStringLiteral("Alpha disk"));
    s.w().findChild<QAction*>(QStringLiteral("acDataSetDelete"))->trigger();
    QCOMPARE(s.log.questions,
             QStringList{QStringLiteral("Delete disk 1 \"Alpha disk\" and its 2 movies?")});
    QCOMPARE(s.dm().tbDisks->recordCount(), 2);
    QVERIFY2(s.log.errors.isEmpty(), qPrintable(s.log.errors.join(QLatin1Char('\n'))));
    QVERIFY2(watch.captions == (QStringList{QStringLiteral("Backing up the catalogue"), QStringLiteral("Checking the backup")}),
             qPrintable(watch.captions.join(QLatin1Char('|'))));
    QCOMPARE(s.log.errors, QStringList());
    QVERIFY(s.stop());
}

QTEST_MAIN(TestBackupWindow)
#include "gui_test_backup.moc"
