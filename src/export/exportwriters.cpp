#include "export/exportwriters.h"

#include "catalogue/sqlite.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "export/exportfields.h"
#include "export/exporttable.h"
#include "webinfo/funcstr.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTime>

#include <xlsxwriter.h>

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
    explicit TextOut(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            throw Error(TR("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(path), m_file.errorString()));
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
        if (!m_file.commit())
            fail();
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    void flush()
    {
        if (m_file.write(m_buffer) != m_buffer.size())
            fail();
        m_buffer.clear();
    }
    [[noreturn]] void fail()
    {
        const QString message =
            TR("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
        m_file.cancelWriting();
        throw Error(message);
    }

    QSaveFile m_file;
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

void WriteExportXlsx(const TExportTable& table, const QList<bool>& numericColumns, const QString& path,
                     TProgress& progress)
{
    progress.begin(TR("Export"), table.ExportRows);
    const QFileInfo target(path);
    // A name of our own beside the target, for the library to write to.
    QTemporaryFile reserved(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".XXXXXX"));
    if (!reserved.open())
        throw Error(TR("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(path), reserved.errorString()));
    const QByteArray temporary = QFile::encodeName(reserved.fileName());
    reserved.close();

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(temporary.constData(), &options);
    if (!workbook)
        throw Error(TR("Cannot write the file %1").arg(QDir::toNativeSeparators(path)));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* marked = workbook_add_format(workbook);
    format_set_pattern(marked, LXW_PATTERN_SOLID);
    format_set_bg_color(marked, LXW_COLOR_YELLOW);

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
                if (number)
                    error = worksheet_write_number(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), double(value), format);
                else
                    error = worksheet_write_string(sheet, lxw_row_t(r - 1), lxw_col_t(c - 1), text.toUtf8().constData(),
                                                   format);
            }
            stepped(progress, r);
        }
        progress.checkCancelled();
    } catch (...) {
        workbook_close(workbook);
        QFile::remove(reserved.fileName());
        throw;
    }
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(reserved.fileName());
        throw Error(TR("Cannot write the file %1: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
    }
    // The workbook gets the permissions of any new file of the user, not those of a temporary one.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.constData(), 0666 & ~mask);
    if (std::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(reserved.fileName());
        throw Error(TR("Cannot write the file %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }
    progress.end();
}

namespace {

// Appends text to line as a quoted value of the script (see ScriptQuoted), in one pass.
void appendQuoted(QString& line, QStringView text)
{
    line += QLatin1Char('\'');
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\')) {
            line += text.mid(from, i + 1 - from);
            line += c;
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
    TextOut out(path);
    qint64 done = 0;
    const QLatin1Char comma(',');
    QString line;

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
