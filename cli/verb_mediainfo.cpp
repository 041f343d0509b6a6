// Verb on video files: print the technical data read from each.
#include "common.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "common/errors.h"
#include "media/infoavi.h"
#include "media/infoaviwriter.h"
#include "media/readerpool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace reelnook::cli {
namespace {

// Lists the reported values of one file as name and value pairs in a fixed order. Both the JSON
// records and the text blocks use this list, so they show the same fields in the same order.
std::vector<std::pair<QString, QJsonValue>> fields(const TInfoAvi& i)
{
    return {
        {QStringLiteral("Failed"), i.Failed},
        {QStringLiteral("FormatFilm"), i.FormatFilm},
        {QStringLiteral("LengthFilm"), i.LengthFilm},
        {QStringLiteral("PathFile"), i.PathFile},
        {QStringLiteral("FileName"), i.FileName},
        {QStringLiteral("FileSize"), i.FileSize},
        {QStringLiteral("CodecVideo"), i.CodecVideo},
        {QStringLiteral("CodecAudio"), i.CodecAudio},
        {QStringLiteral("BitRateVideo"), i.BitRateVideo},
        {QStringLiteral("BitRateAudio"), i.BitRateAudio},
        {QStringLiteral("VideoAspectRatio"), i.VideoAspectRatio},
        {QStringLiteral("SamplingRate"), i.SamplingRate},
        {QStringLiteral("CountTrack"), i.CountTrack},
    };
}

// Turns a value into printable text: a bool becomes yes or no, a number goes through toInteger,
// and anything else goes through toString.
QString text(const QJsonValue& v)
{
    if (v.isBool())
        return v.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    if (v.isDouble())
        return QString::number(v.toInteger());
    return v.toString();
}

// The bytes of a command-line argument as the program was given them. The arguments reach the verbs
// decoded, and a file name whose bytes are not UTF-8 does not decode back to them; the process's own
// argument list still holds them.
QByteArray rawArgument(const QString& arg)
{
    // On Linux, this file holds the process arguments separated by NUL bytes, with the program
    // itself at index 0, so the loop starts at 1. The first argument that decodes to arg wins.
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> all = cmdline.readAll().split('\0');
        for (qsizetype i = 1; i < all.size(); ++i)
            if (QFile::decodeName(all[i]) == arg)
                return all[i];
    }
    // When the file cannot be opened or no argument matches, the bytes come from encoding the
    // decoded name again.
    return QFile::encodeName(arg);
}

// The absolute path of a file named on the command line, as bytes.
QByteArray filePath(const QString& arg)
{
    const QByteArray raw = rawArgument(arg);
    // An absolute path is kept as it is. A relative one is joined to the current folder, so
    // "clip.avi" run from /srv/videos becomes "/srv/videos/clip.avi".
    if (raw.startsWith('/'))
        return raw;
    return QFile::encodeName(QDir::currentPath()) + '/' + raw;
}

// A regular file this user may read (not missing, a folder, a pipe or a device).
bool isReadableFile(const QByteArray& path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes. access checks read
    // permission for the process's real user.
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.constData(), R_OK) == 0;
}

// Reads every FILE in reader processes, then reports each file in argument order, either as a text
// block or as one element of a JSON array.
Register mediainfo({.name = "mediainfo",
                    .summary = "read the technical data of video files (size, running time, codecs, bit rates)",
                    .args = {{"FILE", "a video file", Positional::Repeated}},
                    .options = {{"json", {}, "print a JSON array with one object for each file"}},
                    .run = [](const Args& parsed, Io& io) {
                        const QStringList& args = parsed.positionals();
                        const bool json = parsed.isSet("json");
                        QList<QByteArray> paths;
                        for (const QString& arg : args)
                            paths << filePath(arg);
                        // Each file in a reader process: a damaged one gives a message, not a crash.
                        QList<TReadResult> results(paths.size());
                        TReaderPool pool;
                        pool.readFiles(paths, [&](int n, const TReadResult& r) { results[n] = r; });
                        // rc becomes 1 if any file fails, but every file is still reported.
                        int rc = 0;
                        QJsonArray records;
                        for (int n = 0; n < args.size(); ++n) {
                            const TReadResult& r = results[n];
                            QString failure;
                            // The regular-file check runs after the reads, and for a failed file
                            // the reason is kept for its JSON record.
                            if (!isReadableFile(paths[n])) {
                                failure = QStringLiteral("not a file");
                                io.err << "reelnook-cli mediainfo: not a file: "
                                       << terminalSafe(args[n], Shown::Message) << '\n';
                                rc = 1;
                            } else if (r.status == TReadResult::Status::ReaderStopped) {
                                failure = r.reason;
                                io.err << "reelnook-cli mediainfo: " << terminalSafe(args[n], Shown::Message) << ": "
                                       << terminalSafe(r.reason, Shown::Message) << '\n';
                                rc = 1;
                            }
                            // A failed file is still reported with whatever values its r.info
                            // holds.
                            const TInfoAvi& info = r.info;
                            if (json) {
                                // Each record names the file it is about, a failed one with its reason.
                                QJsonObject o;
                                o.insert(QStringLiteral("File"), args[n]);
                                for (const auto& [name, value] : fields(info))
                                    o.insert(name, value);
                                if (!failure.isEmpty()) {
                                    // These two keys are inserted after the fields, so they
                                    // overwrite the "Failed" value that fields() gave.
                                    o.insert(QStringLiteral("Failed"), true);
                                    o.insert(QStringLiteral("Error"), failure);
                                }
                                records.append(o);
                                continue;
                            }
                            // In text output, a blank line separates one file's block from the
                            // next.
                            if (n > 0)
                                io.out << '\n';
                            for (const auto& [name, value] : fields(info))
                                io.out << name << ": " << terminalSafe(text(value), Shown::Cell) << '\n';
                        }
                        if (json)
                            printJson(QJsonDocument(records), io);
                        return rc;
                    }});

// Reads one file's technical data into an existing movie or a new one, saves it and prints the
// movie's Id.
Register applyInfo({.name = "apply-mediainfo",
                    .summary = "read a video file's technical data into a movie (--movie) or into a new movie "
                               "on a disk (--disk), and save it",
                    .args = {{"CATALOGUE", kCatalogueHelp}, {"FILE", "the video file"}},
                    .options = {{"movie", "ID", "the movie with this Id takes the data"},
                                {"disk", "ID", "a new movie on the disk with this Id takes the data"}},
                    .run = [](const Args& parsed, Io& io) {
                        const QStringList& args = parsed.positionals();
                        const bool byMovie = parsed.isSet("movie"), byDisk = parsed.isSet("disk");
                        const QString movie = parsed.value("movie"), disk = parsed.value("disk");
                        // Exactly one of --movie and --disk must be given: both or neither is
                        // refused.
                        if (byMovie == byDisk)
                            parsed.fail(QStringLiteral("name either --movie or --disk"));
                        // A missing file, a folder, a pipe or a device gives no movie.
                        const QByteArray path = filePath(args[1]);
                        if (!isReadableFile(path))
                            throw Error(QStringLiteral("not a readable regular file: %1").arg(args[1]));
                        TdmSource dm;
                        dm.openCatalogue(cataloguePath(args[0]));
                        // The target movie or disk is checked before the file is read, so a bad Id
                        // ends the verb before anything is read or written.
                        if (byMovie) {
                            if (!LocateMovie(dm, toInt(movie, QStringLiteral("the movie Id"))))
                                throw Error(QStringLiteral("no movie with Id %1").arg(movie));
                        } else {
                            requireDisk(dm, disk);
                        }
                        // In a reader process: a damaged file that ends it gives a message and no change.
                        TReaderPool pool(TReaderPool::Options{1});
                        const TReadResult r = pool.readOneFile(path);
                        if (r.status == TReadResult::Status::ReaderStopped)
                            throw Error(QStringLiteral("%1: %2").arg(args[1], r.reason));
                        // The new movie is inserted only after the read has succeeded, so a
                        // stopped reader leaves no empty movie behind.
                        if (!byMovie)
                            dm.tbMovies->insert();
                        TInfoAvi info = r.info;
                        if (r.status == TReadResult::Status::Unreadable) {
                            // The movie names the file all the same; its technical values are cleared.
                            info.FileName = QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
                            struct stat st;
                            if (::stat(path.constData(), &st) == 0)
                                info.FileSize = infoavi::bytesToMebibytes(QString::number(st.st_size)).value_or(0);
                        }
                        WriteInfoAvi(info, dm);
                        dm.tbMovies->post();
                        // Prints the Id of the movie that was just posted.
                        io.out << dm.tbMovies->fieldText(QStringLiteral("Id")) << '\n';
                        // The notes go to the error stream and leave the exit status at 0. The
                        // unreadable case is checked before the Failed flag.
                        if (r.status == TReadResult::Status::Unreadable)
                            io.err << "note: nothing could be read from " << terminalSafe(args[1], Shown::Message)
                                   << "; only the names, folder and size were taken\n";
                        else if (info.Failed)
                            io.err << "note: the bit rates of " << terminalSafe(args[1], Shown::Message)
                                   << " could not be read; the other values were taken\n";
                        return 0;
                    }});

} // namespace
} // namespace reelnook::cli
