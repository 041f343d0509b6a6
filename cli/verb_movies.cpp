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

void openMovie(TdmSource& dm, const QString& catalogue, const QString& id)
{
    dm.openCatalogue(cataloguePath(catalogue));
    if (!LocateMovie(dm, toInt(id, QStringLiteral("the movie Id"))))
        throw Error(QStringLiteral("no movie with Id %1").arg(id));
}

// Prints the current movie alone.
void printMovie(TdmSource& dm, Io& io)
{
    const QStringList fields = storedFields(dm.tbMovies);
    QStringList cells;
    for (const QString& f : fields) {
        QVariant v = dm.tbMovies->fieldValue(f);
        QString text = v.typeId() == QMetaType::QTime ? v.toTime().toString(QStringLiteral("HH:mm:ss"))
                       : v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("yes") : QStringLiteral("no"))
                                                        : v.toString();
        cells << f + QLatin1Char('\t') + terminalSafe(text, Shown::Cell);
    }
    io.out << cells.join(QLatin1Char('\n')) << '\n';
}

const QString kEditUsage = QStringLiteral("edit-movie CATALOGUE MOVIE-ID --Column VALUE...");
const QString kAddActorUsage = QStringLiteral("add-actor CATALOGUE MOVIE-ID NAME");

Register editMovie({QStringLiteral("edit-movie"), QStringLiteral("CATALOGUE MOVIE-ID --Column VALUE..."),
                    QStringLiteral("change fields of a movie (each value checked against its column); prints the "
                                   "movie"),
                    [](const QStringList& a, Io& io) {
                        QStringList args = a;
                        if (args.size() < 2 || args[0].startsWith(QLatin1String("--")) ||
                            args[1].startsWith(QLatin1String("--")))
                            throw Error(QStringLiteral("usage: %1").arg(kEditUsage));
                        const QString catalogue = args.takeFirst();
                        const QString movie = args.takeFirst();
                        TdmSource dm;
                        openMovie(dm, catalogue, movie);
                        dm.tbMovies->edit();
                        applyFieldOptions(dm.tbMovies, args);
                        expectArgs(args, 0, 0, kEditUsage);
                        dm.tbMovies->post();
                        printMovie(dm, io);
                        return 0;
                    }});

Register addActor({QStringLiteral("add-actor"), QStringLiteral("CATALOGUE MOVIE-ID NAME"),
                   QStringLiteral("add an actor to the actors list (when new) and a role in the movie (when it has "
                                  "none for the actor)"),
                   [](const QStringList& a, Io& io) {
                       QStringList args = a;
                       expectArgs(args, 3, 3, kAddActorUsage);
                       TdmSource dm;
                       openMovie(dm, args[0], args[1]);
                       if (args[2].trimmed().isEmpty())
                           throw Error(QStringLiteral("the actor's name is empty"));
                       TDataSet::checkTypedText(QStringLiteral("NameAct"), args[2]);
                       const AddActorResult r = AddActor(dm, args[2]);
                       io.out << "actor\t" << (r.actorAdded ? "added" : "known") << '\n';
                       io.out << "role\t" << (r.roleAdded ? "added" : "exists") << '\n';
                       return 0;
                   }});

const QString kAttachUsage = QStringLiteral("attach-picture CATALOGUE MOVIE-ID FILE");
const QString kRemovePictureUsage = QStringLiteral("remove-picture CATALOGUE MOVIE-ID");
const QString kMoveUsage = QStringLiteral("move-movie CATALOGUE MOVIE-ID DISK-ID");

Register attachPicture({QStringLiteral("attach-picture"), QStringLiteral("CATALOGUE MOVIE-ID FILE"),
                        QStringLiteral("copy a picture into the pictures folder under the movie's picture name and "
                                       "save it as the movie's picture; prints the file name"),
                        [](const QStringList& a, Io& io) {
                            expectArgs(a, 3, 3, kAttachUsage);
                            TdmSource dm;
                            openMovie(dm, a[0], a[1]);
                            const QString name = pictures::AttachPicture(dm, a[2], dm.ImagesFolder());
                            dm.tbMovies->post();
                            io.out << terminalSafe(name, Shown::Cell) << '\n';
                            return 0;
                        }});

Register removePicture({QStringLiteral("remove-picture"), QStringLiteral("CATALOGUE MOVIE-ID"),
                        QStringLiteral("delete the movie's picture file (one already gone is no fault) and save the "
                                       "movie without a picture"),
                        [](const QStringList& a, Io& io) {
                            expectArgs(a, 2, 2, kRemovePictureUsage);
                            TdmSource dm;
                            openMovie(dm, a[0], a[1]);
                            const QString file = pictures::RemovePicture(dm);
                            dm.tbMovies->post();
                            // The file goes once the movie is saved without it, when the saving event is
                            // done.
                            QCoreApplication::processEvents();
                            const bool deleted = !file.isEmpty() && !QFileInfo::exists(file);
                            io.out << "file\t" << (deleted ? "deleted" : "none") << '\n';
                            return 0;
                        }});

Register moveMovie({QStringLiteral("move-movie"), QStringLiteral("CATALOGUE MOVIE-ID DISK-ID"),
                    QStringLiteral("move a movie to another disk (saved through the record rules); prints the movie"),
                    [](const QStringList& a, Io& io) {
                        expectArgs(a, 3, 3, kMoveUsage);
                        TdmSource dm;
                        openMovie(dm, a[0], a[1]);
                        const int movie = toInt(a[1], QStringLiteral("the movie Id"));
                        MoveMovieToDisk(dm, toInt(a[2], QStringLiteral("the disk Id")));
                        if (!LocateMovie(dm, movie))
                            throw Error(QStringLiteral("the movie with Id %1 is gone").arg(movie));
                        printMovie(dm, io);
                        return 0;
                    }});

} // namespace
} // namespace reelnook::cli
