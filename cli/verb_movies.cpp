// Verbs that edit one movie: change its fields, give it an actor.
#include "common.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "common/errors.h"
#include "media/pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <QTime>

namespace reelnook::cli {

namespace {

// Opens the catalogue and makes the movie with this Id the current record of tbMovies, throwing an
// Error when no such movie exists. Every verb in this file starts with it.
void openMovie(TdmSource& dm, const QString& catalogue, const QString& id)
{
    dm.openCatalogue(cataloguePath(catalogue));
    if (!LocateMovie(dm, toInt(id, QStringLiteral("the movie Id"))))
        throw Error(QStringLiteral("no movie with Id %1").arg(id));
}

// Prints the current movie alone.
void printMovie(TdmSource& dm, Io& io)
{
    // Prints one line per stored field as the name, a tab and the value.
    const QStringList fields = storedFields(dm.tbMovies);
    QStringList cells;
    for (const QString& f : fields) {
        QVariant v = dm.tbMovies->fieldValue(f);
        // A time is shown as HH:mm:ss, for example 01:35:00, a bool as yes or no, and any other
        // value through toString.
        QString text = v.typeId() == QMetaType::QTime ? v.toTime().toString(QStringLiteral("HH:mm:ss"))
                       : v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("yes") : QStringLiteral("no"))
                                                        : v.toString();
        cells << f + QLatin1Char('\t') + terminalSafe(text, Shown::Cell);
    }
    io.out << cells.join(QLatin1Char('\n')) << '\n';
}

// These positionals are shared by every verb in this file.
const Positional kCatalogue{"CATALOGUE", kCatalogueHelp};
const Positional kMovieId{"MOVIE-ID", "the Id of the movie"};

Register editMovie({.name = "edit-movie",
                    .summary = "change fields of a movie (each value checked against its column); prints the movie",
                    .args = {kCatalogue, kMovieId},
                    .fieldsOf = "Films",
                    .run = [](const Args& args, Io& io) {
                        TdmSource dm;
                        openMovie(dm, args.positional(0), args.positional(1));
                        // The movie is put into edit mode before applyFieldOptions sets the given
                        // options, and post saves them. printMovie then shows the movie as it was
                        // saved.
                        dm.tbMovies->edit();
                        applyFieldOptions(dm.tbMovies, args);
                        dm.tbMovies->post();
                        printMovie(dm, io);
                        return 0;
                    }});

Register addActor({.name = "add-actor",
                   .summary = "add an actor to the actors list (when new) and a role in the movie (when it has "
                              "none for the actor)",
                   .args = {kCatalogue, kMovieId, {"NAME", "the actor's name"}},
                   .run = [](const Args& args, Io& io) {
                       const QString name = args.positional(2);
                       TdmSource dm;
                       openMovie(dm, args.positional(0), args.positional(1));
                       // The empty-name check runs after the movie is found, so an unknown movie
                       // Id is reported first.
                       if (name.trimmed().isEmpty())
                           throw Error(QStringLiteral("the actor's name is empty"));
                       // The name is checked against the NameAct column before AddActor stores
                       // anything.
                       TDataSet::checkTypedText(QStringLiteral("NameAct"), name);
                       const AddActorResult r = AddActor(dm, name);
                       // Prints two lines: whether the actor was new and whether the role was new.
                       io.out << "actor\t" << (r.actorAdded ? "added" : "known") << '\n';
                       io.out << "role\t" << (r.roleAdded ? "added" : "exists") << '\n';
                       return 0;
                   }});

Register attachPicture({.name = "attach-picture",
                        .summary = "copy a picture into the pictures folder under the movie's picture name and "
                                   "save it as the movie's picture; prints the file name",
                        .args = {kCatalogue, kMovieId, {"FILE", "the picture file"}},
                        .run = [](const Args& args, Io& io) {
                            TdmSource dm;
                            openMovie(dm, args.positional(0), args.positional(1));
                            // AttachPicture returns the file name, which post then saves with the
                            // movie.
                            const QString name = pictures::AttachPicture(dm, args.positional(2), dm.ImagesFolder());
                            dm.tbMovies->post();
                            io.out << terminalSafe(name, Shown::Cell) << '\n';
                            return 0;
                        }});

Register removePicture({.name = "remove-picture",
                        .summary = "delete the movie's picture file (one already gone is no fault) and save the "
                                   "movie without a picture",
                        .args = {kCatalogue, kMovieId},
                        .run = [](const Args& args, Io& io) {
                            TdmSource dm;
                            openMovie(dm, args.positional(0), args.positional(1));
                            const QString file = pictures::RemovePicture(dm);
                            dm.tbMovies->post();
                            // The file goes once the movie is saved without it, when the saving event is
                            // done.
                            QCoreApplication::processEvents();
                            // The output is "deleted" only when a path came back and that file no
                            // longer exists. An empty path, or a file that is still present, gives
                            // "none".
                            const bool deleted = !file.isEmpty() && !QFileInfo::exists(file);
                            io.out << "file\t" << (deleted ? "deleted" : "none") << '\n';
                            return 0;
                        }});

Register moveMovie({.name = "move-movie",
                    .summary = "move a movie to another disk (saved through the record rules); prints the movie",
                    .args = {kCatalogue, kMovieId, {"DISK-ID", "the Id of the disk it goes to"}},
                    .run = [](const Args& args, Io& io) {
                        TdmSource dm;
                        openMovie(dm, args.positional(0), args.positional(1));
                        // The Id is parsed again so the movie can be located after the move, which
                        // makes it the current record before it is printed.
                        const int movie = toInt(args.positional(1), QStringLiteral("the movie Id"));
                        MoveMovieToDisk(dm, toInt(args.positional(2), QStringLiteral("the disk Id")));
                        if (!LocateMovie(dm, movie))
                            throw Error(QStringLiteral("the movie with Id %1 is gone").arg(movie));
                        printMovie(dm, io);
                        return 0;
                    }});

} // namespace
} // namespace reelnook::cli
