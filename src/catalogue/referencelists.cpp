/*
 * Defines the ten reference lists in tab order and the operations that the list editor and the
 * command-line tool apply to their value columns. A list's index picks its data link from a fixed
 * array in source(), so the order of the lists and the order of that array must match. Each change
 * first requires an open table, then finds a row by its exact text, then inserts or edits it and
 * posts it, and cancels the pending row when storing fails. In this way the table object's rules
 * decide what is kept.
 */
#include "catalogue/referencelists.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"

namespace reelnook {

namespace {

// These column definitions are shared by two lists each.
const TReferenceColumn kName{"Name", TRN("Name"), 200};
const TReferenceColumn kQuality{"Quality", TRN("Quality"), 200};

} // namespace

const QVector<TReferenceList>& ReferenceLists()
{
    // The list is built once, on the first call, as a function-local static.
    static const QVector<TReferenceList> lists = {
        {0, "tsFriends", TRN("Friends"), "grFriends", "friends",
         {{"FIO", TRN("Family name"), 140}, {"Telephone", TRN("Telephone"), 100}, {"Adres", TRN("Address"), 160},
          {"Info", TRN("Comments"), 200}}},
        {1, "tsFirm", TRN("Manufacturer"), "grFirms", "manufacturers", {kName}},
        {2, "tsType", TRN("Types"), "grType", "types", {{"Name", TRN("Type"), 200}, {"Capacity", TRN("Capacity (Mb)"), 100}}},
        {3, "tsCategory", TRN("Categories"), "grCategory", "categories", {{"Name", TRN("Category"), 200}}},
        {4, "tsJanre", TRN("Genres"), "grJanre", "genres", {{"Name", TRN("Genre"), 200}}},
        {5, "tsVideo", TRN("Video codecs"), "grVideo", "video-codecs", {{"Name", TRN("Codec"), 200}}},
        {6, "tsAudio", TRN("Audio codecs"), "grAudio", "audio-codecs", {{"Name", TRN("Codec"), 200}}},
        {7, "tsQualityVideo", TRN("Quality Video"), "grQualityVideo", "video-quality", {kQuality}},
        {8, "tsQualityAudio", TRN("Quality Audio"), "grQualityAudio", "audio-quality", {kQuality}},
        {9, "tsActors", TRN("Actors"), "grActors", "actors",
         {{"Name", TRN("Family name"), 220}, {"BirthDay", TRN("Birthday"), 100}}},
    };
    return lists;
}

TDataSource* TReferenceList::source(TdmSource& dm) const
{
    // Index n picks the nth entry; for example, the genres list, index 4, gets dsJanre.
    TDataSource* const sources[] = {dm.dsFamily, dm.dsFirms, dm.dsType,     dm.dsCategory,  dm.dsJanre,
                                    dm.dsVideo,  dm.dsAudio, dm.dsVQuality, dm.dsAQuality, dm.dsActors};
    return sources[index];
}

TDataSet* TReferenceList::table(TdmSource& dm) const
{
    return source(dm)->dataSet();
}

const TReferenceList& ReferenceListByKey(const QString& key)
{
    QStringList keys;
    for (const TReferenceList& list : ReferenceLists()) {
        // Matching ignores case, so "Genres" finds "genres". The keys are gathered only for the
        // error message below.
        if (key.compare(QLatin1String(list.key), Qt::CaseInsensitive) == 0)
            return list;
        keys << QLatin1String(list.key);
    }
    throw Error(TR("There is no list \"%1\"; the lists are: %2.").arg(key, keys.join(QStringLiteral(", "))));
}

namespace {

TDataSet& openTable(TdmSource& dm, const TReferenceList& list)
{
    TDataSet* t = list.table(dm);
    // An inactive table is taken to mean that no catalogue is open.
    if (!t->isActive())
        throw Error(TR("No catalogue is open."));
    return *t;
}

void requireValue(const QString& value)
{
    if (value.isEmpty())
        throw Error(TR("A list value cannot be empty."));
}

// Moves to the row holding value; throws Error when the list has none.
void locateValue(TDataSet& t, const TReferenceList& list, const QString& value)
{
    // This is a linear scan in the table's own order, so the first row with that text wins. moveTo
    // makes it the current row, which the edit or remove that follows acts on.
    for (int row = 0; row < t.recordCount(); ++row)
        if (t.value(row, list.valueField()).toString() == value) {
            t.moveTo(row);
            return;
        }
    throw Error(TR("\"%1\" is not in the list \"%2\".").arg(value, TR(list.caption)));
}

// Sets the value of the pending row and stores it; a refused value or row is dropped again, so the
// table is left as it was.
void storeOrDrop(TDataSet& t, const TReferenceList& list, const QString& value)
{
    try {
        t.setFieldValue(list.valueField(), value);
        t.post();
    } catch (...) {
        // cancel drops either the pending insert or the pending edit, so the row keeps its former
        // value.
        t.cancel();
        throw;
    }
}

} // namespace

QStringList ReferenceValues(TdmSource& dm, const TReferenceList& list)
{
    return openTable(dm, list).columnValues(list.valueField());
}

void AddReferenceValue(TdmSource& dm, const TReferenceList& list, const QString& value)
{
    requireValue(value);
    TDataSet& t = openTable(dm, list);
    t.checkBrowseMode();
    t.insert();
    storeOrDrop(t, list, value);
}

void RenameReferenceValue(TdmSource& dm, const TReferenceList& list, const QString& from, const QString& to)
{
    // Only the new text is checked for emptiness; the old text only has to be found.
    requireValue(to);
    TDataSet& t = openTable(dm, list);
    t.checkBrowseMode();
    locateValue(t, list, from);
    t.edit();
    storeOrDrop(t, list, to);
}

void DeleteReferenceValue(TdmSource& dm, const TReferenceList& list, const QString& value)
{
    TDataSet& t = openTable(dm, list);
    t.checkBrowseMode();
    locateValue(t, list, value);
    try {
        t.remove();
    } catch (const Abort&) {
        throw Error(TR("\"%1\" is the last value of the list \"%2\" and stays: a catalogue needs one.")
                        .arg(value, TR(list.caption)));
    }
}

} // namespace reelnook
