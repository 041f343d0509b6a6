// bench_overviewpage CATALOGUE [--runs N]
//
// "Collection overview" on CATALOGUE (make a large one with gen_catalogue), on the offscreen platform:
// the window opened as the command opens it, from the click to its first chart painted, N times
// (default 5); then every other page's chart from the click on its tab to it painted, and the figures
// counted again with "Only the filtered disks" (one category). Prints each time.
#include "benchutil.h"
#include "app/overview/fmoverview.h"
#include "browse/diskfilter.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QTabWidget>
#include <QTextStream>

#include <algorithm>

using namespace reelnook;
using namespace reelnook::bench;

namespace {

QTextStream out(stdout);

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

// Turns the event loop until the chart view of the page has been painted.
void waitPainted(TfmOverview& w, int page)
{
    auto* view = w.pages()->widget(page)->findChild<QChartView*>();
    PaintCounter painted;
    view->viewport()->installEventFilter(&painted);
    view->viewport()->update();
    while (painted.count == 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    view->viewport()->removeEventFilter(&painted);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    if (const int at = int(args.indexOf(QStringLiteral("--runs"))); at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_overviewpage CATALOGUE [--runs N]\n";
        return 2;
    }
    try {
        TdmSource dm;
        dm.setAutomaticBackups(false);
        dm.openCatalogue(args[0]);
        out << "catalogue: " << args[0] << '\n';
        double best = 1e12, worst = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            TfmOverview w(dm);
            w.show();
            w.recount();
            waitPainted(w, TfmOverview::PageYears);
            const double took = ms(t);
            best = std::min(best, took);
            worst = std::max(worst, took);
        }
        out << "window opened, first chart painted: best " << fmt(best) << " ms, worst " << fmt(worst) << " ms of "
            << runs << " runs\n";

        TfmOverview w(dm);
        w.show();
        w.recount();
        waitPainted(w, TfmOverview::PageYears);
        for (int page = 1; page < TfmOverview::PageCount; ++page) {
            QElapsedTimer t;
            t.start();
            w.pages()->setCurrentIndex(page);
            waitPainted(w, page);
            out << "page " << w.pages()->tabText(page).leftJustified(14) << fmt(ms(t)) << " ms\n";
        }
        DiskFilterState filter;
        filter.byCategory = true;
        filter.category = QStringLiteral("Movies");
        w.diskCondition = [filter] { return BuildDiskFilter(filter, QStringLiteral("is")); };
        w.pages()->setCurrentIndex(TfmOverview::PageYears);
        QElapsedTimer t;
        t.start();
        w.chFiltered()->setChecked(true);
        waitPainted(w, TfmOverview::PageYears);
        out << "only the filtered disks (category Movies): " << fmt(ms(t)) << " ms, " << w.figures().movies
            << " movies; peak memory " << fmt(peakRssMb()) << " MB\n";
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_overviewpage: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
