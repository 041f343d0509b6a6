#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace reelnook {

class Database;
class TProgress;

// The table the export dialog builds: rows of cell texts, the heading row first, and where the mark
// column is. The text file and the workbook are written from it.
struct TExportTable
{
    // Number of exported columns.
    int ExportCols = 0;
    // Number of rows, the heading row included; 0 while no table was built.
    int ExportRows = 0;
    // ExportRows rows of ExportCols texts each (row 0 here is the table's row 1, the headings).
    QList<QStringList> ExportData;
    // The zero-based position of "Movie - Mark" among the columns, or -1.
    int MarkColumn = -1;
    // How many of the rows are movies (the others are disks without a movie).
    int MovieRows = 0;

    // The cell of row r and column c, both counted from 1.
    const QString& cell(int r, int c) const { return ExportData[r - 1][c - 1]; }
    // Whether row r (from 2) is a marked movie's.
    bool isMarked(int r) const { return MarkColumn >= 0 && r > 1 && cell(r, MarkColumn + 1) == QLatin1String("True"); }
};

// What to export: the field codes in column order, the sort key, the Movies page's condition line
// (empty or "WHERE ..."), and whether row 1 holds the captions.
struct TExportRequest
{
    QString codes;
    int sortIndex = 3;
    QString conditionLine;
    bool headings = true;
};

// The export query: the exported fields' expressions from the disks joined with their movies, the
// condition line when it is one, ordered by the sort key.
QString ExportQuery(const QString& codes, const QString& conditionLine, int sortIndex);

// Cell texts. A length is the time of day of the stored running time in the locale's long time format
// (without a time zone), empty for none or zero; a date of loan the locale's short date, followed by
// the time when it is not midnight; a mark "True" or "False"; everything else its text.
QString LengthCellText(const QVariant& stored, const QLocale& locale);
QString LoanDateCellText(const QVariant& stored, const QLocale& locale);
// The locale's long time format without its time zone.
QString LongTimeFormat(const QLocale& locale);

// Runs the export query over the catalogue and builds the table; the actors of each movie (in the
// order they were stored) replace the "Movie - Actors" column. Reports each row to progress and stops
// with Cancelled when asked to. The heading captions are translated.
TExportTable BuildExportTable(Database& db, const TExportRequest& request, TProgress& progress,
                              const QLocale& locale = QLocale());

} // namespace reelnook
