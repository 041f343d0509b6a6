#pragma once

#include "common/errors.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>

class QEventLoop;
class QNetworkCookieJar;
class QTcpSocket;
class QUrl;


namespace reelnook {

// The proxy of the site dialog: used when `use` is set, with basic authentication when a user is given.
struct TProxySettings
{
    bool use = false;
    QString server;
    int port = 0;
    QString user;
    QString password;
};

// The HTTP client of one fetch: every request of the fetch goes through it, and it lives exactly
// as long as the fetch, so the cookies a server sets are sent back on the later requests of the same fetch
// and on no other.
//
// get() sends one HTTP/1.1 GET with three request headers (Accept "text/html, */*",
// Content-Type "text/html", User-Agent "Mozilla/3.0 (compatible; Indy Library)"), directly or through the
// proxy, and returns the body as received, with no character-set conversion. The request line carries the
// address's path and query exactly as written: no "//" merged, no "./" or "../" resolved (a generic HTTP
// layer would normalize them, and a site's page may name a picture as "//img/..."). A body sent with
// "Content-Encoding: gzip" or "deflate" is decompressed, at most kMaxBody of it. It waits while the event loop
// turns, so the windows keep painting and a Cancel button still answers; requestStarted() tells which
// address is being read.
//
// For safety: a request that stays silent for silenceTimeout() (30 s) fails, and so does one that is not
// over after timeLimit() in all (2 minutes unless set otherwise: a server that sends a byte now and then
// never goes silent); at
// most kMaxRedirects redirects are followed; a body larger than kMaxBody (4 MiB) fails; cancel() ends the
// request now and every later one of this client with a Cancelled error. A connection that fails, a proxy
// that refuses, an error status (400 and above) and an address that is not an absolute http(s) address are
// Errors with a readable text.
class THttpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxBody = 4 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;
    static constexpr int kSilenceMs = 30000;
    static constexpr int kTimeLimitMs = 120000;

    // Thrown by get() once the fetch was cancelled (an Abort, which the commands swallow silently).
    class Cancelled;
    // Thrown by get() for an answer with an error status (400 and above): an Error with the status and the
    // answer's Retry-After header, so that a reader can tell a refused key from a missing page.
    class StatusError;
    // A request header sent besides the client's own ones.
    using Header = QPair<QByteArray, QByteArray>;

    explicit THttpClient(QObject* parent = nullptr);
    ~THttpClient() override;

    void setProxy(const TProxySettings& proxy);
    const TProxySettings& proxy() const { return m_proxy; }
    void setSilenceTimeout(int ms) { m_silenceMs = ms; }
    int silenceTimeout() const { return m_silenceMs; }
    // The longest one request (each redirect on its own) may take from start to end.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    int timeLimit() const { return m_timeLimitMs; }

    // address: an absolute address as Windows-1251 bytes; bytes outside ASCII (a Cyrillic title) are sent
    // percent-encoded, each as itself, and a space as "%20".
    QByteArray get(const QByteArray& address);
    // The same with more request headers (an Authorization header of a web service); an Accept header
    // among them replaces the client's own.
    QByteArray get(const QByteArray& address, const QList<Header>& headers);

    // A value that must never be shown (a service's key sent in the query): every address this client
    // shows in a message or through requestStarted() has it replaced by "***". Empty: nothing hidden.
    void setHiddenValue(const QByteArray& value) { m_hidden = value; }
    // text with the hidden value replaced.
    QString hide(QString text) const;

    // The Content-Type header of the last answer get() returned ("text/html; charset=windows-1251"), empty
    // when the server sent none.
    const QByteArray& contentType() const { return m_contentType; }

    // Paces the requests: each one starts at least ms milliseconds after the one before (0: no pacing).
    void setMinInterval(int ms) { m_minIntervalMs = ms; }
    int minInterval() const { return m_minIntervalMs; }

    // Waits ms milliseconds while the event loop turns (a service that asks to wait, requests paced); a
    // cancel ends the wait with Cancelled.
    void wait(int ms);

    bool isBusy() const { return m_socket != nullptr; }
    bool isCancelled() const { return m_cancelled; }
    // Ends the running request and refuses every later one.
    void cancel();

signals:
    void requestStarted(const QString& address);
    void requestFinished();

private:
    QByteArray getOnce(const QUrl& url, const QByteArray& wire, QUrl* redirect, const QList<Header>& extra);

    QNetworkCookieJar* m_cookies;
    QTcpSocket* m_socket = nullptr;
    QEventLoop* m_loop = nullptr;
    TProxySettings m_proxy;
    int m_silenceMs = kSilenceMs;
    int m_timeLimitMs = kTimeLimitMs;
    QByteArray m_contentType;
    QByteArray m_hidden;
    int m_minIntervalMs = 0;
    QElapsedTimer m_lastStart;
    bool m_cancelled = false;
};

// A cancel is silent, as every Abort: the user asked for it.
class THttpClient::Cancelled : public Abort
{
public:
    const char* what() const noexcept override { return "fetch cancelled"; }
};

class THttpClient::StatusError : public Error
{
public:
    StatusError(const QString& message, int status, const QByteArray& retryAfter)
        : Error(message), m_status(status), m_retryAfter(retryAfter)
    {
    }
    int status() const { return m_status; }
    // The Retry-After header as the server sent it; empty when it sent none.
    const QByteArray& retryAfter() const { return m_retryAfter; }

private:
    int m_status;
    QByteArray m_retryAfter;
};

// The text of an address for a message or a status bar (Windows-1251 bytes read as such).
QString AddressText(const QByteArray& address);

} // namespace reelnook
