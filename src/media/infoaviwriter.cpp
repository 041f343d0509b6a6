/*
 * Fills the current row of tbMovies from a TInfoAvi record, and gives a newly added movie its
 * title from the video's file name. WriteInfoAvi puts the row into editing unless it is already
 * inserting, and writes the file's name, folder and size. It then branches on Failed: a failed
 * record writes only what was read and clears the rest, while a whole record writes every value.
 * In both branches, codec names pass through writeCodec, which adds a missing name to the audio or
 * video reference list before setting the field.
 */
#include "media/infoaviwriter.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "text/filetitle.h"

#include <QTime>

namespace reelnook {

namespace {

// A title cut to what the title columns hold.
QString fitTitle(const QString& title, int width)
{
    // The title is cut by code points, not UTF-16 units, so a character outside the BMP is never
    // split in half.
    QList<uint> ucs = title.toUcs4();
    if (ucs.size() <= width)
        return title;
    ucs.resize(width);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size());
}

void setOrClear(TDataSet* m, const QString& field, bool read, const QVariant& value)
{
    if (read)
        m->setFieldValue(field, value);
    else
        m->clearField(field);
}

// A codec name joins its reference list first; an empty name leaves the field as it is, or clears it.
void writeCodec(TdmSource& dm, TDataSet* list, const QString& field, const QString& name, bool clearWhenEmpty)
{
    if (!name.isEmpty()) {
        dm.addWhenMissing(list, QStringLiteral("Name"), name);
        dm.tbMovies->setFieldValue(field, name);
    } else if (clearWhenEmpty) {
        dm.tbMovies->clearField(field);
    }
}

} // namespace

QString titleFromFileName(const QString& fileName)
{
    int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name whose only dot is its first character whole: ".avi" stays ".avi", and
    // "Solaris.1972.avi" gives "Solaris.1972".
    return dot > 0 ? fileName.left(dot) : fileName;
}

void TitleNewMovie(TdmSource& dm, const QString& fileName)
{
    TDataSet* m = dm.tbMovies;
    const TFileTitle read = TitleFromFileName(fileName);
    // When the release-name reading finds no title, the name without its extension is used.
    const QString title = read.title.isEmpty() ? titleFromFileName(fileName) : read.title;
    m->setFieldValue(QStringLiteral("NameMain"), fitTitle(title, m->field(QStringLiteral("NameMain")).size));
    m->clearField(QStringLiteral("NameAlt"));
    // YearCreate is written only for a year within 1..32767; any other year leaves the column as
    // it is.
    if (read.year > 0 && read.year <= 32767)
        m->setFieldValue(QStringLiteral("YearCreate"), read.year);
}

void WriteInfoAvi(const TInfoAvi& info, TdmSource& dm)
{
    TDataSet* m = dm.tbMovies;
    if (m->state() != DataSetState::Insert)
        m->edit();
    m->setFieldValue(QStringLiteral("FileName"), info.FileName);
    m->setFieldValue(QStringLiteral("PathFile"), info.PathFile);
    // One title serves both columns and is cut to NameMain's size for NameAlt too; each column
    // takes it only while it is empty.
    const QString title = fitTitle(titleFromFileName(info.FileName), m->field(QStringLiteral("NameMain")).size);
    if (m->fieldText(QStringLiteral("NameMain")).isEmpty())
        m->setFieldValue(QStringLiteral("NameMain"), title);
    if (m->fieldText(QStringLiteral("NameAlt")).isEmpty())
        m->setFieldValue(QStringLiteral("NameAlt"), title);
    m->setFieldValue(QStringLiteral("FileSize"), info.FileSize);
    if (info.Failed) {
        // The bit rates could not be read (or nothing could): what was read is written and every
        // other technical value is cleared, so that nothing of a file read before stays beside it.
        setOrClear(m, QStringLiteral("FormatFilm"), infoavi::hasFrameSize(info.FormatFilm), info.FormatFilm);
        // QTime holds less than a day, so "25:10:00" gives an invalid time; here the column is
        // cleared, whereas the whole-record branch throws for the same text.
        const QTime t = QTime::fromString(info.LengthFilm, QStringLiteral("HH:mm:ss"));
        setOrClear(m, QStringLiteral("LengthFilm"), t.isValid(), t);
        m->clearField(QStringLiteral("BitRateVideo"));
        m->clearField(QStringLiteral("BitRateAudio"));
        setOrClear(m, QStringLiteral("VideoAspectRatio"), !info.VideoAspectRatio.isEmpty(), info.VideoAspectRatio);
        setOrClear(m, QStringLiteral("SamplingRate"), !info.SamplingRate.isEmpty(), info.SamplingRate);
        // CountTrack is written as read, zero included, unless nothing at all was read.
        setOrClear(m, QStringLiteral("CountTrack"), !NothingRead(info), info.CountTrack);
        // true: an empty codec name clears the field, so no codec of a previous file remains.
        writeCodec(dm, dm.tbAudio, QStringLiteral("CodecAudio"), info.CodecAudio, true);
        writeCodec(dm, dm.tbVideo, QStringLiteral("CodecVideo"), info.CodecVideo, true);
        return;
    }
    m->setFieldValue(QStringLiteral("FormatFilm"), info.FormatFilm);
    if (info.LengthFilm.isEmpty()) {
        m->clearField(QStringLiteral("LengthFilm"));
    } else {
        QTime t = QTime::fromString(info.LengthFilm, QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            throw Error(TR("\"%1\" is not a valid time for the field \"%2\".")
                            .arg(info.LengthFilm, QStringLiteral("LengthFilm")));
        m->setFieldValue(QStringLiteral("LengthFilm"), t);
    }
    m->setFieldValue(QStringLiteral("BitRateVideo"), info.BitRateVideo);
    m->setFieldValue(QStringLiteral("BitRateAudio"), info.BitRateAudio);
    m->setFieldValue(QStringLiteral("VideoAspectRatio"), info.VideoAspectRatio);
    m->setFieldValue(QStringLiteral("SamplingRate"), info.SamplingRate);
    m->setFieldValue(QStringLiteral("CountTrack"), info.CountTrack);
    // false: an empty codec name leaves the field as it is.
    writeCodec(dm, dm.tbAudio, QStringLiteral("CodecAudio"), info.CodecAudio, false);
    writeCodec(dm, dm.tbVideo, QStringLiteral("CodecVideo"), info.CodecVideo, false);
}

} // namespace reelnook
