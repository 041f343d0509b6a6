// bench_duplicates CATALOGUE [--runs N]
//
// The duplicate search of "Find duplicates..." on CATALOGUE (make a large one with gen_catalogue): each
// test (the same title and year, the same file on different disks) N times (default 5) on one
// connection, as the window runs it; prints the groups found and the best and worst time of each.
#include "benchutil.h"
#include "catalogue/catalogues.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "overview/duplicates.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

using namespace reelnook;
using namespace reelnook::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    if (const int at = int(args.indexOf(QStringLiteral("--runs"))); at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_duplicates CATALOGUE [--runs N]\n";
        return 2;
    }
    try {
        Database db;
        db.open(args[0], Database::OpenMode::ReadOnly);
        Catalogues::prepareConnection(db);
        Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM Films"), false);
        count.step();
        out << "catalogue: " << args[0] << ", " << count.int64(0) << " movies\n";
        for (Duplicates::Test test : {Duplicates::Test::Title, Duplicates::Test::File}) {
            double best = 1e12, worst = 0;
            qsizetype groups = 0, movies = 0;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer t;
                t.start();
                const QVector<Duplicates::Group> found = Duplicates::Find(db, test);
                const double took = ms(t);
                best = std::min(best, took);
                worst = std::max(worst, took);
                groups = found.size();
                movies = 0;
                for (const Duplicates::Group& g : found)
                    movies += g.movies.size();
            }
            out << "by " << Duplicates::testKey(test).leftJustified(6) << groups << " groups of " << movies
                << " movies: best " << fmt(best) << " ms, worst " << fmt(worst) << " ms of " << runs
                << " runs; peak memory " << fmt(peakRssMb()) << " MB\n";
        }
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_duplicates: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
