#include "webinfo/site.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"
#include "media/pictures.h"
#include "webinfo/cp1251.h"
#include "webinfo/funcstr.h"
#include "webinfo/httpclient.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>

#include <optional>

namespace reelnook {

namespace {

const QString kNameAlt = QStringLiteral("NameAlt");
const QString kYearCreate = QStringLiteral("YearCreate");
const QString kCompany = QStringLiteral("Company");
const QString kProducer = QStringLiteral("Producer");
const QString kGenres = QStringLiteral("Genres");
const QString kInfo = QStringLiteral("Info");
const QString kImage = QStringLiteral("Image");
const QString kId = QStringLiteral("Id");
const QString kName = QStringLiteral("Name");

// AfterColon (funcStr) on the text of a window field.
QString afterColon(const QString& s)
{
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    return colon < 0 ? s : s.mid(colon + 1);
}

// Trimming as funcStr::Trim does it: every character of code 0 to 32 at both ends.
QString trimmed(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && s[from].unicode() <= 32)
        ++from;
    while (to > from && s[to - 1].unicode() <= 32)
        --to;
    return s.mid(from, to - from);
}

// SplitText (funcStr) at ",", each item trimmed; items empty after trimming are skipped, so that two
// commas in a row add no empty name.
QStringList items(const QString& s)
{
    QStringList out;
    for (const QString& piece : s.split(QLatin1Char(','))) {
        const QString item = trimmed(piece);
        if (!item.isEmpty())
            out.append(item);
    }
    return out;
}

void setField(TDataSet* movies, const QString& field, const QVariant& value)
{
    movies->setFieldValue(field, value);
}

// The catalogue's tables read again after the sequence was taken back, the movie current again.
void reread(TdmSource& dm, const QVariant& movieId)
{
    for (TDataSet* ds : {dm.tbJanre, dm.tbActors, dm.tbMovies, dm.tbRoles}) {
        try {
            if (ds->isEditing())
                ds->cancel();
            ds->refresh();
        } catch (...) {
        }
    }
    try {
        if (!movieId.isNull())
            dm.tbMovies->locate(kId, movieId);
    } catch (...) {
    }
}

} // namespace

const char* InfoKindCaption(TInfoKind kind)
{
    switch (kind) {
    case TInfoKind::ikOriginalTitle:
        return TRN("Original title");
    case TInfoKind::ikYear:
        return TRN("Year");
    case TInfoKind::ikDirector:
        return TRN("Director");
    case TInfoKind::ikActors:
        return TRN("Actors");
    case TInfoKind::ikProduction:
        return TRN("Production");
    case TInfoKind::ikGenres:
        return TRN("Genres");
    case TInfoKind::ikDescription:
        return TRN("Description");
    }
    return "";
}

QString InfoKindKey(TInfoKind kind)
{
    static const char* const keys[] = {"OriginalTitle", "Year", "Director", "Actors", "Production", "Genres",
                                       "Description"};
    return QString::fromLatin1(keys[int(kind)]);
}

// ---- TPickRecorder -----------------------------------------------------------------------------------

void TPickRecorder::ClearNodes()
{
    m_entries.clear();
    m_underHeading = false;
}

void TPickRecorder::AddNode(const QString& caption, const QByteArray& address)
{
    if (address.isEmpty()) {
        m_entries.append({caption, {}, 0});
        m_underHeading = true;
    } else {
        m_entries.append({caption, address, m_underHeading ? 1 : 0});
    }
}

bool TPickRecorder::Pick(QByteArray& address)
{
    address.clear();
    m_picks.append(m_entries);
    if (m_entries.isEmpty()) {
        noMovieFoundShown = true;
        return false;
    }
    int index = -1;
    if (choose) {
        index = choose(m_entries);
    } else {
        for (qsizetype i = 0; i < m_entries.size() && index < 0; ++i)
            if (!m_entries[i].address.isEmpty())
                index = int(i);
    }
    if (index < 0 || index >= m_entries.size())
        return false;
    address = m_entries[index].address;
    return true;
}

// ---- TSite -------------------------------------------------------------------------------------------

QByteArray TSite::GetPage(const QByteArray& address)
{
    return PickWindow->http().get(address);
}

void TSite::ClearFound()
{
    PickWindow->ClearNodes();
}

void TSite::AddFound(const QByteArray& caption, const QByteArray& address)
{
    PickWindow->AddNode(cp1251::toUnicode(caption), address);
}

bool TSite::PickFound(QByteArray& address)
{
    address.clear();
    if (!PickWindow->Pick(address))
        return false;
    // "OK" on a heading chooses nothing.
    return !address.isEmpty();
}

void TSite::ShowValue(TInfoKind kind, const QByteArray& value)
{
    InfoWindow->ShowValue(kind, cp1251::toUnicode(value));
}

void TSite::ReadAddress(const QByteArray&) {}

void TSite::LoadPicture(const QByteArray& path)
{
    if (path.isEmpty())
        return;
    const QByteArray address = BaseAddress() + path;
    QByteArray body = GetPage(address);
    if (body.isEmpty())
        return;
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    QImage picture;
    if (!body.startsWith("\xFF\xD8\xFF") || !reader.read(&picture) || picture.isNull())
        throw Error(TR("The picture at %1 is not a JPEG image.").arg(AddressText(address)));
    InfoWindow->ShowPicture(picture);
}

QString TSite::AfterColonText(const QString& s)
{
    return afterColon(s);
}

QString TSite::TrimText(const QString& s)
{
    return trimmed(s);
}

bool TSite::wanted(const TApplyContext& c, TInfoKind kind)
{
    return c.values.isChecked(kind) && !c.values[kind].isEmpty();
}

void TSite::SaveOriginalTitle(TApplyContext& c)
{
    if (wanted(c, TInfoKind::ikOriginalTitle))
        setField(c.dm.tbMovies, kNameAlt, c.values[TInfoKind::ikOriginalTitle]);
}

void TSite::SaveYear(TApplyContext& c)
{
    if (!wanted(c, TInfoKind::ikYear))
        return;
    const QString text = c.values[TInfoKind::ikYear];
    bool ok = false;
    const int year = trimmed(text).toInt(&ok);
    if (!ok)
        throw Error(TR("The year \"%1\" is not a whole number.").arg(text));
    setField(c.dm.tbMovies, kYearCreate, year);
}

void TSite::SaveProduction(TApplyContext& c)
{
    if (wanted(c, TInfoKind::ikProduction))
        setField(c.dm.tbMovies, kCompany, trimmed(afterColon(c.values[TInfoKind::ikProduction])));
}

void TSite::SaveDirector(TApplyContext& c)
{
    if (wanted(c, TInfoKind::ikDirector))
        setField(c.dm.tbMovies, kProducer, trimmed(afterColon(c.values[TInfoKind::ikDirector])));
}

void TSite::SaveDescription(TApplyContext& c)
{
    if (wanted(c, TInfoKind::ikDescription))
        setField(c.dm.tbMovies, kInfo, c.values[TInfoKind::ikDescription]);
}

void TSite::SaveGenres(TApplyContext& c)
{
    if (!wanted(c, TInfoKind::ikGenres))
        return;
    // 1. Every backslash, "/" and ";" becomes ",". 2. Split at ",". 3. Each item trimmed, added to the
    // Genres list when missing, and joined with ", " (4. no trailing ", ").
    QString text = c.values[TInfoKind::ikGenres];
    text.replace(QLatin1Char('\\'), QLatin1Char(',')).replace(QLatin1Char('/'), QLatin1Char(',')).replace(QLatin1Char(';'), QLatin1Char(','));
    const QStringList genres = items(text);
    if (genres.isEmpty())
        return;
    for (const QString& genre : genres)
        c.dm.addWhenMissing(c.dm.tbJanre, kName, genre);
    // 5.
    setField(c.dm.tbMovies, kGenres, genres.join(QStringLiteral(", ")));
}

void TSite::SaveActors(TApplyContext& c)
{
    if (!wanted(c, TInfoKind::ikActors))
        return;
    const int movieId = c.dm.tbMovies->fieldValue(kId).toInt();
    for (const QString& name : items(afterColon(c.values[TInfoKind::ikActors]))) {
        c.dm.addWhenMissing(c.dm.tbActors, kName, name);
        if (c.dm.RecordExists(QStringLiteral("Roles"), QStringLiteral("NameAct"), name,
                              QStringLiteral("AND IDFilms = ") + QString::number(movieId)))
            continue;
        TDataSet* roles = c.dm.tbRoles;
        roles->insert();
        try {
            roles->setFieldValue(QStringLiteral("NameAct"), name);
            roles->setFieldValue(QStringLiteral("IDFilms"), movieId);
            roles->post();
        } catch (...) {
            roles->cancel();
            throw;
        }
    }
}

void TSite::SavePicture(TApplyContext& c)
{
    if (!c.values.pictureChecked || c.values.picture.isNull())
        return;
    TDataSet* movies = c.dm.tbMovies;
    // 1. Transliterate(NameMain) "_" Id ".jpg"; the title part is shortened so that the name fits the
    // column (80 characters).
    const QString id = movies->fieldValue(kId).toString();
    const QString suffix = QLatin1Char('_') + id + QStringLiteral(".jpg");
    QString name = pictures::PictureFileName(movies->fieldText(QStringLiteral("NameMain")), movies->fieldValue(kId),
                                             QStringLiteral("picture.jpg"));
    const int width = movies->field(kImage).size > 0 ? movies->field(kImage).size : 80;
    if (name.size() > width)
        name = name.left(width - suffix.size()) + suffix;
    // 2. The picture as JPEG; the file is written when the catalogue has stored the rest.
    QBuffer buffer(&c.pictureBytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(c.values.picture))
        throw Error(TR("The picture cannot be written as JPEG: %1").arg(writer.errorString()));
    c.pictureName = name;
    setField(movies, kImage, name);
}

qint64 ApplySequence(TdmSource& dm, TSite& site, const TInfoValues& values)
{
    TDataSet* movies = dm.tbMovies;
    if (!movies->isActive())
        throw Error(TR("No catalogue is open."));
    const QVariant startId = movies->isEmpty() ? QVariant() : movies->fieldValue(kId);
    TApplyContext c{dm, values, dm.ImagesFolder(), {}, {}};
    std::optional<TFileWriter> file;
    Database& db = dm.database();
    db.begin();
    try {
        // A pending change of the movie is stored with the rest, or not at all.
        if (movies->isEditing())
            movies->post();
        // 1. The current movie in editing, or a new one when the disk has none.
        if (movies->isEmpty())
            movies->insert();
        else
            movies->edit();
        // 2. The steps, in the order of the sequence.
        site.SaveOriginalTitle(c);
        site.SaveYear(c);
        site.SaveProduction(c);
        site.SaveDirector(c);
        site.SaveGenres(c);
        site.SaveDescription(c);
        // The movie is stored here, so that a new one has the Id the roles and the picture name need.
        movies->post();
        site.SaveActors(c);
        movies->edit();
        site.SavePicture(c);
        // 3.
        movies->post();
        if (!c.pictureName.isEmpty()) {
            const QString path = pictures::PicturePath(c.imagesFolder, c.pictureName);
            if (path.isEmpty() || !QDir().mkpath(c.imagesFolder))
                throw Error(TR("The folder \"%1\" cannot be made.").arg(QDir::toNativeSeparators(c.imagesFolder)));
            file.emplace(path);
            file->write(c.pictureBytes);
            file->check();
        }
        db.commit();
    } catch (...) {
        db.rollback();
        if (file)
            file->cancel();
        reread(dm, startId);
        throw;
    }
    const qint64 id = movies->fieldValue(kId).toLongLong();
    if (file)
        file->commit();
    return id;
}

} // namespace reelnook
