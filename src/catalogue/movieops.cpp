/*
 * Carries out the movie editor's operations through the data module's table objects, so that their
 * record rules apply. These operations save the current movie, add an actor and a role, find a
 * movie through its disk, move a movie to another disk, mark a disk as returned, and check
 * imported texts against column widths. Rows are written as insert or edit, then field values,
 * then post; addRow cancels a half-made insert if filling or posting throws. AddActor calls
 * SaveMovie before it reads the movie's Id, and it writes the actor and the role in one
 * transaction. The list functions return fixed SQL text.
 */
#include "catalogue/movieops.h"

#include "catalogue/datamodule.h"
#include "catalogue/genretext.h"
#include "common/errors.h"
#include "common/i18n.h"

namespace reelnook {

namespace {

// Adds one row through a table object; a refused value drops the half-made row.
template <typename Fill>
void addRow(TDataSet* ds, Fill fill)
{
    // The pending row must exist before fill runs, because setFieldValue acts on that row.
    ds->insert();
    try {
        fill();
        ds->post();
    } catch (...) {
        // Cancelling takes the table out of insert mode, so a failed fill leaves no half-made row.
        // The rethrow passes the caller the original exception.
        ds->cancel();
        throw;
    }
}

} // namespace

void SaveMovie(TdmSource& dm)
{
    // A table in browse mode is left alone, so calling this twice in a row posts at most once.
    if (dm.tbMovies->isEditing())
        dm.tbMovies->post();
}

AddActorResult AddActor(TdmSource& dm, const QString& rawName)
{
    AddActorResult result;
    // A name of blanks only trims to empty and returns both flags false, without saving the movie.
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return result;

    // This must come before movieId is read below: the Id is taken from the row as it stands after
    // this post.
    SaveMovie(dm);

    // A null QVariant here means the disk has no movie. The transaction still adds the actor, and
    // the Error is raised only after it.
    const QVariant movieId = dm.tbMovies->isEmpty() ? QVariant() : dm.tbMovies->fieldValue(QStringLiteral("Id"));
    // One transaction holding the write lock from the first look on: another program adding the same
    // actor at the same time waits, then finds the name and the role.
    try {
        dm.database().transaction([&] {
            // actorAdded is set inside the transaction; the catch below reads it to decide whether
            // the actor list needs a refresh.
            result.actorAdded = dm.addWhenMissing(dm.tbActors, QStringLiteral("Name"), name);
            if (movieId.isNull())
                return;
            const int id = movieId.toInt();
            // The id is formatted from an int, so the extra condition holds only digits; for
            // example, id 42 gives "AND IDFilms = 42".
            if (!dm.RecordExists(QStringLiteral("Roles"), QStringLiteral("NameAct"), name,
                                 QStringLiteral("AND IDFilms = ") + QString::number(id))) {
                addRow(dm.tbRoles, [&] {
                    dm.tbRoles->setFieldValue(QStringLiteral("NameAct"), name);
                    dm.tbRoles->setFieldValue(QStringLiteral("IDFilms"), id);
                });
                // This is set only after addRow returns, that is, after the role row was posted.
                result.roleAdded = true;
            }
        });
    } catch (...) {
        // The actor the list shows may have gone with the transaction; the first failure is the one told.
        if (result.actorAdded) {
            try {
                dm.tbActors->refresh();
            } catch (const Error&) {
            }
        }
        throw;
    }
    // This check runs after the transaction returned normally, so the actor added above stays
    // while the Error reports that there was no movie.
    if (movieId.isNull())
        throw Error(TR("\"%1\" is in the list of actors now, but the disk has no movie to give the role to. "
                       "Add a movie first.")
                        .arg(name));
    return result;
}

bool LocateMovie(TdmSource& dm, int movieId)
{
    // The movie's disk is read from Films directly, because the movie need not be among the rows
    // tbMovies holds now.
    const QStringList disk =
        dm.queryColumn(QStringLiteral("SELECT IdDisk FROM Films WHERE Id = ") + QString::number(movieId));
    bool ok = false;
    // An unknown movieId gives an empty list and a non-number gives ok false; either way false is
    // returned before the disks move.
    const int diskId = disk.isEmpty() ? 0 : disk.first().toInt(&ok);
    if (!ok || !dm.tbDisks->locate(QStringLiteral("Id"), diskId))
        return false;
    return dm.tbMovies->locate(QStringLiteral("Id"), movieId);
}

void MoveMovieToDisk(TdmSource& dm, qint64 diskId)
{
    TDataSet* movies = dm.tbMovies;
    // A recNo below zero is taken as no current movie, even when the table is open.
    if (!movies->isActive() || movies->recNo() < 0)
        throw Error(TR("The disk has no movie to move."));
    // The disk is checked before edit() is called, so a wrong Id leaves the movie out of edit
    // mode.
    if (dm.queryColumn(QStringLiteral("SELECT Id FROM Disks WHERE Id = %1").arg(diskId)).isEmpty())
        throw Error(TR("There is no disk with the Id %1.").arg(diskId));
    // Pending changes of a movie that is already being edited or inserted are posted together with
    // the new IdDisk.
    if (!movies->isEditing())
        movies->edit();
    movies->setFieldValue(QStringLiteral("IdDisk"), diskId);
    movies->post();
}

void ReturnDisk(TdmSource& dm)
{
    TDataSet* disks = dm.tbDisks;
    // Both fields are cleared within one edit and saved by a single post.
    disks->edit();
    disks->clearField(QStringLiteral("Family"));
    disks->clearField(QStringLiteral("DateOfLoan"));
    disks->post();
}

QString CompanyListSql()
{
    // "<> ''" drops empty companies; NULLs also fail this comparison in SQL, so neither kind
    // appears. With no ORDER BY, the order is the database's.
    return QStringLiteral("SELECT DISTINCT Company FROM Films WHERE Company <> ''");
}

QString ProducerListSql()
{
    return QStringLiteral("SELECT DISTINCT Producer FROM Films WHERE Producer <> ''");
}

QString ActorListSql()
{
    return QStringLiteral("SELECT DISTINCT Name FROM Actors WHERE Name <> ''");
}

QString ActorListSortedSql()
{
    // Unlike ActorListSql, this keeps empty names and sorts the result by name.
    return QStringLiteral("SELECT DISTINCT Name FROM Actors ORDER BY Name");
}

QString CheckMovieTexts(TdmSource& dm, const TMovieTexts& t)
{
    // The actor count is checked before any column width: a movie with too many actors reports
    // only that.
    if (t.roles.size() > MaxActorsPerMovie)
        return TR("The movie lists %1 actors: at most %2 are taken.").arg(t.roles.size()).arg(MaxActorsPerMovie);
    if (t.description.size() > MaxTextCharacters)
        return TR("The description is longer than %1 characters.").arg(MaxTextCharacters);
    QString reason;
    // Only the first failure is kept: once reason is set, later calls skip TooLongForColumn. The
    // order of the checks below therefore decides which reason is returned.
    const auto check = [&](TDataSet* table, const char* column, const char* what, const QString& value) {
        if (reason.isEmpty())
            reason = TooLongForColumn(table->field(QLatin1String(column)), what, value);
    };
    check(dm.tbMovies, "NameMain", TRN("The title"), t.title);
    check(dm.tbMovies, "NameAlt", TRN("The original title"), t.originalTitle);
    check(dm.tbMovies, "Producer", TRN("The director"), t.director);
    check(dm.tbMovies, "Company", TRN("The production"), t.production);
    for (const QString& genre : t.genres)
        check(dm.tbJanre, "Name", TRN("The genre"), genre);
    // The joined list is checked on its own, because each genre can fit its own column while the
    // joined text is too long for the Genres column.
    check(dm.tbMovies, "Genres", TRN("The list of genres"), JoinGenres(t.genres));
    for (const auto& [actor, role] : t.roles) {
        check(dm.tbActors, "Name", TRN("The actor"), actor);
        check(dm.tbRoles, "Role", TRN("The role"), role);
    }
    return reason;
}

} // namespace reelnook
