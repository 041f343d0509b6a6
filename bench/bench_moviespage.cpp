// bench_moviespage CATALOGUE [--whole] [--no-scroll] [--runs N]
//
// The program itself on CATALOGUE (make a large one with gen_catalogue), on the offscreen platform with
// settings and data folders of its own: the main window opens the catalogue, then the Movies page is
// shown, its grid scrolled to the end a screen at a time and back to the top, and the query run again
// ordered by title, as a click on that column's title does, then the filter panels are used as a user
// uses them (letters, a text, the actors, the year, a genre, the mark), in N rounds (default 5), each
// step timed from the click to the first screen of rows painted. Prints the time of each step and the
// process's resident memory. --whole reads the all-movies query at once, as the table object did before
// it read rows on demand; --no-scroll leaves out the scrolling.
#include "benchutil.h"
#include "app/browse/moviesfilters.h"
#include "app/browse/moviespage.h"
#include "app/cataloguecommands.h"
#include "catalogue/backups.h"
#include "app/rolloutpanel.h"
#include "app/dbgrid.h"
#include "app/fmmain.h"
#include "browse/moviesstatement.h"
#include "catalogue/datamodule.h"
#include "catalogue/paths.h"
#include "common/errors.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <time.h>

#include <functional>

using namespace reelnook;
using namespace reelnook::bench;

namespace {

QTextStream out(stdout);

// Processor time of the process so far, in ms.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

void report(const char* step, const QElapsedTimer& t)
{
    out << QString::fromUtf8(step).leftJustified(44) << QString::number(double(t.nsecsElapsed()) / 1e6, 'f', 1)
        << " ms, resident memory " << QString::number(rssMb(), 'f', 1) << " MB\n";
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool whole = args.removeAll(QStringLiteral("--whole")) > 0;
    const bool noScroll = args.removeAll(QStringLiteral("--no-scroll")) > 0;
    int runs = 5;
    if (const int at = int(args.indexOf(QStringLiteral("--runs"))); at >= 0 && at + 1 < args.size()) {
        runs = qMax(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_moviespage CATALOGUE [--whole] [--no-scroll] [--runs N]\n";
        return 2;
    }
    QDir().mkpath(AppPaths::baseFolder());
    if (!QFile::copy(args[0], AppPaths::baseFolder() + QStringLiteral("bench.rnk"))) {
        QTextStream(stderr) << "bench_moviespage: cannot copy " << args[0] << '\n';
        return 1;
    }
    try {
        out << "catalogue: " << args[0] << ", rows read " << (whole ? "whole" : "on demand") << '\n';
        out << "resident memory at start: " << QString::number(rssMb(), 'f', 1) << " MB\n";
        TdmSource dm;
        dm.qwMovies->setRowsOnDemand(!whole);
        QElapsedTimer t;
        t.start();
        TfmDisks window(dm);
        window.resize(1280, 900);
        window.show();
        while (!window.isStarted())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        settle();
        report("window shown, catalogue open:", t);
        // The check of the catalogue and its daily backup run on a thread once the window is up; on two
        // processors they would take one from every step timed below, so they are waited for first.
        t.restart();
        TCatalogueCheck* check = window.catalogueCommands()->catalogueCheck();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 100 || (check->isRunning() && wait.elapsed() < 120000))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
        report("check and daily backup (on a thread):", t);

        t.restart();
        window.pageControl()->setCurrentIndex(1);
        settle();
        window.repaint();
        report("Movies page shown:", t);
        DBGrid* grid = window.moviesPage()->grAllMovie();
        out << "  rows: " << dm.qwMovies->recordCount() << '\n';

        t.restart();
        QScrollBar* bar = grid->verticalScrollBar();
        double slowest = 0;
        for (int v = bar->minimum(); !noScroll && v <= bar->maximum(); v += qMax(1, bar->pageStep())) {
            QElapsedTimer s;
            s.start();
            bar->setValue(v);
            grid->viewport()->repaint();
            slowest = qMax(slowest, double(s.nsecsElapsed()) / 1e6);
        }
        report("scrolled to the end a screen at a time:", t);
        out << "  slowest screen: " << QString::number(slowest, 'f', 1) << " ms\n";

        t.restart();
        bar->setValue(bar->minimum());
        grid->viewport()->repaint();
        report("back to the top:", t);

        t.restart();
        // What a click on the title of "Title" does: the statement again, ordered by NameMain.
        dm.qwMovies->close();
        dm.qwMovies->setSql(MoviesStatement(QString(), QStringLiteral("NameMain"), true));
        dm.qwMovies->open();
        settle();
        grid->viewport()->repaint();
        report("sorted by title:", t);

        // The filters as a user sets them, each from the click (or the end of typing) to the first screen
        // of rows painted. The whole round of filters is made `runs` times from the same start (every
        // panel rolled in, the title searched, no text typed), and the best and the worst time of each
        // step are printed: one time alone on a shared machine says little.
        TMoviesFilters* filters = window.moviesPage()->filters();
        PaintCounter paints;
        grid->viewport()->installEventFilter(&paints);
        struct Step
        {
            QString name;
            double best = 1e9, worst = 0, bestQuery = 0, bestCpu = 1e9;
            int rows = 0;
        };
        QVector<Step> steps;
        int stepIndex = 0;
        auto filtered = [&](const char* step, const std::function<void()>& change) {
            if (stepIndex == steps.size())
                steps.push_back({QString::fromUtf8(step)});
            Step& s = steps[stepIndex++];
            QElapsedTimer f;
            const double cpuStart = cpuMs();
            f.start();
            change();
            const double query = double(f.nsecsElapsed()) / 1e6;
            const int paintsBefore = paints.count;
            settle();
            if (paints.count == paintsBefore) // nothing painted the new rows yet
                grid->viewport()->repaint();
            if (qEnvironmentVariableIsSet("BENCH_PAINTS"))
                out << step << " paints " << paints.count - paintsBefore << '\n';
            const double ms = double(f.nsecsElapsed()) / 1e6;
            if (ms < s.best) {
                s.best = ms;
                s.bestQuery = query;
            }
            s.worst = qMax(s.worst, ms);
            s.bestCpu = qMin(s.bestCpu, cpuMs() - cpuStart);
            s.rows = dm.qwMovies->recordCount();
        };
        auto rollOut = [&](TMoviesFilters::Panel p, bool out) {
            filters->panel(p)->setRolledOut(out);
            emit filters->panel(p)->toggled(out);
        };
        auto letter = [&](const QString& caption) {
            for (QToolButton* b : filters->letterButtons())
                if (b->text() == caption)
                    b->click();
        };
        auto typed = [&](const QString& text) {
            filters->edFind()->setText(text);
            filters->timer()->start(0); // the end of the second after the last key
        };
        // The controls of a panel set while it is rolled in, then the panel rolled out.
        auto quietly = [](QObject* control, const std::function<void()>& set) {
            const bool was = control->blockSignals(true);
            set();
            control->blockSignals(was);
        };
        for (int run = 0; run < runs; ++run) {
            for (auto p : {TMoviesFilters::Alpha, TMoviesFilters::Genres, TMoviesFilters::Mark, TMoviesFilters::Number})
                if (filters->panel(p)->isRolledOut())
                    rollOut(p, false);
            quietly(filters->fieldChoice(0), [&] { filters->fieldChoice(0)->setChecked(true); });
            quietly(filters->edFind(), [&] { filters->edFind()->clear(); });
            rollOut(TMoviesFilters::Alpha, true);
            letter(QStringLiteral("A"));
            settle();
            stepIndex = 0;
            filtered("letter S on title:", [&] { letter(QStringLiteral("S")); });
            filtered("letter \u0422 on title:", [&] { letter(QStringLiteral("\u0422")); });
            filtered("substring mode, nothing typed yet (all):", [&] { filters->btFilterSubString()->click(); });
            filtered("substring \"ight\" on title:", [&] { typed(QStringLiteral("ight")); });
            filtered("actors \"Ivanova\":", [&] {
                filters->fieldChoice(4)->setChecked(true);
                typed(QStringLiteral("Ivanova"));
            });
            filtered("alphabetical filter off (all):", [&] { rollOut(TMoviesFilters::Alpha, false); });
            filtered("year >= 1992:", [&] {
                quietly(filters->comparisonButton(QStringLiteral(">=")), [&] {
                    filters->comparisonButton(QStringLiteral(">="))->setChecked(true);
                });
                quietly(filters->edNumber(), [&] { filters->edNumber()->setValue(1992); });
                rollOut(TMoviesFilters::Number, true);
            });
            filtered("year >= 1992 and genre Comedy:", [&] {
                quietly(filters->cbJanre(), [&] { filters->cbJanre()->setCurrentText(QStringLiteral("Comedy")); });
                rollOut(TMoviesFilters::Genres, true);
            });
            filtered("and marked:", [&] {
                quietly(filters->chMarked(), [&] { filters->chMarked()->setChecked(true); });
                rollOut(TMoviesFilters::Mark, true);
            });
        }
        out << "\nfilters, from the click to the first screen painted, best / worst of " << runs
            << " rounds (in brackets: the query and the window's handling of it, best round; then the\n"
               "least processor time of a round, which waits for no other process):\n";
        for (const Step& s : std::as_const(steps))
            out << s.name.leftJustified(44) << QString::number(s.best, 'f', 1).rightJustified(7) << " / "
                << QString::number(s.worst, 'f', 1).rightJustified(7) << " ms ("
                << QString::number(s.bestQuery, 'f', 1) << "), processor " << QString::number(s.bestCpu, 'f', 1)
                << " ms, rows " << s.rows << '\n';

        out << "peak resident memory: " << QString::number(peakRssMb(), 'f', 1) << " MB\n";
        window.close();
        return 0;
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_moviespage: " << e.message() << '\n';
        return 1;
    }
}
