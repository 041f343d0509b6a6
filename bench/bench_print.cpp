// bench_print CATALOGUE
//
// Prepares the list of all disks of a copy of CATALOGUE as "Print report" does and writes it as a PDF,
// printing what each step costs (reading the rows, laying out the pages, painting them into the file),
// the number of pages and the size of the file. Make a large catalogue with gen_catalogue.
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "print/reports.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

using namespace reelnook;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: bench_print CATALOGUE\n";
        return 2;
    }
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("bench.rnk"));
    if (!QFile::copy(app.arguments().at(1), copy)) {
        err << "cannot copy " << app.arguments().at(1) << '\n';
        return 1;
    }
    try {
        TdmSource dm;
        dm.openCatalogue(copy);
        QElapsedTimer t;
        t.start();
        dm.qwReportDisks->close();
        dm.qwReportDisks->open();
        const qint64 read = t.nsecsElapsed();
        t.restart();
        const TPreparedReport report(ReportDisksTemplate(), RowsOf(*dm.qwReportDisks), QDate::currentDate(), QLocale());
        const qint64 laid = t.nsecsElapsed();
        t.restart();
        const QString pdf = dir.filePath(QStringLiteral("disks.pdf"));
        report.writePdf(pdf, QStringLiteral("LIST DISKS"));
        const qint64 painted = t.nsecsElapsed();
        out << "rows: " << dm.qwReportDisks->recordCount() << '\n'
            << "read rows: " << QString::number(read / 1e6, 'f', 1) << " ms\n"
            << "lay out pages: " << QString::number(laid / 1e6, 'f', 1) << " ms\n"
            << "paint into PDF: " << QString::number(painted / 1e6, 'f', 1) << " ms\n"
            << "pages: " << report.pageCount() << '\n'
            << "PDF size: " << QString::number(QFileInfo(pdf).size() / 1024.0, 'f', 1) << " KB\n";
    } catch (const Error& e) {
        err << "bench_print: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
