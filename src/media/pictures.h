#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

namespace reelnook {

class TdmSource;

// Movie pictures: image files in the pictures folder, named after their movie; a movie keeps only the
// file name (Films.Image). Also where a movie's own video file is.
namespace pictures {

// The file name of a movie's picture: the transliterated title, "_", the movie's Id (nothing for a movie
// not saved yet, whose Id is null) and the extension with its dot as sourceFile has it (".JPG" stays).
// With maxLength, a name longer than that has its title part shortened so that it fits; the "_", the
// Id and the extension stay whole.
QString PictureFileName(const QString& title, const QVariant& id, const QString& sourceFile, int maxLength = 0);

// The name a new picture file takes in folder: name itself while no file of that name is there, else
// the name with "-2", "-3" ... after the movie's Id (the title part shortened so that it fits
// maxLength). A picture file is never written over: a movie's new picture takes a name of its own, and
// the file it had stays while a kept backup names it.
QString FreePictureName(const QString& folder, const QString& name, int maxLength = 0);

// The picture files of folder that no catalogue of cataloguePaths names and none of their kept backups
// (in each one's Backups folder): left behind when an earlier version wrote a new picture over the old
// one's name, or when a catalogue or its backups went. Sorted by name.
QStringList OrphanPictures(const QString& folder, const QStringList& cataloguePaths);

// Whether the program reads pictures of the file's type (its extension): the types offered by "Add
// picture", which refuses any other.
bool IsPictureType(const QString& file);

// The full path of a picture in folder, or empty when the movie has none. A stored name that is not a
// plain file name ("../x", "a/b") names no picture: what a catalogue holds never reaches a file outside
// the pictures folder.
QString PicturePath(const QString& folder, const QString& image);

// Copies sourceFile byte for byte into folder under fileName, a name no file has (FreePictureName): a
// file of that name, or a symbolic link, is never written over or through. A missing folder is made.
// Throws Error when the file cannot be read or written, or the name is taken.
void CopyPicture(const QString& sourceFile, const QString& folder, const QString& fileName);

// Gives the current movie of dm.tbMovies the picture sourceFile: copied into folder under its picture
// name (its title part shortened to fit Image; a new name when a file has it already), and Image set to
// that name, the movie in editing (a
// new movie stays new) and not saved. Returns the name. A file of a type the program cannot show
// (IsPictureType) is refused before anything is copied.
QString AttachPicture(TdmSource& dm, const QString& sourceFile, const QString& folder);

// Takes the picture from the current movie: Image emptied, the movie in editing and not saved. Its file
// in dm.ImagesFolder() is deleted once the movie is saved (TdmSource's rule); a cancel keeps it. Returns
// that file's path when it is there, empty otherwise.
QString RemovePicture(TdmSource& dm);

// The most pixels a picture may have to be shown (width times height).
constexpr qint64 MaxPicturePixels = 500'000'000;
// The size a picture is read at, at most, when its reader is given none: larger than any screen.
inline constexpr QSize DefaultShownSize{4096, 4096};

// Reads a picture file; the file's extension decides how. A picture larger than shownAt is read scaled
// down to fit it, keeping its proportions. Throws Error with a clear text for a format the program
// cannot read, a picture of more than MaxPicturePixels (saying so) and a file that cannot be read as a
// picture.
QImage LoadPicture(const QString& path, const QSize& shownAt = DefaultShownSize);

// The movie's video file, PathFile followed by FileName, when such a file exists; empty otherwise.
QString ExistingMovieFile(const QString& pathFile, const QString& fileName);

} // namespace pictures

} // namespace reelnook
