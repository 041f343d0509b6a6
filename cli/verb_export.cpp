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

// Runs the export verb. The sql kind writes the whole catalogue as a script and returns early. The
// text and xlsx kinds build one table from the field codes, the sort key, the headings flag and
// the filters, then write it in the chosen format. Bad arguments end in args.fail or a thrown
// Error, and success returns 0.
int exportVerb(const Args& args, Io& io)
{
    const QString kind = args.positional(0);
    const QString catalogue = args.positional(1);
    // FILE is made absolute against the current folder before any catalogue is opened.
    const QString path = QFileInfo(args.positional(2)).absoluteFilePath();
    if (kind == QLatin1String("sql")) {
        // The script holds the whole catalogue: the table's options have nothing to choose.
        if (!args.given().isEmpty())
            args.fail(QStringLiteral("export sql takes no options, not --%1").arg(args.given().first()));
        TdmSource dm;
        dm.openCatalogue(cataloguePath(catalogue), TOpenFor::Reading);
        TTerminalProgress progress;
        WriteSqlScript(dm.database(), path, progress);
        return 0;
    }
    if (kind != QLatin1String("text") && kind != QLatin1String("xlsx"))
        args.fail(QStringLiteral("export writes text, xlsx or sql, not \"%1\"").arg(kind));

    // The filter options are read before the catalogue opens, but their condition line is only
    // built once the data module is open, because conditionLine needs it.
    const FilterOptions filters = filterOptions(args);
    TExportRequest request;
    request.codes = ExportCodesChecked(args.value("fields"));
    if (args.isSet("sort-key")) {
        const QString sortKey = args.value("sort-key");
        request.sortIndex = toInt(sortKey, QStringLiteral("--sort-key"));
        // The index must lie in ExportSortKeys(). With ten keys, 9 passes and 10 fails with
        // "--sort-key takes 0 to 9, not 10". Without --sort-key, the request keeps its default
        // sortIndex.
        if (request.sortIndex < 0 || request.sortIndex >= ExportSortKeys().size())
            throw Error(
                QStringLiteral("--sort-key takes 0 to %1, not %2").arg(ExportSortKeys().size() - 1).arg(sortKey));
    }
    request.headings = !args.isSet("no-headings");

    TdmSource dm;
    dm.openCatalogue(cataloguePath(catalogue), TOpenFor::Reading);
    // With --no-filter, conditionLine keeps its default, so filter options that were given have no
    // effect.
    if (!args.isSet("no-filter"))
        request.conditionLine = filters.conditionLine(dm);
    TTerminalProgress progress;
    const TExportTable table = BuildExportTable(dm.database(), request, progress);
    if (kind == QLatin1String("text")) {
        WriteExportText(table, path, progress);
    } else {
        // There is one flag per field code, in the same order as request.codes, so the workbook
        // writer can match each column to its flag.
        QList<bool> numeric;
        for (QChar c : request.codes)
            numeric << IsNumericExportField(c);
        // The returned count of cut cells only produces a note on the error stream. The file is
        // still written and the verb still returns 0.
        if (const int cut = WriteExportXlsx(table, numeric, path, progress))
            io.err << CutCellsText(cut) << '\n';
    }
    // The printed count is ExportRows minus one, whether or not --no-headings was given.
    io.out << table.ExportRows - 1 << " rows\n";
    return 0;
}

// withFilterOptions adds the Movies page's filter options to the four options that export declares
// itself.
Register exportRegistration(
    {.name = "export",
     .summary = "write the disks and movies through the Movies page's filters as a text table or a workbook (the "
                "fields by their codes, \"Movie - Title\" always; sort keys 0-9 as the export dialog lists them), or "
                "the whole catalogue as an SQL script (which takes no options)",
     .args = {{"FORMAT", "text (a text table), xlsx (a workbook) or sql (the SQL script of the whole catalogue)"},
              {"CATALOGUE", kCatalogueHelp},
              {"FILE", "the file to write"}},
     .options = withFilterOptions({{"fields", "CODES", "the fields to export, one code each, as the export dialog "
                                                       "lists them"},
                                   {"sort-key", "N", "the sort key, 0 to 9, as the export dialog lists them"},
                                   {"no-headings", {}, "no line of headings"},
                                   {"no-filter", {}, "every disk and movie, whatever filter options are given"}}),
     .run = exportVerb});

} // namespace
} // namespace reelnook::cli
