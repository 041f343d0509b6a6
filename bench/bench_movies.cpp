// bench_movies CATALOGUE [--runs N] [--whole] [--only TEXT] [--first]
//
// What the Movies page costs on CATALOGUE (make a large one with gen_catalogue): for each of a set of
// filters and sorts, the all-movies statement is built as the page builds it and the query run as the
// page runs it; the figures are the time from the statement to the first screen of rows (40 rows of the
// grid's 21 columns read, the current row's actors read), the number of rows, the time to scroll from
// the first screen to the last one a screen at a time (the slowest screen of the best run and the whole
// walk), and the process's resident memory. Each filter runs N times (default 3); the best and the worst run are shown.
// --whole reads every row of the query at once, as the table object did before it read rows on demand;
// --only runs the filters whose name contains TEXT; --first times the first screen only (no scrolling), for
// a profiler.
#include "benchutil.h"
#include "browse/diskfilter.h"
#include "browse/moviesfilter.h"
#include "browse/moviesstatement.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>

using namespace reelnook;
using namespace reelnook::bench;

namespace {

QTextStream out(stdout);

constexpr int kScreenRows = 40;

// Processor time of the process so far, in ms: on a busy machine the wall time also counts the waits
// for a processor.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Reads the rows [first, first + count) as the grid paints them; returns the characters read.
qint64 readScreen(TDataSet* q, const QVector<int>& fields, int first)
{
    qint64 chars = 0;
    const int end = qMin(q->recordCount(), first + kScreenRows);
    for (int r = first; r < end; ++r)
        for (int f : fields)
            chars += q->value(r, f).toString().size();
    return chars;
}

struct Case
{
    QString name;
    DiskFilterState disks;
    TMoviesFilterState movies;
    QString sort = QStringLiteral("Number");
    bool ascending = false;
};

QVector<Case> cases()
{
    QVector<Case> list;
    list.push_back({QStringLiteral("all, by disk number (initial)"), {}, {}});
    Case byTitle{QStringLiteral("all, by title"), {}, {}, QStringLiteral("NameMain"), true};
    list.push_back(byTitle);
    Case byYear{QStringLiteral("all, by year descending"), {}, {}, QStringLiteral("YearCreate"), false};
    list.push_back(byYear);
    Case byFile{QStringLiteral("all, by file name"), {}, {}, QStringLiteral("FileName"), true};
    list.push_back(byFile);

    Case letter{QStringLiteral("letter S on title"), {}, {}};
    letter.movies.alphaOn = true;
    letter.movies.FilterLetter = QStringLiteral("S");
    list.push_back(letter);
    Case cyr{QStringLiteral("letter Т on title, by title"), {}, {}, QStringLiteral("NameMain"), true};
    cyr.movies.alphaOn = true;
    cyr.movies.FilterLetter = QStringLiteral("Т");
    list.push_back(cyr);
    Case sub{QStringLiteral("substring \"ight\" on title"), {}, {}};
    sub.movies.alphaOn = true;
    sub.movies.findText = QStringLiteral("ight");
    list.push_back(sub);
    Case year{QStringLiteral("year >= 1992 (a third)"), {}, {}};
    year.movies.numberOn = true;
    year.movies.comparison = Comparison::MoreEqual;
    year.movies.number = 1992;
    list.push_back(year);
    Case yearTitle = year;
    yearTitle.name = QStringLiteral("year >= 1992, by title");
    yearTitle.sort = QStringLiteral("NameMain");
    yearTitle.ascending = true;
    list.push_back(yearTitle);
    Case genre{QStringLiteral("genre Comedy"), {}, {}};
    genre.movies.genresOn = true;
    genre.movies.genre = QStringLiteral("Comedy");
    list.push_back(genre);
    Case mark{QStringLiteral("marked"), {}, {}};
    mark.movies.markOn = true;
    list.push_back(mark);
    Case actors{QStringLiteral("actors \"Ivan\""), {}, {}};
    actors.movies.alphaOn = true;
    actors.movies.searchField = SearchField::Actors;
    actors.movies.findText = QStringLiteral("Ivanova");
    list.push_back(actors);
    Case actor{QStringLiteral("actors \"Anna Smirnov\""), {}, {}};
    actor.movies.alphaOn = true;
    actor.movies.searchField = SearchField::Actors;
    actor.movies.findText = QStringLiteral("Anna Smirnov");
    list.push_back(actor);
    Case onHand{QStringLiteral("disks on hand, by title"), {}, {}, QStringLiteral("NameMain"), true};
    onHand.disks.byPresence = true;
    onHand.disks.givenOut = false;
    list.push_back(onHand);
    Case all4{QStringLiteral("four panels and a disk filter"), {}, {}};
    all4.disks.byPresence = true;
    all4.disks.givenOut = false;
    all4.movies.alphaOn = true;
    all4.movies.findText = QStringLiteral("e");
    all4.movies.genresOn = true;
    all4.movies.genre = QStringLiteral("Comedy");
    all4.movies.exclusion = true;
    all4.movies.markOn = true;
    all4.movies.marked = false;
    all4.movies.numberOn = true;
    all4.movies.numericField = NumericField::Rating;
    all4.movies.comparison = Comparison::More;
    all4.movies.number = 2;
    list.push_back(all4);
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 3;
    if (const int at = int(args.indexOf(QStringLiteral("--runs"))); at >= 0 && at + 1 < args.size()) {
        runs = qMax(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    const bool whole = args.removeAll(QStringLiteral("--whole")) > 0;
    const bool firstOnly = args.removeAll(QStringLiteral("--first")) > 0;
    QString only;
    if (const int at = int(args.indexOf(QStringLiteral("--only"))); at >= 0 && at + 1 < args.size()) {
        only = args[at + 1];
        args.remove(at, 2);
    }
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_movies CATALOGUE [--runs N] [--whole] [--only TEXT] [--first]\n";
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.rnk"));
    if (!QFile::copy(args[0], path)) {
        QTextStream(stderr) << "bench_movies: cannot copy " << args[0] << '\n';
        return 1;
    }

    try {
        TdmSource dm;
        dm.openCatalogue(path);
        TDataSet* q = dm.qwMovies;
        q->setRowsOnDemand(!whole);
        out << "catalogue: " << args[0] << ", rows read " << (whole ? "whole" : "on demand") << ", best and worst of "
            << runs << " runs\n";
        out << "resident memory with the catalogue open: " << fmt(rssMb()) << " MB\n\n";
        out << "Times in ms: wall time, best / worst run, and in brackets the processor time of the best run.\n";
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(QStringLiteral("filter / sort"), -34)
                   .arg(QStringLiteral("rows"), 7)
                   .arg(QStringLiteral("first screen"), 24)
                   .arg(QStringLiteral("slowest screen"), 15)
                   .arg(QStringLiteral("scroll to the end"), 26)
                   .arg(QStringLiteral("memory MB"), 10);

        bool firstQuery = true;
        for (const Case& c : cases()) {
            if (!c.name.contains(only))
                continue;
            QVector<QPair<double, double>> first, walk; // wall, processor
            QVector<double> slowest;
            int rows = 0;
            double memory = 0;
            for (int run = 0; run < runs; ++run) {
                // Statement to first screen: what switching to the page, a filter or a sort costs.
                QElapsedTimer t;
                t.start();
                double cpu = cpuMs();
                const QString sql =
                    MoviesStatement(BuildDiskFilter(c.disks, QStringLiteral("is")),
                                    BuildMoviesFilter(c.movies, dm.database()), c.sort, c.ascending);
                q->close();
                q->setSql(sql);
                q->open();
                QVector<int> fields;
                for (const QString& f : MoviesGridFields())
                    fields << q->fieldIndex(f);
                readScreen(q, fields, 0);
                first.push_back({ms(t), cpuMs() - cpu});
                rows = q->recordCount();
                if (firstQuery) {
                    out << "first query after opening (nothing of the catalogue read yet): " << fmt(first.last().first)
                        << " ms (" << fmt(first.last().second) << ")\n";
                    firstQuery = false;
                }

                // Scrolling to the end a screen at a time, and jumping to the last row.
                double worst = 0;
                t.restart();
                cpu = cpuMs();
                for (int top = 0; !firstOnly && top < rows; top += kScreenRows) {
                    QElapsedTimer s;
                    s.start();
                    readScreen(q, fields, top);
                    worst = qMax(worst, ms(s));
                }
                q->last();
                walk.push_back({ms(t), cpuMs() - cpu});
                slowest << worst;
                memory = qMax(memory, rssMb());
            }
            auto span = [](QVector<QPair<double, double>> v) {
                std::sort(v.begin(), v.end());
                return fmt(v.first().first) + QStringLiteral(" / ") + fmt(v.last().first) + QStringLiteral(" (") +
                       fmt(v.first().second) + QLatin1Char(')');
            };
            std::sort(slowest.begin(), slowest.end());
            out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(c.name, -34)
                       .arg(rows, 7)
                       .arg(span(first), 24)
                       .arg(fmt(slowest.first()), 15)
                       .arg(span(walk), 26)
                       .arg(fmt(memory), 10);
            out.flush();
        }
        out << "\nresident memory at the end: " << fmt(rssMb()) << " MB, peak " << fmt(peakRssMb()) << " MB\n";
        dm.closeCatalogue();
        return 0;
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_movies: " << e.message() << '\n';
        return 1;
    }
}
