// bench_open CATALOGUE [--edits N]
//
// Opens a copy of CATALOGUE the way the program does (TdmSource::openCatalogue) and prints what it
// costs: the whole opening and the re-reading of each table and query it opens, reading every disk
// as a grid would, the movies of a disk in the middle of the list, posting N edits of a movie's title
// (default 1000), and the process's peak memory. Make a large catalogue with gen_catalogue.
#include "benchutil.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

using namespace reelnook;
using namespace reelnook::bench;

namespace {

QTextStream out(stdout);

// Reads every value of every row, lookups included, as a grid showing all rows would.
qint64 readAll(TDataSet* ds)
{
    qint64 chars = 0;
    for (int r = 0; r < ds->recordCount(); ++r)
        for (int f = 0; f < ds->fieldCount(); ++f)
            chars += ds->value(r, f).toString().size();
    return chars;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int edits = 1000;
    const int at = int(args.indexOf(QStringLiteral("--edits")));
    if (at >= 0 && at + 1 < args.size()) {
        edits = args[at + 1].toInt();
        args.remove(at, 2);
    }
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: bench_open CATALOGUE [--edits N]\n";
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.rnk"));
    if (!QFile::copy(args[0], path)) {
        QTextStream(stderr) << "bench_open: cannot copy " << args[0] << '\n';
        return 1;
    }

    try {
        out << "catalogue: " << args[0] << " (" << fmt(QFile(path).size() / 1048576.0) << " MB)\n";
        const double rssBefore = rssMb();
        TdmSource dm;
        QElapsedTimer t;
        t.start();
        dm.openCatalogue(path);
        const double openMs = ms(t);
        out << "open catalogue:            " << fmt(openMs) << " ms (memory " << fmt(rssMb() - rssBefore)
            << " MB more, peak so far " << fmt(peakRssMb()) << " MB)\n";

        // What each step of the opening costs: each data set closed and opened again alone, in the
        // order of the opening.
        out << "  of which, each data set opened alone:\n";
        QList<TDataSet*> sets = dm.tables();
        sets << dm.qwMovies << dm.qwActors;
        for (TDataSet* ds : std::as_const(sets)) {
            ds->close();
            const double memBefore = rssMb();
            t.restart();
            ds->open();
            const double took = ms(t);
            if (took >= 0.5 || ds->recordCount() >= 1000)
                out << "    " << ds->objectName().leftJustified(12) << fmt(took).rightJustified(8) << " ms  "
                    << QString::number(ds->recordCount()).rightJustified(7) << " rows  "
                    << fmt(rssMb() - memBefore).rightJustified(6) << " MB\n";
        }
        for (bool convert : {false, true}) {
            // The all-movies statement stepped and nothing kept, with or without every column read
            // into a value: what the database itself costs of the query's opening.
            t.restart();
            Statement st = dm.database().prepare(dm.qwMovies->sql(), false);
            qint64 rows = 0;
            while (st.step()) {
                if (convert)
                    for (int c = 0; c < st.columnCount(); ++c)
                        st.value(c);
                ++rows;
            }
            out << "    (all-movies statement stepped alone" << (convert ? ", every column read: " : ": ")
                << fmt(ms(t)) << " ms)\n";
        }

        t.restart();
        const qint64 chars = readAll(dm.tbDisks);
        out << "read every disk:           " << fmt(ms(t)) << " ms (" << dm.tbDisks->recordCount() << " disks, "
            << chars << " characters)\n";

        t.restart();
        dm.tbDisks->moveTo(dm.tbDisks->recordCount() / 2);
        const double moveMs = ms(t);
        t.restart();
        readAll(dm.tbMovies);
        out << "movies of a middle disk:   " << fmt(moveMs, 2) << " ms to load, " << fmt(ms(t), 2) << " ms to read ("
            << dm.tbMovies->recordCount() << " movies)\n";

        if (dm.tbMovies->isEmpty()) {
            out << "no movie on that disk: no edits timed\n";
        } else {
            t.restart();
            for (int i = 0; i < edits; ++i) {
                dm.tbMovies->edit();
                dm.tbMovies->setFieldValue(QStringLiteral("NameMain"), QStringLiteral("Edited title %1").arg(i));
                dm.tbMovies->post();
            }
            const double total = ms(t);
            out << "post " << edits << " title edits:     " << fmt(total) << " ms (" << fmt(total * 1000.0 / edits)
                << " us per post)\n";
        }
        out << "peak resident memory:      " << fmt(peakRssMb()) << " MB\n";
        dm.closeCatalogue();
        return 0;
    } catch (const Error& e) {
        QTextStream(stderr) << "bench_open: " << e.message() << '\n';
        return 1;
    }
}
