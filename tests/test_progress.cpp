// The progress interface of long operations, and its command-line implementation.
#include "common/progress.h"

// reelnook-cli is an executable, not a library: its progress line (cli/progress.h) is compiled into
// this test.
#include "../cli/progress.cpp"

#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/ioctl.h>

using namespace reelnook;

namespace {

// The base of the fake scan: file name -> size.
using Base = QMap<QString, qint64>;

struct File
{
    QString name;
    qint64 size;
};

const QString kLooking = QStringLiteral("Looking for files");
const QString kAdding = QStringLiteral("Adding to the base");
const QString kFound = QStringLiteral("Files found:");
const QString kAdded = QStringLiteral("Added to the base:");

QString replaceQuestion(const QString& name)
{
    return QStringLiteral("Replace %1?").arg(name);
}

// A long operation in the shape the scan of a disk will have: it looks through a folder listing (count
// not known in advance), then adds the files to the base, asking before it replaces a file the base
// already has. It checks for a cancel before each file and changes the base only once it has run to
// its end.
void fakeScan(const QList<File>& folder, Base& base, TProgress& progress)
{
    progress.begin(kLooking);
    QList<File> files;
    for (const File& f : folder) {
        progress.checkCancelled();
        files.append(f);
        progress.addToCounter(kFound);
        progress.advance(f.name);
    }
    progress.begin(kAdding, files.size());
    Base result = base;
    for (const File& f : files) {
        progress.checkCancelled();
        if (!result.contains(f.name) || progress.ask(replaceQuestion(f.name))) {
            result[f.name] = f.size;
            progress.addToCounter(kAdded);
        }
        progress.advance(f.name);
    }
    base = result;
    progress.end();
}

const QList<File> kFolder = {{QStringLiteral("a.avi"), 10},
                             {QStringLiteral("b.avi"), 20},
                             {QStringLiteral("c.mkv"), 30},
                             {QStringLiteral("d.mpg"), 40}};

// The base before the scan: it already has b.avi and d.mpg, with other sizes.
Base startBase()
{
    return {{QStringLiteral("b.avi"), 2}, {QStringLiteral("d.mpg"), 4}, {QStringLiteral("z.avi"), 9}};
}

// Records every change it is told of, plays the user: cancels when a stage reaches a step, answers
// questions from a list (No once it runs out).
class Recorder : public TProgress
{
public:
    struct Event
    {
        Change what;
        QString caption;
        qint64 current;
        qint64 total;
        QString text;
        QList<Counter> counters;
    };
    using TProgress::Change;

    QList<Event> events;
    QStringList questions;
    QList<bool> answers;
    QString cancelStage;
    qint64 cancelAt = -1;
    int polls = 0;

    bool ask(const QString& question) override
    {
        questions << question;
        return answers.isEmpty() ? false : answers.takeFirst();
    }

    QList<Event> stage(const QString& caption) const
    {
        QList<Event> list;
        for (const Event& e : events) {
            if (e.caption == caption && e.what != Change::End)
                list << e;
        }
        return list;
    }

protected:
    void progressChanged(Change what) override
    {
        events.append({what, caption(), current(), total(), text(), counters()});
        if (what == Change::Step && caption() == cancelStage && current() == cancelAt)
            cancel();
    }
    void poll() override { ++polls; }
};

qint64 valueOf(const QList<TProgress::Counter>& counters, const QString& name)
{
    for (const TProgress::Counter& c : counters) {
        if (c.name == name)
            return c.value;
    }
    return -1;
}

// A pseudo-terminal: the cli's line writes to and reads from the slave; the test types on the master
// and reads what the terminal shows.
struct Pty
{
    int master = -1;
    int slave = -1;

    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    bool ok() const { return slave >= 0; }

    void setColumns(int columns)
    {
        struct winsize size = {};
        size.ws_row = 24;
        size.ws_col = ushort(columns);
        ioctl(master, TIOCSWINSZ, &size);
    }
    void type(const QByteArray& keys) { QCOMPARE(::write(master, keys.constData(), size_t(keys.size())), keys.size()); }

    // Reads what the terminal shows into `shown` until done(shown); false when it does not come (the
    // wait is only a guard against a line that never comes).
    bool readUntil(const std::function<bool(const QByteArray&)>& done)
    {
        while (!done(shown)) {
            struct pollfd p = {master, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            shown.append(buffer, n);
        }
        return true;
    }
    bool readUntil(const QByteArray& text)
    {
        return readUntil([&text](const QByteArray& s) { return s.contains(text); });
    }
    QByteArray shown;
};

// The terminal line as the user sees it: the text after the last carriage return of the last line.
QByteArray lastLine(QByteArray shown)
{
    shown.replace("\r\n", "\n");
    if (shown.endsWith('\n'))
        shown.chop(1);
    shown = shown.mid(shown.lastIndexOf('\n') + 1);
    return shown.mid(shown.lastIndexOf('\r') + 1);
}

} // namespace

class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    // A stage: its caption and total, the position kept within the total, the text line, counters in
    // the order they first appear and kept over stages, a cancel kept to the end.
    void stateOfTheStages()
    {
        Recorder p;
        QVERIFY(!p.isRunning());
        p.begin(QStringLiteral("One"), 10);
        QVERIFY(p.isRunning());
        QCOMPARE(p.caption(), QStringLiteral("One"));
        QCOMPARE(p.percent(), 0);
        p.step(4, QStringLiteral("a.avi"));
        QCOMPARE(p.percent(), 40);
        p.step(5); // the text line stays
        QCOMPARE(p.text(), QStringLiteral("a.avi"));
        p.advance(QStringLiteral("b.avi"));
        QCOMPARE(p.current(), 6);
        QCOMPARE(p.text(), QStringLiteral("b.avi"));
        p.step(25); // more files than counted: a full bar, never beyond it
        QCOMPARE(p.current(), 10);
        QCOMPARE(p.percent(), 100);
        p.step(-3);
        QCOMPARE(p.current(), 0);
        p.step(7);
        p.setTotal(0); // not known after all
        QCOMPARE(p.percent(), -1);
        QCOMPARE(p.current(), 7);
        p.setTotal(5);
        QCOMPARE(p.current(), 5);

        p.setCounter(kFound, 3);
        p.addToCounter(kAdded, 2);
        p.addToCounter(kFound);
        QCOMPARE(p.counters().size(), 2);
        QCOMPARE(p.counters()[0].name, kFound);
        QCOMPARE(p.counters()[0].value, 4);
        QCOMPARE(p.counters()[1].name, kAdded);
        QCOMPARE(p.counter(kAdded), 2);
        QCOMPARE(p.counter(QStringLiteral("Errors:")), 0);

        p.begin(QStringLiteral("Two"));
        QCOMPARE(p.current(), 0);
        QCOMPARE(p.total(), 0);
        QVERIFY(p.text().isEmpty());
        QCOMPARE(p.counter(kFound), 4);

        QVERIFY(!p.isCancelled());
        QCOMPARE(p.polls, 1); // isCancelled() lets the implementation look at the user first
        p.checkCancelled();
        p.cancel();
        p.begin(QStringLiteral("Three"));
        QVERIFY(p.isCancelled());
        QVERIFY_THROWS_EXCEPTION(Cancelled, p.checkCancelled());

        p.end();
        p.end();
        QVERIFY(!p.isRunning());
        const auto ends = std::count_if(p.events.cbegin(), p.events.cend(),
                                        [](const Recorder::Event& e) { return e.what == Recorder::Change::End; });
        QCOMPARE(ends, 1);
    }

    // Run to its end, the operation reports each stage from 0 to its last file, never going back.
    void progressOnlyGoesForward()
    {
        Recorder p;
        Base base = startBase();
        fakeScan(kFolder, base, p);
        QVERIFY(!p.isRunning());
        QCOMPARE(p.events.last().what, Recorder::Change::End);
        for (const QString& caption : {kLooking, kAdding}) {
            const QList<Recorder::Event> stage = p.stage(caption);
            QVERIFY(!stage.isEmpty());
            QCOMPARE(stage.first().what, Recorder::Change::Begin);
            QCOMPARE(stage.first().current, 0);
            for (qsizetype i = 1; i < stage.size(); ++i) {
                QVERIFY2(stage[i].current >= stage[i - 1].current, qPrintable(caption));
                for (const TProgress::Counter& c : stage[i - 1].counters)
                    QVERIFY(c.value <= valueOf(stage[i].counters, c.name));
            }
            QCOMPARE(stage.last().current, kFolder.size());
            QCOMPARE(stage.last().text, kFolder.last().name);
        }
        QCOMPARE(p.stage(kLooking).first().total, 0);
        QCOMPARE(p.stage(kAdding).first().total, kFolder.size());
        QCOMPARE(p.counter(kFound), kFolder.size());
    }

    // The answer to "Replace?" decides what the operation does with a file the base already has.
    void answersDecide_data()
    {
        QTest::addColumn<QList<bool>>("answers"); // for b.avi, then d.mpg
        QTest::addColumn<qint64>("sizeB");
        QTest::addColumn<qint64>("sizeD");
        QTest::newRow("replace both") << QList<bool>{true, true} << qint64(20) << qint64(40);
        QTest::newRow("keep both") << QList<bool>{false, false} << qint64(2) << qint64(4);
        QTest::newRow("replace the first only") << QList<bool>{true, false} << qint64(20) << qint64(4);
        QTest::newRow("replace the second only") << QList<bool>{false, true} << qint64(2) << qint64(40);
    }
    void answersDecide()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(qint64, sizeB);
        QFETCH(qint64, sizeD);
        Recorder p;
        p.answers = answers;
        Base base = startBase();
        fakeScan(kFolder, base, p);
        QCOMPARE(p.questions,
                 QStringList({replaceQuestion(QStringLiteral("b.avi")), replaceQuestion(QStringLiteral("d.mpg"))}));
        QCOMPARE(base.value(QStringLiteral("b.avi")), sizeB);
        QCOMPARE(base.value(QStringLiteral("d.mpg")), sizeD);
        QCOMPARE(base.value(QStringLiteral("a.avi")), 10);
        QCOMPARE(base.value(QStringLiteral("z.avi")), 9);
        QCOMPARE(p.counter(kAdded), 2 + answers.count(true));
    }

    // A cancel stops the operation at its next check, with nothing reported after it and the base as it
    // was; a cancel after the last check comes too late and the work is done.
    void cancelStopsAtTheNextCheck_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<QString>("lastCaption"); // the last change reported
        QTest::addColumn<int>("lastCurrent");
        const int n = int(kFolder.size());
        QTest::newRow("looking, first file") << kLooking << 1 << true << kLooking << 1;
        QTest::newRow("looking, last file") << kLooking << n << true << kAdding << 0;
        QTest::newRow("adding, first file") << kAdding << 1 << true << kAdding << 1;
        QTest::newRow("adding, last file but one") << kAdding << n - 1 << true << kAdding << n - 1;
        QTest::newRow("adding, after the last file") << kAdding << n << false << kAdding << n;
    }
    void cancelStopsAtTheNextCheck()
    {
        QFETCH(QString, stage);
        QFETCH(int, at);
        QFETCH(bool, stops);
        QFETCH(QString, lastCaption);
        QFETCH(int, lastCurrent);
        Recorder p;
        p.answers = {true, true};
        p.cancelStage = stage;
        p.cancelAt = at;
        Base base = startBase();
        bool stopped = false;
        try {
            fakeScan(kFolder, base, p);
        } catch (const Abort& e) { // what the window's command handler catches
            stopped = true;
            QVERIFY(dynamic_cast<const Cancelled*>(&e));
        }
        QCOMPARE(stopped, stops);
        QVERIFY(p.isCancelled());
        const Recorder::Event& last = stops ? p.events.last() : p.events[p.events.size() - 2];
        QCOMPARE(last.caption, lastCaption);
        QCOMPARE(last.current, lastCurrent);
        QCOMPARE(base == startBase(), stops);
        QCOMPARE(p.isRunning(), stops);
    }

    // The null progress: never cancelled by itself, every question answered with its default.
    void nullProgress_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void nullProgress()
    {
        QFETCH(bool, answer);
        TNullProgress p(answer);
        Base base = startBase();
        fakeScan(kFolder, base, p);
        QVERIFY(!p.isCancelled());
        QCOMPARE(base.value(QStringLiteral("b.avi")), answer ? 20 : 2);
        QCOMPARE(p.counter(kAdded), answer ? 4 : 2);
        p.cancel();
        QVERIFY_THROWS_EXCEPTION(Cancelled, p.checkCancelled());
    }

    // Without a terminal (a script, a log file) the cli writes nothing at all and answers every
    // question with the default its verb gives.
    void terminalLineSilentWithoutATerminal_data() { nullProgress_data(); }
    void terminalLineSilentWithoutATerminal()
    {
        QFETCH(bool, answer);
        QTemporaryFile log;
        QVERIFY(log.open());
        Base base = startBase();
        {
            cli::TTerminalProgress p(answer, log.handle(), log.handle());
            fakeScan(kFolder, base, p);
            QVERIFY(!p.line().isEmpty());
        }
        QCOMPARE(base.value(QStringLiteral("d.mpg")), answer ? 40 : 4);
        QCOMPARE(QFileInfo(log.fileName()).size(), 0);
    }

    // On a terminal: the line with the caption, count, counters and text, rewritten in place, cut to
    // the terminal's width, and left as the last state when the operation ends.
    void terminalLine()
    {
        Pty tty;
        if (!tty.ok())
            QSKIP("no pseudo-terminal here");
        tty.setColumns(80);
        {
            cli::TTerminalProgress p(false, tty.slave, tty.slave);
            p.begin(QStringLiteral("Scanning"), 4);
            QVERIFY(tty.readUntil("Scanning: 0/4 (0%)"));
            QVERIFY(tty.shown.startsWith("\rScanning: 0/4 (0%)"));
            p.addToCounter(kFound, 4);
            p.step(4, QStringLiteral("d.mpg"));
            p.end();
            QVERIFY(tty.readUntil("\n"));
            QCOMPARE(lastLine(tty.shown), QByteArray("Scanning: 4/4 (100%)  Files found: 4  d.mpg"));
            QVERIFY(tty.shown.endsWith("\r\n"));
        }
        tty.shown.clear();
        tty.setColumns(20);
        {
            cli::TTerminalProgress p(false, tty.slave, tty.slave);
            p.begin(QStringLiteral("Looking for files in a long folder name"));
            p.end();
            QVERIFY(tty.readUntil("\n"));
            QCOMPARE(lastLine(tty.shown), QByteArray("Looking for files i"));
        }
    }

    // A question on a terminal takes y or n, asks again on anything else, and takes the end of the
    // input (Ctrl+D) as the default.
    void terminalQuestion_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<bool>("defaultAnswer");
        QTest::addColumn<bool>("answer");
        QTest::newRow("y") << QByteArray("y\n") << false << true;
        QTest::newRow("Yes") << QByteArray("Yes\n") << false << true;
        QTest::newRow("n") << QByteArray("n\n") << true << false;
        QTest::newRow("no") << QByteArray(" no \n") << true << false;
        QTest::newRow("asks again") << QByteArray("maybe\n\nY\n") << false << true;
        QTest::newRow("Ctrl+D, default No") << QByteArray("\x04") << false << false;
        QTest::newRow("Ctrl+D, default Yes") << QByteArray("\x04") << true << true;
    }
    void terminalQuestion()
    {
        QFETCH(QByteArray, typed);
        QFETCH(bool, defaultAnswer);
        QFETCH(bool, answer);
        Pty tty;
        if (!tty.ok())
            QSKIP("no pseudo-terminal here");
        cli::TTerminalProgress p(defaultAnswer, tty.slave, tty.slave);
        p.begin(QStringLiteral("Adding"), 2);
        tty.type(typed);
        QCOMPARE(p.ask(QStringLiteral("Replace b.avi?")), answer);
        QVERIFY(!p.isCancelled());
        // The question takes the line's place and the line comes back after it.
        QVERIFY(tty.readUntil([](const QByteArray& s) {
            const qsizetype question = s.lastIndexOf("Replace b.avi? [y/n] ");
            return question >= 0 && s.lastIndexOf("\rAdding: 0/2 (0%)") > question;
        }));
        QCOMPARE(lastLine(tty.shown), QByteArray("Adding: 0/2 (0%)"));
    }

    // Ctrl+C only raises the cancel flag; the handler is gone after it, so a second Ctrl+C ends the
    // program, and the program's own handling comes back with the end of the operation.
    void ctrlCCancels()
    {
        struct sigaction ignore = {}, before = {}, now = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, &before);
        {
            cli::TTerminalProgress p;
            QVERIFY(!p.isCancelled());
            raise(SIGINT);
            QVERIFY(p.isCancelled());
            QVERIFY_THROWS_EXCEPTION(Cancelled, p.checkCancelled());
            sigaction(SIGINT, nullptr, &now);
            QVERIFY(now.sa_handler == SIG_DFL);
        }
        sigaction(SIGINT, nullptr, &now);
        QVERIFY(now.sa_handler == SIG_IGN);
        {
            cli::TTerminalProgress next;
            QVERIFY(!next.isCancelled());
        }
        sigaction(SIGINT, &before, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestProgress)
#include "test_progress.moc"
