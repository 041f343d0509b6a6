#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace reelnook {

class Database;

// Catalogue files on disk: the schema and its version, the template, the Base folder's listing, the
// choice of catalogue at start and the creation of a new one. Opening the tables is TdmSource's.
namespace Catalogues {

constexpr int SchemaVersion = 5;
constexpr int ApplicationId = 1380863793; // "RNK1"
inline const QString Extension = QStringLiteral(".rnk");

// Builds a catalogue with the current schema and the starting reference lists into a new file.
void buildTemplate(const QString& path);

// Why the program can only read the catalogue file at path, as a sentence for the user: it is on
// read-only media, the file is read-only, or its folder is (neither a journal nor a log could be made
// beside it). A file or folder without any write permission counts as read-only even for the
// superuser. Empty when the file can be changed, or does not exist.
QString readOnlyReason(const QString& path);

// Why the file open on db is no catalogue this program reads (not SQLite's, another program's, empty,
// or of a newer version), as a sentence for the user; empty when it is one. Reads only. Throws Error
// when the file cannot be read at all.
QString notReadable(Database& db);

// The schema version of the catalogue open on db (PRAGMA user_version). Reads only.
int versionOf(Database& db);

// What the catalogue open on db lacks of its version's schema (tables, columns, indexes), each as a
// sentence for the user; empty when nothing is missing, or when the file is no catalogue of a version
// this program knows. Reads only.
QStringList schemaProblems(Database& db);

// Sets the connection up for the program (foreign keys), checks that the file is a catalogue and
// brings an older schema up to date, calling beforeUpgrade first (the automatic backup). Throws Error
// with a clear text otherwise. Reads only, unless the schema needs bringing up to date.
void prepareConnection(Database& db, const std::function<void()>& beforeUpgrade = {});
// Switches the catalogue to the write-ahead log. Called once its tables have been read, so that a file
// found damaged while opening is left exactly as it was. Does nothing on a connection for reading only,
// and leaves the journal as it is for now while another program holds the catalogue locked: opening
// for reading never waits for, or demands, the write lock.
void useWriteAheadLog(Database& db);

// Every "*.rnk" file in the Base folder, by name.
QStringList list(const QString& baseFolder);

// The catalogue to open at start: the one named by the "Base" setting when it exists, else the first
// one found, else an empty text.
QString startupChoice(const QString& baseFolder, const QString& baseSetting);

// Why a new catalogue cannot have this name, naming the characters it cannot hold; empty when it can. A
// name holds letters of any alphabet, digits, spaces, "-" and "_", starts with neither a space nor "-",
// does not end with a space, and is not empty ("Домашняя видеотека", "Home Videos", "films_2024").
QString nameProblem(const QString& name);
bool isValidName(const QString& name);

// Copies the template into baseFolder + name + ".rnk". Never replaces an existing file: a name in use
// is refused. Throws Error naming the file and the reason; a partly written file is removed.
QString createFromTemplate(const QString& baseFolder, const QString& name, const QString& templatePath);

} // namespace Catalogues
} // namespace reelnook
