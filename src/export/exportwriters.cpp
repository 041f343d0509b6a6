#include "export/exportwriters.h"

#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "export/exportfields.h"
#include "export/exporttable.h"
#include "text/funcstr.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QTime>

#include <xlsxwriter.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace reelnook {

namespace {

constexpr int kProgressEvery = 256;

// A text file that replaces its target only when committed.
class TextOut
{
public:
    explicit TextOut(const QString& path, int mode = TFileWriter::keepOrNew) : m_file(path, mode)
    {
        m_buffer.reserve(kFlushAt + 4096);
    }
    void line(QStringView text)
    {
        m_buffer += text.toUtf8();
        m_buffer += "\r\n";
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    void commit()
    {
        flush();
        m_file.commit();
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    void flush()
    {
        // A failed write ends the export at once.
        m_file.write(m_buffer);
        m_file.check();
        m_buffer.clear();
    }

    TFileWriter m_file;
    QByteArray m_buffer;
};

void stepped(TProgress& progress, qint64 done)
{
    if (done % kProgressEvery == 0) {
        progress.checkCancelled();
        progress.step(done);
    }
}

} // namespace

void WriteExportText(const TExportTable& table, const QString& path, TProgress& progress)
{
    progress.begin(TR("Export"), table.ExportRows);
    TextOut out(path);
    static const QString separator = QStringLiteral(" | ");
    for (int r = 0; r < table.ExportRows; ++r) {
        QString line;
        for (const QString& cell : table.ExportData[r])
            line += cell + separator;
        out.line(line);
        stepped(progress, r + 1);
    }
    progress.checkCancelled();
    out.commit();
    progress.end();
}

bool IsNumericExportField(QChar code)
{
    // Disk number, year, file size, bit rates, audio tracks and rating.
    return QStringLiteral("an3vxyz").contains(code);
}

namespace {

// The most characters a workbook cell holds.
constexpr qsizetype kCellLimit = 32767;

// A cell's text as the workbook can hold it: each character XML 1.0 cannot hold (control characters
// other than tab and line breaks, unpaired surrogates, U+FFFE and U+FFFF) replaced by U+FFFD, cut to
// kCellLimit characters. cut tells whether it was cut.
QByteArray cellText(const QString& text, bool* cut)
{
    QString out;
    out.reserve(text.size());
    qsizetype characters = 0;
    *cut = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (characters == kCellLimit) {
            *cut = true;
            break;
        }
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[i + 1];
            ++i;
        } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || QChar::isSurrogate(c) || c == 0xFFFE ||
                   c == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += QChar(c);
        }
        ++characters;
    }
    return out.toUtf8();
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Whether the sheet of a workbook the library wrote is whole. The library keeps the sheet's rows in a
// temporary file and does not learn when a write to it fails (a full temporary folder, a size limit): the
// workbook then holds the rows up to there and no end. Reads the sheet's part back from the file's
// central directory and checks that the part inflates to its stated size and ends the sheet.
bool sheetIsWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray zip = file.readAll();
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return false;
    const int entries = le16(zip, end + 10);
    qsizetype at = le32(zip, end + 16);
    static const QByteArray sheet("xl/worksheets/sheet1.xml");
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > zip.size() || le32(zip, at) != 0x02014b50)
            return false;
        const int method = le16(zip, at + 10);
        const quint32 packed = le32(zip, at + 20), size = le32(zip, at + 24);
        const int nameLength = le16(zip, at + 28), extra = le16(zip, at + 30), comment = le16(zip, at + 32);
        const qsizetype local = le32(zip, at + 42);
        if (zip.mid(at + 46, nameLength) == sheet) {
            if (local + 30 > zip.size() || le32(zip, local) != 0x04034b50)
                return false;
            const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
            if (data + qsizetype(packed) > zip.size())
                return false;
            QByteArray xml(qsizetype(size), Qt::Uninitialized);
            if (method == 0) {
                xml = zip.mid(data, packed);
            } else if (method == Z_DEFLATED) {
                z_stream z{};
                if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                    return false;
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
                z.avail_in = packed;
                z.next_out = reinterpret_cast<Bytef*>(xml.data());
                z.avail_out = size;
                const int rc = inflate(&z, Z_FINISH);
                const bool whole = rc == Z_STREAM_END && z.total_out == size;
                inflateEnd(&z);
                if (!whole)
                    return false;
            } else {
                return false;
            }
            return xml.trimmed().endsWith("</worksheet>");
        }
        at += 46 + nameLength + extra + comment;
    }
    return false;
}

} // namespace

int WriteExportXlsx(const TExportTable& table, const QList<bool>& numericColumns, const QString& path,
                    TProgress& progress)
{
    progress.begin(TR("Export"), table.ExportRows);
    // The library writes the temporary file by its name.
    TFileWriter out(path);
    out.release();
    const QByteArray temporary = QFile::encodeName(out.temporaryPath());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(temporary.constData(), &options);
    if (!workbook)
        throw Error(TFileWriter::failureText(path, QString::fromUtf8(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE))));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* marked = workbook_add_format(workbook);
    format_set_pattern(marked, LXW_PATTERN_SOLID);
    format_set_bg_color(marked, LXW_COLOR_YELLOW);

    int cutCells = 0;
    lxw_error error = LXW_NO_ERROR;
    try {
        for (int r = 1; r <= table.ExportRows && error == LXW_NO_ERROR; ++r) {
            lxw_format* format = table.isMarked(r) ? marked : nullptr;
            for (int c = 1; c <= table.ExportCols && error == LXW_NO_ERROR; ++c) {
                const QString& text = table.cell(r, c);
                bool number = false;
                qint64 value = 0;
                if (r > 1 && numericColumns.value(c - 1) && !text.isEmpty())
                    value = text.toLongLong(&number);
                if (number) {
                    error = worksheet_write_number(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), double(value), format);
                } else {
                    bool cut = false;
                    const QByteArray bytes = cellText(text, &cut);
                    cutCells += cut ? 1 : 0;
                    error = worksheet_write_string(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), bytes.constData(),
                                                   format);
                }
            }
            stepped(progress, r);
        }
        progress.checkCancelled();
    } catch (...) {
        workbook_close(workbook);
        throw;
    }
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR)
        out.fail(QString::fromUtf8(lxw_strerror(error)));
    else if (!sheetIsWhole(out.temporaryPath()))
        out.fail(TR("The temporary files of the workbook could not be written in full (is the temporary folder "
                    "full?)."));
    out.commit();
    progress.end();
    return cutCells;
}

QString CutCellsText(int cutCells)
{
    return TR("%1 cells held more than 32,767 characters, the most a workbook cell holds: they were cut to that "
              "length.")
        .arg(cutCells);
}

namespace {

// The escape of a character inside a quoted value of the script, or null when it is written as it is.
// The database's client stops reading at a NUL and takes a bare line break for the end of a line.
const char* scriptEscape(char16_t c)
{
    switch (c) {
    case u'\'':
        return "''";
    case u'\\':
        return "\\\\";
    case 0:
        return "\\0";
    case u'\b':
        return "\\b";
    case u'\t':
        return "\\t";
    case u'\n':
        return "\\n";
    case u'\r':
        return "\\r";
    case 0x1A:
        return "\\Z";
    default:
        return nullptr;
    }
}

// Appends text to line as a quoted value of the script (see ScriptQuoted), in one pass.
void appendQuoted(QString& line, QStringView text)
{
    line += QLatin1Char('\'');
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const char* escape = scriptEscape(text[i].unicode())) {
            line += text.mid(from, i - from);
            line += QLatin1String(escape);
            from = i + 1;
        }
    }
    line += text.mid(from);
    line += QLatin1Char('\'');
}

} // namespace

QString ScriptQuoted(const QVariant& value)
{
    QString line;
    appendQuoted(line, value.isNull() ? QString() : value.toString());
    return line;
}

QString ScriptLengthText(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    const QTime time = QTime::fromString(stored.toString(), QStringLiteral("HH:mm:ss"));
    if (!time.isValid() || time.msecsSinceStartOfDay() == 0)
        return {};
    return (QString::number(time.hour()) + QLatin1Char(':') +
            QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')))
        .left(4);
}

qint64 WriteSqlScript(Database& db, const QString& path, TProgress& progress)
{
    qint64 movies = 0;
    qint64 total = 0;
    {
        Statement count =
            db.prepare(QStringLiteral("SELECT (SELECT count(*) FROM Films) * 2 + (SELECT count(*) FROM Roles) + "
                                      "(SELECT count(*) FROM Genres)"),
                       false);
        if (count.step())
            total = count.int64(0);
    }
    progress.begin(TR("Export"), total);
    // The script holds all of the catalogue: it is as private as the catalogue.
    // An export as any other: a replaced file keeps its mode, a new one gets the mode the umask gives.
    TextOut out(path);
    qint64 done = 0;
    const QLatin1Char comma(',');
    QString line;

    // The texts are UTF-8 whatever character set the server's client takes by default.
    out.line(QStringLiteral("SET NAMES utf8mb4;"));
    out.line(QStringLiteral("DELETE FROM /*PREFIX*/KLT_Movies;"));
    {
        Statement q = db.prepare(QStringLiteral("SELECT id,namealt,namemain,producer,filename,image,lengthfilm,"
                                                "yearcreate,formatfilm FROM Films;"),
                                 false);
        while (q.step()) {
            line = QStringLiteral("INSERT INTO /*PREFIX*/KLT_Movies (movie,namealt,namemain,producer,"
                                  "filename,image,lengthfilm,yearcreate,formatfilm ) VALUES (");
            line += QString::number(q.int64(0));
            for (int c = 1; c <= 8; ++c) {
                line += comma;
                appendQuoted(line, c == 6 ? ScriptLengthText(q.value(c)) : q.text(c));
            }
            line += QStringLiteral(");");
            out.line(line);
            ++movies;
            stepped(progress, ++done);
        }
    }

    out.line(QStringLiteral("DELETE FROM /*PREFIX*/KLT_Starring;"));
    {
        // In the order the roles were stored: without the order, SQLite may read them through the index
        // of the actors' names.
        Statement q = db.prepare(QStringLiteral("SELECT idFilms,nameAct FROM Roles ORDER BY rowid;"), false);
        while (q.step()) {
            line = QStringLiteral("INSERT INTO /*PREFIX*/KLT_Starring (movie,actor) VALUES (");
            line += QString::number(q.int64(0));
            line += comma;
            appendQuoted(line, q.text(1));
            line += QStringLiteral(");");
            out.line(line);
            stepped(progress, ++done);
        }
    }

    out.line(QStringLiteral("DELETE FROM /*PREFIX*/KLT_Genres;"));
    {
        QStringList genres;
        Statement names = db.prepare(QStringLiteral("SELECT Name FROM Genres;"), false);
        while (names.step())
            genres << names.text(0);
        // A movie is paired with a genre when the genre's name, matched against the movie's whole genre
        // text as a LIKE pattern of the database, matches: in practice a movie of that one genre. The
        // movies are read once, in the order the catalogue returns them, and the database matches each
        // distinct genre text once per name.
        QList<std::pair<qint64, QString>> movies;
        {
            Statement q = db.prepare(QStringLiteral("SELECT Id, Genres FROM Films WHERE Genres IS NOT NULL;"), false);
            while (q.step())
                movies.append({q.int64(0), q.text(1)});
        }
        const QString like = QStringLiteral("SELECT :name LIKE :pattern");
        for (const QString& genre : genres) {
            QHash<QString, bool> matches;
            for (const auto& [id, pattern] : movies) {
                auto known = matches.constFind(pattern);
                if (known == matches.constEnd()) {
                    Statement m = db.prepare(like);
                    m.bind(1, genre);
                    m.bind(2, pattern);
                    known = matches.insert(pattern, m.step() && m.int64(0) == 1);
                }
                if (!*known)
                    continue;
                line = QStringLiteral("INSERT INTO /*PREFIX*/KLT_Genres (movie,genre) VALUES (");
                line += QString::number(id);
                line += comma;
                appendQuoted(line, genre);
                line += QStringLiteral(");");
                out.line(line);
            }
            stepped(progress, ++done);
        }
    }

    out.line(QStringLiteral("DELETE FROM /*PREFIX*/PN_TextContents WHERE pnt_sect=52;"));
    {
        Statement q = db.prepare(QStringLiteral("SELECT Id,Info,NameMain FROM Films;"), false);
        while (q.step()) {
            line = QStringLiteral("INSERT INTO /*PREFIX*/PN_TextContents ( pnt_page,pnt_sect,pnt_contents,"
                                  "pnt_time,pnt_title ) VALUES (");
            line += QString::number(q.int64(0));
            line += QStringLiteral(",52,");
            appendQuoted(line, funcStr::EscapeText(q.text(1)));
            line += QStringLiteral(",Now(),");
            appendQuoted(line, q.text(2));
            line += QStringLiteral(");");
            out.line(line);
            stepped(progress, ++done);
        }
    }
    progress.checkCancelled();
    out.commit();
    progress.end();
    return movies;
}

} // namespace reelnook
