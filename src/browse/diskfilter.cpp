#include "browse/diskfilter.h"

#include "catalogue/sqlite.h"

#include <QStringList>

namespace reelnook {

QString BuildDiskFilter(const DiskFilterState& s, const QString& word)
{
    QString c = s.byCategory ? QStringLiteral("Category = ") + quotedStr(s.category) : QString();
    QString t = s.byType ? QStringLiteral("TypeDisk = ") + quotedStr(s.type) : QString();
    QString p;
    if (s.byPresence)
        p = s.givenOut ? QStringLiteral("Family <>''") : QStringLiteral("Family ") + word + QStringLiteral(" NULL");
    // Two conditions keep the order category, type, presence; all three put presence in the middle.
    QStringList parts;
    const QString order[] = {c, t, p};
    for (const QString& part : order)
        if (!part.isEmpty())
            parts << part;
    if (parts.size() == 3)
        parts = QStringList{c, p, t};
    return parts.join(QStringLiteral(" AND "));
}

} // namespace reelnook
