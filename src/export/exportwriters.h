#pragma once

#include <QString>
#include <QVariant>

namespace reelnook {

class Database;
class TProgress;
struct TExportTable;

// The files the exports write. Each is written to a temporary file in the target's folder and renamed
// over the target only when it is complete: a failure or a cancel (Cancelled from progress) leaves
// what was there before, and no half-written file. Failures are thrown as Error.

// The text table: one line per row, each cell followed by " | ", lines ending in CR LF (the last one
// too), UTF-8.
void WriteExportText(const TExportTable& table, const QString& path, TProgress& progress);

// The workbook: the table in the first sheet from its top-left cell (row r, column c of the table in
// sheet row r, column c), whole numbers of the numeric columns as numbers and every other cell as
// text, and each marked movie's row filled yellow across the exported columns. numericColumns holds
// for each column whether its texts are numbers. A character XML cannot hold is written as U+FFFD; a
// text longer than a cell holds (32,767 characters) is cut to that length. Returns how many cells were
// cut.
int WriteExportXlsx(const TExportTable& table, const QList<bool>& numericColumns, const QString& path,
                     TProgress& progress);
// What the end of a workbook export says when cells were cut.
QString CutCellsText(int cutCells);
// Whether the field with this code holds whole numbers.
bool IsNumericExportField(QChar code);

// A value of the SQL script for the web site's database: enclosed in single quotes with each single
// quote doubled, each backslash doubled (the database reads a backslash as an escape), and NUL, backspace,
// tab, line feed, carriage return and Ctrl+Z written as \0, \b, \t, \n, \r and \Z; null gives ''.
QString ScriptQuoted(const QVariant& value);
// The running time as the script writes it: hours without a leading zero, a colon and the minutes
// ("1:32" for 01:32:15), cut to four characters; empty for none or zero.
QString ScriptLengthText(const QVariant& stored);

// The SQL script of the whole catalogue for the web site's database: its movies, their actors, the
// movies of each single genre and the descriptions, each section cleared by a DELETE first and every
// table name behind the marker "/*PREFIX*/", after a first line "SET NAMES utf8mb4;". Lines end in CR LF,
// UTF-8. The file gets the catalogue's permission bits. Returns the number of movies written.
qint64 WriteSqlScript(Database& db, const QString& path, TProgress& progress);

} // namespace reelnook
