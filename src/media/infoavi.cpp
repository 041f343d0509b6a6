#include "media/infoavi.h"

#include <MediaInfo/MediaInfo.h>

#include <cmath>
#include <limits>
#include <mutex>

#include <QDataStream>
#include <QIODevice>

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

namespace reelnook {
namespace {

using Stream = MediaValues::Stream;

// The values of a file opened in the library.
class LibraryValues final : public MediaValues
{
public:
    explicit LibraryValues(MediaInfoLib::MediaInfo& info) : m_info(info) {}

    QString value(Stream stream, const QString& parameter) const override
    {
        return QString::fromStdWString(m_info.Get(kind(stream), 0, parameter.toStdWString()));
    }

private:
    static MediaInfoLib::stream_t kind(Stream stream)
    {
        switch (stream) {
        case Stream::General:
            return MediaInfoLib::Stream_General;
        case Stream::Video:
            return MediaInfoLib::Stream_Video;
        case Stream::Audio:
            return MediaInfoLib::Stream_Audio;
        }
        return MediaInfoLib::Stream_General;
    }

    MediaInfoLib::MediaInfo& m_info;
};

// The library turns the wide path into bytes through the C library's character type of the calling
// thread; under the "C" type a name outside ASCII is not found. Qt names files in UTF-8, so the
// thread uses a UTF-8 character type while the library opens the file.
class Utf8NamesInThisThread
{
public:
    Utf8NamesInThisThread()
    {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8)
            m_previous = uselocale(utf8);
    }
    ~Utf8NamesInThisThread()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    Utf8NamesInThisThread(const Utf8NamesInThisThread&) = delete;
    Utf8NamesInThisThread& operator=(const Utf8NamesInThisThread&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

void setLibraryDefaults()
{
    // Raw values only: the running time is built from milliseconds, and the texts that would be
    // formatted for people are not asked for. This is the library's process-wide setting; it is set
    // once and not changed again.
    static std::once_flag once;
    std::call_once(once, [] { MediaInfoLib::MediaInfo::Option_Static(L"ReadByHuman", L"0"); });
}

QString param(const char* name)
{
    return QString::fromLatin1(name);
}

bool sameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool startsWith(const QString& a, const char* b)
{
    return a.startsWith(QLatin1String(b), Qt::CaseInsensitive);
}

bool isOneOf(const QString& a, std::initializer_list<const char*> list)
{
    for (const char* b : list)
        if (sameText(a, b))
            return true;
    return false;
}

QString cutCodecName(const QString& name)
{
    return name.left(infoavi::CodecNameLength).trimmed();
}

} // namespace

namespace infoavi {

double roundHalfEven(double x)
{
    const double below = std::floor(x);
    const double diff = x - below;
    if (diff < 0.5)
        return below;
    if (diff > 0.5)
        return below + 1;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

namespace {

template <typename T> std::optional<T> parseWhole(QStringView text)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == QLatin1Char('-');
    if (negative)
        ++i;
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range reaches the minimum.
    T value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const T digit = T(c - u'0');
        if (value < (std::numeric_limits<T>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == std::numeric_limits<T>::min())
        return std::nullopt;
    return -value;
}

std::optional<qint32> toInt32(double x)
{
    if (!(x >= double(std::numeric_limits<qint32>::min()) && x <= double(std::numeric_limits<qint32>::max())))
        return std::nullopt;
    return qint32(x);
}

std::optional<double> parseMilliseconds(QStringView text)
{
    bool ok = false;
    const double ms = text.toDouble(&ok);
    if (!ok || !std::isfinite(ms) || ms < 0)
        return std::nullopt;
    return ms;
}

} // namespace

std::optional<qint32> parseInt32(QStringView text)
{
    return parseWhole<qint32>(text);
}

std::optional<qint64> parseInt64(QStringView text)
{
    return parseWhole<qint64>(text);
}

std::optional<qint32> bytesToMebibytes(QStringView bytes)
{
    const auto count = parseInt64(bytes);
    if (!count)
        return std::nullopt;
    return toInt32(roundHalfEven(double(*count) / 1048576.0));
}

std::optional<qint32> bitsToKilobits(QStringView bitsPerSecond)
{
    const auto bits = parseInt32(bitsPerSecond);
    if (!bits)
        return std::nullopt;
    return toInt32(roundHalfEven(double(*bits) / 1000.0));
}

std::optional<qint32> streamBitRate(const MediaValues& values, MediaValues::Stream stream)
{
    for (const char* form : {"BitRate", "BitRate_Nominal"})
        if (const auto kbit = bitsToKilobits(values.value(stream, param(form))))
            return kbit;

    const auto bytes = parseInt64(values.value(stream, param("StreamSize")));
    const auto ms = parseMilliseconds(values.value(stream, param("Duration")));
    if (!bytes || *bytes < 0 || !ms || *ms <= 0)
        return std::nullopt;
    // The whole bit/s the library would have written, then the same conversion as for its text.
    const auto bits = toInt32(roundHalfEven(double(*bytes) * 8000.0 / *ms));
    if (!bits)
        return std::nullopt;
    return toInt32(roundHalfEven(double(*bits) / 1000.0));
}

QString lengthFromMilliseconds(QStringView milliseconds)
{
    const auto ms = parseMilliseconds(milliseconds);
    if (!ms)
        return {};
    const double seconds = std::floor(*ms / 1000.0);
    if (seconds > double(std::numeric_limits<qint64>::max()))
        return {};
    const qint64 s = qint64(seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString videoCodecName(const QString& format, const QString& version, const QString& codecId, const QString& encoder)
{
    // Files of the two popular MPEG-4 Visual encoders are known by their names: by the four
    // characters of the AVI stream, else by the encoder's mark in the picture stream.
    if (sameText(codecId, "XVID") || startsWith(encoder, "XviD"))
        return QStringLiteral("XviD");
    if (isOneOf(codecId, {"DIVX", "DX50", "DIV3", "DIV4", "DIV5", "DIV6"}) || startsWith(encoder, "DivX"))
        return QStringLiteral("DivX");

    if (format == QLatin1String("MPEG-4 Visual") && isOneOf(codecId, {"MP41", "MP42", "MP43", "MPG4"}))
        return QStringLiteral("MS MPEG-4");
    if (format == QLatin1String("AVC"))
        return QStringLiteral("H.264");
    if (format == QLatin1String("HEVC"))
        return QStringLiteral("H.265");
    if (format == QLatin1String("MPEG Video")) {
        if (version == QLatin1String("Version 1"))
            return QStringLiteral("MPEG-1");
        if (version == QLatin1String("Version 2"))
            return QStringLiteral("MPEG-2");
    }
    if (startsWith(format, "WMV") ||
        (format == QLatin1String("VC-1") && (startsWith(codecId, "WMV") || sameText(codecId, "WVC1"))))
        return QStringLiteral("WMV");
    if (format == QLatin1String("JPEG") && sameText(codecId, "MJPG"))
        return QStringLiteral("MJPEG");
    return cutCodecName(format.isEmpty() ? codecId : format);
}

QString audioCodecName(const QString& format, const QString& profile, const QString& codecId)
{
    if (format == QLatin1String("MPEG Audio")) {
        if (profile == QLatin1String("Layer 3"))
            return QStringLiteral("MP3");
        if (profile == QLatin1String("Layer 2"))
            return QStringLiteral("MP2");
        if (profile == QLatin1String("Layer 1"))
            return QStringLiteral("MP1");
    }
    if (format == QLatin1String("MLP FBA"))
        return QStringLiteral("TrueHD");
    return cutCodecName(format.isEmpty() ? codecId : format);
}

} // namespace infoavi

TInfoAvi InfoAviFromValues(const QString& path, const MediaValues& values)
{
    using namespace infoavi;
    const auto general = [&](const char* name) { return values.value(Stream::General, param(name)); };
    const auto video = [&](const char* name) { return values.value(Stream::Video, param(name)); };
    const auto audio = [&](const char* name) { return values.value(Stream::Audio, param(name)); };

    TInfoAvi info;
    info.PathFile = folderOf(path);
    info.FormatFilm = video("Width") + QLatin1Char('x') + video("Height");
    info.LengthFilm = lengthFromMilliseconds(general("Duration"));
    info.FileName = general("FileNameExtension");

    // The four numbers: when one of them does not read, the record is Failed and both bit rates stay
    // at zero; a size and a track count that did read are kept, and so are the other values.
    const auto size = bytesToMebibytes(general("FileSize"));
    const auto rateVideo = streamBitRate(values, Stream::Video);
    const auto rateAudio = streamBitRate(values, Stream::Audio);
    const auto tracks = parseInt32(audio("StreamCount"));
    info.FileSize = size.value_or(0);
    info.CountTrack = tracks.value_or(0);
    info.Failed = !(size && rateVideo && rateAudio && tracks);
    if (!info.Failed) {
        info.BitRateVideo = *rateVideo;
        info.BitRateAudio = *rateAudio;
    }

    info.VideoAspectRatio = video("DisplayAspectRatio");
    info.SamplingRate = audio("SamplingRate");
    info.CodecAudio = audioCodecName(audio("Format"), audio("Format_Profile"), audio("CodecID"));
    info.CodecVideo =
        videoCodecName(video("Format"), video("Format_Version"), video("CodecID"), video("Encoded_Library_Name"));
    return info;
}

namespace {

// Opens the file in the library under libraryPath and builds its record as the file at shownPath.
TInfoAvi readThroughLibrary(const std::wstring& libraryPath, const QString& shownPath, const QString& shownName)
{
    setLibraryDefaults();
    MediaInfoLib::MediaInfo library;
    // The quick pass: on the files measured it gave the same values in half the time.
    library.Option(L"File_ParseSpeed", L"0");
    {
        Utf8NamesInThisThread utf8;
        library.Open(libraryPath);
    }
    TInfoAvi info = InfoAviFromValues(shownPath, LibraryValues(library));
    library.Close();
    // The library writes a line break in a name as " / "; the name is taken from the path instead
    // (once the library has opened the file: a file it could not open has no name, as before).
    if (!info.FileName.isEmpty())
        info.FileName = shownName;
    return info;
}

} // namespace

TInfoAvi ReadInfoAvi(const QString& path)
{
    return readThroughLibrary(path.toStdWString(), path, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

TInfoAvi ReadInfoAviFile(const QByteArray& path)
{
    const QString shown = QString::fromUtf8(path);
    if (shown.toUtf8() == path && !path.contains('\0'))
        return ReadInfoAvi(shown);
    // A name that is not UTF-8 has no wide form the library could turn back into its bytes: the file
    // is opened here by its bytes and the library reads it through the descriptor's name.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ReadInfoAvi(shown);
    const std::wstring viaDescriptor = QStringLiteral("/proc/self/fd/%1").arg(fd).toStdWString();
    TInfoAvi info = readThroughLibrary(viaDescriptor, shown, shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1));
    ::close(fd);
    return info;
}

bool NothingRead(const TInfoAvi& info)
{
    return info.Failed && !infoavi::hasFrameSize(info.FormatFilm) && info.LengthFilm.isEmpty() &&
           info.CodecVideo.isEmpty() && info.CodecAudio.isEmpty() && info.VideoAspectRatio.isEmpty() &&
           info.SamplingRate.isEmpty() && info.CountTrack == 0;
}

namespace infoavi {

bool hasFrameSize(const QString& formatFilm)
{
    const qsizetype x = formatFilm.indexOf(QLatin1Char('x'));
    if (x <= 0 || x == formatFilm.size() - 1)
        return false;
    for (qsizetype i = 0; i < formatFilm.size(); ++i)
        if (i != x && !formatFilm[i].isDigit())
            return false;
    return true;
}

QByteArray toBytes(const TInfoAvi& i)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODeviceBase::WriteOnly);
    s.setVersion(QDataStream::Qt_6_4);
    s << i.Failed << i.FormatFilm << i.LengthFilm << i.PathFile << i.FileName << i.FileSize << i.CodecVideo
      << i.CodecAudio << i.BitRateVideo << i.BitRateAudio << i.VideoAspectRatio << i.SamplingRate << i.CountTrack;
    return bytes;
}

std::optional<TInfoAvi> fromBytes(const QByteArray& bytes)
{
    TInfoAvi i;
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_4);
    s >> i.Failed >> i.FormatFilm >> i.LengthFilm >> i.PathFile >> i.FileName >> i.FileSize >> i.CodecVideo >>
        i.CodecAudio >> i.BitRateVideo >> i.BitRateAudio >> i.VideoAspectRatio >> i.SamplingRate >> i.CountTrack;
    if (s.status() != QDataStream::Ok || !s.atEnd())
        return std::nullopt;
    return i;
}

} // namespace infoavi

} // namespace reelnook
