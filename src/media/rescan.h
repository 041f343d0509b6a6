#pragma once

#include "media/fileidentity.h"
#include "media/infoavi.h"
#include "media/scan.h"
#include "media/volumes.h"

#include <QList>
#include <QString>

namespace reelnook {

class TdmSource;
class TProgress;

// One file or movie of a rescan and what it means for the catalogue.
struct TRescanEntry
{
    enum class Kind {
        Unchanged,  // the movie's file is where the catalogue has it, as it was: not opened
        Moved,      // the movie's file is gone from its folder; the one file of its name and size is elsewhere
        Changed,    // the movie's file has another size or time now: its technical values are read again
        New,        // a file no movie of the disk has: a new movie, as scanning adds it
        Missing,    // a movie whose file was not found
        Unreadable, // a new or changed file the reader could not read (reason says why)
        // A movie whose file was not found in a folder that could not be read: it may well be there.
        // Never deleted, whatever apply says.
        NotLookedAt,
    };

    Kind kind = Kind::Unchanged;
    qint64 movieId = -1; // the movie; -1 for a file no movie has
    QString movie;       // the movie's main title; empty for a new file
    QString path;        // the file now (for a missing movie: where the catalogue has it)
    QString oldPath;     // a moved movie: where the catalogue had it
    QString reason;      // an unreadable file: why, in the interface language
    bool apply = true;   // whether Apply writes this change (a missing movie is deleted only when asked)

    // What the catalogue held for the movie when the rescan read it; Apply refuses a movie that differs.
    QString storedFolder;
    QString storedName;
    qint32 storedSize = 0;
    TFileIdentity storedIdentity; // unknown (size -1) for a movie stored without it

    // The file as the rescan found it (unknown for a missing movie); Apply stores it with the movie.
    TFileIdentity identity;

    // A new, changed or unreadable file: the values Apply writes (folder, name and size always).
    TInfoAvi info;
};

// What a rescan found: every movie of the disk and every file under the folder, each in exactly one
// class. Nothing is written until ApplyRescan.
struct TRescan
{
    qint64 diskId = -1;
    int diskNumber = 0;
    QString diskName;
    QString folder;
    TVolume volume; // the volume that holds folder (Apply stores its identity on the disk)
    QList<TRescanEntry> entries; // the movies in Id order, then the files no movie has in the order found
    bool searchCompleted = false;
    // The folders (and entries) the walk could not look into, with the reason.
    QList<TScanSummary::File> foldersNotRead;

    int count(TRescanEntry::Kind kind) const;
    QList<const TRescanEntry*> of(TRescanEntry::Kind kind) const;
};

// How a rescan went once written, for the status bar and the command-line tool.
struct TRescanApplied
{
    int moved = 0;
    int changed = 0;
    int added = 0;
    int deleted = 0;
    // New files whose description file beside them was not read (path: the .nfo file), or whose
    // picture was not taken; their movies are stored as the video alone gives them.
    QList<TScanSummary::File> descriptionNotRead;
};


// The folder a rescan of the current disk starts from: the folder the disk was last scanned from when it
// is on the mounted volume of the disk's stored UUID or label (else that volume's root), else the root of
// the mounted volume labelled as the disk is named (the wizard's name), else the stored folder or the
// folder that holds all the disk's movies when it is there, else empty.
QString RescanStartFolder(TdmSource& dm, const QList<TVolume>& volumes);

// "Rescan disk": compares the current disk's movies (read for this disk only) with the files the walk of
// ScanDisk finds under folder:
// - a movie whose file the walk found in its folder, or whose file is still at its stored place
//   (looked at without opening it, so a type or folder the walk passed over leaves it alone), is
//   unchanged when it is as it was and changed otherwise;
// - a movie whose file is gone and exactly one file no movie has with its name and size is moved; two
//   or more such files or movies are never guessed at: they stay new and missing;
// - the other files are new and the other movies missing.
// A movie whose file's identity is stored (TFileIdentity) compares by it: its folder and name as bytes,
// its size in bytes and its modification time. One stored without it compares as the text scanning
// stores (cut to their columns), letter case included, and its size in MB; Apply stores the identity
// found for it, unchanged ones included.
// Changed and new files are read on settings.reader (the reader pool unless given); a file the reader
// fails on is unreadable. Saves a pending change of the current disk first and writes nothing else.
// Throws Cancelled when progress is cancelled, Error without a disk or catalogue.
TRescan RescanDisk(TdmSource& dm, const QString& folder, const TScanOptions& options, TProgress& progress,
                   const TScanSettings& settings = {});

// Writes every entry of rescan whose apply is set (unchanged entries write nothing but the identity of a
// file the catalogue did not know exactly, without a backup when that is all): a moved movie gets
// its new folder; a changed one its new technical values and size, the user's own fields kept; a new
// file becomes a movie as scanning adds it, from its description file too (an unreadable one with its
// name, folder and size); a
// missing movie is deleted with its picture. An automatic backup is taken first, then everything goes
// in one transaction. The movies involved are checked again under the write lock: when another program
// changed, deleted or added one of them since the rescan read them, nothing is written and Error says
// so. A cancel while writing takes everything back (Cancelled). The rescan's disk becomes the current
// disk.
TRescanApplied ApplyRescan(TdmSource& dm, const TRescan& rescan, TProgress& progress);

} // namespace reelnook
