#pragma once

#include "media/readerpool.h"

#include <QString>
#include <QStringList>

#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace reelnook {

class TdmSource;
class TProgress;
class TSettings;

// The choices of the folder dialog: which file types to look for and whether to descend into
// subfolders. Every type is off in a new value; initial() gives the dialog's first states.
struct TScanOptions
{
    bool Avi = false;  // ".avi"
    bool Mpg = false;  // ".mpg"
    bool Mpeg = false; // ".mpeg"
    bool Mp4 = false;  // ".mp4"
    bool Dat = false;  // ".dat"
    bool Vob = false;  // ".vob"
    bool Mkv = false;  // ".mkv"
    bool Mov = false;  // ".mov"
    bool M4v = false;  // ".m4v"
    bool Wmv = false;  // ".wmv"
    bool Webm = false; // ".webm"
    bool Ts = false;   // ".ts"
    bool M2ts = false; // ".m2ts"
    bool Flv = false;  // ".flv"
    bool Gp3 = false;  // ".3gp"
    bool SubDirs = false;

    // One file type: its extension without the dot, lower-case, and its flag.
    struct Type
    {
        const char* extension;
        bool TScanOptions::*flag;
    };
    // Every type the scan knows, in the order extensions() lists them: avi, mpg, mpeg, mp4, dat, vob,
    // mkv, mov, m4v, wmv, webm, ts, m2ts, flv, 3gp.
    static const QList<Type>& types();

    // "*.avi", "*.mpg" and "*.dat", no subfolders.
    static TScanOptions initial();
    // The extensions of the chosen types, lower-case with their dot, in the order of types().
    QStringList extensions() const;
    bool anyType() const;
    // Sets the type of an extension given as "avi", ".AVI" or "*.avi"; false when it is not one of types().
    bool setType(const QString& extension, bool on = true);

    bool operator==(const TScanOptions&) const = default;
};

// How a scan went, for the window and the command-line tool to show. Filled as the scan goes, so
// that after a cancel or an error it tells what was done up to then.
struct TScanSummary
{
    struct File
    {
        QString path;
        QString reason; // why it could not be read, in the interface language; empty otherwise
    };

    int found = 0;   // video files the walk found
    int added = 0;   // movies stored
    int skipped = 0; // files whose name the disk held before the scan
    int diskId = -1; // the disk scanned into (the wizard's new disk)
    int diskNumber = 0;
    QString diskName;
    QList<File> unreadable;      // stored with their name, folder and size only (Unreadable, ReaderStopped)
    QList<File> bitRatesUnknown; // stored without their bit rates, audio track count or sampling details
    QList<File> nameShortened;   // folder or name cut to what its column holds
    // A description file beside a video (path: the .nfo file) that was not read, or whose picture was
    // not taken; the movie is stored as the video alone gives it.
    QList<File> descriptionNotRead;
    // Folders (and entries) the walk could not look into, with the system's reason: what lies below them
    // was not found, which is not the same as not being there.
    QList<File> foldersNotRead;
    bool searchCompleted = false; // the walk went through the whole folder tree
    bool cancelled = false;       // the user cancelled the scan (found, added and skipped say how far it got)
};

// Reads the files a scan found: calls done on the calling thread with each path's index in paths and
// its result, in any order, and returns once every file is done, or early when progress is cancelled
// (the files not yet done are then not reported). TReaderPool::read has this shape.
using TScanReader =
    std::function<void(const QStringList& paths, const std::function<void(int index, const TReadResult& result)>& done,
                       TProgress* progress)>;

// Reads one file after the other on the calling thread with ReadInfoAvi.
TScanReader inProcessReader();
// The result ReadInfoAvi gives for one file, with its status: Unreadable when the path is not a
// readable regular file or the library found no stream in it, BitRatesUnknown when the record is
// Failed, Read otherwise.
TReadResult readInProcess(const QString& path);
// Reads the files on a TReaderPool of that many worker processes (0: one per processor core), made
// when the reader is and shared by its copies.
TScanReader poolReader(int workers = 0);
// The reader a scan uses when it is given none: poolReader(workers) when the reader program is there,
// else inProcessReader().
TScanReader defaultReader(int workers = 0);

// The number of reader processes of a scan as the settings give it: "ReaderProcesses" in the section
// "Scan", a whole number from 0 to 64; 0 (one per processor core) when missing or out of range.
int ScanReaderProcesses(const TSettings& settings);

// How ScanDisk and AddDiskWizard store the movies: the reader of the files, and how many movies one
// transaction stores at most (1: each its own transaction). Whatever the values, the catalogue ends
// up the same.
struct TScanSettings
{
    TScanReader reader; // empty: defaultReader()
    int batchSize = 200;
    // A transaction still open once the next file's data is waited for is committed after this long.
    int batchMilliseconds = 300;
    // Called with a file's path once its movie is committed to the catalogue.
    std::function<void(const QString& path)> stored;
};

// The walk: appends to found the full path of every file of folder whose extension (from its last dot,
// without regard to case) is one of the chosen types; a folder's own files in listing order, then,
// when options.SubDirs, those of each subfolder in listing order. Hidden files are found; hidden
// folders and symbolic links that lead back into the walk are passed over, and folders that cannot be
// listed too (FindVideoFiles reports them). Reports each folder ("Directory of searching:") and the count found ("Files found:") and
// returns at once, with what it found so far, when progress is cancelled. Never throws.
void SearchVideoFiles(const QString& folder, const TScanOptions& options, QStringList& found, TProgress& progress);

// A file the walk found: its path as the file system names it, and as text.
struct TFoundFile
{
    QByteArray bytes;
    QString path;
};

// The walk of SearchVideoFiles, with each file's path also as the bytes the file system holds. Each
// folder or entry that could not be looked into (permissions, an I/O error) is appended to notRead with
// the system's reason.
QList<TFoundFile> FindVideoFiles(const QString& folder, const TScanOptions& options, TProgress& progress,
                                 QList<TScanSummary::File>* notRead = nullptr);

// The paths a reader opens for the files: a name that is not valid text in the file system's encoding
// cannot be opened by its text, so it is read through a link of a plain name to its real bytes, in a
// temporary folder made in links when the first such name is met (removed with it).
QStringList ReadablePaths(const QList<TFoundFile>& files, std::optional<QTemporaryDir>& links);

// A text cut to at most length characters (whole code points); length 0 or less leaves it whole.
QString CutToLength(const QString& text, int length);

// The label of the mounted volume that holds folder, at most 50 characters; empty when it has none.
QString GetVolumeName(const QString& folder);

// The number a new disk of the wizard gets: the first n from 0 that the sorted distinct numbers of the
// Disks table do not hold in their place (0, 1, 2 give 3; 1, 2, 3 give 0; 0, 1, 3 give 2; a
// catalogue without disks gives 1; a null number counts as 0).
int NextDiskNumber(TdmSource& dm);
// The same rule on the sorted distinct numbers (a null QVariant for a null number).
int NextDiskNumber(const QVariantList& sortedNumbers);

// "Scan disk": saves a pending change of the current disk, reads the file names of its movies, walks
// folder and adds to the current disk a movie for every file found whose name (without regard to case)
// the disk did not hold before the scan, in the order found. Files are read on settings.reader while
// the movies are stored on the calling thread. A name or folder longer than its column is stored cut
// and listed in summary.nameShortened. Throws Cancelled when progress is cancelled (the movies stored
// up to then remain) and Error when a movie cannot be stored (the movies before it remain; nothing of
// it is stored).
void ScanDisk(TdmSource& dm, const QString& folder, const TScanOptions& options, TProgress& progress,
              TScanSummary& summary, const TScanSettings& settings = {});

// "Add disk (wizard)": saves a pending change of the current disk, adds a disk named after the volume
// label of folder and numbered by NextDiskNumber (it becomes the current disk), then adds a movie for
// every file found, as ScanDisk without looking at names already present. A cancel or an error after
// the disk was stored leaves the disk.
void AddDiskWizard(TdmSource& dm, const QString& folder, const TScanOptions& options, TProgress& progress,
                   TScanSummary& summary, const TScanSettings& settings = {});

} // namespace reelnook
