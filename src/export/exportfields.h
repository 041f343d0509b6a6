#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace reelnook {

// One field the export dialog offers: its code in the stored column order ("FieldExport"), its caption
// (English, shown translated; also the column heading) and the column expression it selects.
class TBaseField
{
public:
    QChar Code;
    const char* Caption;
    QString FieldName;
};

// The 31 fields in the order the dialog lists them as available; "Movie - Title" comes last.
const QList<TBaseField>& ExportFields();
// The field with this code, or nullptr.
const TBaseField* ExportField(QChar code);
// The code of "Movie - Title", which every export holds, and of "Movie - Actors", whose column is
// replaced by the movie's actors.
constexpr char16_t kTitleCode = u'0';
constexpr char16_t kActorsCode = u'm';
constexpr char16_t kMarkCode = u'2';

// A sort key of the export (cbSort): its caption and the expression that orders the rows.
struct TExportSortKey
{
    const char* Caption;
    QString Expression;
};
// The ten keys in the order of cbSort. "Year" orders by Films.Company and "Production" by
// Films.YearCreate: the two are crossed, as the program has always had them.
const QList<TExportSortKey>& ExportSortKeys();
// The ORDER BY expression of a key; any index outside the list sorts by the title.
QString ExportSortExpression(int index);
constexpr int kDefaultExportSort = 3;

// The two lists of the export dialog as field codes.
struct TExportLists
{
    QString available;
    QString exported;
};
// The lists for a stored "FieldExport": the fields other than the title available in their order; the
// title available at the end when the stored codes hold it and exported otherwise; then each stored code
// in turn moved from the available list to the end of the exported one (unknown or repeated codes are
// passed over). Empty codes give the title alone.
TExportLists FillExportLists(const QString& fieldExport);

// The exported codes for a request given from outside (the command-line tool): the stored codes' lists,
// then the export list; throws Error naming an unknown code.
QString ExportCodesChecked(const QString& codes);

} // namespace reelnook
