// The progress window of long operations.
#include "app/messages.h"
#include "app/progresswindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace reelnook;

namespace {

const QString kScanning = QStringLiteral("Scanning the disk");
const QString kFound = QStringLiteral("Files found:");

QString fileName(qint64 i)
{
    return QStringLiteral("file%1.avi").arg(i);
}

// The main window's stand-in: counts its paintings.
class Painted : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A long scan run on the GUI thread: one step per file, a cancel check before each, and the files
// reach `added` only when it has gone through all of them.
struct LongScan
{
    qint64 done = 0;
    qint64 added = 0;
    std::function<void(qint64 file)> onFile; // the test plays the user here

    void run(TProgress& progress, qint64 files)
    {
        progress.begin(kScanning, files);
        qint64 pending = 0;
        for (qint64 i = 1; i <= files; ++i) {
            progress.checkCancelled();
            ++pending;
            done = i;
            if (onFile)
                onFile(i);
            progress.addToCounter(kFound);
            progress.advance(fileName(i));
        }
        added = pending;
        progress.end();
    }
};

// A shown main window, its progress window, and the program's messages taken by the test.
struct Fixture
{
    Painted main;
    std::unique_ptr<TProgressWindow> window;
    QStringList errors;
    QList<QPair<QWidget*, QString>> questions;
    QList<bool> answers;

    Fixture()
    {
        main.resize(400, 300);
        main.show();
        window = std::make_unique<TProgressWindow>(&main);
        Messages::setHandler({[this](QWidget*, const QString& text) { errors << text; },
                              [this](QWidget* parent, const QString& text) {
                                  questions.append({parent, text});
                                  return answers.isEmpty() ? false : answers.takeFirst();
                              },
                              {}});
    }
    ~Fixture() { Messages::setHandler({}); }
};

} // namespace

class TestProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    // The user clicks Cancel while a scan runs on the GUI thread: the window took the click (and the
    // main window kept painting) during the scan, which stopped at its next check with nothing added,
    // silently.
    void cancelWhileRunning()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.main));
        LongScan scan;
        // Far more files than the scan goes through before the window's first round of events; a
        // window that never handles them lets it run to the end.
        const qint64 files = 20'000'000;
        qint64 clickedAt = -1;
        int paintsBefore = -1;
        bool modal = false;
        QString textAtClick;
        scan.onFile = [&](qint64 i) {
            if (i != 100)
                return;
            paintsBefore = f.main.paints;
            f.main.update();
            QTimer::singleShot(0, f.window.get(), [&] {
                clickedAt = scan.done;
                modal = QApplication::activeModalWidget() == f.window.get();
                textAtClick = f.window->lbText()->text();
                QTest::mouseClick(f.window->btCancel(), Qt::LeftButton);
            });
        };
        const bool ranToTheEnd = runCommand(&f.main, [&] { scan.run(*f.window, files); });

        QVERIFY(!ranToTheEnd);
        QVERIFY2(clickedAt >= 100, "the window handled no events while the scan ran");
        QVERIFY(clickedAt < files);
        QCOMPARE(scan.done, clickedAt);
        QCOMPARE(scan.added, 0);
        QVERIFY(f.errors.isEmpty());
        QVERIFY(f.main.paints > paintsBefore);
        QVERIFY(modal);
        // The window showed the file of the moment, reported at the file's step or just before it.
        QVERIFY2(textAtClick == fileName(clickedAt) || textAtClick == fileName(clickedAt - 1), qPrintable(textAtClick));
        QVERIFY(f.window->isCancelled());
        QVERIFY(!f.window->btCancel()->isEnabled());
    }

    // What the window shows of each stage: "Wait..." as its title and the stage's caption above the text, a busy bar while the count is not
    // known, the counters, the file (a long path cut so that the window keeps its width). A question
    // shows the state first and goes to the program's messages with the window as its parent.
    void showsTheStages()
    {
        Fixture f;
        TProgressWindow& w = *f.window;
        w.begin(QStringLiteral("Looking for files"));
        QVERIFY(w.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), &w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Wait..."));
        QCOMPARE(w.lbCaption()->text(), QStringLiteral("Looking for files"));
        QCOMPARE(w.pbProgress()->maximum(), 0);
        w.setCounter(kFound, 3);
        w.begin(kScanning, 10);
        QCOMPARE(w.windowTitle(), QStringLiteral("Wait..."));
        QCOMPARE(w.lbCaption()->text(), kScanning);
        QVERIFY(w.pbProgress()->maximum() > 0);
        QVERIFY(w.counterLabel(kFound));
        QCOMPARE(w.counterLabel(kFound)->text(), QStringLiteral("3"));
        const int width = w.width();

        w.step(5, QStringLiteral("c.mkv"));
        f.answers = {true};
        QVERIFY(w.ask(QStringLiteral("Replace c.mkv?")));
        QCOMPARE(f.questions.size(), 1);
        QCOMPARE(f.questions[0].first, &w);
        QCOMPARE(f.questions[0].second, QStringLiteral("Replace c.mkv?"));
        QCOMPARE(w.lbText()->text(), QStringLiteral("c.mkv"));
        QCOMPARE(w.pbProgress()->value(), w.pbProgress()->maximum() / 2);

        const QString longPath =
            QStringLiteral("/media/disk/") + QString(400, QLatin1Char('x')) + QStringLiteral(".avi");
        w.step(6, longPath);
        QVERIFY(!w.ask(QStringLiteral("Replace it?")));
        QVERIFY(w.lbText()->text().endsWith(QLatin1String(".avi")));
        QVERIFY(w.lbText()->text().size() < longPath.size());
        QApplication::processEvents();
        QCOMPARE(w.width(), width);

        w.end();
        QVERIFY(!w.isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!w.isCancelled());
    }

    // Escape and the window's close button cancel like the button; the window stays until the
    // operation ends.
    void escapeAndCloseCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }
    void escapeAndCloseCancel()
    {
        QFETCH(bool, escape);
        Fixture f;
        TProgressWindow& w = *f.window;
        w.begin(kScanning, 10);
        QVERIFY(!w.isCancelled());
        if (escape)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.close();
        QVERIFY(w.isVisible());
        QVERIFY(w.isCancelled());
        QVERIFY(!w.btCancel()->isEnabled());
        w.end();
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestProgressWindow)
#include "gui_test_progresswindow.moc"
