#include "app/recordtexts.h"

#include "catalogue/datamodule.h"
#include "catalogue/referencelists.h"
#include "common/i18n.h"

namespace reelnook {

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString movieTitle(const TDataSet& movies)
{
    const QString title = movies.fieldText(QStringLiteral("NameMain"));
    return title.isEmpty() ? TR("(no title)") : quoted(title);
}

} // namespace

QString DiskCaption(const TDataSet& disks)
{
    const QString number = disks.fieldText(QStringLiteral("Number"));
    const QString name = disks.fieldText(QStringLiteral("Name"));
    if (name.isEmpty())
        return number;
    return number.isEmpty() ? quoted(name) : number + QLatin1Char(' ') + quoted(name);
}

QString DeleteQuestion(TdmSource& dm, const TDataSet& ds)
{
    if (&ds == dm.tbDisks) {
        // The movies of the disk are those of the current disk's list.
        const TDataSet* movies = dm.tbMovies;
        const int count = movies->isActive() ? movies->recordCount() : 0;
        if (count == 0)
            return TR("Delete disk %1?").arg(DiskCaption(ds));
        if (count == 1)
            return TR("Delete disk %1 and its movie %2?").arg(DiskCaption(ds), movieTitle(*movies));
        return TR("Delete disk %1 and its %2 movies?").arg(DiskCaption(ds)).arg(count);
    }
    if (&ds == dm.tbMovies)
        return TR("Delete the movie %1?").arg(movieTitle(ds));
    if (&ds == dm.tbRoles)
        return TR("Delete the actor %1 from the movie %2?")
            .arg(quoted(ds.fieldText(QStringLiteral("NameAct"))), movieTitle(*dm.tbMovies));
    for (const TReferenceList& list : ReferenceLists())
        if (list.table(dm) == &ds)
            return TR("Delete %1 from the list \"%2\"?")
                .arg(quoted(ds.fieldText(list.valueField())), TR(list.caption));
    return TR("Delete record?");
}

} // namespace reelnook
