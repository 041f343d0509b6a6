/*
 * Builds the texts that name a disk and ask before a delete, from the fields of the current row.
 * DeleteQuestion chooses its wording by which data module table ds is, checked in order: disks,
 * movies, roles, then each reference list, then a generic question.
 */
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
    // Example: number 12 with name Summer gives 12 "Summer"; the name alone gives "Summer"; the
    // number alone gives 12; neither gives an empty string.
    return number.isEmpty() ? quoted(name) : number + QLatin1Char(' ') + quoted(name);
}

QString DeleteQuestion(TdmSource& dm, const TDataSet& ds)
{
    // A disk's question counts its movies in the catalogue (the data module asks it again under the
    // delete's lock).
    if (&ds == dm.tbDisks && dm.tbDisks->deleteQuestion)
        return dm.tbDisks->deleteQuestion(*dm.tbDisks);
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
