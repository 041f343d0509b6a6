#include "browse/moviesstatement.h"

#include <QStringList>

namespace reelnook {

QString MoviesStatement(const QString& diskCondition, const QString& sortField, bool ascending)
{
    // Four lines: the select, the condition line (empty without a condition), the order, and "DESC "
    // only for a descending order.
    QStringList lines{QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk ")};
    lines << (diskCondition.isEmpty() ? QString() : QStringLiteral("WHERE ") + diskCondition + QLatin1Char(' '));
    lines << QStringLiteral("ORDER BY ") + sortField + QLatin1Char(' ');
    if (!ascending)
        lines << QStringLiteral("DESC ");
    return lines.join(QLatin1Char('\n'));
}

} // namespace reelnook
