#include "media/nfo.h"

#include "catalogue/datamodule.h"
#include "catalogue/dataset.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/pictures.h"
#include "media/scan.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <cmath>

namespace reelnook::nfo {

bool operator==(const TNfoActor& a, const TNfoActor& b)
{
    return a.name == b.name && a.role == b.role && a.order == b.order;
}

namespace {

// The genres of one <genre> element: some programs write several in one, split by "/", ",", ";" or "\".
QStringList splitGenres(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1Char(',')).replace(QLatin1Char('/'), QLatin1Char(',')).replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList genres;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString genre = part.simplified();
        if (!genre.isEmpty())
            genres << genre;
    }
    return genres;
}

bool isAddressOnly(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes).trimmed();
    static const QRegularExpression address(QStringLiteral("^(https?|ftp)://\\S+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return address.match(text).hasMatch();
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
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
        if (xml.name() != QLatin1String("rating")) {
            xml.skipCurrentElement();
            continue;
        }
        const bool isDefault = xml.attributes().value(QLatin1String("default")) == QLatin1String("true");
        const std::optional<double> max = number(xml.attributes().value(QLatin1String("max")).toString());
        std::optional<double> value;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("value"))
                value = number(xml.readElementText(QXmlStreamReader::SkipChildElements));
            else
                xml.skipCurrentElement();
        }
        if (!value)
            continue;
        if (max && *max > 0)
            *value = *value * 10.0 / *max;
        if (!first)
            first = value;
        if (isDefault && !chosen)
            chosen = value;
    }
    return chosen ? chosen : first;
}

TNfoActor readActor(QXmlStreamReader& xml, bool& hasOrder)
{
    TNfoActor actor;
    hasOrder = false;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            actor.name = xml.readElementText(QXmlStreamReader::SkipChildElements).simplified();
        } else if (name == QLatin1String("role")) {
            actor.role = xml.readElementText(QXmlStreamReader::SkipChildElements).simplified();
        } else if (name == QLatin1String("order")) {
            bool ok = false;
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

QString joined(const QString& before, const QString& more)
{
    if (more.isEmpty())
        return before;
    return before.isEmpty() ? more : before + QStringLiteral(", ") + more;
}

} // namespace

TNfoRead ReadNfo(const QByteArray& bytes)
{
    TNfoRead result;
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
        int order;
        int position;
    };
    QList<OrderedActor> actors;
    QString premiered;
    const auto fail = [&](const QString& reason) {
        result.movie.reset();
        result.reason = reason;
        return result;
    };
    while (!xml.atEnd() && !rootSeen) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            return fail(TR("The file declares a document type, which is not read."));
        if (token != QXmlStreamReader::StartElement)
            continue;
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
                if (ok && year > 0)
                    movie.year = year;
            } else if (name == QLatin1String("premiered") || name == QLatin1String("aired")) {
                if (premiered.isEmpty())
                    premiered = text().trimmed();
                else
                    xml.skipCurrentElement();
            } else if (name == QLatin1String("plot")) {
                movie.plot = text().trimmed();
            } else if (name == QLatin1String("outline")) {
                const QString outline = text().trimmed();
                if (movie.plot.isEmpty())
                    movie.plot = outline;
            } else if (name == QLatin1String("genre")) {
                for (const QString& genre : splitGenres(text()))
                    if (!movie.genres.contains(genre, Qt::CaseInsensitive))
                        movie.genres << genre;
            } else if (name == QLatin1String("director")) {
                movie.director = joined(movie.director, text().simplified());
            } else if (name == QLatin1String("studio")) {
                movie.studio = joined(movie.studio, text().simplified());
            } else if (name == QLatin1String("rating")) {
                if (const auto value = number(text()))
                    movie.rating = movie.rating ? movie.rating : value;
            } else if (name == QLatin1String("ratings")) {
                if (const auto value = readRatings(xml))
                    movie.rating = value; // the newer form wins over the old single rating
            } else if (name == QLatin1String("actor")) {
                bool hasOrder = false;
                const TNfoActor actor = readActor(xml, hasOrder);
                if (!actor.name.isEmpty())
                    actors << OrderedActor{actor, hasOrder ? actor.order : INT_MAX, int(actors.size())};
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(TR("The file is not well-formed XML (line %1, column %2: %3).")
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber())
                        .arg(xml.errorString()));
    if (xml.hasError() || !rootSeen)
        return fail(rootSeen ? TR("The file ends before its description does.")
                             : TR("The file holds no description of a movie."));
    if (movie.year == 0 && premiered.size() >= 4) {
        bool ok = false;
        const int year = premiered.left(4).toInt(&ok);
        if (ok && year > 0)
            movie.year = year;
    }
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
    if (file.size() > MaxNfoBytes) {
        result.reason = TR("The file is larger than %1 MB.").arg(MaxNfoBytes / (1024 * 1024));
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = TR("The file cannot be read: %1").arg(file.errorString());
        return result;
    }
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
    return info.isFile() ? path : QString();
}

// The video's folder with its slash, and its name without the extension.
std::pair<QString, QString> folderAndStem(const QString& videoPath)
{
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
    if (QString own = existingFile(folder + stem + QStringLiteral(".nfo")); !own.isEmpty())
        return own;
    if (onlyVideoInFolder)
        return existingFile(folder + QStringLiteral("movie.nfo"));
    return {};
}

QString FindPosterFile(const QString& videoPath, bool onlyVideoInFolder)
{
    const auto [folder, stem] = folderAndStem(videoPath);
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
    return int(std::clamp(std::lround(outOfTen), -99L, 99L));
}

QString StoreNfoMovie(TdmSource& dm, const TNfoMovie& d, const QString& picture)
{
    TDataSet* movies = dm.tbMovies;
    const auto set = [&](const QString& column, const QString& value) {
        if (!value.isEmpty())
            movies->setFieldValue(column, CutToLength(value, movies->field(column).size));
    };
    set(QStringLiteral("NameMain"), d.title);
    set(QStringLiteral("NameAlt"), d.originalTitle);
    if (d.year > 0 && d.year < 32768)
        movies->setFieldValue(QStringLiteral("YearCreate"), d.year);
    if (!d.plot.isEmpty())
        movies->setFieldValue(QStringLiteral("Info"), d.plot);
    if (!d.genres.isEmpty()) {
        QStringList genres;
        const int genreLength = dm.tbJanre->field(QStringLiteral("Name")).size;
        for (const QString& genre : d.genres) {
            const QString cut = CutToLength(genre, genreLength);
            dm.addWhenMissing(dm.tbJanre, QStringLiteral("Name"), cut);
            genres << cut;
        }
        set(QStringLiteral("Genres"), genres.join(QStringLiteral(", ")));
    }
    set(QStringLiteral("Producer"), d.director);
    set(QStringLiteral("Company"), d.studio);
    if (d.rating)
        movies->setFieldValue(QStringLiteral("Rating"), CatalogueRating(*d.rating));
    movies->post();

    const QVariant movieId = movies->fieldValue(QStringLiteral("Id"));
    TDataSet* roles = dm.tbRoles;
    const int nameLength = dm.tbActors->field(QStringLiteral("Name")).size;
    const int roleLength = roles->field(QStringLiteral("Role")).size;
    for (const TNfoActor& actor : d.actors) {
        const QString name = CutToLength(actor.name, nameLength);
        dm.addWhenMissing(dm.tbActors, QStringLiteral("Name"), name);
        roles->insert();
        try {
            roles->setFieldValue(QStringLiteral("NameAct"), name);
            roles->setFieldValue(QStringLiteral("IDFilms"), movieId);
            if (!actor.role.isEmpty())
                roles->setFieldValue(QStringLiteral("Role"), CutToLength(actor.role, roleLength));
            roles->post();
        } catch (...) {
            roles->cancel();
            throw;
        }
    }

    if (picture.isEmpty())
        return {};
    movies->edit();
    try {
        pictures::AttachPicture(dm, picture, dm.ImagesFolder());
        movies->post();
    } catch (const Error& e) {
        // The movie stays as described, without the picture.
        movies->cancel();
        return e.message();
    } catch (...) {
        movies->cancel();
        throw;
    }
    return {};
}

} // namespace reelnook::nfo
