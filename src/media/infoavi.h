#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace reelnook {

// The technical data of one video file, converted for the columns of the Films table that it feeds.
// A new record has empty texts, zero numbers and Failed false.
struct TInfoAvi
{
    bool Failed = false; // one of the four numbers (size, the two bit rates, track count) could not be read
    QString FormatFilm;  // frame size, "720x576"
    QString LengthFilm;  // running time, "01:32:15"
    QString PathFile;    // folder of the file, with its closing separator
    QString FileName;    // name of the file with its extension; empty when the library could not open it
    qint32 FileSize = 0; // MiB, rounded
    QString CodecVideo;
    QString CodecAudio;
    qint32 BitRateVideo = 0;  // kbit/s, rounded
    qint32 BitRateAudio = 0;  // kbit/s, rounded
    QString VideoAspectRatio; // display aspect ratio as the library writes it, "1.778"
    QString SamplingRate;     // Hz, as the library writes it, "48000"
    qint32 CountTrack = 0;    // number of audio streams

    bool operator==(const TInfoAvi&) const = default;
};

// Reads the technical data of one file through the media library. Never throws: a value the library
// does not deliver becomes an empty text or zero, and a missing number makes the record Failed.
// Safe to call from several threads at once; each call has its own library object.
TInfoAvi ReadInfoAvi(const QString& path);
// The same for a path given as the bytes the file system holds, which need not be UTF-8 (the shown
// PathFile and FileName then have U+FFFD for the bytes that are not).
TInfoAvi ReadInfoAviFile(const QByteArray& path);
// True when the library could read nothing from the file: not a video, empty, missing.
bool NothingRead(const TInfoAvi& info);

// The values of one opened file, asked by stream kind and the library's parameter name; an empty
// text where the library has no value. ReadInfoAvi reads through it, tests give it a table.
class MediaValues
{
public:
    enum class Stream { General, Video, Audio };
    virtual ~MediaValues() = default;
    // The value of the first stream of that kind.
    virtual QString value(Stream stream, const QString& parameter) const = 0;
};

// Builds the record of the file at path from the values the library gave for it.
TInfoAvi InfoAviFromValues(const QString& path, const MediaValues& values);

namespace infoavi {

// Rounds to the nearest whole number, a half to the even neighbour.
double roundHalfEven(double x);
// A whole decimal number in the 32-bit (64-bit) signed range, an optional minus sign and digits only.
std::optional<qint32> parseInt32(QStringView text);
std::optional<qint64> parseInt64(QStringView text);
// A byte count in MiB, rounded; nothing when the count is not a whole number or the result does not
// fit 32 bits. The count itself may be 64-bit: a file of 2 GiB or more keeps its size.
std::optional<qint32> bytesToMebibytes(QStringView bytes);
// A rate in bit/s (a whole number in the 32-bit range) in kbit/s, rounded.
std::optional<qint32> bitsToKilobits(QStringView bitsPerSecond);
// The bit rate of the first stream of a kind in kbit/s, from the first of the library's forms that
// reads: BitRate, BitRate_Nominal, then StreamSize over Duration.
std::optional<qint32> streamBitRate(const MediaValues& values, MediaValues::Stream stream);
// "hh:mm:ss" of a duration in milliseconds, the fraction of a second cut off; empty when the text is
// not a duration. Hours have two digits and more when needed ("25:10:00", "100:00:00").
QString lengthFromMilliseconds(QStringView milliseconds);
// The folder part of a path, with its closing separator; empty for a bare file name.
QString folderOf(const QString& path);
// The codec names shown to the user, from the library's Format, Format_Profile, Format_Version,
// CodecID and the encoder's name; at most 20 characters.
QString videoCodecName(const QString& format, const QString& version, const QString& codecId, const QString& encoder);
QString audioCodecName(const QString& format, const QString& profile, const QString& codecId);

constexpr int CodecNameLength = 20;

// True for a frame size with both numbers ("720x576"), false for "x", "720x" and the like.
bool hasFrameSize(const QString& formatFilm);
// A record as bytes and back (between the reader process and the program); nothing when the bytes
// are not a whole record.
QByteArray toBytes(const TInfoAvi& info);
std::optional<TInfoAvi> fromBytes(const QByteArray& bytes);

} // namespace infoavi
} // namespace reelnook
