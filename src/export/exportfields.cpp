/*
 * Holds the fixed tables of export fields and sort keys, each built once on first use, and turns a
 * stored string of field codes into the export dialog's two lists. ExportField looks a code up in
 * the field table, and FillExportLists orders the codes. ExportCodesChecked rejects unknown codes
 * first and then goes through FillExportLists, so a request from outside gets the same title rule
 * and the same dropping of repeats as the dialog.
 */
#include "export/exportfields.h"

#include "common/errors.h"
#include "common/i18n.h"

namespace reelnook {

const QList<TBaseField>& ExportFields()
{
    // The available list follows this order, not the order of the codes: 'w' comes before 'v', and
    // '3' (file size) sits after the filename. Captions are stored untranslated and translated
    // where they are shown.
    static const QList<TBaseField> fields{
        {u'a', TRN("Disks - Number"), QStringLiteral("Disks.Number")},
        {u'b', TRN("Disks - Name"), QStringLiteral("Disks.Name")},
        {u'c', TRN("Disks - Category"), QStringLiteral("Disks.Category")},
        {u'd', TRN("Disks - Type"), QStringLiteral("Disks.TypeDisk")},
        {u'e', TRN("Disks - Disks-Maker"), QStringLiteral("Disks.Firm")},
        {u'f', TRN("Disks - Label"), QStringLiteral("Disks.Label")},
        {u'g', TRN("Disks - Loan"), QStringLiteral("Disks.Family")},
        {u'h', TRN("Disks - Date of Loan"), QStringLiteral("Disks.DateofLoan")},
        {u'i', TRN("Movie - Original Title"), QStringLiteral("Films.NameAlt")},
        {u'j', TRN("Movie - Genres"), QStringLiteral("Films.Genres")},
        {u'k', TRN("Movie - Country"), QStringLiteral("Films.Company")},
        {u'l', TRN("Movie - Director"), QStringLiteral("Films.Producer")},
        {u'm', TRN("Movie - Actors"), QStringLiteral("Films.Id")},
        {u'n', TRN("Movie - Year"), QStringLiteral("Films.YearCreate")},
        {u'o', TRN("Movie - Resolution"), QStringLiteral("Films.FormatFilm")},
        {u'p', TRN("Movie - Length"), QStringLiteral("Films.LengthFilm")},
        {u'q', TRN("Movie - Directory"), QStringLiteral("Films.PathFile")},
        {u'r', TRN("Movie - Filename"), QStringLiteral("Films.FileName")},
        {u'3', TRN("Movie - FileSize"), QStringLiteral("Films.FileSize")},
        {u's', TRN("Movie - Video Codec"), QStringLiteral("Films.CodecVideo")},
        {u't', TRN("Movie - Audio Codec"), QStringLiteral("Films.CodecAudio")},
        {u'u', TRN("Movie - Video Quality"), QStringLiteral("Films.QualityVideo")},
        {u'w', TRN("Movie - Audio Quality"), QStringLiteral("Films.QualityAudio")},
        {u'v', TRN("Movie - Video Bitrate"), QStringLiteral("Films.BitRateVideo")},
        {u'x', TRN("Movie - Audio Bitrate"), QStringLiteral("Films.BitRateAudio")},
        {u'y', TRN("Movie - Audio Tracks"), QStringLiteral("Films.CountTrack")},
        {u'z', TRN("Movie - Rating"), QStringLiteral("Films.Rating")},
        {u'1', TRN("Movie - Description"), QStringLiteral("Films.Info")},
        {u'2', TRN("Movie - Mark"), QStringLiteral("Films.Mark")},
        {u'4', TRN("Movie - Image name"), QStringLiteral("Films.Image")},
        {u'0', TRN("Movie - Title"), QStringLiteral("Films.NameMain")},
    };
    return fields;
}

const TBaseField* ExportField(QChar code)
{
    // A linear search over the table; the first match wins.
    for (const TBaseField& f : ExportFields())
        if (f.Code == code)
            return &f;
    return nullptr;
}

const QList<TExportSortKey>& ExportSortKeys()
{
    static const QList<TExportSortKey> keys{
        {TRN("Number Disk "), QStringLiteral("Disks.Number")},
        {TRN("Name Disk"), QStringLiteral("Disks.Name")},
        {TRN("Category"), QStringLiteral("Disks.Category")},
        {TRN("Movie Title"), QStringLiteral("Films.NameMain")},
        {TRN("Movie original Title"), QStringLiteral("Films.NameAlt")},
        {TRN("Genres"), QStringLiteral("Films.Genres")},
        {TRN("Year"), QStringLiteral("Films.Company")},
        {TRN("Production"), QStringLiteral("Films.YearCreate")},
        {TRN("Length"), QStringLiteral("Films.LengthFilm")},
        {TRN("Rating"), QStringLiteral("Films.Rating")},
    };
    return keys;
}

QString ExportSortExpression(int index)
{
    const auto& keys = ExportSortKeys();
    // E.g. index -1 or 10 both give "Films.NameMain", the same expression that kDefaultExportSort
    // (3) picks from inside the list.
    return index >= 0 && index < keys.size() ? keys[index].Expression : QStringLiteral("Films.NameMain");
}

TExportLists FillExportLists(const QString& fieldExport)
{
    TExportLists lists;
    for (const TBaseField& f : ExportFields())
        if (f.Code != kTitleCode)
            lists.available += f.Code;
    // When the stored codes hold the title, it goes to the available list so that the loop below
    // moves it to the exported list at its stored position; otherwise it heads the exported list.
    // E.g. "ab" gives exported "0ab", "b0a" gives "b0a", and "" gives "0".
    if (fieldExport.contains(kTitleCode))
        lists.available += kTitleCode;
    else
        lists.exported += kTitleCode;
    for (QChar c : fieldExport) {
        // A code that is not in the available list, being unknown or already moved, is skipped, so
        // "aa" exports 'a' once.
        const qsizetype at = lists.available.indexOf(c);
        if (at < 0)
            continue;
        lists.available.remove(at, 1);
        lists.exported += c;
    }
    return lists;
}

QString ExportCodesChecked(const QString& codes)
{
    // Every code is checked before any list is built, so one unknown code fails the whole request;
    // repeats are still dropped by FillExportLists.
    for (QChar c : codes)
        if (!ExportField(c))
            throw Error(QStringLiteral("\"%1\" is not the code of an export field").arg(c));
    return FillExportLists(codes).exported;
}

} // namespace reelnook
