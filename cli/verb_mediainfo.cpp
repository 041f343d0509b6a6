// Verb on video files: print the technical data read from each.
#include "verbs.h"

#include "media/infoavi.h"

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
                                io.err << "reelnook-cli mediainfo: not a file: " << args[n] << '\n';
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
                                io.out << name << ": " << text(value) << '\n';
                        }
                        if (json)
                            io.out << QJsonDocument(records).toJson(QJsonDocument::Indented);
                        return rc;
                    }});

} // namespace
} // namespace reelnook::cli
