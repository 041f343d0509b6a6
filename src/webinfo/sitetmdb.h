#pragma once

#include "webinfo/httpclient.h"
#include "webinfo/site.h"

#include <QJsonObject>

namespace reelnook {

// The third reader, "The Movie Database": the service's JSON interface, version 3, instead of web pages.
//
// For one movie it sends, through the fetch's HTTP client:
//   GET {api}/3/search/movie?query=TITLE&language=LANG[&year=YEAR]&include_adult=false
//   GET {api}/3/movie/ID?language=LANG&append_to_response=credits
//   GET {api}/3/movie/ID?language=en-US          (only when the overview is empty in LANG)
//   GET {images}/w500/POSTER.jpg                  (only when the movie has a poster; no key)
// with "Accept: application/json" and, for a read access token, "Authorization: Bearer TOKEN"; an API key
// goes into the query as "api_key=KEY" instead. The key is never shown: the client hides it in every
// address it names.
class TSiteTmdb : public TSite
{
public:
    // The longest wait a "429 Too Many Requests" is given before the one retry, in seconds.
    static constexpr int kMaxRetryWait = 10;
    // At most this many actors are taken, in the service's order.
    static constexpr int kMaxActors = 15;

    enum class TKeyForm { None, Token, ApiKey };

    // api: "https://api.themoviedb.org" (a final "/" is dropped); images: "https://image.tmdb.org/t/p";
    // language: the interface language ("en", "ru", "ua"); key: an API read access token or an API key.
    TSiteTmdb(const QByteArray& api, const QByteArray& images, const QString& language, const QString& key);

    // "en-US", "ru-RU" or "uk-UA" for an interface language.
    static QString ServiceLanguage(const QString& language);
    // A read access token has three parts joined by dots (it is a signed token); anything else is an API
    // key. A key with a character outside printable ASCII, or a blank, is refused with an Error (it would
    // break the request).
    static TKeyForm KeyForm(const QString& key);

    QByteArray SearchAddress() const override;
    QByteArray BaseAddress() const override { return m_images + "/w500"; }
    // Searches and fills the pick list ("Title (year)", " / original title" where it differs, in the
    // service's order); the movie picked is read.
    void Search(const QString& title, int year) override;
    // Reads the details of a movie (its address as the pick list holds it) into the info window.
    void ReadAddress(const QByteArray& address) override;
    // The details address of a movie.
    QByteArray DetailsAddress(qint64 id) const;

    // Actors are "Name (role)" items joined by ", "; the role goes into the Roles table with the name,
    // shortened to the column's width.
    void SaveActors(TApplyContext& c) override;

    // The values of a details answer as the info window shows them (open to the tests).
    struct TDetails
    {
        QString title;
        QString originalTitle;
        QString year;
        QString genres;
        QString director;
        QString production;
        QString description;
        QString actors;
        QByteArray posterPath;
    };
    static TDetails ParseDetails(const QJsonObject& movie);

private:
    // One request: the key added, the answer parsed; a 429 waits once; errors with their messages.
    QJsonObject getJson(const QByteArray& address);
    QJsonObject getJsonOnce(const QByteArray& address);

    QByteArray m_api;
    QByteArray m_images;
    QString m_language;
    QString m_key;
};

} // namespace reelnook
