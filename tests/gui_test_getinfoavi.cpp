// "Get information" > "from File..." in the movie editor.
#include "app/media/getinfoavi.h"
#include "app/moviepanel.h"
#include "app/progresswindow.h"
#include "app/webinfo/fmfetchall.h"
#include "app/webinfo/getinfonet.h"
#include "catalogue/datamodule.h"
#include "helpers/testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <QTime>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace reelnook;

// Every slot builds its own Fixture, so each test starts on a fresh catalogue, a fresh panel and
// its own file-choice hook, and nothing carries over between tests.
class TestGetInfoAvi : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // env supplies the catalogue that the constructor opens, through newCatalogue().
        test::TestEnv env;
        TdmSource dm;
        std::unique_ptr<TMoviePanel> panel;
        // The hook installed below returns this path when the command asks for a file; an empty
        // path stands for a cancelled dialog.
        QString chosen;

        // withMovie false leaves the disk without movies, which lets a test check that a new movie
        // record is started.
        explicit Fixture(bool withMovie)
        {
            // One disk is posted before the panel is built, so every test works on a catalogue
            // that holds a disk.
            dm.openCatalogue(env.newCatalogue());
            dm.tbDisks->insert();
            dm.tbDisks->setFieldValue(QStringLiteral("Name"), QStringLiteral("Disk"));
            dm.tbDisks->post();
            if (withMovie) {
                dm.tbMovies->insert();
                dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Holiday"));
                dm.tbMovies->post();
            }
            // The panel is created after the records are posted, so it starts with them already in
            // place.
            panel = std::make_unique<TMoviePanel>(dm);
            // The lambda reads chosen only when the command runs, so a test can change f.chosen
            // between triggers without reinstalling the hook.
            panel->getInfo()->chooseFile = [this](QWidget*) { return chosen; };
        }
    };

private slots:
    // Checks the command's text, tooltip and Ctrl+F shortcut, the order of the popup, and the
    // submenu that setMoviesMenu adds.
    void menuAndButton()
    {
        Fixture f(true);
        TGetInfoAvi* g = f.panel->getInfo();
        QCOMPARE(g->acGetInfoAVI()->text(), QStringLiteral("from &File..."));
        QCOMPARE(g->acGetInfoAVI()->toolTip(), QStringLiteral("Get information from File"));
        QCOMPARE(g->acGetInfoAVI()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        const auto items = g->ppGetInfo()->actions();
        // The popup holds the three commands in order, from file, from the net and fetch all, with
        // Cancel last.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0], g->acGetInfoAVI());
        QCOMPARE(items[1], f.panel->getInfoNet()->acGetInfoNet());
        QCOMPARE(items[2], f.panel->fetchAll()->acFetchAll());
        QCOMPARE(items[3]->text(), QStringLiteral("&Cancel"));
        QCOMPARE(g->btGetInfoAvi()->text(), QStringLiteral("Get information"));
        QVERIFY(TGetInfoAvi::fileFilter().contains(QLatin1String("*.mkv")));
        QVERIFY(TGetInfoAvi::fileFilter().contains(QLatin1String("*.vob")));
        QMenu movies;
        // setMoviesMenu builds the submenu named miGetInfo inside the given menu, and findChild
        // finds it by that object name.
        f.panel->setMoviesMenu(&movies);
        QMenu* sub = movies.findChild<QMenu*>(QStringLiteral("miGetInfo"));
        QVERIFY(sub);
        QCOMPARE(sub->title(), QStringLiteral("Get &information"));
        QVERIFY(sub->actions().contains(g->acGetInfoAVI()));
        QVERIFY(sub->actions().contains(f.panel->getInfoNet()->acGetInfoNet()));
        QVERIFY(sub->actions().contains(f.panel->fetchAll()->acFetchAll()));
    }

    // The movie already has a main title, so the file's base name goes to NameAlt: "xvid-mp3.avi"
    // gives "xvid-mp3". FormatFilm is width x height, here 160x120.
    void fromFileFillsTheCurrentMovie()
    {
        Fixture f(true);
        f.chosen = test::testDataPath(QStringLiteral("video/xvid-mp3.avi"));
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        TDataSet* m = f.dm.tbMovies;
        QCOMPARE(m->state(), DataSetState::Edit);
        QCOMPARE(m->fieldText(QStringLiteral("NameMain")), QStringLiteral("Holiday"));
        QCOMPARE(m->fieldText(QStringLiteral("NameAlt")), QStringLiteral("xvid-mp3"));
        QCOMPARE(m->fieldText(QStringLiteral("CodecVideo")), QStringLiteral("XviD"));
        QCOMPARE(m->fieldText(QStringLiteral("FormatFilm")), QStringLiteral("160x120"));
        m->cancel(); // the user gives it up: nothing reached the catalogue
        // After cancel the record shows its stored values again, so an empty CodecVideo proves
        // that the read only changed the edit buffer.
        QVERIFY(m->fieldText(QStringLiteral("CodecVideo")).isEmpty());
    }

    // With no movie on the disk the command inserts one, and the base name "h264-aac" goes to
    // NameMain because there is no title to keep.
    void fromFileOnADiskWithoutMoviesStartsOne()
    {
        Fixture f(false);
        f.chosen = test::testDataPath(QStringLiteral("video/h264-aac.mp4"));
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        QCOMPARE(f.dm.tbMovies->state(), DataSetState::Insert);
        QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("NameMain")), QStringLiteral("h264-aac"));
        f.dm.tbMovies->post();
        QCOMPARE(f.dm.tbMovies->recordCount(), 1);
    }

    // Two guards: the panel not showing the disks page, and an empty chosen path. In each case the
    // table must stay in Browse.
    void doesNothingOffTheDisksPageOrWhenCancelled()
    {
        Fixture f(true);
        f.chosen = test::testDataPath(QStringLiteral("video/xvid-mp3.avi"));
        f.panel->setDisksPageShown(false);
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
        f.panel->setDisksPageShown(true);
        f.chosen.clear(); // the dialog was cancelled
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
    }

    // A file that is not a video still sets FileName but no length, and it raises exactly one
    // errorOccurred.
    void notAVideoTakesOnlyNamesAndSize()
    {
        Fixture f(true);
        f.chosen = test::testDataPath(QStringLiteral("video/not-a-video.avi"));
        QSignalSpy errors(f.panel.get(), &TMoviePanel::errorOccurred);
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("FileName")), QStringLiteral("not-a-video.avi"));
        QVERIFY(f.dm.tbMovies->fieldValue(QStringLiteral("LengthFilm")).isNull());
    }

    // A file nothing can be read from, chosen for a movie that holds the values of another file: a
    // message names it, and none of the other file's technical values stay beside its name.
    void fileNothingIsReadFromClearsTheOtherFilesValues_data()
    {
        // Each row gives a test-data path that the test below tries after a readable file.
        QTest::addColumn<QString>("file");
        QTest::newRow("not a video") << QStringLiteral("video/not-a-video.avi");
        QTest::newRow("empty file") << QStringLiteral("video/empty.avi");
        QTest::newRow("damaged file that crashes the reader")
            << QStringLiteral("video/damaged/crash-mpeg4-aac-stats.mkv");
    }

    // A readable file is first read and posted, so its technical values are in the stored record
    // and not only in the edit buffer.
    void fileNothingIsReadFromClearsTheOtherFilesValues()
    {
        QFETCH(QString, file);
        Fixture f(true);
        QSignalSpy errors(f.panel.get(), &TMoviePanel::errorOccurred);
        f.chosen = test::testDataPath(QStringLiteral("video/xvid-mp3.avi"));
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        TDataSet* m = f.dm.tbMovies;
        m->post();
        QCOMPARE(m->fieldText(QStringLiteral("FormatFilm")), QStringLiteral("160x120"));
        QCOMPARE(errors.count(), 0);

        f.chosen = test::testDataPath(file);
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        QCOMPARE(errors.count(), 1);
        // errors[0][0] is the first argument of the first emission, which is the message text.
        const QString message = errors[0][0].toString();
        QVERIFY2(message.contains(f.chosen), qPrintable(message));
        QCOMPARE(m->state(), DataSetState::Edit);
        QCOMPARE(m->fieldText(QStringLiteral("FileName")), QFileInfo(f.chosen).fileName());
        // PathFile is the absolute folder with a trailing '/': ".../video/empty.avi" gives
        // ".../video/".
        QCOMPARE(m->fieldText(QStringLiteral("PathFile")), QFileInfo(f.chosen).absolutePath() + QLatin1Char('/'));
        QCOMPARE(m->fieldText(QStringLiteral("NameMain")), QStringLiteral("Holiday"));
        // Posting again, then checking every technical field for null, shows that the second
        // file's read cleared the first file's values instead of leaving them.
        m->post();
        for (const char* field : {"FormatFilm", "LengthFilm", "CodecVideo", "CodecAudio", "BitRateVideo",
                                  "BitRateAudio", "VideoAspectRatio", "SamplingRate", "CountTrack"})
            QVERIFY2(m->fieldValue(QLatin1String(field)).isNull(), field);
    }

    // A file that keeps the reader busy (as a damaged one can, up to its time limit) is read under the
    // progress window, which names it while the window goes on painting; its Cancel stops the reading
    // and nothing is written to the movie, without a message.
    void fromFileShowsProgressAndCancels()
    {
        // The reader program is taken from the environment. REELNOOK_READER_FAULTS is unset right
        // after the busy read, so the last read in this test runs normally.
        qputenv("REELNOOK_READER", RN_READER);
        qputenv("REELNOOK_READER_FAULTS", "1");
        QTemporaryDir dir;
        // A copy of a readable video under the name rn-hang.avi, placed in a temporary folder.
        const QString busy = dir.filePath(QStringLiteral("rn-hang.avi"));
        QVERIFY(QFile::copy(test::testDataPath(QStringLiteral("video/xvid-mp3.avi")), busy));
        Fixture f(true);
        QSignalSpy errors(f.panel.get(), &TMoviePanel::errorOccurred);
        f.chosen = busy;
        QString shownText;
        int timerRounds = 0;
        // The timer can only fire if trigger() keeps the event loop running during the read;
        // otherwise shownText stays empty and the compare below fails.
        QTimer poke;
        poke.setInterval(20);
        connect(&poke, &QTimer::timeout, this, [&] {
            ++timerRounds; // the event loop runs while the file is read
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<TProgressWindow*>(w);
                // Waiting for more than five 20 ms rounds keeps the window painting for a while
                // before Cancel, and its text is taken before the click.
                if (progress && progress->isVisible() && timerRounds > 5) {
                    shownText = progress->text();
                    progress->btCancel()->click();
                }
            }
        });
        poke.start();
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        poke.stop();
        qunsetenv("REELNOOK_READER_FAULTS");
        // The window shows the path with native separators.
        QCOMPARE(shownText, QDir::toNativeSeparators(busy));
        // A cancel is silent: no error, the table back in Browse, and no file name written.
        QCOMPARE(errors.count(), 0);
        QCOMPARE(f.dm.tbMovies->state(), DataSetState::Browse);
        QVERIFY(f.dm.tbMovies->fieldText(QStringLiteral("FileName")).isEmpty());

        // The next file is read as ever.
        f.chosen = test::testDataPath(QStringLiteral("video/xvid-mp3.avi"));
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        QCOMPARE(f.dm.tbMovies->fieldText(QStringLiteral("CodecVideo")), QStringLiteral("XviD"));
    }

    // Matroska as ffmpeg writes it: the bit rates are not read, everything else is, without a message.
    void bitRatesUnknownKeepsTheOtherValues()
    {
        // The Matroska file's length is 2 s, so it reads as QTime(0, 0, 2). One audio track at
        // 48000 Hz is read, while BitRateVideo stays null.
        Fixture f(true);
        QSignalSpy errors(f.panel.get(), &TMoviePanel::errorOccurred);
        f.chosen = test::testDataPath(QStringLiteral("video/mpeg4-aac.mkv"));
        f.panel->getInfo()->acGetInfoAVI()->trigger();
        QCOMPARE(errors.count(), 0);
        TDataSet* m = f.dm.tbMovies;
        QCOMPARE(m->fieldText(QStringLiteral("FormatFilm")), QStringLiteral("160x120"));
        QCOMPARE(m->fieldValue(QStringLiteral("LengthFilm")).toTime(), QTime(0, 0, 2));
        QCOMPARE(m->fieldText(QStringLiteral("CodecAudio")), QStringLiteral("AAC"));
        QCOMPARE(m->fieldText(QStringLiteral("SamplingRate")), QStringLiteral("48000"));
        QCOMPARE(m->fieldValue(QStringLiteral("CountTrack")).toInt(), 1);
        QVERIFY(m->fieldValue(QStringLiteral("BitRateVideo")).isNull());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need, and the moc include is required
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestGetInfoAvi)
#include "gui_test_getinfoavi.moc"
