/*
 * Checks how the reelnook infoavi reader turns the text values of a media library into a TInfoAvi
 * record, and how it reads real files. The conversion helpers are tested first, each through a
 * QtTest data table: bytes to MiB, bits to kbit, milliseconds to a length, the folder of a path,
 * codec names, stream bit rates and the frame-size text. InfoAviFromValues is then fed by
 * FakeValues, a MediaValues backed by a hash, so each missing value can be tried alone.
 * ReadInfoAvi is run on fixture files, sparse grown copies, unreadable paths, a non-ASCII name
 * under the C locale, and from several threads at once. Records are compared through describe(),
 * so a mismatch names the field.
 */
#include "helpers/testenv.h"
#include "media/infoavi.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <locale.h>

#include <thread>
#include <vector>

using namespace reelnook;
using namespace reelnook::infoavi;
using Stream = MediaValues::Stream;

// Registers TInfoAvi with the meta-type system, which QTest::addColumn<TInfoAvi> in fixtures_data
// needs in order to store whole expected records in a data column.
Q_DECLARE_METATYPE(reelnook::TInfoAvi)

namespace {

// Resolves a name inside the test data's video folder. fixtures_data and threadsReadAlike pass an
// empty name to get the folder itself, so that path must match the form ReadInfoAvi writes into
// PathFile.
QString video(const QString& name)
{
    return test::testDataPath(QStringLiteral("video/") + name);
}

// A file's values given as a table; keys are "General/FileSize", "Video/BitRate" and so on.
class FakeValues final : public MediaValues
{
public:
    // Takes the table by value and moves it into the member, so a caller's temporary is not copied
    // twice.
    explicit FakeValues(QHash<QString, QString> table) : m_table(std::move(table)) {}

    // The array is indexed by the integer value of Stream, so its order must follow the
    // enumerators General, Video, Audio. A key absent from the table yields an empty QString from
    // QHash::value, which is how these tests model a value the file does not deliver.
    QString value(Stream stream, const QString& parameter) const override
    {
        static const char* const kinds[] = {"General", "Video", "Audio"};
        return m_table.value(QLatin1String(kinds[int(stream)]) + QLatin1Char('/') + parameter);
    }

private:
    // Keys take the form "Kind/Parameter". Values are the raw text the library would return, so
    // the parsing rules are tested on exactly that text.
    QHash<QString, QString> m_table;
};

// The values of a complete file with a video and an audio stream.
QHash<QString, QString> completeFile()
{
    // Worked numbers: 734003200 bytes / 1048576 = 700 MiB exactly. 5535040 ms is 5535 s, or
    // 01:32:15. 1234500 bits/s is 1234.5 kbit, rounded to the even 1234. 128000 bits/s is 128
    // kbit. Every value here reads, so the resulting record is not Failed.
    return {
        {QStringLiteral("General/FileNameExtension"), QStringLiteral("Holiday.1979.avi")},
        {QStringLiteral("General/FileSize"), QStringLiteral("734003200")},
        {QStringLiteral("General/Duration"), QStringLiteral("5535040")},
        {QStringLiteral("Video/Width"), QStringLiteral("720")},
        {QStringLiteral("Video/Height"), QStringLiteral("576")},
        {QStringLiteral("Video/BitRate"), QStringLiteral("1234500")},
        {QStringLiteral("Video/DisplayAspectRatio"), QStringLiteral("1.778")},
        {QStringLiteral("Video/Format"), QStringLiteral("MPEG-4 Visual")},
        {QStringLiteral("Video/CodecID"), QStringLiteral("XVID")},
        {QStringLiteral("Audio/BitRate"), QStringLiteral("128000")},
        {QStringLiteral("Audio/StreamCount"), QStringLiteral("2")},
        {QStringLiteral("Audio/SamplingRate"), QStringLiteral("48000")},
        {QStringLiteral("Audio/Format"), QStringLiteral("AC-3")},
    };
}

// One line per field, so that a failed comparison shows which field differs.
QString describe(const TInfoAvi& i)
{
    // QString::arg fills the lowest-numbered placeholder still left, so the chained calls must
    // keep the field order from %1 to %13. Integer fields get their own arg calls because the
    // multi-argument overload takes strings only.
    return QStringLiteral("Failed=%1\nFormatFilm=%2\nLengthFilm=%3\nPathFile=%4\nFileName=%5\nFileSize=%6\n"
                          "CodecVideo=%7\nCodecAudio=%8\nBitRateVideo=%9\nBitRateAudio=%10\n"
                          "VideoAspectRatio=%11\nSamplingRate=%12\nCountTrack=%13")
        .arg(i.Failed ? QStringLiteral("true") : QStringLiteral("false"), i.FormatFilm, i.LengthFilm, i.PathFile,
             i.FileName)
        .arg(i.FileSize)
        .arg(i.CodecVideo, i.CodecAudio)
        .arg(i.BitRateVideo)
        .arg(i.BitRateAudio)
        .arg(i.VideoAspectRatio, i.SamplingRate)
        .arg(i.CountTrack);
}

// The record of a file the library could not open at all.
TInfoAvi unopened(const QString& folder)
{
    // This is what ReadInfoAvi gives for a path the library cannot open. FileName stays empty
    // here, while the not-a-video and empty fixtures, which do open, keep their name.
    TInfoAvi i;
    i.Failed = true;
    // "x" is the frame-size text with neither width nor height, as in the "no numbers" row of
    // frameSize_data.
    i.FormatFilm = QStringLiteral("x");
    i.PathFile = folder;
    return i;
}

// A copy of a fixture grown to size bytes; the added bytes are a hole, so a copy of several GiB
// costs no disk space.
QString grownCopy(const QString& fixture, const QString& folder, const QString& name, qint64 size)
{
    // QFile::copy does not overwrite an existing file, so each call needs a fresh name or folder.
    // An empty return marks any failure, and callers check for it with QVERIFY.
    const QString path = folder + QLatin1Char('/') + name;
    if (!QFile::copy(video(fixture), path))
        return {};
    QFile f(path);
    // Resizing by path works on the closed file. Growing it leaves the fixture's own bytes at the
    // start, so the library still recognises the streams.
    if (!f.resize(size))
        return {};
    return path;
}

} // namespace

// For each test slot, the matching _data slot fills a table, and QtTest runs the test once per row
// with QFETCH reading that row's columns.
class TestInfoAvi : public QObject
{
    Q_OBJECT

private slots:
    void mebibytes_data();
    void mebibytes();
    void kilobits_data();
    void kilobits();
    void length_data();
    void length();
    void folder_data();
    void folder();
    void videoCodec_data();
    void videoCodec();
    void audioCodec_data();
    void audioCodec();
    void bitRateForms_data();
    void bitRateForms();
    void failedRule_data();
    void failedRule();
    void frameSize_data();
    void frameSize();
    void nothingRead_data();
    void nothingRead();
    void recordAsBytes();
    void fixtures_data();
    void fixtures();
    void sizeThroughLibrary_data();
    void sizeThroughLibrary();
    void unreadablePaths_data();
    void unreadablePaths();
    void nameOutsideAscii();
    void threadsReadAlike();
};

void TestInfoAvi::mebibytes_data()
{
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("mebibytes");

    // Exact halves round to even: 1572864 is 1.5 MiB and becomes 2, 2621440 is 2.5 and also
    // becomes 2, and 3670016 is 3.5 and becomes 4.
    QTest::newRow("1.5 MiB up to even") << QStringLiteral("1572864") << true << 2;
    QTest::newRow("2.5 MiB down to even") << QStringLiteral("2621440") << true << 2;
    QTest::newRow("3.5 MiB up to even") << QStringLiteral("3670016") << true << 4;
    QTest::newRow("just under a half") << QStringLiteral("524287") << true << 0;
    QTest::newRow("just over a half") << QStringLiteral("524289") << true << 1;
    QTest::newRow("empty file") << QStringLiteral("0") << true << 0;
    QTest::newRow("2 GiB") << QStringLiteral("2147483648") << true << 2048;
    // 4700000000 / 1048576 = 4482.27, which truncates to 4482 with no tie involved.
    QTest::newRow("4.7 GB disc image") << QStringLiteral("4700000000") << true << 4482;
    // 2147483647 × 1048576 = 2^51 − 2^20, the largest byte count whose MiB still fits an int. The
    // next row, exactly 2^51, would give 2^31 MiB and is rejected. The row after that, 2^63, does
    // not fit in 64 bits at all.
    QTest::newRow("largest that fits") << QStringLiteral("2251799812636672") << true << 2147483647;
    QTest::newRow("MiB beyond 32 bits") << QStringLiteral("2251799813685248") << false << 0;
    QTest::newRow("beyond 64 bits") << QStringLiteral("9223372036854775808") << false << 0;
    // Fractions and unit text are rejected instead of read in part, so only plain digit strings
    // count.
    QTest::newRow("empty text") << QString() << false << 0;
    QTest::newRow("fraction") << QStringLiteral("1572864.5") << false << 0;
    QTest::newRow("letters") << QStringLiteral("1.5 MiB") << false << 0;
}

void TestInfoAvi::mebibytes()
{
    QFETCH(QString, bytes);
    QFETCH(bool, reads);
    QFETCH(int, mebibytes);
    const auto result = bytesToMebibytes(bytes);
    // The result is an optional value. The number is compared only when it read, because failed
    // rows carry a placeholder 0.
    QCOMPARE(result.has_value(), reads);
    if (reads)
        QCOMPARE(*result, mebibytes);
}

void TestInfoAvi::kilobits_data()
{
    QTest::addColumn<QString>("bits");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("kilobits");

    // The divisor is 1000 with ties to even: 1234500 gives 1234.5 and then 1234, while 1235500
    // gives 1235.5 and then 1236.
    QTest::newRow("half down to even") << QStringLiteral("1234500") << true << 1234;
    QTest::newRow("half up to even") << QStringLiteral("1235500") << true << 1236;
    QTest::newRow("over a half") << QStringLiteral("1234501") << true << 1235;
    QTest::newRow("under a half") << QStringLiteral("499") << true << 0;
    // The input itself must fit 32 bits: 2147483647 reads and gives 2147484, but 2147483648 is
    // rejected even though its kilobits would fit. The same holds on the negative side.
    QTest::newRow("largest 32-bit") << QStringLiteral("2147483647") << true << 2147484;
    QTest::newRow("smallest 32-bit") << QStringLiteral("-2147483648") << true << -2147484;
    QTest::newRow("beyond 32 bits") << QStringLiteral("2147483648") << false << 0;
    QTest::newRow("below 32 bits") << QStringLiteral("-2147483649") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("sign only") << QStringLiteral("-") << false << 0;
    // Only a bare optional minus sign and ASCII digits read. A plus sign, a leading space, a
    // fraction, two values or Arabic-Indic digits all fail.
    QTest::newRow("plus sign") << QStringLiteral("+64000") << false << 0;
    QTest::newRow("space") << QStringLiteral(" 64000") << false << 0;
    QTest::newRow("fraction") << QStringLiteral("64000.0") << false << 0;
    QTest::newRow("two values") << QStringLiteral("64000 / 32000") << false << 0;
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0666\u0664") << false << 0;
}

void TestInfoAvi::kilobits()
{
    QFETCH(QString, bits);
    QFETCH(bool, reads);
    QFETCH(int, kilobits);
    const auto result = bitsToKilobits(bits);
    QCOMPARE(result.has_value(), reads);
    if (reads)
        QCOMPARE(*result, kilobits);
}

void TestInfoAvi::length_data()
{
    QTest::addColumn<QString>("milliseconds");
    QTest::addColumn<QString>("length");

    QTest::newRow("01:32:15.040") << QStringLiteral("5535040") << QStringLiteral("01:32:15");
    // Seconds are truncated, not rounded: 5535999 ms is 5535.999 s, which still shows as 01:32:15.
    QTest::newRow("fraction cut, not rounded") << QStringLiteral("5535999") << QStringLiteral("01:32:15");
    QTest::newRow("under a second") << QStringLiteral("999") << QStringLiteral("00:00:00");
    // Unlike bit rates, a duration written with a fractional part still reads.
    QTest::newRow("written with a fraction") << QStringLiteral("2000.000000") << QStringLiteral("00:00:02");
    // Hours do not wrap at 24: 90600000 ms is 90600 s, which is 25 h 10 min. At 100 hours the hour
    // field grows to three digits.
    QTest::newRow("a day and more kept as read") << QStringLiteral("90600000") << QStringLiteral("25:10:00");
    QTest::newRow("a hundred hours") << QStringLiteral("360000000") << QStringLiteral("100:00:00");
    // A missing, non-numeric or negative duration gives an empty length rather than a zero time.
    QTest::newRow("no duration") << QString() << QString();
    QTest::newRow("not a number") << QStringLiteral("01:32:15") << QString();
    QTest::newRow("negative") << QStringLiteral("-5000") << QString();
}

void TestInfoAvi::length()
{
    QFETCH(QString, milliseconds);
    QFETCH(QString, length);
    QCOMPARE(lengthFromMilliseconds(milliseconds), length);
}

void TestInfoAvi::folder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");

    // The folder keeps its trailing slash. A bare name has no folder and gives an empty string.
    // Only '/' separates parts, so a colon stays inside a name.
    QTest::newRow("file in a folder") << QStringLiteral("/home/ann/Movies/Holiday.avi")
                                      << QStringLiteral("/home/ann/Movies/");
    QTest::newRow("file at the root") << QStringLiteral("/Holiday.avi") << QStringLiteral("/");
    QTest::newRow("bare name") << QStringLiteral("Holiday.avi") << QString();
    QTest::newRow("colon is part of a name") << QStringLiteral("/media/c:/a:b.avi") << QStringLiteral("/media/c:/");
}

void TestInfoAvi::folder()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(folderOf(path), folder);
}

void TestInfoAvi::videoCodec_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("codecId");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("name");

    const QString none;
    const QString mp4v = QStringLiteral("MPEG-4 Visual");
    // The name is chosen from the format, version, codec tag and encoder mark. XviD and DivX are
    // picked out of MPEG-4 Visual by tag or by encoder mark, and other MPEG-4 Visual tags keep the
    // format name.
    QTest::newRow("XviD by stream tag") << mp4v << none << QStringLiteral("XVID") << none << QStringLiteral("XviD");
    // The tag is matched regardless of case, even when the library reports no known format for it.
    QTest::newRow("XviD tag in lower case, unknown to the library")
        << QStringLiteral("xvid") << none << QStringLiteral("xvid") << none << QStringLiteral("XviD");
    QTest::newRow("XviD by encoder mark in Matroska")
        << mp4v << none << QStringLiteral("V_MPEG4/ISO/ASP") << QStringLiteral("XviD") << QStringLiteral("XviD");
    QTest::newRow("DivX 5") << mp4v << none << QStringLiteral("DX50") << none << QStringLiteral("DivX");
    QTest::newRow("DivX by encoder mark")
        << mp4v << none << QStringLiteral("mp4v") << QStringLiteral("DivX") << QStringLiteral("DivX");
    QTest::newRow("other MPEG-4 Visual") << mp4v << none << QStringLiteral("FMP4") << none << mp4v;
    QTest::newRow("Microsoft MPEG-4") << mp4v << none << QStringLiteral("MP43") << none << QStringLiteral("MS MPEG-4");
    QTest::newRow("AVC") << QStringLiteral("AVC") << none << QStringLiteral("avc1") << none << QStringLiteral("H.264");
    QTest::newRow("HEVC") << QStringLiteral("HEVC") << none << QStringLiteral("hvc1") << none
                          << QStringLiteral("H.265");
    // For "MPEG Video" the version decides between MPEG-1 and MPEG-2. With no version the format
    // name is kept.
    QTest::newRow("MPEG-1") << QStringLiteral("MPEG Video") << QStringLiteral("Version 1") << none << none
                            << QStringLiteral("MPEG-1");
    QTest::newRow("MPEG-2") << QStringLiteral("MPEG Video") << QStringLiteral("Version 2") << none << none
                            << QStringLiteral("MPEG-2");
    QTest::newRow("MPEG video of unknown version")
        << QStringLiteral("MPEG Video") << none << none << none << QStringLiteral("MPEG Video");
    QTest::newRow("WMV 8") << QStringLiteral("WMV2") << none << QStringLiteral("WMV2") << none << QStringLiteral("WMV");
    QTest::newRow("WMV 9") << QStringLiteral("VC-1") << none << QStringLiteral("WMV3") << none << QStringLiteral("WMV");
    QTest::newRow("VC-1 on a disc") << QStringLiteral("VC-1") << none << QStringLiteral("V_MS/VFW/FOURCC") << none
                                    << QStringLiteral("VC-1");
    QTest::newRow("Motion JPEG") << QStringLiteral("JPEG") << none << QStringLiteral("MJPG") << none
                                 << QStringLiteral("MJPEG");
    QTest::newRow("VP9 as the library names it")
        << QStringLiteral("VP9") << none << QStringLiteral("V_VP9") << none << QStringLiteral("VP9");
    QTest::newRow("camcorder DV") << QStringLiteral("DV") << none << QStringLiteral("dvsd") << none
                                  << QStringLiteral("DV");
    // When there is no format, the tag is the fallback. An unknown long format is truncated: "Some
    // Future Video Co" is its first 20 characters.
    QTest::newRow("no format, tag only") << none << none << QStringLiteral("ABCD") << none << QStringLiteral("ABCD");
    QTest::newRow("long unknown name cut to 20") << QStringLiteral("Some Future Video Codec Name") << none << none
                                                 << none << QStringLiteral("Some Future Video Co");
    QTest::newRow("no video") << none << none << none << none << none;
}

void TestInfoAvi::videoCodec()
{
    QFETCH(QString, format);
    QFETCH(QString, version);
    QFETCH(QString, codecId);
    QFETCH(QString, encoder);
    QFETCH(QString, name);
    const QString result = videoCodecName(format, version, codecId, encoder);
    QCOMPARE(result, name);
    // The length bound is checked on every row, not only on the rows that truncate.
    QVERIFY(result.size() <= CodecNameLength);
}

void TestInfoAvi::audioCodec_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("codecId");
    QTest::addColumn<QString>("name");

    const QString none;
    const QString mpa = QStringLiteral("MPEG Audio");
    // For "MPEG Audio" the profile's layer picks MP1, MP2 or MP3. Without a layer the format name
    // stays.
    QTest::newRow("MP3") << mpa << QStringLiteral("Layer 3") << QStringLiteral("55") << QStringLiteral("MP3");
    QTest::newRow("MP2") << mpa << QStringLiteral("Layer 2") << none << QStringLiteral("MP2");
    QTest::newRow("MP1") << mpa << QStringLiteral("Layer 1") << none << QStringLiteral("MP1");
    QTest::newRow("MPEG audio of unknown layer") << mpa << none << none << mpa;
    QTest::newRow("AAC") << QStringLiteral("AAC") << QStringLiteral("LC") << QStringLiteral("mp4a-40-2")
                         << QStringLiteral("AAC");
    QTest::newRow("AC-3") << QStringLiteral("AC-3") << none << QStringLiteral("2000") << QStringLiteral("AC-3");
    QTest::newRow("E-AC-3") << QStringLiteral("E-AC-3") << none << none << QStringLiteral("E-AC-3");
    QTest::newRow("TrueHD") << QStringLiteral("MLP FBA") << none << QStringLiteral("A_TRUEHD")
                            << QStringLiteral("TrueHD");
    QTest::newRow("PCM") << QStringLiteral("PCM") << none << QStringLiteral("1") << QStringLiteral("PCM");
    QTest::newRow("no format, tag only") << none << none << QStringLiteral("A_QUIRK") << QStringLiteral("A_QUIRK");
    QTest::newRow("long unknown name cut to 20")
        << QStringLiteral("An Audio Format With A Long Name") << none << none << QStringLiteral("An Audio Format With");
    // The 21st character of this input is a space, so a cut one place too late would end in it.
    QTest::newRow("cut does not end in a space")
        << QStringLiteral("Twenty Characters Ab and more") << none << none << QStringLiteral("Twenty Characters Ab");
    QTest::newRow("no audio") << none << none << none << none;
}

void TestInfoAvi::audioCodec()
{
    QFETCH(QString, format);
    QFETCH(QString, profile);
    QFETCH(QString, codecId);
    QFETCH(QString, name);
    const QString result = audioCodecName(format, profile, codecId);
    QCOMPARE(result, name);
    // As for video names, the bound holds on every row.
    QVERIFY(result.size() <= CodecNameLength);
}

void TestInfoAvi::bitRateForms_data()
{
    QTest::addColumn<QString>("bitRate");
    QTest::addColumn<QString>("nominal");
    QTest::addColumn<QString>("streamSize");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("kilobits");

    const QString none;
    // The source order is BitRate, then BitRate_Nominal, then StreamSize × 8 / Duration. Duration
    // is in milliseconds, so the quotient is already in kbit/s.
    QTest::newRow("bit rate first") << QStringLiteral("1234500") << QStringLiteral("2000000")
                                    << QStringLiteral("500000") << QStringLiteral("1000") << true << 1234;
    QTest::newRow("nominal when no bit rate")
        << none << QStringLiteral("192000") << QStringLiteral("500000") << QStringLiteral("1000") << true << 192;
    // A BitRate that does not fit 32 bits counts as missing and falls through to the nominal rate,
    // 192000, which gives 192.
    QTest::newRow("nominal when the bit rate does not read")
        << QStringLiteral("2147483648") << QStringLiteral("192000") << none << none << true << 192;
    // 154400 bytes × 8 = 1235200 bits over 1000 ms is 1235.2 kbit/s, which gives 1235.
    QTest::newRow("size over duration") << none << none << QStringLiteral("154400") << QStringLiteral("1000") << true
                                        << 1235;
    QTest::newRow("size over a duration with a fraction")
        << none << none << QStringLiteral("154400") << QStringLiteral("1000.000000") << true << 1235;
    // The size alone exceeds 32 bits but is accepted: 3000000000 × 8 / 7200000 = 3333.3, which
    // gives 3333.
    QTest::newRow("size over duration, 64-bit size")
        << none << none << QStringLiteral("3000000000") << QStringLiteral("7200000") << true << 3333;
    // The derived rate of 24000000000 bits/s does not fit 32 bits, so it is rejected like an
    // oversized BitRate, even though its kilobits would fit.
    QTest::newRow("size over duration beyond 32 bits")
        << none << none << QStringLiteral("3000000000") << QStringLiteral("1000") << false << 0;
    QTest::newRow("size without duration") << none << none << QStringLiteral("154312") << none << false << 0;
    // A zero duration gives no rate instead of a division by zero.
    QTest::newRow("size over zero duration")
        << none << none << QStringLiteral("154312") << QStringLiteral("0") << false << 0;
    QTest::newRow("nothing") << none << none << none << none << false << 0;
}

void TestInfoAvi::bitRateForms()
{
    QFETCH(QString, bitRate);
    QFETCH(QString, nominal);
    QFETCH(QString, streamSize);
    QFETCH(QString, duration);
    QFETCH(bool, reads);
    QFETCH(int, kilobits);
    // An empty string in the table behaves like an absent key. The audio rate is set so that a
    // wrong stream lookup would show up as 64.
    const FakeValues values({{QStringLiteral("Video/BitRate"), bitRate},
                             {QStringLiteral("Video/BitRate_Nominal"), nominal},
                             {QStringLiteral("Video/StreamSize"), streamSize},
                             {QStringLiteral("Video/Duration"), duration},
                             {QStringLiteral("Audio/BitRate"), QStringLiteral("64000")}});
    const auto result = streamBitRate(values, Stream::Video);
    QCOMPARE(result.has_value(), reads);
    if (reads)
        QCOMPARE(*result, kilobits);
}

void TestInfoAvi::failedRule_data()
{
    // Each listed key is removed from completeFile() before the record is built.
    QTest::addColumn<QStringList>("emptied"); // values the file does not deliver
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("bitRateVideo");
    QTest::addColumn<int>("bitRateAudio");
    QTest::addColumn<int>("countTrack");

    // With nothing removed, the size is 700 MiB, the rates are 1234 and 128 kbit, and there are 2
    // tracks.
    QTest::newRow("complete") << QStringList() << false << 700 << 1234 << 128 << 2;
    // A number that does not read leaves both bit rates at zero; the size and the track count that
    // did read are kept, and so is every other value.
    QTest::newRow("no size: rates dropped, track count kept")
        << QStringList{QStringLiteral("General/FileSize")} << true << 0 << 0 << 0 << 2;
    QTest::newRow("no video rate: size and track count kept")
        << QStringList{QStringLiteral("Video/BitRate")} << true << 700 << 0 << 0 << 2;
    QTest::newRow("no audio rate: video rate dropped")
        << QStringList{QStringLiteral("Audio/BitRate")} << true << 700 << 0 << 0 << 2;
    QTest::newRow("no track count: rates dropped")
        << QStringList{QStringLiteral("Audio/StreamCount")} << true << 700 << 0 << 0 << 0;
    // CodecAudio and SamplingRate simply come out empty here. They do not affect the failed flag
    // beyond what the removed rate and count already cause.
    QTest::newRow("no audio stream") << QStringList{QStringLiteral("Audio/BitRate"),
                                                    QStringLiteral("Audio/StreamCount"),
                                                    QStringLiteral("Audio/SamplingRate"),
                                                    QStringLiteral("Audio/Format")}
                                     << true << 700 << 0 << 0 << 0;
}

void TestInfoAvi::failedRule()
{
    QFETCH(QStringList, emptied);
    QFETCH(bool, failed);
    QFETCH(int, fileSize);
    QFETCH(int, bitRateVideo);
    QFETCH(int, bitRateAudio);
    QFETCH(int, countTrack);

    QHash<QString, QString> table = completeFile();
    for (const QString& key : emptied)
        table.remove(key);
    // The path argument, not the table, sets PathFile through folderOf, giving "/films/".
    const TInfoAvi info = InfoAviFromValues(QStringLiteral("/films/Holiday.1979.avi"), FakeValues(table));

    TInfoAvi expected;
    expected.Failed = failed;
    expected.FormatFilm = QStringLiteral("720x576");
    expected.LengthFilm = QStringLiteral("01:32:15");
    expected.PathFile = QStringLiteral("/films/");
    expected.FileName = QStringLiteral("Holiday.1979.avi");
    expected.FileSize = fileSize;
    expected.CodecVideo = QStringLiteral("XviD");
    // These two are taken from the trimmed table, so rows that remove the audio values expect them
    // empty.
    expected.CodecAudio = table.value(QStringLiteral("Audio/Format"));
    expected.BitRateVideo = bitRateVideo;
    expected.BitRateAudio = bitRateAudio;
    expected.VideoAspectRatio = QStringLiteral("1.778");
    expected.SamplingRate = table.value(QStringLiteral("Audio/SamplingRate"));
    expected.CountTrack = countTrack;
    QCOMPARE(describe(info), describe(expected));
}

void TestInfoAvi::frameSize_data()
{
    QTest::addColumn<QString>("formatFilm");
    QTest::addColumn<bool>("both");
    // The text must be digits, one 'x', then digits. A missing side, a doubled 'x' or a letter
    // fails.
    QTest::newRow("720x576") << QStringLiteral("720x576") << true;
    QTest::newRow("160x120") << QStringLiteral("160x120") << true;
    QTest::newRow("no numbers") << QStringLiteral("x") << false;
    QTest::newRow("no height") << QStringLiteral("720x") << false;
    QTest::newRow("no width") << QStringLiteral("x576") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("two x") << QStringLiteral("720xx576") << false;
    QTest::newRow("letters") << QStringLiteral("72ax576") << false;
}

void TestInfoAvi::frameSize()
{
    QFETCH(QString, formatFilm);
    QFETCH(bool, both);
    QCOMPARE(hasFrameSize(formatFilm), both);
}

void TestInfoAvi::nothingRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("nothing");
    // Files whose only gap is the bit rates still count as read. Files the library cannot open,
    // cannot parse, or that do not exist count as nothing read.
    QTest::newRow("xvid-mp3.avi") << QStringLiteral("xvid-mp3.avi") << false;
    QTest::newRow("mpeg4-aac.mkv, bit rates unknown") << QStringLiteral("mpeg4-aac.mkv") << false;
    QTest::newRow("no-audio.avi, bit rates unknown") << QStringLiteral("no-audio.avi") << false;
    QTest::newRow("not-a-video.avi") << QStringLiteral("not-a-video.avi") << true;
    QTest::newRow("empty.avi") << QStringLiteral("empty.avi") << true;
    QTest::newRow("missing") << QStringLiteral("missing.avi") << true;
}

void TestInfoAvi::nothingRead()
{
    QFETCH(QString, file);
    QFETCH(bool, nothing);
    QCOMPARE(NothingRead(ReadInfoAvi(video(file))), nothing);
}

void TestInfoAvi::recordAsBytes()
{
    TInfoAvi i = InfoAviFromValues(QStringLiteral("/films/Holiday.1979.avi"), FakeValues(completeFile()));
    // The name has Cyrillic letters, a newline and a tab, so the round trip is checked on text
    // that a line-based or ASCII-only format would mangle.
    i.FileName = QStringLiteral("Відпустка\n\t.avi");
    const QByteArray bytes = toBytes(i);
    const auto back = fromBytes(bytes);
    QVERIFY(back.has_value());
    QCOMPARE(describe(*back), describe(i));
    // One byte fewer, one extra byte and empty input are all rejected, so the byte form must be
    // consumed exactly to the end.
    QVERIFY(!fromBytes(bytes.left(bytes.size() - 1)).has_value());
    QVERIFY(!fromBytes(bytes + QByteArray(1, '\0')).has_value());
    QVERIFY(!fromBytes(QByteArray()).has_value());
}

void TestInfoAvi::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<TInfoAvi>("expected");

    // Builds one expected record per fixture. PathFile is the fixture folder, and FileSize is left
    // at its default 0.
    const auto row = [](const char* file, bool failed, const char* frame, const char* length, const char* codecVideo,
                        const char* codecAudio, int rateVideo, int rateAudio, const char* aspect, const char* sampling,
                        int tracks) {
        TInfoAvi i;
        i.Failed = failed;
        i.FormatFilm = QString::fromLatin1(frame);
        i.LengthFilm = QString::fromLatin1(length);
        i.PathFile = video(QString());
        i.FileName = QString::fromLatin1(file);
        i.CodecVideo = QString::fromLatin1(codecVideo);
        i.CodecAudio = QString::fromLatin1(codecAudio);
        i.BitRateVideo = rateVideo;
        i.BitRateAudio = rateAudio;
        i.VideoAspectRatio = QString::fromLatin1(aspect);
        i.SamplingRate = QString::fromLatin1(sampling);
        i.CountTrack = tracks;
        QTest::newRow(file) << QString::fromLatin1(file) << i;
    };
    // All fixtures are smaller than half a MiB: FileSize 0. Sizes are tested on grown copies.
    row("xvid-mp3.avi", false, "160x120", "00:00:02", "XviD", "MP3", 31, 32, "1.333", "48000", 1);
    row("h264-aac.mp4", false, "160x120", "00:00:01", "H.264", "AAC", 11, 32, "1.333", "44100", 1);
    row("mpeg2-mp2.mpg", false, "160x120", "00:00:01", "MPEG-2", "MP2", 62, 64, "1.333", "44100", 1);
    row("two-audio.avi", false, "160x120", "00:00:01", "MPEG-4 Visual", "MP3", 32, 32, "1.333", "44100", 2);
    // Matroska as ffmpeg writes it: the library has no rate for its streams in any form.
    // The other values are read all the same.
    row("mpeg4-aac.mkv", true, "160x120", "00:00:02", "MPEG-4 Visual", "AAC", 0, 0, "1.333", "48000", 1);
    // The same streams with the track statistics Matroska muxers usually write: every value is read.
    row("mpeg4-aac-stats.mkv", false, "160x120", "00:00:02", "MPEG-4 Visual", "AAC", 31, 32, "1.333", "48000", 1);
    row("no-audio.avi", true, "160x120", "00:00:01", "MPEG-4 Visual", "", 0, 0, "1.333", "", 0);
    // Neither file yields anything beyond the name and folder, and the frame size is the empty
    // "x".
    row("not-a-video.avi", true, "x", "", "", "", 0, 0, "", "", 0);
    row("empty.avi", true, "x", "", "", "", 0, 0, "", "", 0);
}

void TestInfoAvi::fixtures()
{
    QFETCH(QString, file);
    QFETCH(TInfoAvi, expected);
    // The whole record is compared as text, so a failure reports every field that differs.
    QCOMPARE(describe(ReadInfoAvi(video(file))), describe(expected));
}

void TestInfoAvi::sizeThroughLibrary_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("mebibytes");

    // These are the same ties as in mebibytes, now read from real files through the library. 3 GiB
    // is a byte count beyond 32 bits.
    QTest::newRow("1.5 MiB") << qint64(1572864) << 2;
    QTest::newRow("2.5 MiB") << qint64(2621440) << 2;
    QTest::newRow("3.5 MiB") << qint64(3670016) << 4;
    QTest::newRow("2 GiB") << qint64(2147483648) << 2048;
    QTest::newRow("3 GiB") << qint64(3221225472) << 3072;
}

void TestInfoAvi::sizeThroughLibrary()
{
    QFETCH(qint64, bytes);
    QFETCH(int, mebibytes);
    QTemporaryDir dir;
    // QTemporaryDir removes the folder and the sparse file when the slot returns, including when a
    // QVERIFY returns early.
    const QString path = grownCopy(QStringLiteral("xvid-mp3.avi"), dir.path(), QStringLiteral("Holiday.avi"), bytes);
    QVERIFY(!path.isEmpty());

    const TInfoAvi info = ReadInfoAvi(path);
    // The baseline is read from the original fixture, so the zero bytes added at the end must
    // change nothing except the path, the name and the size.
    TInfoAvi expected = ReadInfoAvi(video(QStringLiteral("xvid-mp3.avi")));
    expected.PathFile = dir.path() + QLatin1Char('/');
    expected.FileName = QStringLiteral("Holiday.avi");
    expected.FileSize = mebibytes;
    // This guards against a baseline that itself failed to read, which would turn the comparison
    // into one between two failed records.
    QVERIFY(!expected.Failed);
    QCOMPARE(describe(info), describe(expected));
}

void TestInfoAvi::unreadablePaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("makeFolder");

    QTest::newRow("missing file") << QStringLiteral("gone.avi") << false;
    QTest::newRow("folder") << QStringLiteral("folder.avi") << true;
}

void TestInfoAvi::unreadablePaths()
{
    QFETCH(QString, name);
    QFETCH(bool, makeFolder);
    QTemporaryDir dir;
    // A folder whose name ends in .avi must be treated exactly like a missing file.
    if (makeFolder)
        QVERIFY(QDir(dir.path()).mkdir(name));
    const QString path = dir.path() + QLatin1Char('/') + name;
    // The expected folder keeps the trailing slash that folderOf gives.
    QCOMPARE(describe(ReadInfoAvi(path)), describe(unopened(dir.path() + QLatin1Char('/'))));
}

void TestInfoAvi::nameOutsideAscii()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("Відпустка 1979 — море.avi");
    const QString path = dir.path() + QLatin1Char('/') + name;
    QVERIFY(QFile::copy(video(QStringLiteral("xvid-mp3.avi")), path));

    // A program started without a UTF-8 character type must still find the file.
    const QByteArray saved = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C");
    const TInfoAvi info = ReadInfoAvi(path);
    // The locale is restored before any check runs, so a failing QCOMPARE cannot leave later tests
    // under "C".
    setlocale(LC_CTYPE, saved.constData());

    QCOMPARE(info.FileName, name);
    QVERIFY(!info.Failed);
    QCOMPARE(info.CodecVideo, QStringLiteral("XviD"));
}

void TestInfoAvi::threadsReadAlike()
{
    // Sorting by name fixes the order in which the files are listed.
    const QStringList files = QDir(video(QString())).entryList(QDir::Files, QDir::Name);
    // This guards against an empty or wrong folder, which would let the comparison pass with
    // nothing read.
    QVERIFY(files.size() >= 8);
    QHash<QString, QString> alone;
    for (const QString& f : files)
        alone.insert(f, describe(ReadInfoAvi(video(f))));

    constexpr int threads = 4;
    constexpr int rounds = 5;
    // Each thread appends only to its own list, and the vector is sized before any thread starts,
    // so no element moves while the threads run.
    std::vector<QStringList> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r)
                for (const QString& f : files)
                    seen[t].append(describe(ReadInfoAvi(video(f))));
        });
    // All threads are joined before seen is read. Without this, the checks would race with the
    // appends.
    for (auto& w : workers)
        w.join();

    for (int t = 0; t < threads; ++t) {
        QCOMPARE(seen[t].size(), rounds * files.size());
        for (int i = 0; i < seen[t].size(); ++i)
            QCOMPARE(seen[t][i], alone.value(files[i % files.size()]));
    }
}

// This creates a QCoreApplication without a GUI and runs every private slot. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestInfoAvi)
#include "test_infoavi.moc"
