#pragma once

#include "serve/catalogueview.h"

#include <QByteArray>
#include <QString>

namespace reelnook {

class TPageTexts;

// The HTML of the web page: the search page, its results, a movie's card and a disk's card, in one
// language. Every value read from the catalogue is escaped where it is put into the page; the page loads
// nothing but its own style sheet, script and the movies' pictures.
class TWebPages
{
public:
    TWebPages(const TPageTexts& texts, const QString& language, const QString& catalogueName)
        : m_texts(texts), m_language(language), m_catalogue(catalogueName)
    {
    }

    // The most movies one search shows.
    static constexpr int SearchLimit = 200;

    QByteArray searchPage(const QString& query, const TCatalogueView::Found& found) const;
    // The results part of the search page alone (the page's script puts it in place while the user types).
    QByteArray results(const QString& query, const TCatalogueView::Found& found) const;
    QByteArray moviePage(const TCatalogueView::MovieCard& card) const;
    QByteArray diskPage(const TCatalogueView::DiskCard& card) const;
    // A page that says only this message, with the search box above it.
    QByteArray messagePage(const QString& message) const;

    QString text(const char* english) const;

private:
    QString page(const QString& title, const QString& query, const QString& body) const;
    QString resultsHtml(const QString& query, const TCatalogueView::Found& found) const;
    QString diskText(const TCatalogueView::DiskLine& disk) const;
    QString movieItem(const TCatalogueView::MovieLine& movie, bool withDisk) const;
    QString lentText(const TCatalogueView::DiskLine& disk) const;

    const TPageTexts& m_texts;
    QString m_language;
    QString m_catalogue;
};

// A text made safe to stand in HTML text or in a double-quoted attribute value: "&", "<", ">", '"' and
// "'" as character references.
QString htmlEscaped(const QString& text);

} // namespace reelnook
