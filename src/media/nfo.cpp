/*
 * Reads and writes movie descriptions in the .nfo XML form kept beside video files, together with
 * their posters. On the reading side, ReadNfoFile bounds the file's size and passes its bytes to
 * ReadNfo, which parses one <movie> element into a TNfoMovie or returns a reason. DescribeVideo
 * chains FindNfoFile, that reading and CheckDescription; StoreNfoMovie then posts the result into
 * tbMovies, its roles and an optional picture. On the writing side, WriteNfoFiles reads a disk's
 * Films and Roles rows from the database, builds each document with NfoDocument, and writes it
 * with the movie's picture as a poster into one folder.
 */
#include "media/nfo.h"

#include "catalogue/datamodule.h"
#include "catalogue/dataset.h"
#include "catalogue/movieops.h"
#include "catalogue/sqlite.h"
#include "common/filewriter.h"
#include "common/progress.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/pictures.h"
#include "media/scan.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QDir>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

namespace reelnook::nfo {

bool operator==(const TNfoActor& a, const TNfoActor& b)
{
    // Actors are equal when name, role and order all match.
    return a.name == b.name && a.role == b.role && a.order == b.order;
}

namespace {

// The genres of one <genre> element: some programs write several in one, split by "/", ",", ";" or "\".
QStringList splitGenres(QString text)
{
    // Every separator becomes a comma so that one split handles them all: "Drama / Crime;War"
    // gives "Drama", "Crime" and "War".
    text.replace(QLatin1Char('\\'), QLatin1Char(',')).replace(QLatin1Char('/'), QLatin1Char(',')).replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList genres;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString genre = part.simplified();
        // Empty pieces, as from "Drama,,Crime" or a trailing separator, are dropped.
        if (!genre.isEmpty())
            genres << genre;
    }
    return genres;
}

bool isAddressOnly(const QByteArray& bytes)
{
    // The whole text, trimmed, must be a single http, https or ftp address with no whitespace; a
    // text starting with '<' never matches, so an XML document always reaches the reader.
    const QString text = QString::fromUtf8(bytes).trimmed();
    static const QRegularExpression address(QStringLiteral("^(https?|ftp)://\\S+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return address.match(text).hasMatch();
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    // A decimal comma is accepted, so "7,5" reads as 7.5; text that is not a number, or reads as
    // infinite or NaN, gives nothing.
    const double value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Reads <ratings>: the rating marked default, else the first one, scaled to ten.
std::optional<double> readRatings(QXmlStreamReader& xml)
{
    std::optional<double> first;
    std::optional<double> chosen;
    while (xml.readNextStartElement()) {
        // Anything other than <rating> is skipped whole, so the reader stays in step with the
        // element tree.
        if (xml.name() != QLatin1String("rating")) {
            xml.skipCurrentElement();
            continue;
        }
        // Only the exact attribute text "true" marks the default.
        const bool isDefault = xml.attributes().value(QLatin1String("default")) == QLatin1String("true");
        const std::optional<double> max = number(xml.attributes().value(QLatin1String("max")).toString());
        std::optional<double> value;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("value"))
                value = number(xml.readElementText(QXmlStreamReader::SkipChildElements));
            else
                xml.skipCurrentElement();
        }
        // A <rating> without a readable <value> counts neither as first nor as default, so a later
        // default can still be chosen.
        if (!value)
            continue;
        // The value is scaled to ten by its max: value 4 with max 5 gives 8.0; without a positive
        // max it stays as written.
        if (max && *max > 0)
            *value = *value * 10.0 / *max;
        if (!first)
            first = value;
        if (isDefault && !chosen)
            chosen = value;
    }
    // The default wins over the first: a first rating of 6.1 followed by a default of 8.0 gives
    // 8.0.
    return chosen ? chosen : first;
}

TNfoActor readActor(QXmlStreamReader& xml, bool& hasOrder)
{
    TNfoActor actor;
    // hasOrder tells the caller whether an <order> parsed as an integer; an actor without one is
    // sorted last.
    hasOrder = false;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            actor.name = xml.readElementText(QXmlStreamReader::SkipChildElements).simplified();
        } else if (name == QLatin1String("role")) {
            actor.role = xml.readElementText(QXmlStreamReader::SkipChildElements).simplified();
        } else if (name == QLatin1String("order")) {
            bool ok = false;
            // An order that does not parse leaves the actor as if it had none.
            const int order = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toInt(&ok);
            if (ok) {
                actor.order = order;
                hasOrder = true;
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return actor;
}

// Appends more to a list of names parted by ", ", in place: a long list grows in linear time.
void append(QString& list, const QString& more)
{
    // An empty addition adds no separator either.
    if (more.isEmpty())
        return;
    if (!list.isEmpty())
        list += QStringLiteral(", ");
    list += more;
}

} // namespace

TNfoRead ReadNfo(const QByteArray& bytes)
{
    TNfoRead result;
    // This check runs before parsing, so a file holding only a link gets its own reason instead of
    // an XML error.
    if (isAddressOnly(bytes)) {
        result.reason = TR("The file holds only an address.");
        return result;
    }
    QXmlStreamReader xml(bytes);
    TNfoMovie movie;
    bool rootSeen = false;
    struct OrderedActor
    {
        TNfoActor actor;
        // This is the <order> value, or INT_MAX when none parsed, so that actors without one sort
        // after those with one.
        int order;
        int position;
    };
    QList<OrderedActor> actors;
    QString premiered;
    // Every failure drops whatever movie was gathered and returns a copy of result that carries
    // only the reason.
    const auto fail = [&](const QString& reason) {
        result.movie.reset();
        result.reason = reason;
        return result;
    };
    // The outer loop only looks for the root. Once the inner loop has consumed <movie> to its end
    // or to an error, rootSeen stops it, and nothing after the root is read.
    while (!xml.atEnd() && !rootSeen) {
        const auto token = xml.readNext();
        // A document type declaration before the root rejects the whole file.
        if (token == QXmlStreamReader::DTD)
            return fail(TR("The file declares a document type, which is not read."));
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The first element must be <movie>; any other root fails at once and is named in the
        // reason.
        if (xml.name() != QLatin1String("movie"))
            return fail(TR("The file describes no movie (its root element is <%1>).").arg(xml.name().toString()));
        rootSeen = true;
        while (xml.readNextStartElement()) {
            const auto name = xml.name();
            const auto text = [&] { return xml.readElementText(QXmlStreamReader::SkipChildElements); };
            if (name == QLatin1String("title")) {
                movie.title = text().simplified();
            } else if (name == QLatin1String("originaltitle")) {
                movie.originalTitle = text().simplified();
            } else if (name == QLatin1String("year")) {
                bool ok = false;
                const int year = text().trimmed().toInt(&ok);
                // A year that is not a positive integer is ignored and may still come from
                // <premiered> below.
                if (ok && year > 0)
                    movie.year = year;
            } else if (name == QLatin1String("premiered") || name == QLatin1String("aired")) {
                // Only the first of <premiered> and <aired> is kept; later ones are skipped whole
                // so that the reader moves past them.
                if (premiered.isEmpty())
                    premiered = text().trimmed();
                else
                    xml.skipCurrentElement();
            } else if (name == QLatin1String("plot")) {
                // <plot> always replaces what is there, an earlier outline included.
                movie.plot = text().trimmed();
            } else if (name == QLatin1String("outline")) {
                const QString outline = text().trimmed();
                // An outline fills the plot only while it is empty, so <plot> wins in either
                // order; the outline's text is read even when unused, which consumes the element.
                if (movie.plot.isEmpty())
                    movie.plot = outline;
            } else if (name == QLatin1String("genre")) {
                // Genres are kept once each, compared case-insensitively, in the spelling seen
                // first: "Drama" then "drama" keeps "Drama".
                for (const QString& genre : splitGenres(text()))
                    if (!movie.genres.contains(genre, Qt::CaseInsensitive))
                        movie.genres << genre;
                // The genre count is bounded by MaxActorsPerMovie and checked after each <genre>.
                if (movie.genres.size() > MaxActorsPerMovie)
                    return fail(TR("The description lists more than %1 genres.").arg(MaxActorsPerMovie));
            } else if (name == QLatin1String("director")) {
                // Several <director> elements join into one text parted by ", ", and the length is
                // checked after each one; <studio> below works the same way.
                append(movie.director, text().simplified());
                if (movie.director.size() > MaxTextCharacters)
                    return fail(TR("The description's directors are longer than %1 characters.").arg(MaxTextCharacters));
            } else if (name == QLatin1String("studio")) {
                append(movie.studio, text().simplified());
                if (movie.studio.size() > MaxTextCharacters)
                    return fail(TR("The description's studios are longer than %1 characters.").arg(MaxTextCharacters));
            } else if (name == QLatin1String("rating")) {
                // Of the old single <rating> elements, only the first readable one counts.
                if (const auto value = number(text()))
                    movie.rating = movie.rating ? movie.rating : value;
            } else if (name == QLatin1String("ratings")) {
                // readRatings consumes the whole element. Its value overrides even a <rating> that
                // comes later in the file, because the old form only fills an empty rating.
                if (const auto value = readRatings(xml))
                    movie.rating = value; // the newer form wins over the old single rating
            } else if (name == QLatin1String("actor")) {
                bool hasOrder = false;
                const TNfoActor actor = readActor(xml, hasOrder);
                // An actor without a name is dropped.
                if (!actor.name.isEmpty())
                    actors << OrderedActor{actor, hasOrder ? actor.order : INT_MAX, int(actors.size())};
                // No real cast is that long: the reading stops here, whatever the rest holds.
                if (actors.size() > MaxActorsPerMovie)
                    return fail(TR("The description lists more than %1 actors.").arg(MaxActorsPerMovie));
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // Any XML error other than a premature end is reported with its place, for example a
    // mismatched closing tag.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(TR("The file is not well-formed XML (line %1, column %2: %3).")
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber())
                        .arg(xml.errorString()));
    // What remains here is a premature end, or a document with no start element at all, which
    // covers empty bytes too.
    if (xml.hasError() || !rootSeen)
        return fail(rootSeen ? TR("The file ends before its description does.")
                             : TR("The file holds no description of a movie."));
    // The year comes from <premiered> or <aired> only when no valid <year> came. "1999-03-31"
    // gives 1999, while "99-03-31" gives none, since "99-0" is not a number.
    if (movie.year == 0 && premiered.size() >= 4) {
        bool ok = false;
        const int year = premiered.left(4).toInt(&ok);
        if (ok && year > 0)
            movie.year = year;
    }
    // The sort is stable, so equal orders and all actors without one keep their file order: A with
    // order 2, B with none and C with order 0 give C, A, B.
    std::stable_sort(actors.begin(), actors.end(),
                     [](const OrderedActor& a, const OrderedActor& b) { return a.order < b.order; });
    for (const OrderedActor& a : std::as_const(actors))
        movie.actors << a.actor;
    result.movie = movie;
    return result;
}

TNfoRead ReadNfoFile(const QString& path)
{
    TNfoRead result;
    QFile file(path);
    // QFile::size on the unopened file gives its size on disk, so an oversized file is refused
    // before anything is read.
    if (file.size() > MaxNfoBytes) {
        result.reason = TR("The file is larger than %1 MB.").arg(MaxNfoBytes / (1024 * 1024));
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = TR("The file cannot be read: %1").arg(file.errorString());
        return result;
    }
    // One byte more than the limit is requested, so a file larger than it seemed at the check
    // above, for instance one that grew meanwhile, is caught below.
    const QByteArray bytes = file.read(MaxNfoBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.reason = TR("The file cannot be read: %1").arg(file.errorString());
        return result;
    }
    if (bytes.size() > MaxNfoBytes) {
        result.reason = TR("The file is larger than %1 MB.").arg(MaxNfoBytes / (1024 * 1024));
        return result;
    }
    return ReadNfo(bytes);
}

namespace {

QString existingFile(const QString& path)
{
    const QFileInfo info(path);
    // Only a file counts; QFileInfo follows a link to one, and a folder of that name gives an
    // empty path.
    return info.isFile() ? path : QString();
}

// The video's folder with its slash, and its name without the extension.
std::pair<QString, QString> folderAndStem(const QString& videoPath)
{
    // "/v/Solaris.1972.avi" gives "/v/" and "Solaris.1972". A path without '/' gives an empty
    // folder, and a name whose only dot is its first character keeps it.
    const int slash = int(videoPath.lastIndexOf(QLatin1Char('/')));
    const QString folder = videoPath.left(slash + 1);
    QString name = videoPath.mid(slash + 1);
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot > 0)
        name.truncate(dot);
    return {folder, name};
}

} // namespace

QString FindNfoFile(const QString& videoPath, bool onlyVideoInFolder)
{
    const auto [folder, stem] = folderAndStem(videoPath);
    // The video's own "<stem>.nfo" comes first; movie.nfo is looked at only when the caller says
    // the video is alone in its folder.
    if (QString own = existingFile(folder + stem + QStringLiteral(".nfo")); !own.isEmpty())
        return own;
    if (onlyVideoInFolder)
        return existingFile(folder + QStringLiteral("movie.nfo"));
    return {};
}

QString FindPosterFile(const QString& videoPath, bool onlyVideoInFolder)
{
    const auto [folder, stem] = folderAndStem(videoPath);
    // The video's own posters come first, jpg before png; the shared poster.jpg, poster.png and
    // folder.jpg follow in that order, only for a video alone in its folder.
    for (const char* ext : {"-poster.jpg", "-poster.png"})
        if (QString own = existingFile(folder + stem + QLatin1String(ext)); !own.isEmpty())
            return own;
    if (onlyVideoInFolder)
        for (const char* name : {"poster.jpg", "poster.png", "folder.jpg"})
            if (QString shared = existingFile(folder + QLatin1String(name)); !shared.isEmpty())
                return shared;
    return {};
}

int CatalogueRating(double outOfTen)
{
    // lround rounds a half away from zero, and the result is clamped to ±99: 7.5 gives 8, and 123
    // gives 99.
    return int(std::clamp(std::lround(outOfTen), -99L, 99L));
}

QString CheckDescription(TdmSource& dm, const TNfoMovie& d)
{
    TMovieTexts texts{d.title, d.originalTitle, d.director, d.studio, d.genres, {}, d.plot};
    // Each actor becomes a name and role pair for the same check as the texts.
    for (const TNfoActor& actor : d.actors)
        texts.roles.append({actor.name, actor.role});
    const QString reason = CheckMovieTexts(dm, texts);
    // The year is checked only when the texts pass, so their reason comes first; 0, meaning no
    // year, passes.
    if (reason.isEmpty() && (d.year < 0 || d.year > 32767))
        return TR("The year %1 is not one the catalogue can hold.").arg(d.year);
    return reason;
}

TNfoFound DescribeVideo(TdmSource& dm, const QString& videoPath, bool onlyVideoInFolder)
{
    TNfoFound found;
    found.nfoPath = FindNfoFile(videoPath, onlyVideoInFolder);
    // A missing description file gives an empty result with no reason, not a failure.
    if (found.nfoPath.isEmpty())
        return found;
    TNfoRead read = ReadNfoFile(found.nfoPath);
    if (read.movie)
        read.reason = CheckDescription(dm, *read.movie);
    if (!read.reason.isEmpty()) {
        found.reason = read.reason;
        return found;
    }
    found.movie = std::move(read.movie);
    // The poster is searched for only once the description is usable.
    found.picture = FindPosterFile(videoPath, onlyVideoInFolder);
    return found;
}

QString StoreNfoMovie(TdmSource& dm, const TNfoMovie& d, const QString& picture)
{
    // tbMovies must already be inserting or editing the movie: its fields are set and posted here
    // without an insert or edit.
    TDataSet* movies = dm.tbMovies;
    const auto set = [&](const QString& column, const QString& value) {
        // Empty texts leave their columns as they are, so a short description does not clear what
        // the movie already holds.
        if (!value.isEmpty())
            movies->setFieldValue(column, value);
    };
    set(QStringLiteral("NameMain"), d.title);
    set(QStringLiteral("NameAlt"), d.originalTitle);
    if (d.year > 0)
        movies->setFieldValue(QStringLiteral("YearCreate"), d.year);
    if (!d.plot.isEmpty())
        movies->setFieldValue(QStringLiteral("Info"), d.plot);
    if (!d.genres.isEmpty()) {
        // Each genre joins the tbJanre reference list before the joined text is written.
        for (const QString& genre : d.genres)
            dm.addWhenMissing(dm.tbJanre, QStringLiteral("Name"), genre);
        set(QStringLiteral("Genres"), d.genres.join(QStringLiteral(", ")));
    }
    set(QStringLiteral("Producer"), d.director);
    set(QStringLiteral("Company"), d.studio);
    if (d.rating)
        movies->setFieldValue(QStringLiteral("Rating"), CatalogueRating(*d.rating));
    // The movie is posted before any role, and its Id is read afterwards for the roles' IDFilms.
    movies->post();

    const QVariant movieId = movies->fieldValue(QStringLiteral("Id"));
    TDataSet* roles = dm.tbRoles;
    for (const TNfoActor& actor : d.actors) {
        const QString& name = actor.name;
        // The actor joins the tbActors list first, as the genres do.
        dm.addWhenMissing(dm.tbActors, QStringLiteral("Name"), name);
        roles->insert();
        // A role that fails is cancelled so that tbRoles is not left inserting; the movie and the
        // roles posted before it stay posted.
        try {
            roles->setFieldValue(QStringLiteral("NameAct"), name);
            roles->setFieldValue(QStringLiteral("IDFilms"), movieId);
            if (!actor.role.isEmpty())
                roles->setFieldValue(QStringLiteral("Role"), actor.role);
            roles->post();
        } catch (...) {
            roles->cancel();
            throw;
        }
    }

    if (picture.isEmpty())
        return {};
    // The picture goes in through a second edit after movie and roles are posted, so a failing
    // picture costs only the picture.
    movies->edit();
    try {
        pictures::AttachPicture(dm, picture, dm.ImagesFolder());
        movies->post();
    } catch (const Error& e) {
        // The movie stays as described, without the picture.
        movies->cancel();
        // An Error becomes the returned text; the empty text returned elsewhere means everything
        // was stored.
        return e.message();
    } catch (...) {
        // Any other exception cancels the edit and propagates.
        movies->cancel();
        throw;
    }
    return {};
}

QByteArray NfoDocument(const TNfoMovie& m)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("movie"));
    const auto text = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            xml.writeTextElement(QLatin1String(name), value);
    };
    text("title", m.title);
    text("originaltitle", m.originalTitle);
    // Only what is set is written: empty texts, year 0 and no rating leave their elements out.
    if (m.year > 0)
        text("year", QString::number(m.year));
    if (m.rating)
        text("rating", QString::number(*m.rating, 'g', 4));
    text("plot", m.plot);
    for (const QString& genre : m.genres)
        text("genre", genre);
    text("director", m.director);
    text("studio", m.studio);
    for (int i = 0; i < m.actors.size(); ++i) {
        xml.writeStartElement(QStringLiteral("actor"));
        text("name", m.actors[i].name);
        text("role", m.actors[i].role);
        // The order is the list position 0, 1, 2, whatever order the actor had, so ReadNfo reads
        // the cast back in this sequence.
        xml.writeTextElement(QStringLiteral("order"), QString::number(i));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

namespace {

// Writes bytes as a new file at path, or over the one there when overwrite. Returns why it was not
// written, empty when it was.
// Writes one file: true when written; otherwise the reason goes to the summary, as left alone (a file
// of that name is there) or as failed.
bool writeFile(const QString& path, const QByteArray& bytes, bool overwrite, TNfoWriteSummary& summary)
{
    const QFileInfo target(path);
    const auto leftAlone = [&] {
        summary.skipped << TNfoWriteSummary::File{path, TR("A file of that name is there already.")};
        return false;
    };
    // Without overwrite, a path that exists is left alone, and so is a symbolic link even when its
    // target is missing and exists() is false.
    if (!overwrite && (target.exists() || target.isSymLink()))
        return leftAlone();
    try {
        TFileWriter out(path);
        out.write(bytes);
        if (overwrite) {
            out.commit();
        } else {
            try {
                // Without overwrite the file is committed only as new. Failing with EEXIST means a
                // file of that name appeared after the check above, and it still counts as left
                // alone, not failed.
                out.commitNew();
            } catch (const Error&) {
                if (out.errorCode() == EEXIST)
                    return leftAlone();
                throw;
            }
        }
    } catch (const Error& e) {
        // Any other Error becomes a failed entry, and the caller goes on with the next file.
        summary.failed << TNfoWriteSummary::File{path, e.message()};
        return false;
    }
    return true;
}

} // namespace

TNfoWriteSummary WriteNfoFiles(Database& db, qint64 diskId, const QString& folder, const QString& imagesFolder,
                               bool overwrite, TProgress& progress)
{
    TNfoWriteSummary summary;
    {
        // A wrong disk Id throws, instead of writing nothing and reporting success.
        Statement disk = db.prepare(QStringLiteral("SELECT 1 FROM Disks WHERE Id = ?"));
        disk.bind(1, diskId);
        if (!disk.step())
            throw Error(TR("There is no disk with the Id %1.").arg(diskId));
    }
    // An empty name is refused first; mkpath makes missing parents and succeeds for a folder that
    // already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Error(TR("The folder \"%1\" cannot be made.").arg(QDir::toNativeSeparators(folder)));
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');

    struct Row
    {
        qint64 id;
        QString fileName;
        QString image;
        TNfoMovie movie;
    };
    QList<Row> rows;
    // All rows are read, in Id order, before any file is written; that order decides which movie
    // keeps a shared name below.
    Statement st = db.prepare(QStringLiteral(
        "SELECT Id, FileName, Image, NameMain, NameAlt, YearCreate, Info, Genres, Producer, Company, Rating "
        "FROM Films WHERE IdDisk = ? ORDER BY Id"));
    st.bind(1, diskId);
    while (st.step()) {
        Row r;
        r.id = st.int64(0);
        r.fileName = st.isNull(1) ? QString() : st.text(1);
        r.image = st.isNull(2) ? QString() : st.text(2);
        TNfoMovie& m = r.movie;
        m.title = st.isNull(3) ? QString() : st.text(3);
        m.originalTitle = st.isNull(4) ? QString() : st.text(4);
        // A null year becomes 0 and a null rating stays unset, so NfoDocument leaves out those
        // elements.
        m.year = st.isNull(5) ? 0 : int(st.int64(5));
        m.plot = st.isNull(6) ? QString() : st.text(6);
        // Genres are stored as one comma-joined text, as StoreNfoMovie writes them; each piece is
        // trimmed and empty ones are dropped.
        if (!st.isNull(7))
            for (const QString& genre : st.text(7).split(QLatin1Char(',')))
                if (!genre.trimmed().isEmpty())
                    m.genres << genre.trimmed();
        m.director = st.isNull(8) ? QString() : st.text(8);
        m.studio = st.isNull(9) ? QString() : st.text(9);
        // The stored rating is a whole number, so as a double it is written as "7", not "7.0".
        if (!st.isNull(10))
            m.rating = double(st.int64(10));
        rows << r;
    }
    for (Row& r : rows) {
        // Roles come in rowid order, the order they were inserted, and need a name; each actor's
        // order is its place in this list.
        Statement roles = db.prepare(QStringLiteral("SELECT NameAct, Role FROM Roles WHERE IDFilms = ? ORDER BY rowid"));
        roles.bind(1, r.id);
        while (roles.step())
            if (!roles.isNull(0) && !roles.text(0).isEmpty())
                r.movie.actors << TNfoActor{roles.text(0), roles.isNull(1) ? QString() : roles.text(1),
                                            int(r.movie.actors.size())};
    }

    summary.movies = int(rows.size());
    // Every exit pairs begin with end: the catch below ends the progress before rethrowing
    // whatever the loop threw.
    progress.begin(TR("Writing .nfo files"), rows.size());
    QSet<QString> taken;
    try {
    for (int i = 0; i < rows.size(); ++i) {
        progress.checkCancelled();
        const Row& r = rows[i];
        progress.step(i, r.fileName);
        QString stem = r.fileName;
        const int dot = int(stem.lastIndexOf(QLatin1Char('.')));
        if (dot > 0)
            stem.truncate(dot);
        // A name that is empty, holds '/' or is ".." would not name a file directly in the folder,
        // so the movie is listed under its title as skipped.
        if (stem.isEmpty() || stem.contains(QLatin1Char('/')) || stem == QLatin1String("..")) {
            summary.skipped << TNfoWriteSummary::File{r.movie.title, TR("The movie has no video file name.")};
            continue;
        }
        const QString nfoPath = dir + stem + QStringLiteral(".nfo");
        // Stems are compared case-sensitively in Id order: "Film.avi" and "Film.mkv" on one disk
        // both want Film.nfo, and only the lower Id writes it.
        if (taken.contains(stem)) {
            summary.skipped << TNfoWriteSummary::File{nfoPath, TR("Another movie of the disk has a video of that name.")};
            continue;
        }
        taken.insert(stem);
        // A description left alone does not leave its poster out: the poster is written when missing,
        // and listed as left alone when there is one.
        const qsizetype failedBefore = summary.failed.size();
        // writeFile returns false both when it leaves a file alone and when it fails; only a grown
        // failed list skips the poster.
        if (writeFile(nfoPath, NfoDocument(r.movie), overwrite, summary))
            ++summary.written;
        else if (summary.failed.size() > failedBefore)
            continue;
        // An empty picture path means the movie has no picture, so only the description is
        // written.
        const QString picture = pictures::PicturePath(imagesFolder, r.image);
        if (picture.isEmpty())
            continue;
        QFile source(picture);
        // The poster takes the picture's suffix in lower case: an image "x.JPG" gives
        // "<stem>-poster.jpg", a name FindPosterFile looks for.
        const QString posterPath = dir + stem + QStringLiteral("-poster.") + QFileInfo(picture).suffix().toLower();
        // An unreadable picture is listed as failed under the poster path it would have had.
        if (!source.open(QIODevice::ReadOnly)) {
            summary.failed << TNfoWriteSummary::File{posterPath, TR("The picture \"%1\" cannot be read: %2")
                                                                    .arg(QDir::toNativeSeparators(picture), source.errorString())};
            continue;
        }
        const QByteArray bytes = source.readAll();
        // The poster follows the same overwrite rule as its description and is counted separately
        // in pictures.
        if (writeFile(posterPath, bytes, overwrite, summary))
            ++summary.pictures;
    }
    } catch (...) {
        progress.end();
        throw;
    }
    progress.end();
    return summary;
}

} // namespace reelnook::nfo
