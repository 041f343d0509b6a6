// Verb on video files: print the technical data read from each.
#include "common.h"
#include "verbs.h"

#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "common/errors.h"
#include "media/infoavi.h"
#include "media/infoaviwriter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>
#include <vector>

namespace reelnook::cli {
namespace {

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

QString text(const QJsonValue& v)
{
    if (v.isBool())
        return v.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    if (v.isDouble())
        return QString::number(v.toInteger());
    return v.toString();
}

const QString kUsage = QStringLiteral("mediainfo FILE... [--json]");

Register mediainfo({QStringLiteral("mediainfo"), QStringLiteral("FILE... [--json]"),
                    QStringLiteral("read the technical data of video files (size, running time, codecs, bit rates)"),
                    [](const QStringList& a, Io& io) {
                        QStringList args = a;
                        const bool json = takeFlag(args, QStringLiteral("--json"));
                        expectArgs(args, 1, int(args.size()), kUsage);
                        int rc = 0;
                        QJsonArray records;
                        for (int n = 0; n < args.size(); ++n) {
                            const QString path = QFileInfo(args[n]).absoluteFilePath();
                            if (!QFileInfo(path).isFile()) {
                                io.err << "reelnook-cli mediainfo: not a file: "
                                       << terminalSafe(args[n], Shown::Message) << '\n';
                                rc = 1;
                            }
                            const TInfoAvi info = ReadInfoAvi(path);
                            if (json) {
                                QJsonObject o;
                                for (const auto& [name, value] : fields(info))
                                    o.insert(name, value);
                                records.append(o);
                                continue;
                            }
                            if (n > 0)
                                io.out << '\n';
                            for (const auto& [name, value] : fields(info))
                                io.out << name << ": " << terminalSafe(text(value), Shown::Cell) << '\n';
                        }
                        if (json)
                            printJson(QJsonDocument(records), io);
                        return rc;
                    }});

Register applyInfo({QStringLiteral("apply-mediainfo"), QStringLiteral("CATALOGUE FILE (--movie ID | --disk ID)"),
                    QStringLiteral("read a video file's technical data into a movie (--movie) or into a new movie "
                                   "on a disk (--disk), and save it"),
                    [](const QStringList& a, Io& io) {
                        QStringList args = a;
                        const QString usage = QStringLiteral("apply-mediainfo CATALOGUE FILE (--movie ID | --disk ID)");
                        bool byMovie = false, byDisk = false;
                        const QString movie = takeOption(args, QStringLiteral("--movie"), &byMovie);
                        const QString disk = takeOption(args, QStringLiteral("--disk"), &byDisk);
                        expectArgs(args, 2, 2, usage);
                        if (byMovie == byDisk)
                            throw Error(QStringLiteral("name either --movie or --disk\nusage: %1").arg(usage));
                        TdmSource dm;
                        dm.openCatalogue(cataloguePath(args[0]));
                        if (byMovie) {
                            if (!LocateMovie(dm, toInt(movie, QStringLiteral("the movie Id"))))
                                throw Error(QStringLiteral("no movie with Id %1").arg(movie));
                        } else {
                            requireDisk(dm, disk);
                            dm.tbMovies->insert();
                        }
                        const TInfoAvi info = ReadInfoAvi(QFileInfo(args[1]).absoluteFilePath());
                        WriteInfoAvi(info, dm);
                        dm.tbMovies->post();
                        io.out << dm.tbMovies->fieldText(QStringLiteral("Id")) << '\n';
                        if (info.Failed)
                            io.err << "note: some technical values of " << terminalSafe(args[1], Shown::Message)
                                   << " could not be read; only the names, folder and size were taken\n";
                        return 0;
                    }});

} // namespace
} // namespace reelnook::cli
