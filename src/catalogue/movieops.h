#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace reelnook {

class TdmSource;

// Operations on the current movie shared by the movie editor and the command-line tool.

// What "Add actor" did.
struct AddActorResult
{
    bool actorAdded = false; // the name was new to the Actors list
    bool roleAdded = false;  // the current movie got a role for the actor
};

// "Add actor": saves a pending change of the current movie (a new movie gets its Id), adds the name to
// Actors unless it is there, and gives the current movie a role for it unless the movie already has
// one. Blanks around the name are dropped; an empty name does nothing. When the current disk has no
// movie the actor is still added, and an Error says that no role could be given.
AddActorResult AddActor(TdmSource& dm, const QString& name);

// Saves the current movie when it is being edited or is new, so that a new movie has its Id.
void SaveMovie(TdmSource& dm);

// Makes the movie with this Id current, moving the disks to its disk first; false when there is none
// (or its disk is not shown).
bool LocateMovie(TdmSource& dm, int movieId);

// "Move to disk...": the current movie of the disk (a new one stays new) takes the disk diskId and is
// saved through the record rules; it then leaves the movies of the current disk unless that is diskId
// (the table object drops a detail row whose master key changed).
// Throws Error when there is no current movie or no disk with that Id.
void MoveMovieToDisk(TdmSource& dm, qint64 diskId);

// "Disk is back": clears the current disk's borrower and loan date and saves it.
void ReturnDisk(TdmSource& dm);

// The texts of a movie that come from outside the editor (a description file, an imported entry).
struct TMovieTexts
{
    QString title;
    QString originalTitle;
    QString director;
    QString production;
    QStringList genres;
    QList<QPair<QString, QString>> roles; // actor and role
    QString description;
};

// Bounds no real description reaches, and what a hostile file would pass: a value beyond them is refused
// with a reason, never cut.
constexpr int MaxTextCharacters = 1'000'000; // the description, or any other text value
constexpr int MaxActorsPerMovie = 1000;
// Why the texts cannot be stored as they stand: more actors than MaxActorsPerMovie, a description longer
// than MaxTextCharacters, or the first text longer than its column (a genre, and the genres joined as
// Films.Genres keeps them, an actor's name, a role), named with its value and the column's width. Empty
// when all fit. Such texts are refused, never cut.
QString CheckMovieTexts(TdmSource& dm, const TMovieTexts& texts);

// The statements that fill the editor's lists of known companies, directors and actors.
QString CompanyListSql();
QString ProducerListSql();
QString ActorListSql();        // when a catalogue is opened
QString ActorListSortedSql();  // after "Add actor"

} // namespace reelnook
