#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <thread>

namespace reelnook {

class TProgress;
class TSettings;

// Backups of catalogues and the check of a catalogue file. A backup is a copy made through SQLite's
// online backup interface on a connection of its own (never a copy of the file's bytes, which could
// catch a catalogue in the middle of a write), kept in the Backups folder beside the catalogue as
// "<name>-<date>-<time>.rnk". Every function opens its own connections, so it may run on any thread.
namespace Backups {

constexpr int DefaultKeep = 10;

// How many backups of a catalogue are kept: "Keep" in the section "Backups", 1 to 1000; DefaultKeep
// when missing or out of range.
int keepCount(const TSettings& settings);

// The Backups folder of a catalogue: "Backups/" in the folder that holds it. Not created here.
QString folderFor(const QString& cataloguePath);

// PRAGMA quick_check (or, with full, integrity_check) of the file on a connection of its own. Empty
// when the file passes; otherwise what was found wrong, at most ten lines. With a progress, the window
// keeps answering while the check runs, and a cancel stops it by throwing Cancelled.
QString check(const QString& path, bool full = false, TProgress* progress = nullptr);

// Whether a file may be put in the place of a catalogue: it is a catalogue of a version this program
// reads (not another SQLite file, not an empty one, not of a newer version) and passes the full
// integrity check (an index that disagrees with its table fails it). Empty when it may; otherwise why
// not. Reads only.
QString checkRestorable(const QString& path, TProgress* progress = nullptr);

// One backup of a catalogue as the Backups folder holds it.
struct Entry
{
    QString path;
    QDateTime taken; // from the file name, local time
    qint64 size = 0;
    int disks = -1; // -1 when the backup cannot be read
    int movies = -1;
    QString problems; // why it cannot be restored (checkRestorable()); empty when it can
};

// Copies the catalogue at cataloguePath into a new backup in folder (folderFor() when empty; created
// when missing), checks the copy (the full integrity check) and keeps the newest `keep` backups of the catalogue. The copy is
// written under a temporary name and renamed into place once it is complete and has passed its check,
// so a folder that cannot be written, a full disk or a kill leaves no backup that is not whole. With
// verify false the copy is kept even when it fails its check (the copy of a damaged catalogue that is
// about to be replaced). Returns the backup's path; throws Error saying why no backup was made. A
// progress shows the copy and the check page by page; its cancel throws Cancelled and leaves no copy.
// The copy holds the catalogue as the last commit left it: a caller that holds the write lock on
// another connection gets exactly what that connection sees.
QString take(const QString& cataloguePath, int keep, const QString& folder = {}, bool verify = true,
             TProgress* progress = nullptr);

// Copies the catalogue at cataloguePath into target (a new file in a private folder) through the backup
// interface, on a connection that only reads: nothing of the catalogue, its journal or its folder is
// written. For work that must not change the catalogue itself (a dry run, reading an older version).
// Throws Error.
void copyPrivately(const QString& cataloguePath, const QString& target);

// The backups of the catalogue in folder (folderFor() when empty), newest first, with their disk and
// movie counts and whether each can be restored (each is checked in full, the progress shows it).
QList<Entry> list(const QString& cataloguePath, const QString& folder = {}, TProgress* progress = nullptr);
// The picture names (Films.Image) that the catalogue at path holds, read on a connection that only
// reads; empty when it cannot be read.
QSet<QString> pictureNames(const QString& path);
// The picture names that the kept backups of the catalogue hold (folder: folderFor() when empty). A
// picture file is kept while any of them names it: a restored backup shows the picture it had.
QSet<QString> picturesOfBackups(const QString& cataloguePath, const QString& folder = {});

// When the backup at path was taken: the time its name holds, else the file's modification time.
QDateTime takenAt(const QString& backupPath);

// The newest backup that can be restored (checkRestorable()); empty when there is none.
QString newestGood(const QString& cataloguePath, const QString& folder = {});
// Whether a backup of the catalogue was taken today (local time).
bool takenToday(const QString& cataloguePath, const QString& folder = {});
// Removes all but the newest `keep` backups of the catalogue.
void rotate(const QString& cataloguePath, int keep, const QString& folder = {});

// Puts the backup's contents into the catalogue. The catalogue as it is now is kept as a backup first,
// so the restore can itself be undone; then the backup is copied into it through the backup interface
// (a catalogue too damaged for that is replaced as a file). The program must not have the catalogue
// open. A file that checkRestorable() refuses is refused with its reason before anything is changed.
// Returns the path of the backup of the catalogue as it was; throws Error. A progress shows each step;
// a cancel (Cancelled) leaves the catalogue as it was.
QString restore(const QString& cataloguePath, const QString& backupPath, int keep, const QString& folder = {},
                TProgress* progress = nullptr);

} // namespace Backups

// The check of a catalogue that was just opened, and its daily backup, on a thread and connections of
// their own, so that the window shows at once. finished() comes on the thread of the object.
class TCatalogueCheck : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        QString path;
        QString problems;     // empty when the catalogue passed
        QString newestGood;   // when it failed: the newest backup that passes, if any
        QString backupError;  // the daily backup could not be made
        QString backupTaken;  // the daily backup's path
    };

    explicit TCatalogueCheck(QObject* parent = nullptr);
    ~TCatalogueCheck() override;

    // Checks the catalogue; when it passes and no backup of it was taken today, takes one (keeping the
    // newest keep). keep 0 takes no backup. A check still running is waited for first.
    void start(const QString& cataloguePath, int keep, const QString& folder = {});
    // Waits until the check running now is over (its result still comes through finished()).
    void wait();
    bool isRunning() const { return m_running; }

signals:
    void finished(const reelnook::TCatalogueCheck::Result& result);

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace reelnook

Q_DECLARE_METATYPE(reelnook::TCatalogueCheck::Result)
