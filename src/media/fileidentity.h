#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace reelnook {

class Database;

// A video file exactly as the file system knows it, without opening it: its folder and name as the
// bytes the file system holds (which need not be valid text), its size in bytes and its modification
// time. The catalogue keeps it for each movie read from a file (table FilmFiles), so that a rescan
// tells an unchanged file from one changed by a single byte or a new time, and two names that differ
// only in bytes that are not text are two files.
struct TFileIdentity
{
    QByteArray folder;   // with its closing '/'
    QByteArray name;
    qint64 size = -1;    // bytes; -1 while not known
    qint64 modified = 0; // nanoseconds since 1970-01-01 UTC

    bool isKnown() const { return size >= 0; }
    QByteArray path() const { return folder + name; }
    // The same file unchanged: the same place, size and time.
    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the regular file at path (bytes, as the file system names it); nothing when there is
// no regular file there. Follows a symbolic link to its file.
std::optional<TFileIdentity> IdentifyFile(const QByteArray& path);

// The size of a file as the catalogue's FileSize column stores it: MiB, rounded, a half to even.
qint32 SizeInMebibytes(qint64 bytes);

// A file's size as shown to the user: "%1 MB" as the FileSize column stores it, and a file under 1 MB
// in KB ("%1 KB"), so that a small file never shows "0 MB". With bytes unknown (-1), the stored MB,
// "< 1 MB" for 0.
QString SizeText(qint64 bytes, qint32 storedMebibytes = 0);

namespace FileIdentities {

// The stored identities of the movies of a disk, by movie Id: only those that still describe their
// movie's row, that is whose folder and name read as text (cut to their columns) are the row's PathFile
// and FileName. A movie whose folder or name the user retyped, or one stored before the catalogue kept
// identities, has none.
QHash<qint64, TFileIdentity> ofDisk(Database& db, qint64 diskId);
// The same for one movie; unknown (size -1) when it has none.
TFileIdentity ofMovie(Database& db, qint64 movieId);
// Stores (or replaces) the identity of a movie's file.
void store(Database& db, qint64 movieId, const TFileIdentity& identity);

} // namespace FileIdentities
} // namespace reelnook
