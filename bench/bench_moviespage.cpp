// bench_moviespage CATALOGUE [--whole]
//
// The program itself on CATALOGUE (make a large one with gen_catalogue), on the offscreen platform with
// settings and data folders of its own: the main window opens the catalogue, then the Movies page is
// shown, its grid scrolled to the end a screen at a time and back to the top, and the query run again
// ordered by title, as a click on that column's title does. Prints the time of each step and the process's resident memory after it. --whole reads
// the all-movies query at once, as the table object did before it read rows on demand.
#include "benchutil.h"
#include "app/browse/moviespage.h"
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
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

using namespace reelnook;
using namespace reelnook::bench;

namespace {

QTextStream out(stdout);

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void report(const char* step, const QElapsedTimer& t)
{
    out << QString::fromLatin1(step).leftJustified(44) << QString::number(double(t.nsecsElapsed()) / 1e6, 'f', 1)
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
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_moviespage CATALOGUE [--whole]\n";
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
        for (int v = bar->minimum(); v <= bar->maximum(); v += qMax(1, bar->pageStep())) {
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

        out << "peak resident memory: " << QString::number(peakRssMb(), 'f', 1) << " MB\n";
        window.close();
        return 0;
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_moviespage: " << e.message() << '\n';
        return 1;
    }
}
