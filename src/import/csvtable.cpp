/*
 * Reads a delimited text table of movies and turns its rows into import movies. ReadCsvFile caps
 * the file size and reads the bytes; ParseCsv decodes them, picks the separator from the start of
 * the text, splits the text into records with their source line numbers, and takes the first
 * record as the header. GuessFields maps header names to fields through English, Russian and
 * Ukrainian synonyms, giving each field to one column at most. CsvBatch then runs CsvMovie over
 * every row under that mapping; each row keeps its first problem, and StoredText gives a movie's
 * field back as text.
 */
#include "import/csvtable.h"

#include "catalogue/genretext.h"
#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "text/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <climits>
#include <cmath>
#include <vector>

namespace reelnook::import {

namespace {

// Splits text into records of fields at sep; at most maxRecords records when it is above 0. A quoted
// field that is not closed throws Error, or, when lenient (a sample cut off anywhere), ends the text.
QList<QStringList> splitRecords(const QString& text, QChar sep, int maxRecords, QList<int>* lines, bool lenient = false,
                                TProgress* progress = nullptr)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    // line counts physical lines, including line feeds inside quoted fields; recordLine is the
    // line the current record began on, and it is what lines and the unclosed-quote error report.
    int line = 1;
    int recordLine = 1;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the field began with a quote
    const qsizetype n = text.size();
    // Closes the current field and record; called at each line break outside quotes and once more
    // at the end of the text.
    const auto endRecord = [&] {
        record << field;
        field.clear();
        wasQuoted = false;
        // A record of one empty field is a blank line.
        if (!(record.size() == 1 && record.first().isEmpty())) {
            records << record;
            if (lines)
                *lines << recordLine;
        }
        record.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote gives one literal quote and a single quote closes
            // quoting; text after the closing quote, up to the separator, is still appended, so
            // "ab"c gives abc.
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
                // A line break inside quotes is stored as the catalogue's own: a line feed alone.
                continue;
            } else {
                // Only a line feed advances the count: a lone CR inside quotes stays in the field
                // and counts no line.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == sep) {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF, a lone CR and a lone LF each end one record, so Windows, old Mac and Unix
            // line ends give the same records; a blank line adds none.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
            recordLine = line;
            // The record count changes only when a record ends, so cancel and progress are checked
            // when it reaches a multiple of 1024; step gets the character position i, which
            // matches the text size ParseCsv began the progress with.
            if (progress && records.size() % 1024 == 0) {
                progress->checkCancelled();
                progress->step(i);
            }
            // Stops only at a line end, so every returned record is whole; detectSeparator relies
            // on this when it gets exactly 10.
            if (maxRecords > 0 && records.size() >= maxRecords)
                return records;
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else {
            field += c;
        }
    }
    // When lenient, the unclosed field's text so far becomes the last field; otherwise the error
    // names the line its record began on.
    if (quoted && !lenient)
        throw Error(TR("The quoted field that begins on line %1 is not closed.").arg(recordLine));
    // Takes the last record when the text does not end with a line break; a trailing separator, as
    // in a,b, still adds an empty last field.
    if (!field.isEmpty() || !record.isEmpty())
        endRecord();
    return records;
}

// Tries comma, semicolon and tab on up to 10 records and keeps the one that gives every record the
// same field count with the most fields; a tie goes to the earlier candidate, and comma stays when
// none fits. Example: a;b;c then 1;2;3 gives one field per record at commas and three at
// semicolons, so semicolon wins.
QChar detectSeparator(const QString& text)
{
    // The records that decide: enough to see the table's shape, read from its start.
    const QString head = text.left(64 * 1024);
    QChar best = QLatin1Char(',');
    qsizetype bestFields = 0;
    for (const QChar sep : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
        QList<QStringList> records = splitRecords(head, sep, 10, nullptr, true);
        if (records.isEmpty())
            continue;
        // The sample may end inside its last record.
        if (head.size() < text.size() && records.size() < 10 && records.size() > 1)
            records.removeLast();
        const qsizetype fields = records.first().size();
        bool same = true;
        for (const QStringList& record : std::as_const(records))
            same = same && record.size() == fields;
        if (same && fields > bestFields) {
            best = sep;
            bestFields = fields;
        }
    }
    return best;
}

// A chosen Windows-1251 wins; otherwise a UTF-8 byte order mark is skipped and the rest read as
// UTF-8, text that decodes as UTF-8 without error is UTF-8, and anything else is examined line by
// line. encoding reports the one used.
QString decode(const QByteArray& bytes, TCsvTable::Encoding& encoding, std::optional<TCsvTable::Encoding> chosen)
{
    if (chosen == TCsvTable::Encoding::Windows1251) {
        encoding = TCsvTable::Encoding::Windows1251;
        return cp1251::toUnicode(bytes);
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = TCsvTable::Encoding::Utf8;
        return QString::fromUtf8(bytes.mid(3));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        encoding = TCsvTable::Encoding::Utf8;
        return text;
    }
    // Line by line: the first that is not UTF-8, and the first that is UTF-8 text beyond ASCII.
    int notUtf8 = 0, utf8Text = 0;
    qsizetype start = 0;
    // The scan ends once both line numbers are known; lines are cut at LF, a byte that never falls
    // inside a UTF-8 sequence.
    for (int line = 1; start < bytes.size() && (notUtf8 == 0 || utf8Text == 0); ++line) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArray part = bytes.mid(start, end - start);
        QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = check.decode(part);
        if (check.hasError()) {
            if (notUtf8 == 0)
                notUtf8 = line;
        } else if (utf8Text == 0 && decoded.size() < part.size()) {
            utf8Text = line;
        }
        start = end + 1;
    }
    if (chosen == TCsvTable::Encoding::Utf8)
        throw TCsvEncodingError(TR("Line %1 of the table is not UTF-8 text.").arg(notUtf8));
    // Only a file whose bad lines sit beside real UTF-8 text is refused; non-UTF-8 lines among
    // plain ASCII fall through to Windows-1251.
    if (utf8Text > 0)
        throw TCsvEncodingError(TR("The table mixes two encodings: line %1 is UTF-8 text, line %2 is not. Choose the encoding "
                       "to read it in.")
                        .arg(utf8Text)
                        .arg(notUtf8));
    encoding = TCsvTable::Encoding::Windows1251;
    return cp1251::toUnicode(bytes);
}

// A header name made comparable: folded, "ё" as "е", anything but letters and digits a single blank.
QString headerKey(const QString& name)
{
    QString key = foldCase(name);
    // After folding, ё is written as е, so headers spelled with either letter compare equal.
    key.replace(QChar(0x0451), QChar(0x0435));
    // The apostrophe is kept, so "ім'я файлу" matches its synonym; "Movie - Year" becomes "movie
    // year" after simplified().
    for (QChar& c : key)
        if (!c.isLetterOrNumber() && c != QLatin1Char('\''))
            c = QLatin1Char(' ');
    return key.simplified();
}

// One field and the header names it goes by; guess compares each name only after passing it
// through headerKey.
struct Synonyms
{
    TImportField field;
    std::vector<const char*> names; // UTF-8
};

// The names a column of each field goes by, in the three languages (compared as headerKey makes them).
const QList<Synonyms>& synonyms()
{
    // Searched in this order and the first matching entry wins; a bare "number" goes to the disk
    // number and "country" to the studio.
    static const QList<Synonyms> table{
        {TImportField::Title, {"title", "name", "movie", "film", "movie title", "movie name", "название", "название фильма", "фильм",
                               "назва", "назва фільму", "фільм"}},
        {TImportField::OriginalTitle, {"original title", "originaltitle", "original name", "оригинальное название", "оригинальное",
                                       "название в оригинале", "оригінальна назва", "назва в оригіналі"}},
        {TImportField::Year, {"year", "release year", "год", "год выпуска", "рік", "рік випуску"}},
        {TImportField::Genres, {"genre", "genres", "gentes", "жанр", "жанры", "жанри"}},
        {TImportField::Director, {"director", "directors", "режиссер", "режиссеры", "режисер", "режисери"}},
        {TImportField::Studio, {"studio", "studios", "production", "company", "country", "производство", "студия", "страна",
                                "виробництво", "студія", "країна"}},
        {TImportField::Actors, {"actors", "cast", "starring", "актеры", "в ролях", "актори", "у ролях"}},
        {TImportField::Description, {"description", "plot", "overview", "info", "note", "notes", "comment", "comments",
                                     "описание", "сюжет", "примечание", "примечания", "комментарий", "опис", "примітка",
                                     "примітки", "коментар"}},
        {TImportField::RunningTime, {"length", "running time", "runtime", "duration", "продолжительность", "длительность",
                                     "тривалість"}},
        {TImportField::Rating, {"rating", "рейтинг", "оценка", "оцінка"}},
        {TImportField::Mark, {"mark", "marked", "marking", "отметка", "пометка", "позначка"}},
        {TImportField::DiskName, {"disk", "disc", "disk name", "disc name", "location", "medium", "диск", "имя диска",
                                  "название диска", "носитель", "назва диска", "носій"}},
        {TImportField::DiskNumber, {"disk number", "disc number", "number", "номер диска", "номер"}},
        {TImportField::FileName, {"file", "file name", "filename", "файл", "имя файла", "ім'я файлу", "назва файлу"}},
        {TImportField::Directory, {"directory", "folder", "path", "папка", "каталог", "путь", "шлях", "тека"}},
        {TImportField::FileSize, {"size", "file size", "filesize", "file size mb", "размер", "размер файла", "розмір",
                                  "розмір файлу"}},
    };
    return table;
}

std::optional<TImportField> guess(const QString& name)
{
    QString key = headerKey(name);
    // The program's exports name their columns "Movie - Year", "Disks - Number": the part after the
    // dash names the field, the part before it only tells disks from movies.
    const bool disk = key.startsWith(QLatin1String("disks ")) || key.startsWith(QLatin1String("диски ")) ||
                      key.startsWith(QLatin1String("диск "));
    for (const QString& prefix : {QStringLiteral("movie "), QStringLiteral("disks "), QStringLiteral("фильм "),
                                  QStringLiteral("фільм "), QStringLiteral("диски ")}) {
        // At most one prefix is removed, and only when text follows it. Example: "Disks - Name"
        // becomes "disks name", disk is set, and the remaining "name" goes to DiskName rather than
        // Title.
        if (key.startsWith(prefix) && key.size() > prefix.size()) {
            key = key.mid(prefix.size());
            break;
        }
    }
    if (disk && (key == QLatin1String("name") || key == QLatin1String("название") || key == QLatin1String("назва")))
        return TImportField::DiskName;
    for (const Synonyms& s : synonyms())
        for (const char* n : s.names)
            if (headerKey(QString::fromUtf8(n)) == key)
                return s.field;
    return std::nullopt;
}

// The parts of a list cell: split at ";" when it has one, else at ",".
QStringList listItems(const QString& cell)
{
    // "Smith, John; Doe, Jane" splits at ";" into two names, while "Drama, Comedy" splits at ",";
    // empty parts are dropped.
    const QChar sep = cell.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
    QStringList items;
    for (const QString& part : cell.split(sep)) {
        const QString item = part.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    // Falls back to a decimal with comma or point, rounded half away from zero: "12,5" gives 13.
    // Values of 9e15 or more are refused; smaller ones stay below 2^53, so llround fits qint64.
    const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok && std::isfinite(d) && std::abs(d) < 9e15)
        return qint64(std::llround(d));
    return std::nullopt;
}

// Minutes of "105", "105 min", "1:45" or "01:45:00".
std::optional<int> minutesOf(const QString& text)
{
    // Without colons a trailing min, мин or хв (any case) is removed and the rest must be an
    // integer. With two or three parts the first is hours and the second minutes from 0 to 59; the
    // seconds part is not read. "01:45:00" gives 60 + 45 = 105; "1:60" and "1:2:3:4" give none.
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    if (parts.size() == 1) {
        QString digits = text;
        for (const QString& unit : {QStringLiteral("min"), QStringLiteral("мин"), QStringLiteral("хв")})
            if (digits.endsWith(unit, Qt::CaseInsensitive))
                digits.chop(unit.size());
        const int minutes = digits.trimmed().toInt(&ok);
        return ok ? std::optional<int>(minutes) : std::nullopt;
    }
    if (parts.size() > 3)
        return std::nullopt;
    const int hours = parts[0].trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int minutes = parts[1].trimmed().toInt(&ok);
    if (!ok || minutes < 0 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

std::optional<bool> markOf(const QString& text)
{
    const QString key = foldCase(text.trimmed());
    // An empty cell is no mark rather than a problem; text outside both lists, compared after
    // folding, gives none so CsvMovie can report it.
    if (key.isEmpty())
        return false;
    for (const char* yes : {"1", "true", "yes", "y", "x", "+", "да", "так", "истина"})
        if (key == QString::fromUtf8(yes))
            return true;
    for (const char* no : {"0", "false", "no", "n", "-", "нет", "ні", "ложь"})
        if (key == QString::fromUtf8(no))
            return false;
    return std::nullopt;
}

} // namespace

TCsvTable ParseCsv(const QByteArray& bytes, TProgress* progress, std::optional<TCsvTable::Encoding> encoding)
{
    TCsvTable table;
    const QString text = decode(bytes, table.encoding, encoding);
    // The separator is chosen on the decoded text, so it is found in characters, not bytes.
    table.separator = detectSeparator(text);
    QList<int> lines;
    QList<QStringList> records;
    if (progress)
        progress->begin(TR("Reading the table"), text.size());
    // The progress runs over characters and is ended whether splitting finishes or throws.
    try {
        records = splitRecords(text, table.separator, 0, &lines, false, progress);
    } catch (...) {
        if (progress)
            progress->end();
        throw;
    }
    if (progress)
        progress->end();
    if (records.isEmpty())
        throw Error(TR("The table is empty: it has no header row."));
    table.header = records.takeFirst();
    // Header names are trimmed here; data cells are trimmed only when CsvMovie reads them.
    for (QString& name : table.header)
        name = name.trimmed();
    // Drops the header's line number so lines[i] is the source line of rows[i].
    lines.removeFirst();
    table.rows = std::move(records);
    table.lines = std::move(lines);
    return table;
}

TCsvTable ReadCsvFile(const QString& path, TProgress* progress, std::optional<TCsvTable::Encoding> encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TR("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // Checked before the whole file is read into memory; the message gives the limit in whole
    // megabytes.
    if (file.size() > MaxCsvBytes)
        throw Error(TR("The file \"%1\" is larger than %2 MB.").arg(QDir::toNativeSeparators(path)).arg(MaxCsvBytes / (1024 * 1024)));
    return ParseCsv(file.readAll(), progress, encoding);
}

// The None entry is first: ImportFieldInfo falls back to it for a field the list lacks.
const QList<TImportFieldInfo>& ImportFields()
{
    static const QList<TImportFieldInfo> fields{
        {TImportField::None, "none", TRN("(not imported)")},
        {TImportField::Title, "title", TRN("Title")},
        {TImportField::OriginalTitle, "original-title", TRN("Original title")},
        {TImportField::Year, "year", TRN("Year")},
        {TImportField::Genres, "genres", TRN("Genres")},
        {TImportField::Director, "director", TRN("Director")},
        {TImportField::Studio, "production", TRN("Production")},
        {TImportField::Actors, "actors", TRN("Actors")},
        {TImportField::Description, "description", TRN("Description")},
        {TImportField::RunningTime, "length", TRN("Length")},
        {TImportField::Rating, "rating", TRN("Rating")},
        {TImportField::Mark, "mark", TRN("Marking")},
        {TImportField::DiskName, "disk", TRN("Disk name")},
        {TImportField::DiskNumber, "disk-number", TRN("Disk number")},
        {TImportField::FileName, "file-name", TRN("Filename")},
        {TImportField::Directory, "directory", TRN("Directory")},
        {TImportField::FileSize, "file-size", TRN("File Size (Mb)")},
    };
    return fields;
}

const TImportFieldInfo& ImportFieldInfo(TImportField field)
{
    for (const TImportFieldInfo& f : ImportFields())
        if (f.field == field)
            return f;
    return ImportFields().first();
}

std::optional<TImportField> ImportFieldByKey(const QString& key)
{
    // Keys compare without case, so "Disk-Number" finds DiskNumber.
    for (const TImportFieldInfo& f : ImportFields())
        if (key.compare(QLatin1String(f.key), Qt::CaseInsensitive) == 0)
            return f.field;
    return std::nullopt;
}

// Returns one entry per header column. A field goes to the first column that guesses it, and later
// columns guessing the same field get None: the header Title, Name gives Title, None.
QList<TImportField> GuessFields(const QStringList& header)
{
    QList<TImportField> mapping;
    QList<TImportField> taken;
    for (const QString& name : header) {
        const std::optional<TImportField> field = guess(name);
        if (field && !taken.contains(*field)) {
            taken << *field;
            mapping << *field;
        } else {
            mapping << TImportField::None;
        }
    }
    return mapping;
}

TImportMovie CsvMovie(const TCsvTable& table, int row, const QList<TImportField>& mapping)
{
    TImportMovie m;
    m.entry = TR("line %1").arg(table.lines.value(row, row + 2));
    const QStringList& cells = table.rows[row];
    // Only the row's first problem is kept; a bad value leaves its field unset and the row still
    // yields a movie.
    const auto problem = [&](const QString& reason) {
        if (m.problem.isEmpty())
            m.problem = reason;
    };
    // Cells past the mapping are ignored and a short row simply ends early; empty cells leave
    // fields as they were. When a mapping names a field twice, a later cell replaces single values
    // while genres and actors add up.
    for (int c = 0; c < mapping.size() && c < cells.size(); ++c) {
        const QString cell = cells[c].trimmed();
        if (cell.isEmpty())
            continue;
        switch (mapping[c]) {
        case TImportField::None: break;
        case TImportField::Title: m.title = cell; break;
        case TImportField::OriginalTitle: m.originalTitle = cell; break;
        case TImportField::Year: {
            bool ok = false;
            const int year = cell.toInt(&ok);
            if (ok)
                m.year = year;
            else
                problem(TR("The year \"%1\" is not a whole number.").arg(cell));
            break;
        }
        case TImportField::Genres:
            // A genre repeated in any case is kept once, in its first spelling.
            for (const QString& genre : listItems(cell))
                if (!m.genres.contains(genre, Qt::CaseInsensitive))
                    m.genres << genre;
            break;
        case TImportField::Director: m.director = cell; break;
        case TImportField::Studio: m.studio = cell; break;
        case TImportField::Actors:
            for (const QString& item : listItems(cell)) {
                TImportActor actor;
                // "Jane Doe :: Alice" gives the name before the first "::" and everything after it
                // as the role; an item with no name is dropped.
                actor.name = item.section(QLatin1String("::"), 0, 0).trimmed();
                actor.role = item.section(QLatin1String("::"), 1).trimmed();
                if (!actor.name.isEmpty())
                    m.actors << actor;
            }
            break;
        case TImportField::Description: m.plot = cell; break;
        case TImportField::RunningTime:
            if (const auto minutes = minutesOf(cell))
                m.minutes = *minutes;
            else
                problem(TR("The length \"%1\" is not minutes nor hours:minutes.").arg(cell));
            break;
        case TImportField::Rating:
            // The rating must also fit an int, so a huge number is reported as not a number.
            if (const auto rating = wholeNumber(cell); rating && *rating >= INT_MIN && *rating <= INT_MAX)
                m.rating = int(*rating);
            else
                problem(TR("The rating \"%1\" is not a number.").arg(cell));
            break;
        case TImportField::Mark:
            if (const auto mark = markOf(cell))
                m.mark = *mark;
            else
                problem(TR("The marking \"%1\" is neither yes nor no.").arg(cell));
            break;
        case TImportField::DiskName: m.diskName = cell; break;
        case TImportField::DiskNumber: {
            bool ok = false;
            const int number = cell.toInt(&ok);
            if (ok)
                m.diskNumber = number;
            else
                problem(TR("The disk number \"%1\" is not a whole number.").arg(cell));
            break;
        }
        case TImportField::FileName: m.fileName = cell; break;
        case TImportField::Directory: m.directory = cell; break;
        case TImportField::FileSize:
            if (const auto size = wholeNumber(cell))
                m.fileSizeMb = *size;
            else
                problem(TR("The file size \"%1\" is not a number.").arg(cell));
            break;
        }
    }
    return m;
}

TImportBatch CsvBatch(const TCsvTable& table, const QList<TImportField>& mapping, const QString& fileName)
{
    TImportBatch batch;
    // The file's name without its last extension is the default disk name: films.backup.csv gives
    // films.backup.
    batch.defaultDiskName = QFileInfo(fileName).completeBaseName();
    batch.movies.reserve(table.rows.size());
    for (int r = 0; r < table.rows.size(); ++r)
        batch.movies << CsvMovie(table, r, mapping);
    return batch;
}

// Absent optional values and a running time of zero or less give an empty text.
QString StoredText(const TImportMovie& m, TImportField field)
{
    switch (field) {
    case TImportField::None: return {};
    case TImportField::Title: return m.title;
    case TImportField::OriginalTitle: return m.originalTitle;
    case TImportField::Year: return m.year ? QString::number(*m.year) : QString();
    case TImportField::Genres: return JoinGenres(m.genres);
    case TImportField::Director: return m.director;
    case TImportField::Studio: return m.studio;
    case TImportField::Actors: {
        QStringList actors;
        for (const TImportActor& a : m.actors)
            actors << (a.role.isEmpty() ? a.name : QStringLiteral("%1 (%2)").arg(a.name, a.role));
        return actors.join(QStringLiteral("; "));
    }
    case TImportField::Description: return m.plot;
    case TImportField::RunningTime:
        // Minutes as hours and two-digit minutes: 105 gives 1:45, 5 gives 0:05.
        return m.minutes > 0 ? QStringLiteral("%1:%2").arg(m.minutes / 60).arg(m.minutes % 60, 2, 10, QLatin1Char('0')) : QString();
    case TImportField::Rating: return m.rating ? QString::number(*m.rating) : QString();
    case TImportField::Mark: return m.mark ? TR("Yes") : TR("No");
    case TImportField::DiskName: return m.diskName;
    case TImportField::DiskNumber: return m.diskNumber ? QString::number(*m.diskNumber) : QString();
    case TImportField::FileName: return m.fileName;
    case TImportField::Directory: return m.directory;
    case TImportField::FileSize: return m.fileSizeMb ? QString::number(*m.fileSizeMb) : QString();
    }
    // Reached only for a value outside the listed fields.
    return {};
}

} // namespace reelnook::import
