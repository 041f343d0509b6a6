/*
 * Turns an export request into a table of strings. ExportQuery builds the SELECT from the field
 * codes, the condition and the sort key; BuildExportTable runs it, formats each cell by the kind
 * of its field and reports progress. The first row of ExportData is always the heading row, with
 * empty captions when headings are off. Running times and loan dates are formatted in the given
 * locale, marks as True/False, and each actors cell is filled by a second query for that movie.
 */
#include "export/exporttable.h"

#include "catalogue/sqlite.h"
#include "common/i18n.h"
#include "common/progress.h"
#include "export/exportfields.h"

#include <QDateTime>
#include <QTime>

namespace reelnook {

namespace {

enum class CellKind { Plain, Length, LoanDate, Mark, Actors };

CellKind kindOf(QChar code)
{
    // Only these four codes get special formatting; every other field is copied as text.
    switch (code.unicode()) {
    case u'p':
        return CellKind::Length;
    case u'h':
        return CellKind::LoanDate;
    case kMarkCode:
        return CellKind::Mark;
    case kActorsCode:
        return CellKind::Actors;
    default:
        return CellKind::Plain;
    }
}

// How often the progress hears of the rows.
constexpr int kProgressEvery = 256;

} // namespace

QString ExportQuery(const QString& codes, const QString& conditionLine, int sortIndex)
{
    // Codes with no field are left out, so the selected columns line up with BuildExportTable's
    // fields list, which skips the same codes.
    QStringList names;
    for (QChar c : codes)
        if (const TBaseField* f = ExportField(c))
            names << f->FieldName;
    QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM disks LEFT JOIN films ON disks.id=films.iddisk ");
    // The condition is added only when it contains "WHERE", matched case-sensitively; otherwise
    // every row of the join is exported. BuildExportTable's count query applies the same rule, so
    // the progress total matches the rows.
    if (conditionLine.contains(QLatin1String("WHERE")))
        sql += QLatin1Char('\n') + conditionLine;
    sql += QStringLiteral("\nORDER BY ") + ExportSortExpression(sortIndex);
    return sql;
}

QString LongTimeFormat(const QLocale& locale)
{
    // The zone ("t") means nothing for a running time; the rest of the format stays as the user has it.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        // The quote toggles before the test, so a 't' inside quoted literal text is kept. E.g.
        // "HH:mm:ss t" becomes "HH:mm:ss ", trimmed to "HH:mm:ss".
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

QString LengthCellText(const QVariant& stored, const QLocale& locale)
{
    if (stored.isNull())
        return {};
    const QTime time = QTime::fromString(stored.toString(), QStringLiteral("HH:mm:ss"));
    // A null, unparsable or zero length gives an empty cell; e.g. "01:35:00" is shown in the
    // locale's long time format without the zone.
    if (!time.isValid() || time.msecsSinceStartOfDay() == 0)
        return {};
    return locale.toString(time, LongTimeFormat(locale));
}

QString LoanDateCellText(const QVariant& stored, const QLocale& locale)
{
    if (stored.isNull())
        return {};
    const QDateTime at = QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text that does not parse is exported unchanged rather than dropped.
    if (!at.isValid())
        return stored.toString();
    QString text = locale.toString(at.date(), QLocale::ShortFormat);
    // A time of exactly 00:00:00 shows the date alone.
    if (at.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(at.time(), LongTimeFormat(locale));
    return text;
}

TExportTable BuildExportTable(Database& db, const TExportRequest& request, TProgress& progress, const QLocale& locale)
{
    QList<const TBaseField*> fields;
    for (QChar c : request.codes)
        if (const TBaseField* f = ExportField(c))
            fields << f;

    TExportTable table;
    table.ExportCols = int(fields.size());
    QList<CellKind> kinds;
    QStringList headings;
    for (int i = 0; i < fields.size(); ++i) {
        kinds << kindOf(fields[i]->Code);
        headings << (request.headings ? TR(fields[i]->Caption) : QString());
        // MarkColumn is an index into the output columns, which skip unknown codes, not into
        // request.codes.
        if (fields[i]->Code == kMarkCode)
            table.MarkColumn = i;
    }

    const QString condition =
        request.conditionLine.contains(QLatin1String("WHERE")) ? request.conditionLine : QString();
    {
        // count(*) counts join rows, a disk without movies counting once, and becomes the progress
        // total; count(films.id) counts only the rows that have a movie.
        Statement count = db.prepare(QStringLiteral("SELECT count(*), count(films.id) FROM disks LEFT JOIN films ON "
                                                    "disks.id=films.iddisk ") +
                                         condition,
                                     false);
        const bool counted = count.step();
        progress.begin(TR("Export"), counted ? count.int64(0) : 0);
        table.MovieRows = counted ? int(count.int64(1)) : 0;
    }

    Statement query = db.prepare(ExportQuery(request.codes, request.conditionLine, request.sortIndex), false);
    // The roles of one movie in the order they were stored (the statement is kept prepared).
    const QString rolesSql = QStringLiteral("SELECT NameAct FROM Roles WHERE Roles.IDFilms = :Id ORDER BY Roles.rowid");

    table.ExportData << headings;
    qint64 rows = 0;
    while (query.step()) {
        QStringList cells;
        cells.reserve(fields.size());
        for (int c = 0; c < fields.size(); ++c) {
            switch (kinds[c]) {
            case CellKind::Plain:
                cells << query.text(c);
                break;
            case CellKind::Length:
                cells << LengthCellText(query.value(c), locale);
                break;
            case CellKind::LoanDate:
                cells << LoanDateCellText(query.value(c), locale);
                break;
            case CellKind::Mark:
                cells << (query.isNull(c)  ? QString()
                          : query.int64(c) ? QStringLiteral("True")
                                           : QStringLiteral("False"));
                break;
            // The Actors column selects Films.Id. A null id (a disk with no movie) gives an empty
            // cell; otherwise the cell holds the movie's role names joined with ", ".
            case CellKind::Actors: {
                QStringList names;
                if (!query.isNull(c)) {
                    Statement roles = db.prepare(rolesSql);
                    roles.bind(1, query.int64(c));
                    while (roles.step())
                        names << roles.text(0);
                }
                cells << names.join(QStringLiteral(", "));
                break;
            }
            }
        }
        table.ExportData << cells;
        // The cancel check and the position update run only every 256 rows, to keep the cost per
        // row low.
        if (++rows % kProgressEvery == 0) {
            progress.checkCancelled();
            progress.step(rows);
        }
    }
    // Catches a cancel during the last partial batch; when this throws, end() below is not
    // reached.
    progress.checkCancelled();
    // ExportRows counts the heading row too, so it is one more than the number of data rows.
    table.ExportRows = int(table.ExportData.size());
    progress.end();
    return table;
}

} // namespace reelnook
