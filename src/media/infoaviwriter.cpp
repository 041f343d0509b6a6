#include "media/infoaviwriter.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QTime>

namespace reelnook {

namespace {

// A title cut to what the title columns hold.
QString fitTitle(const QString& title, int width)
{
    QList<uint> ucs = title.toUcs4();
    if (ucs.size() <= width)
        return title;
    ucs.resize(width);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size());
}

} // namespace

QString titleFromFileName(const QString& fileName)
{
    int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

void WriteInfoAvi(const TInfoAvi& info, TdmSource& dm)
{
    TDataSet* m = dm.tbMovies;
    if (m->state() != DataSetState::Insert)
        m->edit();
    m->setFieldValue(QStringLiteral("FileName"), info.FileName);
    m->setFieldValue(QStringLiteral("PathFile"), info.PathFile);
    const QString title = fitTitle(titleFromFileName(info.FileName), m->field(QStringLiteral("NameMain")).size);
    if (m->fieldText(QStringLiteral("NameMain")).isEmpty())
        m->setFieldValue(QStringLiteral("NameMain"), title);
    if (m->fieldText(QStringLiteral("NameAlt")).isEmpty())
        m->setFieldValue(QStringLiteral("NameAlt"), title);
    m->setFieldValue(QStringLiteral("FileSize"), info.FileSize);
    if (info.Failed)
        return;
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
    if (!info.CodecAudio.isEmpty()) {
        dm.addWhenMissing(dm.tbAudio, QStringLiteral("Name"), info.CodecAudio);
        m->setFieldValue(QStringLiteral("CodecAudio"), info.CodecAudio);
    }
    if (!info.CodecVideo.isEmpty()) {
        dm.addWhenMissing(dm.tbVideo, QStringLiteral("Name"), info.CodecVideo);
        m->setFieldValue(QStringLiteral("CodecVideo"), info.CodecVideo);
    }
}

} // namespace reelnook
