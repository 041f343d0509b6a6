#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace reelnook {

class TdmSource;
class TDataSet;
class TDataSource;

// One column of a reference list as the list editor shows it.
struct TReferenceColumn
{
    const char* field;
    const char* title; // English, marked with TRN(); shown in the interface language
    int width;         // 96-dpi pixels
};

// One of the ten reference lists of a catalogue: the friends who borrow disks, the manufacturers,
// disk types and categories, genres, video and audio codecs, video and audio quality grades, actors.
// Disks, movies and roles store the chosen value as text: renaming a value renames it in every row
// that holds it, in the same transaction (the data module's rule; a movie's genre list excepted);
// deleting a value changes no record.
struct TReferenceList
{
    int index;          // the tab of the list editor
    const char* tab;    // its tab's name, "tsFriends"
    const char* caption; // its tab's caption (TRN)
    const char* grid;   // its grid's name, "grFriends"
    const char* key;    // the name reelnook-cli knows it by, "friends"
    QVector<TReferenceColumn> columns; // the first is the list's value

    QString valueField() const { return QLatin1String(columns.first().field); }
    // The data link and the table object of this list in the data module.
    TDataSource* source(TdmSource& dm) const;
    TDataSet* table(TdmSource& dm) const;
};

// The ten lists in the editor's tab order.
const QVector<TReferenceList>& ReferenceLists();
// The list reelnook-cli names key ("friends", "genres" ...); throws Error naming the known keys.
const TReferenceList& ReferenceListByKey(const QString& key);

// Operations on a list's value column through its table object, so the catalogue's rules apply (the
// last type and the last category stay; a value longer than its column is refused naming the value
// and the column). Each is one transaction. A value is found by its exact text; several rows with the
// same text: the first in the list's order.
QStringList ReferenceValues(TdmSource& dm, const TReferenceList& list);
void AddReferenceValue(TdmSource& dm, const TReferenceList& list, const QString& value);
void RenameReferenceValue(TdmSource& dm, const TReferenceList& list, const QString& from, const QString& to);
// Throws Error when the rules keep the row (the last type or category).
void DeleteReferenceValue(TdmSource& dm, const TReferenceList& list, const QString& value);

} // namespace reelnook
