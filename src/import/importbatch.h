#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace reelnook {

class TdmSource;
class TProgress;

// Bringing in a collection described elsewhere (another cataloguer's file, a table): the readers turn
// their file into a batch of movies, and ApplyImport stores a batch in the open catalogue.
namespace import {

struct TImportActor
{
    QString name;
    QString role;
};

// One movie as a file describes it. Empty texts and missing numbers: the file does not say.
struct TImportMovie
{
    // How the summary names the entry: "entry 12", "line 5"; its title is added when it has one.
    QString entry;
    // Why the reader could not take the entry (a year that is not a number, say); such an entry is
    // skipped with this reason. Empty for an entry that was read.
    QString problem;

    // The disk the movie goes on: by name (a disk of that name is made when the catalogue has none),
    // else by number (the catalogue must have it); neither: the import's own disk.
    QString diskName;
    std::optional<int> diskNumber;
    // The entry is a physical item of its own: it becomes a new disk named diskName, whatever disks
    // the catalogue has by that name.
    bool diskOfItsOwn = false;
    // The disk's type (the medium) when the import makes the disk; added to the Types list when missing.
    QString diskType;

    QString title;
    QString originalTitle;
    std::optional<int> year;
    QStringList genres;
    QString director;
    QString studio;
    QList<TImportActor> actors; // in their order; two with one name are two roles
    QString plot;
    int minutes = 0; // running time
    std::optional<int> rating; // on the catalogue's scale (whole numbers, -99 to 99)
    bool mark = false;
    QString fileName;
    QString directory;
    std::optional<qint64> fileSizeMb;
    // The picture, as the batch's picture reader knows it; empty for none.
    QString picture;

    // The disk is lent to this friend since loanDate (an open loan of the file).
    QString borrower;
    QDate loanDate;
};

// A picture read from the imported file: its bytes, or why there are none.
struct TImportPicture
{
    QByteArray bytes;
    QString problem;
};

// What a reader made of its file.
struct TImportBatch
{
    QList<TImportMovie> movies;
    // The disk of the movies whose entry names none, when the import is given no disk: made when the
    // catalogue has no disk of that name (the collection's own title, or the file's name).
    QString defaultDiskName;
    // Reads a picture that a movie names; unset when the file holds none.
    std::function<TImportPicture(const QString& picture)> readPicture;
};

struct TImportOptions
{
    // The disk every movie goes on, whatever its entry says; 0: as the entries say.
    qint64 diskId = 0;
    // Everything is checked and counted as for a real import, and nothing is kept.
    bool dryRun = false;
};

// What an import did (or, for a dry run, would do).
struct TImportSummary
{
    struct Entry
    {
        QString entry; // as TImportMovie::entry, with the title
        QString reason;
    };
    int movies = 0;
    int disks = 0;      // disks made
    int actors = 0;     // names added to the Actors list
    int genres = 0;     // names added to the Genres list
    int friends = 0;    // names added to the Friends list
    int loans = 0;      // disks that became lent
    int pictures = 0;   // pictures copied into the pictures folder
    QList<Entry> skipped; // entries not imported, with the reason
    QList<Entry> notes;   // entries imported without part of what they describe, with the reason
    bool dryRun = false;
    // The first movie imported and its disk, 0 when none was.
    qint64 firstMovieId = 0;
    qint64 firstDiskId = 0;
    // The automatic backup taken before the import; empty when none was (dry run, backups off).
    QString backup;
};

// The editor's checks on one movie, before anything of it is written: why the entry is refused (its
// problem, a text longer than its column, a year, rating, running time or size the catalogue cannot
// hold, no title), empty when it may be stored.
QString CheckEntry(TdmSource& dm, const TImportMovie& movie);

// Stores the batch in the open catalogue as one transaction, after the automatic backup. Each movie
// is checked by the editor's rules first: a text longer than its column, a year, rating, running time
// or disk number the catalogue cannot hold skip the entry with the reason; nothing is cut. A disk named
// by an entry and not in the catalogue is made, numbered as the add-disk wizard numbers; genres, actors
// and borrowers missing from their lists are added; a loan makes a disk that nobody has lent out; a
// picture is copied into the pictures folder. A cancel (Cancelled) or an error writes nothing, not even
// a picture. The table objects are read again afterwards. Throws Error when no catalogue is open, it can
// only be read or the disk of options is not in it.
TImportSummary ApplyImport(TdmSource& dm, const TImportBatch& batch, const TImportOptions& options, TProgress& progress);

// How the summary names an entry: its label, and its title in quotes when it has one.
QString EntryCaption(const TImportMovie& movie);

// The summary as lines of text in the interface language (the window's summary and the command-line
// tool print the same): the counts (after a line saying that nothing was written, for a dry run), then
// the entries skipped and those imported in part, each with its reason.
QStringList SummaryCountLines(const TImportSummary& summary);
QStringList SummaryEntryLines(const TImportSummary& summary);

} // namespace import

} // namespace reelnook
