#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace reelnook {

class Database;
class TdmSource;
class TProgress;

// The movie description files that media-centre programs keep beside a video: an XML document whose
// root is <movie>.
namespace nfo {

struct TNfoActor
{
    QString name;
    QString role;
    int order = 0; // as the file gives it; actors without one keep the file's order after those with one
};

// What a description file says about its movie. Empty texts and a missing year or rating: the file
// does not say.
struct TNfoMovie
{
    QString title;
    QString originalTitle;
    int year = 0;
    QString plot;
    QStringList genres;
    QString director;
    QString studio;
    QList<TNfoActor> actors; // in their order
    std::optional<double> rating; // out of ten

    bool operator==(const TNfoMovie&) const = default;
};

bool operator==(const TNfoActor& a, const TNfoActor& b);

// The outcome of reading one description file: the movie, or why nothing was read.
struct TNfoRead
{
    std::optional<TNfoMovie> movie;
    QString reason; // in the interface language when movie is empty
};

// Reads a description from its bytes. A document that is not well-formed XML, whose root is not
// <movie>, or that holds only an address (the line some programs write to name the movie's web page)
// gives no movie and the reason. Entities and CDATA sections are read as XML reads them; a DOCTYPE is
// refused, so that no entity of the document's own and no external entity is ever read or fetched.
TNfoRead ReadNfo(const QByteArray& bytes);
// The same for a file; a file larger than MaxNfoBytes or one that cannot be read gives the reason.
TNfoRead ReadNfoFile(const QString& path);

constexpr qint64 MaxNfoBytes = 4 * 1024 * 1024;

// The description file of a video: "<video name>.nfo" beside it, else "movie.nfo" in its folder when
// onlyVideoInFolder; empty when there is none.
QString FindNfoFile(const QString& videoPath, bool onlyVideoInFolder);

// The picture of a video: "<video name>-poster.jpg" or ".png" beside it, else "poster.jpg", "poster.png"
// or "folder.jpg" in its folder when onlyVideoInFolder; empty when there is none.
QString FindPosterFile(const QString& videoPath, bool onlyVideoInFolder);

// The catalogue's rating (whole numbers, -99 to 99) of a rating out of ten: rounded, kept in range.
int CatalogueRating(double outOfTen);

// Why a description cannot be stored as it stands: a text longer than its column (named with its
// value and the column's width) or a year the catalogue cannot hold. Empty when it can. Nothing is ever
// cut to fit: such a description is not read, and the movie is stored as scanning alone makes it.
QString CheckDescription(TdmSource& dm, const TNfoMovie& description);

// The description of a video that a scan or a rescan adds: its description file found, read and
// checked (CheckDescription), and its picture found.
struct TNfoFound
{
    QString nfoPath;                // empty when the video has no description file
    std::optional<TNfoMovie> movie; // the description, when it can be stored
    QString reason;                 // why not, when there is a file and no movie
    QString picture;                // the picture beside the video, when there is a description
};
TNfoFound DescribeVideo(TdmSource& dm, const QString& videoPath, bool onlyVideoInFolder);

// Fills the new movie of dm.tbMovies (in insert state, its technical values already written) from
// description and stores it: titles, year, plot, genres (added to the Genres list when missing),
// director, studio and rating; once stored, its actors and roles (actors added to the Actors list when
// missing) and, when picture is not empty, the picture copied into the pictures folder as "Add picture"
// does. The description is one CheckDescription accepts. Returns why the picture was not taken (the movie is
// stored without it), empty otherwise. Throws Error when the movie cannot be stored.
QString StoreNfoMovie(TdmSource& dm, const TNfoMovie& description, const QString& picture);

// The document WriteNfoFiles writes for a movie: UTF-8 XML that ReadNfo reads back equal.
QByteArray NfoDocument(const TNfoMovie& movie);

// What WriteNfoFiles did.
struct TNfoWriteSummary
{
    struct File
    {
        QString path;
        QString reason; // why it was not written, in the interface language
    };
    int movies = 0;   // movies of the disk
    int written = 0;  // description files written
    int pictures = 0; // pictures written beside them
    QList<File> skipped; // left alone on purpose: a file there already, no video name, a name twice
    QList<File> failed;  // could not be written (a full disk, no right to write, a picture unreadable)
};

// Writes "<video name>.nfo" into folder for every movie of the disk diskId (titles, year, plot,
// genres, director, studio, rating, actors with their roles in the catalogue's order), and the movie's
// picture from imagesFolder as "<video name>-poster.<its extension>". Every file goes through the
// program's atomic writer; an existing file is left alone and listed unless overwrite. A movie without
// a file name, or whose name another movie of the disk wrote already, is listed. Throws Error when the
// disk is not in the catalogue or folder cannot be made, Cancelled when progress is cancelled (the
// files written up to then stay).
TNfoWriteSummary WriteNfoFiles(Database& db, qint64 diskId, const QString& folder, const QString& imagesFolder,
                               bool overwrite, TProgress& progress);

} // namespace nfo

} // namespace reelnook
