/*
 * Holds the part of a movie lookup that every site shares, and the sequence that stores its result
 * in the catalogue. TSite fetches pages through the pick window's HTTP client and refuses pages
 * that are not in Windows-1251. It gathers search hits into m_found and the pick window, decodes a
 * poster, and offers Save steps that each write one checked value into the movies table or its
 * lists. ApplySequence runs those steps in order inside one transaction, each inside its own begin
 * and commit, so that a failing value is taken back and reported while the rest are kept. It then
 * writes the picture file and gives it its final name only after the commit.
 */
#include "webinfo/site.h"

#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/filewriter.h"
#include "common/i18n.h"
#include "media/pictures.h"
#include "text/cp1251.h"
#include "text/funcstr.h"
#include "webinfo/httpclient.h"
#include "webinfo/sites.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

#include <cctype>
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
    // Only the first colon counts: "Cast: A: B" gives " A: B", and text with no colon comes back
    // whole.
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    return colon < 0 ? s : s.mid(colon + 1);
}

// Trimming as funcStr::Trim does it: every character of code 0 to 32 at both ends.
QString trimmed(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    // Every code up to 32 is cut, so tabs and line breaks go as well as spaces, while a
    // non-breaking space (160) stays.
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
    // Example: "A,, B ," gives the two items "A" and "B".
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

bool isCp1251Name(const QByteArray& name)
{
    const QByteArray n = name.toLower();
    return n == "windows-1251" || n == "cp1251" || n == "x-cp1251" || n == "win-1251" || n == "cp-1251" ||
           n == "windows1251";
}

// The value of the first "charset=" in text (its quotes taken off), or empty.
QByteArray charsetIn(const QByteArray& text)
{
    const QByteArray lower = text.toLower();
    // The search runs on a lowercased copy so that "Charset=" matches too; the positions are the
    // same, so the value is cut from the original text with its case kept.
    const qsizetype at = lower.indexOf("charset=");
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    // Opening quotes and spaces are skipped: in charset="utf-8" the value starts at the u.
    while (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == ' '))
        ++i;
    qsizetype end = i;
    // The value ends at the first character other than a letter, digit, '-', '_', '.' or ':', so a
    // closing quote or ";" ends it.
    while (end < text.size() && (std::isalnum(uchar(text[end])) || text[end] == '-' || text[end] == '_' ||
                                 text[end] == '.' || text[end] == ':'))
        ++end;
    return text.mid(i, end - i);
}

// Whether bytes holds a character outside ASCII and reads as UTF-8 from end to end.
bool isUtf8Text(const QByteArray& bytes)
{
    bool wide = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes[i]);
        int more = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
        } else {
            return false;
        }
        // A sequence cut off by the end of the bytes fails: the last byte it needs is at i + more,
        // which must lie inside.
        if (i + more >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k)
            if ((uchar(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        wide = true;
        i += more + 1;
    }
    // Bytes that are all ASCII return false, because wide is set only by a multi-byte sequence.
    return wide;
}

bool hasWideBytes(const QByteArray& bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return true;
    return false;
}

// The catalogue's tables read again after the sequence was taken back, the movie current again.
void reread(TdmSource& dm, const QVariant& movieId)
{
    // Each table is refreshed on its own with its errors swallowed, so one failing table does not
    // stop the others from loading again or the movie from being found again.
    for (TDataSet* ds : {dm.tbJanre, dm.tbActors, dm.tbMovies, dm.tbRoles}) {
        try {
            if (ds->isEditing())
                ds->cancel();
            ds->refresh();
        } catch (...) {
        }
    }
    try {
        // A null id means the table was empty when the sequence started, so there is nothing to go
        // back to.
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
    // Indexed by int(kind): the entry at position n is the key of the kind whose value is n.
    static const char* const keys[] = {"OriginalTitle", "Year", "Director", "Actors", "Production", "Genres",
                                       "Description"};
    return QString::fromLatin1(keys[int(kind)]);
}

bool TInfoRecorder::anythingShown() const
{
    for (const QString& v : values.text)
        if (!v.isEmpty())
            return true;
    // A picture problem counts as shown, so a failed poster on its own still counts as something
    // shown.
    return !values.picture.isNull() || !values.pictureProblem.isEmpty();
}

// ---- TPickRecorder -----------------------------------------------------------------------------------

void TPickRecorder::ClearNodes()
{
    m_entries.clear();
    m_underHeading = false;
}

void TPickRecorder::AddNode(const QString& caption, const QByteArray& address)
{
    // An empty address marks a heading at level 0; every later entry with an address is at level 1
    // until ClearNodes.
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
    // Each offered list is kept in m_picks, an empty one too, before anything is chosen.
    m_picks.append(m_entries);
    if (m_entries.isEmpty()) {
        noMovieFoundShown = true;
        return false;
    }
    int index = -1;
    if (choose) {
        index = choose(m_entries);
    } else {
        // With no chooser, the first entry that has an address is picked, and headings are passed
        // over.
        for (qsizetype i = 0; i < m_entries.size() && index < 0; ++i)
            if (!m_entries[i].address.isEmpty())
                index = int(i);
    }
    // An index out of range from the chooser, or no entry with an address, means nothing was
    // picked, and address stays empty.
    if (index < 0 || index >= m_entries.size())
        return false;
    address = m_entries[index].address;
    return true;
}

// ---- TSite -------------------------------------------------------------------------------------------

QByteArray TSite::GetPage(const QByteArray& address)
{
    THttpClient& http = PickWindow->http();
    const QByteArray page = http.get(address);
    // Throws for a page in another character set, so a caller never parses it.
    CheckCharacterSet(page, http.contentType(), address);
    return page;
}

void TSite::ClearFound()
{
    m_found.clear();
    PickWindow->ClearNodes();
}

void TSite::AddFound(const QByteArray& caption, const QByteArray& address)
{
    const QString text = cp1251::toUnicode(caption);
    // A heading goes only to the pick window, so m_found holds only hits that can be fetched.
    if (!address.isEmpty()) {
        TFoundMovie movie = FoundFromCaption(text);
        movie.address = address;
        m_found.append(movie);
    }
    PickWindow->AddNode(text, address);
}

void TSite::AddFoundMovie(const QString& caption, const TFoundMovie& movie)
{
    m_found.append(movie);
    PickWindow->AddNode(caption, movie.address);
}

void TSite::Search(const QString& title, int)
{
    // The search address is the site's search address followed by the title as sites::SearchTitle
    // renders it.
    ReadAddress(SearchAddress() + sites::SearchTitle(title));
}

TFoundMovie FoundFromCaption(const QString& caption)
{
    TFoundMovie movie;
    // Only years from 1880 to 2099 match, and only when they are not part of a longer number.
    static const QRegularExpression year(QStringLiteral("(?<![0-9])(18[89][0-9]|19[0-9][0-9]|20[0-9][0-9])(?![0-9])"));
    const QRegularExpressionMatch m = year.match(caption);
    // Example: "Le Samourai / The Samurai (1967)" gives year 1967, before "Le Samourai / The
    // Samurai (" and after ")", then original title "The Samurai" and title "Le Samourai".
    QString before = caption;
    QString after;
    if (m.hasMatch()) {
        movie.year = m.captured(1).toInt();
        before = caption.left(m.capturedStart(1));
        after = caption.mid(m.capturedEnd(1));
    }
    const auto cut = [](QString s) {
        s = s.trimmed();
        // A trailing ",", "(", "[", "/" or "-" is dropped again and again along with the spaces
        // around it, so "The Samurai (" becomes "The Samurai".
        while (!s.isEmpty() && QStringLiteral(",([/-").contains(s.back()))
            s = s.chopped(1).trimmed();
        return s;
    };
    qsizetype slash = before.indexOf(QStringLiteral(" / "));
    if (slash >= 0) {
        movie.originalTitle = cut(before.mid(slash + 3));
        before = before.left(slash);
    } else if ((slash = after.indexOf(QStringLiteral(" / "))) >= 0) {
        movie.originalTitle = cut(after.mid(slash + 3));
    }
    movie.title = cut(before);
    return movie;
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

void TSite::CheckCharacterSet(const QByteArray& page, const QByteArray& contentType, const QByteArray& address)
{
    // A page of ASCII only reads the same in every character set the sites could name.
    if (!hasWideBytes(page))
        return;
    // The charset in the header wins; the page's own declaration is looked for only in its first
    // 64 KiB.
    QByteArray declared = charsetIn(contentType);
    if (declared.isEmpty())
        declared = charsetIn(page.left(64 * 1024));
    if (!declared.isEmpty()) {
        if (isCp1251Name(declared))
            return;
        throw Error(TR("The page %1 is written in the character set \"%2\", not in Windows-1251 as the site's "
                       "pages are; nothing was read from it.")
                        .arg(AddressText(address), QString::fromLatin1(declared)));
    }
    // With no charset named, a page that reads as UTF-8 from end to end is refused; any other page
    // is taken as Windows-1251.
    if (isUtf8Text(page))
        throw Error(TR("The page %1 is written in UTF-8, not in Windows-1251 as the site's pages are; nothing "
                       "was read from it.")
                        .arg(AddressText(address)));
}

void TSite::LoadPicture(const QByteArray& path)
{
    if (path.isEmpty())
        return;
    // The path is joined to the base address with no separator added.
    const QByteArray address = BaseAddress() + path;
    QImage picture;
    try {
        // Not GetPage: a picture has no character set to check.
        QByteArray body = PickWindow->http().get(address);
        // An empty body drops the picture silently, with no problem shown.
        if (body.isEmpty())
            return;
        // A poster comes as JPEG, PNG or WebP, told by its first bytes (whatever its address says).
        const char* format = body.startsWith("\xFF\xD8\xFF")                                  ? "jpeg"
                             : body.startsWith("\x89PNG\r\n\x1A\n")                           ? "png"
                             : body.startsWith("RIFF") && body.mid(8, 4) == QByteArrayLiteral("WEBP") ? "webp"
                                                                                               : nullptr;
        if (!format)
            throw Error(TR("The picture at %1 is not a JPEG, PNG or WebP image.").arg(AddressText(address)));
        QBuffer buffer(&body);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        // The reader keeps the format the first bytes named and does not guess again.
        reader.setDecideFormatFromContent(false);
        // The size is read from the header before decoding, so a huge image is refused before its
        // pixels are allocated; when no size is known, read() is left to decide.
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > pictures::MaxPicturePixels)
            throw Error(TR("The picture at %1 is %2 x %3 pixels: the program takes pictures of up to %4 million pixels.")
                            .arg(AddressText(address))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(pictures::MaxPicturePixels / 1000000));
        if (!reader.read(&picture) || picture.isNull())
            throw Error(TR("The picture at %1 cannot be read: %2").arg(AddressText(address), reader.errorString()));
    } catch (const Error& e) {
        // Only the picture is lost; a cancel (an Abort) still ends the fetch.
        InfoWindow->ShowPictureProblem(e.message());
        return;
    }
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
    // A checked but empty value leaves the column as it was.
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
    // Trimmed first, so " 1997\n" is taken, while "1997a" throws and its step is taken back.
    const int year = trimmed(text).toInt(&ok);
    if (!ok)
        throw Error(TR("The year \"%1\" is not a whole number.").arg(text));
    setField(c.dm.tbMovies, kYearCreate, year);
}

void TSite::SaveProduction(TApplyContext& c)
{
    // Example: "Production: Mosfilm" is stored as "Mosfilm".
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
    // Example: "Drama/Crime; Thriller" becomes "Drama,Crime, Thriller" and is stored as "Drama,
    // Crime, Thriller".
    text.replace(QLatin1Char('\\'), QLatin1Char(',')).replace(QLatin1Char('/'), QLatin1Char(',')).replace(QLatin1Char(';'), QLatin1Char(','));
    const QStringList genres = items(text);
    if (genres.isEmpty())
        return;
    // Each genre is also added to the genre table when it is missing from it.
    for (const QString& genre : genres)
        c.dm.addWhenMissing(c.dm.tbJanre, kName, genre);
    // 5.
    setField(c.dm.tbMovies, kGenres, genres.join(QStringLiteral(", ")));
}

void TSite::SaveActors(TApplyContext& c)
{
    if (!wanted(c, TInfoKind::ikActors))
        return;
    // The movie must already be posted so that its Id is set; ApplySequence posts it before this
    // step.
    const int movieId = c.dm.tbMovies->fieldValue(kId).toInt();
    for (const QString& name : items(afterColon(c.values[TInfoKind::ikActors]))) {
        c.dm.addWhenMissing(c.dm.tbActors, kName, name);
        // A name that Roles already pairs with this movie is skipped, so running the step twice
        // adds no duplicate role.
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
            // The half-filled insert is cancelled before the error goes on, so tbRoles is not left
            // inserting.
            roles->cancel();
            throw;
        }
    }
}

void TSite::ReplaceActors(TApplyContext& c)
{
    // Runs on the checkbox alone: with an empty value, the movie's roles are deleted and
    // SaveActors adds none.
    if (!c.values.isChecked(TInfoKind::ikActors))
        return;
    // tbRoles leaves editing before its rows are deleted behind it, and the refresh below makes it
    // see the deletion.
    c.dm.tbRoles->checkBrowseMode();
    Statement st = c.dm.database().prepare(QStringLiteral("DELETE FROM Roles WHERE IDFilms = ?"));
    st.bind(1, c.dm.tbMovies->fieldValue(kId));
    st.run();
    c.dm.tbRoles->refresh();
    SaveActors(c);
}

void TSite::SavePicture(TApplyContext& c)
{
    if (!c.values.pictureChecked || c.values.picture.isNull())
        return;
    TDataSet* movies = c.dm.tbMovies;
    // 1. Transliterate(NameMain) "_" Id ".jpg"; the title part is shortened so that the name fits the
    // column (80 characters). A file of that name (the movie's picture until now, which its backups may
    // name) is never written over: the new picture takes a name of its own.
    const int width = movies->field(kImage).size > 0 ? movies->field(kImage).size : 80;
    const QString name = pictures::FreePictureName(
        c.imagesFolder,
        pictures::PictureFileName(movies->fieldText(QStringLiteral("NameMain")), movies->fieldValue(kId),
                                  QStringLiteral("picture.jpg"), width),
        width);
    // 2. The picture as JPEG; the file is written when the catalogue has stored the rest.
    QBuffer buffer(&c.pictureBytes);
    // Only pictureBytes is filled here; ApplySequence writes the file after the other steps.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(c.values.picture))
        throw Error(TR("The picture cannot be written as JPEG: %1").arg(writer.errorString()));
    c.pictureName = name;
    setField(movies, kImage, name);
}

namespace {

// The lists a step may have added to, read again after the step was taken back.
void rereadLists(TdmSource& dm)
{
    for (TDataSet* ds : {dm.tbJanre, dm.tbActors, dm.tbRoles}) {
        try {
            if (ds->isEditing())
                ds->cancel();
            ds->refresh();
        } catch (...) {
        }
    }
}

QString skippedLine(const char* caption, const QString& reason)
{
    return TR(caption) + QStringLiteral(": ") + reason;
}

} // namespace

TApplyResult ApplySequence(TdmSource& dm, TSite& site, const TInfoValues& values)
{
    TDataSet* movies = dm.tbMovies;
    if (!movies->isActive())
        throw Error(TR("No catalogue is open."));
    // The movie current at the start, so that reread can go back to it after a failure; null when
    // the table is empty.
    const QVariant startId = movies->isEmpty() ? QVariant() : movies->fieldValue(kId);
    TApplyContext c{dm, values, dm.ImagesFolder(), {}, {}};
    TApplyResult result;
    std::optional<TFileWriter> file;
    QString picturePath;
    QVariant imageBefore;
    Database& db = dm.database();

    // One step inside a savepoint of the sequence: when it fails, what it wrote is taken back, its column
    // gets its value again, and its field is named with the reason.
    const auto step = [&](TInfoKind kind, const QString& column, void (TSite::*save)(TApplyContext&)) {
        // Taken before the savepoint so that a failed step can set its column back; the actors
        // step passes no column.
        const QVariant before = column.isEmpty() ? QVariant() : movies->fieldValue(column);
        db.begin();
        try {
            (site.*save)(c);
            db.commit();
        } catch (const Error& e) {
            db.rollback();
            if (!column.isEmpty()) {
                try {
                    // The rollback takes back only what reached the database; the movie's unposted
                    // edit still holds the step's value, so the column is set back by hand.
                    movies->setFieldValue(column, before);
                } catch (...) {
                }
            }
            rereadLists(dm);
            // Only an Error is caught and reported, and the sequence goes on; any other exception
            // leaves the step and rolls the whole sequence back.
            result.skipped << skippedLine(InfoKindCaption(kind), e.message());
        }
    };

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
        imageBefore = movies->fieldValue(kImage);
        // 2. The steps, in the order of the sequence.
        step(TInfoKind::ikOriginalTitle, kNameAlt, &TSite::SaveOriginalTitle);
        step(TInfoKind::ikYear, kYearCreate, &TSite::SaveYear);
        step(TInfoKind::ikProduction, kCompany, &TSite::SaveProduction);
        step(TInfoKind::ikDirector, kProducer, &TSite::SaveDirector);
        step(TInfoKind::ikGenres, kGenres, &TSite::SaveGenres);
        step(TInfoKind::ikDescription, kInfo, &TSite::SaveDescription);
        // The movie is stored here, so that a new one has the Id the roles and the picture name need.
        movies->post();
        step(TInfoKind::ikActors, {}, values.replaceActors ? &TSite::ReplaceActors : &TSite::SaveActors);
        movies->edit();
        const QVariant imageBeforePicture = movies->fieldValue(kImage);
        // The picture step has no savepoint of its own: on failure, Image is set back by hand and
        // no file is written.
        try {
            site.SavePicture(c);
        } catch (const Error& e) {
            movies->setFieldValue(kImage, imageBeforePicture);
            c.pictureName.clear();
            result.skipped << skippedLine(TRN("Picture"), e.message());
        }
        // A picture that was wanted but failed to download is reported with its download problem.
        if (values.pictureChecked && values.picture.isNull() && !values.pictureProblem.isEmpty())
            result.skipped << skippedLine(TRN("Picture"), values.pictureProblem);
        // The picture is written under a temporary name now and takes its own name once the rest is stored.
        if (!c.pictureName.isEmpty()) {
            try {
                picturePath = pictures::PicturePath(c.imagesFolder, c.pictureName);
                if (picturePath.isEmpty() || !QDir().mkpath(c.imagesFolder))
                    throw Error(TR("The folder \"%1\" cannot be made.").arg(QDir::toNativeSeparators(c.imagesFolder)));
                file.emplace(picturePath);
                file->write(c.pictureBytes);
                file->check();
            } catch (const Error& e) {
                // The writer is dropped and Image points at the earlier picture again, so the
                // movie never names a file that is not there.
                file.reset();
                movies->setFieldValue(kImage, imageBeforePicture);
                result.skipped << skippedLine(TRN("Picture"), e.message());
            }
        }
        // 3.
        movies->post();
        db.commit();
    } catch (...) {
        // Any failure, a cancel included, takes back the whole sequence, drops the unfinished
        // picture file and rereads the tables to match the database, then rethrows.
        db.rollback();
        if (file)
            file->cancel();
        reread(dm, startId);
        throw;
    }
    // Read after the commit, so a new movie reports its new Id.
    result.movieId = movies->fieldValue(kId).toLongLong();
    if (file) {
        try {
            // Under its own name: no file is written over.
            file->commitNew();
        } catch (const Error& e) {
            file->cancel();
            // The movie names its earlier picture again.
            db.transaction([&] {
                movies->edit();
                try {
                    movies->setFieldValue(kImage, imageBefore);
                    movies->post();
                } catch (...) {
                    movies->cancel();
                    throw;
                }
            });
            result.skipped << skippedLine(TRN("Picture"), e.message());
        }
    }
    return result;
}

QString SkippedMessage(const TApplyResult& result)
{
    if (result.skipped.isEmpty())
        return {};
    // Example: "The movie was saved without these values:" followed by a line such as "Year: The
    // year "19x7" is not a whole number."
    return TR("The movie was saved without these values:") + QStringLiteral("\n") + result.skipped.join(QLatin1Char('\n'));
}

} // namespace reelnook
