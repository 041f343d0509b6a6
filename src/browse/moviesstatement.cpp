/*
 * Builds the all-movies SQL statement from a disk condition, a movie filter and a sort field. The
 * statement is assembled as separate lines: the select, the condition line, the ORDER BY line, and
 * an optional DESC. These lines are joined by line breaks, and MoviesConditionLine reads the
 * second line back, so that layout must hold. The grid field list also serves to map a requested
 * sort name onto a known column.
 */
#include "browse/moviesstatement.h"

namespace reelnook {

QString MoviesSelectLine()
{
    // The LEFT JOIN keeps disks that have no movies, with empty film columns.
    return QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk ");
}

QStringList MoviesStatementLines(const QString& diskCondition, const QString& moviesFilter, const QString& sortField,
                                 bool ascending)
{
    QString condition;
    // For example, "Category = 'A'" and "(Mark = True)" give "Category = 'A' AND ((Mark = True))".
    if (!diskCondition.isEmpty() && !moviesFilter.isEmpty())
        condition = diskCondition + QStringLiteral(" AND (") + moviesFilter + QLatin1Char(')');
    else
        condition = diskCondition.isEmpty() ? moviesFilter : diskCondition;
    QStringList lines{MoviesSelectLine()};
    // The empty line is kept even without a condition, so the condition line is always the second
    // one.
    lines << (condition.isEmpty() ? QString() : QStringLiteral("WHERE ") + condition + QLatin1Char(' '));
    lines << QStringLiteral("ORDER BY ") + sortField + QLatin1Char(' ');
    // The statement has 3 lines when ascending and 4 when descending.
    if (!ascending)
        lines << QStringLiteral("DESC ");
    return lines;
}

QString MoviesStatement(const QString& diskCondition, const QString& moviesFilter, const QString& sortField,
                        bool ascending)
{
    return MoviesStatementLines(diskCondition, moviesFilter, sortField, ascending).join(QLatin1Char('\n'));
}

QString MoviesStatement(const QString& diskCondition, const QString& sortField, bool ascending)
{
    return MoviesStatement(diskCondition, QString(), sortField, ascending);
}

const QStringList& MoviesGridFields()
{
    static const QStringList fields = {
        QStringLiteral("Number"),       QStringLiteral("Name"),         QStringLiteral("NameMain"),
        QStringLiteral("NameAlt"),      QStringLiteral("Genres"),       QStringLiteral("Producer"),
        QStringLiteral("Company"),      QStringLiteral("LengthFilm"),   QStringLiteral("YearCreate"),
        QStringLiteral("PathFile"),     QStringLiteral("FileName"),     QStringLiteral("FileSize"),
        QStringLiteral("QualityVideo"), QStringLiteral("CodecVideo"),   QStringLiteral("BitRateVideo"),
        QStringLiteral("QualityAudio"), QStringLiteral("CodecAudio"),   QStringLiteral("BitRateAudio"),
        QStringLiteral("CountTrack"),   QStringLiteral("Rating"),       QStringLiteral("Mark")};
    return fields;
}

QString MoviesSortField(const QString& name)
{
    // The match ignores case and returns the grid's spelling; for example, "namemain" gives
    // "NameMain".
    for (const QString& f : MoviesGridFields())
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return QString();
}

QString MoviesConditionLine(const QString& statement)
{
    // A statement without a second line yields an empty string.
    return statement.split(QLatin1Char('\n')).value(1);
}

} // namespace reelnook
