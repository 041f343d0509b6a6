// bench_export CATALOGUE [--runs N]
//
// What the exports cost on CATALOGUE (make a large one with gen_catalogue): the table of the export
// dialog built and written as text (the title, disk number and name, year, genres, length and mark),
// the same with "Movie - Actors", the workbook of the first table, and the SQL script of the whole
// catalogue. Each runs N times (default 3); the best and the worst run are shown, with the rows, the
// size of what was written and the process's peak memory.
#include "benchutil.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/progress.h"
#include "export/exportfields.h"
#include "export/exporttable.h"
#include "export/exportwriters.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace reelnook;
using namespace reelnook::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    int runs = 3;
    const qsizetype at = args.indexOf(QStringLiteral("--runs"));
    if (at >= 0 && at + 1 < args.size()) {
        runs = qMax(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    if (args.size() != 1) {
        err << "usage: bench_export CATALOGUE [--runs N]\n";
        return 2;
    }
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("bench.rnk"));
    if (!QFile::copy(args[0], copy)) {
        err << "cannot copy " << args[0] << '\n';
        return 1;
    }
    try {
        TdmSource dm;
        dm.openCatalogue(copy);
        TNullProgress progress;
        const QString columns = QStringLiteral("0abnjp2");
        qint64 rows = 0;

        auto measure = [&](const QString& name, const QString& file, const std::function<void(const QString&)>& run) {
            double best = 1e100, worst = 0;
            const QString path = dir.filePath(file);
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                run(path);
                best = std::min(best, ms(t));
                worst = std::max(worst, ms(t));
            }
            out << name << ": best " << fmt(best) << " ms, worst " << fmt(worst) << " ms, "
                << fmt(QFileInfo(path).size() / 1048576.0) << " MB written, peak memory " << fmt(peakRssMb())
                << " MB\n";
            out.flush();
        };
        auto table = [&](const QString& codes) {
            TExportRequest request{codes, 0, QString(), true};
            TExportTable t = BuildExportTable(dm.database(), request, progress);
            rows = t.ExportRows - 1;
            return t;
        };
        measure(QStringLiteral("text"), QStringLiteral("movies.txt"),
                [&](const QString& path) { WriteExportText(table(columns), path, progress); });
        out << "  rows: " << rows << '\n';
        measure(QStringLiteral("text with actors"), QStringLiteral("actors.txt"),
                [&](const QString& path) { WriteExportText(table(columns + QLatin1Char('m')), path, progress); });
        QList<bool> numeric;
        for (QChar c : columns)
            numeric << IsNumericExportField(c);
        measure(QStringLiteral("xlsx"), QStringLiteral("movies.xlsx"),
                [&](const QString& path) { WriteExportXlsx(table(columns), numeric, path, progress); });
        measure(QStringLiteral("SQL script"), QStringLiteral("site.sql"),
                [&](const QString& path) { WriteSqlScript(dm.database(), path, progress); });
    } catch (const Error& e) {
        err << "bench_export: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
