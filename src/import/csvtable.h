#pragma once

#include "common/errors.h"
#include "import/importbatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace reelnook {
class TProgress;
}

namespace reelnook::import {

// A table of text: a header row and the records under it, as RFC 4180 reads them (fields separated by
// a comma, a semicolon or a tab; a field in double quotes may hold separators, line breaks and doubled
// quotes).
struct TCsvTable
{
    enum class Encoding { Utf8, Windows1251 };

    QStringList header;
    QList<QStringList> rows;
    QList<int> lines; // the line each row starts on (the header is line 1)
    Encoding encoding = Encoding::Utf8;
    QChar separator = QLatin1Char(',');
};

constexpr qint64 MaxCsvBytes = 256LL * 1024 * 1024;

// A table whose bytes do not fit the encoding given, or that mixes two.
class TCsvEncodingError : public Error
{
public:
    using Error::Error;
};

// Reads a table from its bytes in the encoding given, or found: UTF-8 when they start with its byte
// order mark or are valid UTF-8, Windows-1251 when no line is UTF-8 text with letters beyond ASCII. A
// table that mixes the two (lines of UTF-8 text beside lines that are not) is refused, naming a line of
// each, and so is a line that is not UTF-8 when UTF-8 is given: it is never read garbled. The separator
// is the one of comma, semicolon and tab that splits the first records into the same number of fields,
// the most of them. Blank records are dropped. Throws Error when a quoted field is not closed (naming
// its line) or there is no header. With a progress, reading reports how far it is and stops with
// Cancelled when the user cancels.
TCsvTable ParseCsv(const QByteArray& bytes, TProgress* progress = nullptr,
                   std::optional<TCsvTable::Encoding> encoding = std::nullopt);
// The same for a file; a file larger than MaxCsvBytes is refused.
TCsvTable ReadCsvFile(const QString& path, TProgress* progress = nullptr,
                      std::optional<TCsvTable::Encoding> encoding = std::nullopt);

// What a column of the table is imported as.
enum class TImportField {
    None,
    Title,
    OriginalTitle,
    Year,
    Genres,
    Director,
    Studio,
    Actors,
    Description,
    RunningTime,
    Rating,
    Mark,
    DiskName,
    DiskNumber,
    FileName,
    Directory,
    FileSize,
};

struct TImportFieldInfo
{
    TImportField field;
    const char* key;     // the name the command-line tool takes: "title", "original-title" ...
    const char* caption; // English, shown translated
};

// Every field in the order the mapping window offers them, None first.
const QList<TImportFieldInfo>& ImportFields();
const TImportFieldInfo& ImportFieldInfo(TImportField field);
// The field of a command-line name, compared without regard to case; nothing when there is none.
std::optional<TImportField> ImportFieldByKey(const QString& key);

// A field for each column, guessed from the header names in English, Russian and Ukrainian (and the
// column titles of the program's own exports); each field is given to one column at most, the first
// that names it.
QList<TImportField> GuessFields(const QStringList& header);

// The movie of one record under a mapping (a field for each column). Values that cannot be read
// (a year that is not a number) are the movie's problem.
TImportMovie CsvMovie(const TCsvTable& table, int row, const QList<TImportField>& mapping);
// Every record as a movie; the file's name is the disk of records that name none.
TImportBatch CsvBatch(const TCsvTable& table, const QList<TImportField>& mapping, const QString& fileName);

// A field's value of a movie as it will be stored, for the preview: the year as a number, the genres
// and actors as they will be listed, the running time as hours and minutes.
QString StoredText(const TImportMovie& movie, TImportField field);

} // namespace reelnook::import
