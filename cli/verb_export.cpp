// Verbs of the exports: the chosen columns of the disks and movies as a text table or a workbook, and
// the whole catalogue as an SQL script for the web site's database.
#include "browseoptions.h"
#include "common.h"
#include "progress.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "export/exportfields.h"
#include "export/exporttable.h"
#include "export/exportwriters.h"

#include <QFileInfo>

namespace reelnook::cli {

namespace {

QString kTableUsage()
{
    return QStringLiteral("text|xlsx CATALOGUE FILE [--fields CODES] [--sort-key N] [--no-headings] [--no-filter] ") +
           filterOptionsUsage() + QStringLiteral(" | sql CATALOGUE FILE");
}

int exportVerb(const QStringList& a, Io& io)
{
    QStringList args = a;
    const QString usage = QStringLiteral("export ") + kTableUsage();
    if (args.isEmpty())
        throw Error(QStringLiteral("usage: %1").arg(usage));
    const QString kind = args.takeFirst();
    if (kind == QLatin1String("sql")) {
        expectArgs(args, 2, 2, usage);
        TdmSource dm;
        dm.openCatalogue(cataloguePath(args[0]));
        TTerminalProgress progress;
        WriteSqlScript(dm.database(), QFileInfo(args[1]).absoluteFilePath(), progress);
        return 0;
    }
    if (kind != QLatin1String("text") && kind != QLatin1String("xlsx"))
        throw Error(QStringLiteral("export writes text, xlsx or sql, not \"%1\"\nusage: %2").arg(kind, usage));

    FilterOptions filters;
    takeFilterOptions(args, filters);
    TExportRequest request;
    bool fields = false, sorted = false;
    const QString codes = takeOption(args, QStringLiteral("--fields"), &fields);
    request.codes = ExportCodesChecked(fields ? codes : QString());
    const QString sortKey = takeOption(args, QStringLiteral("--sort-key"), &sorted);
    if (sorted) {
        request.sortIndex = toInt(sortKey, QStringLiteral("--sort-key"));
        if (request.sortIndex < 0 || request.sortIndex >= ExportSortKeys().size())
            throw Error(
                QStringLiteral("--sort-key takes 0 to %1, not %2").arg(ExportSortKeys().size() - 1).arg(sortKey));
    }
    request.headings = !takeFlag(args, QStringLiteral("--no-headings"));
    const bool noFilter = takeFlag(args, QStringLiteral("--no-filter"));
    expectArgs(args, 2, 2, usage);

    TdmSource dm;
    dm.openCatalogue(cataloguePath(args[0]));
    if (!noFilter)
        request.conditionLine = filters.conditionLine(dm);
    TTerminalProgress progress;
    const TExportTable table = BuildExportTable(dm.database(), request, progress);
    const QString path = QFileInfo(args[1]).absoluteFilePath();
    if (kind == QLatin1String("text")) {
        WriteExportText(table, path, progress);
    } else {
        QList<bool> numeric;
        for (QChar c : request.codes)
            numeric << IsNumericExportField(c);
        if (const int cut = WriteExportXlsx(table, numeric, path, progress))
            io.err << CutCellsText(cut) << '\n';
    }
    io.out << table.ExportRows - 1 << " rows\n";
    return 0;
}

Register exportRegistration({QStringLiteral("export"), kTableUsage(),
                             QStringLiteral("write the disks and movies through the Movies page's filters as a text "
                                            "table or a workbook (the fields by their codes, \"Movie - Title\" always; "
                                            "sort keys 0-9 as the export dialog lists them), or the whole catalogue "
                                            "as an SQL script"),
                             exportVerb});

} // namespace
} // namespace reelnook::cli
