/*
 * Builds the UTF-8 HTML of the web server's pages from what TCatalogueView returns, in the one
 * language this TWebPages was made for. page() wraps any body in the head, the header with the
 * search form and the main element. resultsHtml() makes the search results fragment, which
 * results() sends alone and searchPage() sends inside a full page. Every catalogue text goes
 * through htmlEscaped before it enters markup, while body strings handed to page() are inserted as
 * they are.
 */
#include "serve/webpages.h"

#include "common/i18n.h"
#include "serve/pagetexts.h"

#include <QUrl>

namespace reelnook {

namespace {

// Pairs a column name, as it appears in a card's fields, with its English caption; text()
// translates the caption only when a page is drawn.
struct FieldCaption
{
    const char* column;
    const char* caption;
};

// What a movie's card shows, in this order: its description first, then the technical values.
const FieldCaption kDescription[] = {
    {"NameMain", TRN("Title")},          {"NameAlt", TRN("Original Title")}, {"YearCreate", TRN("Year")},
    {"Genres", TRN("Genres")},           {"Producer", TRN("Director")},      {"Company", TRN("Production")},
    {"LengthFilm", TRN("Length")},       {"Rating", TRN("Rating")},          {"Info", TRN("Information")},
};
// Shown in a second table after the actors, in this order.
const FieldCaption kTechnical[] = {
    {"FormatFilm", TRN("Resolution")},     {"VideoAspectRatio", TRN("Aspect ratio")},
    {"CodecVideo", TRN("Video Codec")},    {"BitRateVideo", TRN("Video Bitrate")},
    {"QualityVideo", TRN("Video Quality")}, {"CodecAudio", TRN("Audio Codec")},
    {"BitRateAudio", TRN("Audio Bitrate")}, {"SamplingRate", TRN("Sampling Rate")},
    {"CountTrack", TRN("Audio Tracks")},   {"QualityAudio", TRN("Audio Quality")},
    {"PathFile", TRN("Directory")},        {"FileName", TRN("Filename")},
    {"FileSize", TRN("File size")},
};
// The disk card's single table of fields, in this order.
const FieldCaption kDisk[] = {
    {"Number", TRN("Number")},         {"Name", TRN("Name")},         {"Category", TRN("Category")},
    {"TypeDisk", TRN("Type")},         {"Firm", TRN("Manufacturer")}, {"Label", TRN("Label")},
};

// A value whose text form is empty counts as absent, since the callers drop empty values.
QString valueText(const QVariant& v)
{
    return v.toString();
}

// Searches the card's fields one by one for a column. The first match wins, and a missing column
// gives an empty text, which hides its row.
QString fieldValue(const QList<QPair<QString, QVariant>>& fields, const char* column)
{
    for (const auto& [name, value] : fields)
        if (name == QLatin1String(column))
            return valueText(value);
    return {};
}

QString yearText(const QVariant& year)
{
    // A null year gives an empty text, so movieItem writes no year span.
    return year.isNull() ? QString() : year.toString();
}

} // namespace

// Replaces the five characters that could end an element or a quoted attribute with entities, so
// catalogue text and queries appear as text. The reserve adds an eighth for entities, so 80
// characters reserve 90.
QString htmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString TWebPages::text(const char* english) const
{
    return m_texts.text(m_language, english);
}

// The query goes back into the search box so that a results page shows what was typed. The body is
// put in unescaped, so every caller escapes its own texts. %4 appears twice, once for the box's
// label and once for the button.
QString TWebPages::page(const QString& title, const QString& query, const QString& body) const
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<meta name=\"referrer\" content=\"no-referrer\">\n"
                           "<title>%2</title>\n<link rel=\"stylesheet\" href=\"/page.css\">\n"
                           "<script src=\"/page.js\" defer></script>\n</head>\n<body>\n")
                .arg(htmlEscaped(m_language), htmlEscaped(title));
    html += QStringLiteral("<header>\n<a class=\"home\" href=\"/\">%1</a>\n"
                           "<form id=\"search\" action=\"/\" method=\"get\" role=\"search\">\n"
                           "<input id=\"q\" name=\"q\" type=\"search\" value=\"%2\" placeholder=\"%3\" "
                           "aria-label=\"%4\" autocomplete=\"off\">\n"
                           "<button type=\"submit\">%4</button>\n</form>\n</header>\n<main>\n")
                .arg(htmlEscaped(m_catalogue), htmlEscaped(query),
                     htmlEscaped(text(TRN("Title, actor or disk"))), htmlEscaped(text(TRN("Search"))));
    html += body;
    html += QStringLiteral("</main>\n</body>\n</html>\n");
    return html;
}

QString TWebPages::lentText(const TCatalogueView::DiskLine& disk) const
{
    // Empty when the disk is at home; otherwise the translated "lent to" line with the friend's
    // name, plus the lending day in ISO form when lentOn is valid.
    if (disk.lentTo.isEmpty())
        return {};
    QString t = text(TRN("lent to %1")).arg(disk.lentTo);
    if (disk.lentOn.isValid())
        t += QStringLiteral(", ") + disk.lentOn.date().toString(Qt::ISODate);
    return t;
}

QString TWebPages::diskText(const TCatalogueView::DiskLine& disk) const
{
    // A disk without a number is just "Disk"; number 12 named Comedies gives "Disk 12 · Comedies".
    QString t = disk.number.isNull() ? text(TRN("Disk")) : text(TRN("Disk %1")).arg(disk.number.toString());
    if (!disk.name.isEmpty())
        t += QStringLiteral(" · ") + disk.name;
    return t;
}

QString TWebPages::movieItem(const TCatalogueView::MovieLine& m, bool withDisk) const
{
    // A movie with no title is listed by its original title, which is then not repeated below it.
    QString title = m.title.isEmpty() ? m.originalTitle : m.title;
    QString html = QStringLiteral("<li class=\"movie\"><a class=\"title\" href=\"/movie/%1\">%2</a>")
                       .arg(m.id)
                       .arg(htmlEscaped(title));
    if (const QString year = yearText(m.year); !year.isEmpty())
        html += QStringLiteral(" <span class=\"year\">%1</span>").arg(htmlEscaped(year));
    if (!m.originalTitle.isEmpty() && m.originalTitle != title)
        html += QStringLiteral("<div class=\"alt\">%1</div>").arg(htmlEscaped(m.originalTitle));
    // The disk line is left out on a disk's own page, where every movie is on that disk.
    if (withDisk) {
        html += QStringLiteral("<div class=\"where\"><a class=\"disk\" href=\"/disk/%1\">%2</a>")
                    .arg(m.disk.id)
                    .arg(htmlEscaped(diskText(m.disk)));
        if (const QString lent = lentText(m.disk); !lent.isEmpty())
            html += QStringLiteral(" <span class=\"lent\">%1</span>").arg(htmlEscaped(lent));
        html += QStringLiteral("</div>");
    }
    return html + QStringLiteral("</li>\n");
}

QString TWebPages::resultsHtml(const QString& query, const TCatalogueView::Found& found) const
{
    QString html = QStringLiteral("<div id=\"results\">\n");
    // There are three outcomes: a blank or all-space query shows a hint, a query that found
    // nothing says so, and otherwise disks come before movies.
    if (query.trimmed().isEmpty()) {
        html += QStringLiteral("<p class=\"hint\">%1</p>\n")
                    .arg(htmlEscaped(text(TRN("Type a title, an actor, a disk's number or name."))));
    } else if (found.disks.isEmpty() && found.movies.isEmpty()) {
        html += QStringLiteral("<p class=\"none\">%1</p>\n").arg(htmlEscaped(text(TRN("Nothing found."))));
    } else {
        if (!found.disks.isEmpty()) {
            html += QStringLiteral("<h2>%1</h2>\n<ul class=\"disks\">\n").arg(htmlEscaped(text(TRN("Disks"))));
            for (const auto& d : found.disks) {
                html += QStringLiteral("<li class=\"disk\"><a href=\"/disk/%1\">%2</a>")
                            .arg(d.id)
                            .arg(htmlEscaped(diskText(d)));
                if (const QString lent = lentText(d); !lent.isEmpty())
                    html += QStringLiteral(" <span class=\"lent\">%1</span>").arg(htmlEscaped(lent));
                html += QStringLiteral("</li>\n");
            }
            html += QStringLiteral("</ul>\n");
        }
        if (!found.movies.isEmpty()) {
            html += QStringLiteral("<h2>%1</h2>\n<ul class=\"movies\">\n").arg(htmlEscaped(text(TRN("Movies"))));
            for (const auto& m : found.movies)
                html += movieItem(m, true);
            html += QStringLiteral("</ul>\n");
        }
        // The count given is the number of movies listed here.
        if (found.more)
            html += QStringLiteral("<p class=\"more\">%1</p>\n")
                        .arg(htmlEscaped(text(TRN("Only the first %1 movies are shown: type more to narrow the search."))
                                             .arg(found.movies.size())));
    }
    return html + QStringLiteral("</div>\n");
}

// Only the results fragment, without the page around it.
QByteArray TWebPages::results(const QString& query, const TCatalogueView::Found& found) const
{
    return resultsHtml(query, found).toUtf8();
}

QByteArray TWebPages::searchPage(const QString& query, const TCatalogueView::Found& found) const
{
    // A query of "alien" in catalogue Home gives the title "alien — Home"; a blank query gives the
    // catalogue name alone.
    const QString title = query.trimmed().isEmpty() ? m_catalogue : query.trimmed() + QStringLiteral(" — ") + m_catalogue;
    return page(title, query, resultsHtml(query, found)).toUtf8();
}

QByteArray TWebPages::moviePage(const TCatalogueView::MovieCard& card) const
{
    const auto& m = card.line;
    const QString title = m.title.isEmpty() ? m.originalTitle : m.title;
    QString body = QStringLiteral("<article class=\"card movie\">\n<h1>%1</h1>\n").arg(htmlEscaped(title));
    // The picture is written only when the card says the movie has one, and it points at
    // /picture/<id>.
    if (card.hasPicture)
        body += QStringLiteral("<img class=\"picture\" src=\"/picture/%1\" alt=\"%2\">\n")
                    .arg(m.id)
                    .arg(htmlEscaped(text(TRN("Picture"))));
    body += QStringLiteral("<p class=\"where\"><a class=\"disk\" href=\"/disk/%1\">%2</a>")
                .arg(m.disk.id)
                .arg(htmlEscaped(diskText(m.disk)));
    if (const QString lent = lentText(m.disk); !lent.isEmpty())
        body += QStringLiteral(" <span class=\"lent\">%1</span>").arg(htmlEscaped(lent));
    body += QStringLiteral("</p>\n");
    // Builds one captioned table from a caption list, skipping columns with no value. When none
    // has a value it returns an empty text, so the heading is left out too.
    auto table = [&](const char* heading, const auto& captions) {
        QString rows;
        for (const FieldCaption& f : captions) {
            const QString v = fieldValue(card.fields, f.column);
            if (v.isEmpty())
                continue;
            // The class is the column name, taken from the constant tables above and not from the
            // catalogue.
            rows += QStringLiteral("<tr><th>%1</th><td class=\"%2\">%3</td></tr>\n")
                        .arg(htmlEscaped(text(f.caption)), QString::fromLatin1(f.column), htmlEscaped(v));
        }
        if (rows.isEmpty())
            return QString();
        return QStringLiteral("<h2>%1</h2>\n<table class=\"fields\">\n%2</table>\n").arg(htmlEscaped(text(heading)), rows);
    };
    // The card reads description first, then actors with their roles, then technical details.
    body += table(TRN("Description"), kDescription);
    if (!card.roles.isEmpty()) {
        body += QStringLiteral("<h2>%1</h2>\n<table class=\"roles\">\n").arg(htmlEscaped(text(TRN("Actors"))));
        for (const auto& r : card.roles)
            body += QStringLiteral("<tr><td class=\"actor\">%1</td><td class=\"role\">%2</td></tr>\n")
                        .arg(htmlEscaped(r.actor), htmlEscaped(r.role));
        body += QStringLiteral("</table>\n");
    }
    body += table(TRN("Technical details"), kTechnical);
    body += QStringLiteral("</article>\n");
    // Movie pages pass no query, so the search box starts empty.
    return page(title + QStringLiteral(" — ") + m_catalogue, QString(), body).toUtf8();
}

QByteArray TWebPages::diskPage(const TCatalogueView::DiskCard& card) const
{
    const QString title = diskText(card.line);
    QString body = QStringLiteral("<article class=\"card disk\">\n<h1>%1</h1>\n").arg(htmlEscaped(title));
    // A disk at home gets a plain loan line saying so, without the lent class.
    if (const QString lent = lentText(card.line); !lent.isEmpty())
        body += QStringLiteral("<p class=\"loan lent\">%1</p>\n").arg(htmlEscaped(lent));
    else
        body += QStringLiteral("<p class=\"loan\">%1</p>\n").arg(htmlEscaped(text(TRN("Not lent to anyone."))));
    QString rows;
    for (const FieldCaption& f : kDisk) {
        const QString v = fieldValue(card.fields, f.column);
        if (!v.isEmpty())
            rows += QStringLiteral("<tr><th>%1</th><td class=\"%2\">%3</td></tr>\n")
                        .arg(htmlEscaped(text(f.caption)), QString::fromLatin1(f.column), htmlEscaped(v));
    }
    if (!rows.isEmpty())
        body += QStringLiteral("<table class=\"fields\">\n%1</table>\n").arg(rows);
    body += QStringLiteral("<h2>%1</h2>\n").arg(htmlEscaped(text(TRN("Movies"))));
    // An empty disk still gets the Movies heading, followed by a note in place of the list.
    if (card.movies.isEmpty()) {
        body += QStringLiteral("<p class=\"none\">%1</p>\n").arg(htmlEscaped(text(TRN("No movies on this disk."))));
    } else {
        body += QStringLiteral("<ul class=\"movies\">\n");
        // withDisk is false because the disk is this page.
        for (const auto& m : card.movies)
            body += movieItem(m, false);
        body += QStringLiteral("</ul>\n");
    }
    body += QStringLiteral("</article>\n");
    return page(title + QStringLiteral(" — ") + m_catalogue, QString(), body).toUtf8();
}

QByteArray TWebPages::messagePage(const QString& message) const
{
    // Used for any plain message, shown with the catalogue name as title; the message is escaped
    // like any other text.
    return page(m_catalogue, QString(), QStringLiteral("<p class=\"message\">%1</p>\n").arg(htmlEscaped(message)))
        .toUtf8();
}

} // namespace reelnook
