/*
 * Fetches web addresses by GET over a plain or TLS socket that it drives itself, writing each
 * HTTP/1.1 request by hand and reading the answer inside a local event loop. get() turns the
 * address into its wire form, spaces the starts of requests by the minimum interval and follows
 * redirects, dropping Authorization headers and an api_key query item once the origin differs from
 * the first one. getOnce() does one exchange: it reads the answer by Content-Length, by chunks or
 * up to the close, under a silence timer and an overall limit, and inflates gzip or deflate bodies
 * through inflated(). cancel() aborts the running socket and quits whichever loop is waiting, and
 * the cancelled flag makes later calls throw Cancelled. Cookies the server sets stay in the
 * client's jar and go back with its later requests.
 */
#include "webinfo/httpclient.h"

#include "common/i18n.h"
#include "text/cp1251.h"

#include <QEventLoop>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace reelnook {

namespace {

// Only ASCII hex digits of either case count; wireAddress uses this to tell a written escape such
// as "%2F" from a stray "%".
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The address as it goes on the wire: ASCII bytes as they are (a "%" with two hex digits already written
// stays that escape), every other byte, every blank or control character and a "%" that starts no escape
// percent-encoded. Nothing else is changed: no "//" is merged, no "./" or "../" resolved.
QByteArray wireAddress(const QByteArray& address)
{
    // Example: "a b%zz%41" becomes "a%20b%25zz%41". The blank is encoded, the "%" before "zz"
    // starts no escape and becomes "%25", and "%41" stays as written.
    QByteArray encoded;
    encoded.reserve(address.size());
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char c = address[i];
        const uchar u = uchar(c);
        const bool strayPercent =
            c == '%' && !(i + 2 < address.size() && isHexDigit(address[i + 1]) && isHexDigit(address[i + 2]));
        if (u <= 32 || u >= 127 || strayPercent) {
            encoded += '%';
            // A byte below 16 gives a single hex digit, so it is padded: a tab (9) becomes "%09".
            // Digits are upper case, so byte 0xe9 becomes "%E9".
            encoded += QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        } else {
            encoded += c;
        }
    }
    return encoded;
}

// The request target of a wire address: everything after the host and port up to a "#", exactly as
// written; "/" when that is empty, and a "/" put before a bare query.
QByteArray requestTarget(const QByteArray& wire)
{
    const qsizetype scheme = wire.indexOf("://");
    qsizetype from = scheme < 0 ? 0 : scheme + 3;
    while (from < wire.size() && wire[from] != '/' && wire[from] != '?' && wire[from] != '#')
        ++from;
    QByteArray target = wire.mid(from);
    const qsizetype hash = target.indexOf('#');
    if (hash >= 0)
        target.truncate(hash);
    if (target.isEmpty() || target.startsWith('?'))
        target.prepend('/');
    return target;
}

bool isWebAddress(const QUrl& url)
{
    // Only a valid http or https address with a non-empty host passes. The scheme is compared in
    // lower case.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// The body of a "Content-Encoding: gzip" or "deflate" answer. Nothing when it would be larger than limit;
// throws Error with the reason when the data cannot be decompressed.
std::optional<QByteArray> inflated(const QByteArray& data, qint64 limit)
{
    // The outcome of one decompression attempt. Exactly one of ok, tooLarge or a non-empty reason
    // describes it.
    struct Result
    {
        bool ok = false;
        bool tooLarge = false;
        QByteArray out;
        QString reason;
    };
    // Each attempt opens a fresh zlib stream over the whole input, so the second attempt does not
    // depend on where the first one stopped.
    const auto tryInflate = [&](int windowBits) {
        Result r;
        z_stream z{};
        if (inflateInit2(&z, windowBits) != Z_OK) {
            r.reason = TR("the data is not compressed as the server says");
            return r;
        }
        // inflate only reads its input, so the const_cast serves zlib's pointer type alone.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = uInt(data.size());
        static constexpr int kChunk = 64 * 1024;
        QByteArray chunk(kChunk, Qt::Uninitialized);
        int rc = Z_OK;
        for (;;) {
            z.next_out = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_out = kChunk;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                break;
            // The limit is checked on the running total after each 64 KiB step. Output can
            // therefore pass the limit by up to one chunk before tooLarge ends the loop.
            r.out.append(chunk.constData(), qsizetype(kChunk - z.avail_out));
            if (r.out.size() > limit) {
                r.tooLarge = true;
                break;
            }
            if (rc == Z_STREAM_END)
                break;
            // All input is used and output space is left, yet the stream has not ended. No further
            // call could make progress, so the data is reported as cut short.
            if (z.avail_in == 0 && z.avail_out != 0) {
                rc = Z_BUF_ERROR; // the data ends before the compressed stream does
                break;
            }
        }
        // zlib's own message comes first when it gives one; otherwise the reason follows the
        // return code.
        if (!r.tooLarge && rc != Z_STREAM_END)
            r.reason = z.msg ? QString::fromLatin1(z.msg)
                       : rc == Z_BUF_ERROR ? TR("the compressed data ends too early")
                                           : TR("the data is not compressed as the server says");
        r.ok = !r.tooLarge && rc == Z_STREAM_END;
        // Reached on every path after a successful inflateInit2, so the stream's state is always
        // freed.
        inflateEnd(&z);
        return r;
    };
    // gzip or zlib data, told apart by its header; then raw deflate, which some servers send as "deflate".
    Result r = tryInflate(15 + 32);
    // The raw result replaces the first only when it succeeded or was too large. A double failure
    // therefore reports the first attempt's reason.
    if (!r.ok && !r.tooLarge) {
        const Result raw = tryInflate(-15);
        if (raw.ok || raw.tooLarge)
            r = raw;
    }
    // Too large is reported by the caller with its own size message; any other failure throws
    // here.
    if (r.tooLarge)
        return std::nullopt;
    if (!r.ok)
        throw Error(TR("Decompression failed: %1").arg(r.reason));
    return r.out;
}

} // namespace

QString AddressText(const QByteArray& address)
{
    // Address bytes are decoded as code page 1251 only for text shown to the user; requests use
    // the bytes themselves.
    return cp1251::toUnicode(address);
}

// The cookie jar is a child of the client, so its cookies last for the client's lifetime and are
// shared by all its requests.
THttpClient::THttpClient(QObject* parent) : QObject(parent), m_cookies(new QNetworkCookieJar(this)) {}

THttpClient::~THttpClient()
{
    // A request still running when the client is destroyed has its connection aborted.
    if (m_socket)
        m_socket->abort();
}

void THttpClient::setProxy(const TProxySettings& proxy)
{
    m_proxy = proxy;
}

void THttpClient::cancel()
{
    // The flag is set first so that getOnce and wait, when their loops return, see the
    // cancellation and throw Cancelled. The abort and quit end a pending request or pause at once.
    m_cancelled = true;
    if (m_socket)
        m_socket->abort();
    if (m_loop)
        m_loop->quit();
}

// Throws Cancelled both before and after the pause. m_loop points at the pause's loop while it
// runs, so cancel() can end it early.
void THttpClient::wait(int ms)
{
    if (m_cancelled)
        throw Cancelled();
    if (ms > 0) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        m_loop = &loop;
        timer.start(ms);
        loop.exec();
        m_loop = nullptr;
    }
    if (m_cancelled)
        throw Cancelled();
}

QString THttpClient::hide(QString text) const
{
    // m_hidden is masked both as written and percent-encoded, the form it takes inside an address.
    // When m_hidden is empty, text is returned unchanged.
    if (m_hidden.isEmpty())
        return text;
    for (const QString& form : {QString::fromLatin1(m_hidden), QString::fromLatin1(m_hidden.toPercentEncoding())})
        text.replace(form, QStringLiteral("***"));
    return text;
}

QByteArray THttpClient::get(const QByteArray& address)
{
    // No extra headers; the defaults in getOnce apply.
    return get(address, {});
}

QByteArray THttpClient::get(const QByteArray& address, const QList<Header>& headers)
{
    if (m_cancelled)
        throw Cancelled();
    // The wire form is kept beside the parsed url because the request target is cut from these
    // bytes exactly, not rebuilt by QUrl.
    QByteArray wire = wireAddress(address);
    QUrl url = QUrl::fromEncoded(wire, QUrl::TolerantMode);
    if (!isWebAddress(url))
        throw Error(TR("The address \"%1\" cannot be requested.").arg(hide(AddressText(address))));
    // Credentials go only to the scheme, host and port they were given for: a redirect elsewhere drops
    // them, as browsers and curl do.
    const auto origin = [](const QUrl& u) {
        const bool secure = u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        return u.scheme().toLower() + QStringLiteral("://") + u.host().toLower() + QLatin1Char(':') +
               QString::number(u.port(secure ? 443 : 80));
    };
    // Each hop is compared with the first address, not the previous one. Headers removed from sent
    // stay removed even if a later hop returns to the first origin.
    const QString firstOrigin = origin(url);
    QList<Header> sent = headers;
    for (int redirects = 0;; ++redirects) {
        QUrl next;
        // Example: with an interval of 50 ms and the last start 20 ms ago, it waits 30 ms.
        // Redirect hops are spaced the same way.
        if (m_minIntervalMs > 0 && m_lastStart.isValid() && m_lastStart.elapsed() < m_minIntervalMs)
            wait(int(m_minIntervalMs - m_lastStart.elapsed()));
        m_lastStart.start();
        // getOnce returns an empty body and fills next for a redirect. An empty next means the
        // answer is final.
        QByteArray body = getOnce(url, wire, &next, sent);
        if (next.isEmpty())
            return body;
        // Example: with kMaxRedirects of 3, three redirects are followed and the fourth throws.
        if (redirects >= kMaxRedirects)
            throw Error(TR("The site sent the request on more than %1 times; the fetch stops here (%2).")
                            .arg(kMaxRedirects)
                            .arg(hide(url.toDisplayString())));
        // From a secure address never on to one that is not.
        if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
            next.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            throw Error(TR("%1 sends the request on from a secure address to one that is not (%2); the fetch stops "
                           "here.")
                            .arg(hide(url.toDisplayString()), hide(next.toDisplayString())));
        if (origin(next) != firstOrigin) {
            // Only Authorization headers are removed; the caller's other headers go to the new
            // origin as well.
            sent.removeIf([](const Header& h) { return h.first.compare("Authorization", Qt::CaseInsensitive) == 0; });
            // A key carried in the address is the first host's too.
            QUrlQuery query(next);
            if (query.hasQueryItem(QStringLiteral("api_key"))) {
                query.removeAllQueryItems(QStringLiteral("api_key"));
                next.setQuery(query);
            }
        }
        url = next;
        // The next hop's wire form comes from QUrl's encoding, since next is already an absolute,
        // resolved address.
        wire = next.toEncoded();
    }
}

QByteArray THttpClient::getOnce(const QUrl& url, const QByteArray& wire, QUrl* redirect, const QList<Header>& extra)
{
    // Cleared first, so a failed or redirected request leaves no content type from an earlier
    // answer.
    m_contentType.clear();
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const QString shown = hide(url.toDisplayString());
    if (https && !m_proxy.use && !QSslSocket::supportsSsl())
        throw Error(TR("%1 could not be read: %2").arg(shown, TR("this system offers no secure connections")));

    // The request: the target exactly as the address writes it, or the whole address to a proxy.
    const int port = url.port(https ? 443 : 80);
    // The Host header carries the port only when the address writes one, so a default port is left
    // out.
    QByteArray hostHeader = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() >= 0)
        hostHeader += ':' + QByteArray::number(url.port());
    // To a proxy the whole address goes, without its fragment.
    const QByteArray absolute = wire.left(wire.indexOf('#') < 0 ? wire.size() : wire.indexOf('#'));
    // Direct requests send only the target, such as "/a?b"; requests through a proxy send the
    // whole address without its fragment.
    QByteArray request = "GET " + (m_proxy.use ? absolute : requestTarget(wire)) + " HTTP/1.1\r\n";
    request += "Host: " + hostHeader + "\r\n";
    // An Accept header from the caller replaces the default one instead of being sent beside it.
    const bool ownAccept = std::any_of(extra.begin(), extra.end(), [](const Header& h) {
        return h.first.compare("Accept", Qt::CaseInsensitive) == 0;
    });
    if (!ownAccept)
        request += "Accept: text/html, */*\r\n";
    request += "Content-Type: text/html\r\n";
    request += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    for (const auto& [name, value] : extra)
        request += name + ": " + value + "\r\n";
    // The jar picks the cookies that match this address's host and path.
    const QList<QNetworkCookie> cookies = m_cookies->cookiesForUrl(url);
    if (!cookies.isEmpty()) {
        QByteArray line;
        for (const QNetworkCookie& cookie : cookies) {
            if (!line.isEmpty())
                line += "; ";
            line += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        request += "Cookie: " + line + "\r\n";
    }
    // Basic proxy credentials are sent as base64 of "user:password" in UTF-8.
    if (m_proxy.use && !m_proxy.user.isEmpty())
        request += "Proxy-Authorization: Basic " + (m_proxy.user + QLatin1Char(':') + m_proxy.password).toUtf8().toBase64() + "\r\n";
    // With Connection: close the server ends the connection after the answer, which is what ends a
    // body that has no length.
    request += "Connection: close\r\n\r\n";

    emit requestStarted(shown);
    std::unique_ptr<QTcpSocket> socket;
    // TLS is used only for direct https. Through a proxy, a plain socket connects to the proxy.
    if (https && !m_proxy.use)
        socket = std::make_unique<QSslSocket>();
    else
        socket = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket.get();
    // What has come in so far, and what it is.
    QByteArray raw;
    bool headDone = false;
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    // -1 while no usable Content-Length is known. A negative or unreadable value also stays -1.
    qint64 contentLength = -1;
    bool chunked = false;
    bool complete = false;
    bool tooLarge = false;
    bool timedOut = false;
    bool overLimit = false;
    QString failure;  // the answer cannot be read, and why
    QByteArray body;  // the body once the chunks are taken apart
    // Offset in raw of the next chunk-size line. raw keeps the chunk bytes; only body receives
    // copies of their data.
    qsizetype chunkPos = 0;
    const QString notHttp = TR("the server's answer is not valid HTTP");

    // Returns the first header of that name, compared case-insensitively, or empty bytes when
    // there is none.
    const auto header = [&headers](const QByteArray& name) {
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return QByteArray();
    };
    // Takes the chunks of raw apart as far as they have come: 1 once the last chunk is in, 0 while more
    // is to come, -1 when they are not chunks.
    const auto takeChunks = [&]() -> int {
        // Example: "5\r\nhello\r\n0\r\n\r\n" appends "hello", moves chunkPos past its closing CRLF
        // and returns 1 at the "0" line. Anything after the size, from a ";", is dropped. Trailers
        // after the last chunk are not read.
        for (;;) {
            const qsizetype lineEnd = raw.indexOf("\r\n", chunkPos);
            if (lineEnd < 0)
                return 0;
            QByteArray sizeText = raw.mid(chunkPos, lineEnd - chunkPos);
            const qsizetype semicolon = sizeText.indexOf(';');
            if (semicolon >= 0)
                sizeText.truncate(semicolon);
            bool ok = false;
            const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return -1;
            if (size == 0)
                return 1;
            // The size is checked before waiting for the chunk's data, so an oversized chunk stops
            // the read at once.
            if (size > kMaxBody || body.size() + size > kMaxBody) {
                tooLarge = true;
                return 1;
            }
            // A chunk is taken only once its data and closing CRLF have both arrived.
            if (raw.size() < lineEnd + 2 + size + 2)
                return 0;
            body += raw.mid(lineEnd + 2, size);
            chunkPos = lineEnd + 2 + size + 2;
        }
    };

    QEventLoop loop;
    m_socket = s;
    m_loop = &loop;
    // silence fires when no byte has moved for m_silenceMs, since sending, writing and reading all
    // restart it; limit caps the whole exchange.
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(m_silenceMs);
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(m_timeLimitMs);
    // Each stop sets a flag beforehand, and the checks after the loop use these flags to tell why
    // it ended.
    const auto stop = [&] {
        s->abort();
        loop.quit();
    };
    connect(&silence, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stop();
    });
    connect(&limit, &QTimer::timeout, &loop, [&] {
        overLimit = true;
        stop();
    });
    // The request is written only once the connection, or the TLS handshake, is complete.
    const auto sendRequest = [&] {
        silence.start();
        s->write(request);
    };
    // For TLS the request waits for encrypted, because connected arrives before the handshake is
    // done.
    if (auto* ssl = qobject_cast<QSslSocket*>(s))
        connect(ssl, &QSslSocket::encrypted, &loop, sendRequest);
    else
        connect(s, &QTcpSocket::connected, &loop, sendRequest);
    connect(s, &QTcpSocket::bytesWritten, &loop, [&] { silence.start(); });
    const auto consume = [&] {
        // Once the answer is decided, later bytes are ignored.
        if (complete || tooLarge || !failure.isEmpty())
            return;
        // Silence is no byte either way: an answer that keeps coming is read until the overall limit.
        silence.start();
        raw += s->readAll();
        if (!headDone) {
            const qsizetype end = raw.indexOf("\r\n\r\n");
            if (end < 0) {
                // 64 KiB without a blank line is taken as no HTTP head at all.
                if (raw.size() > 64 * 1024) {
                    failure = notHttp;
                    stop();
                }
                return;
            }
            const QByteArray head = raw.left(end);
            raw.remove(0, end + 4);
            headDone = true;
            const QList<QByteArray> lines = head.split('\n');
            // Example: "HTTP/1.1 404 Not Found" gives status 404 and reason "Not Found".
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            bool ok = false;
            status = first.value(1).toInt(&ok);
            if (!first.value(0).startsWith("HTTP/") || !ok) {
                failure = notHttp;
                stop();
                return;
            }
            reason = first.mid(2).join(' ');
            // Lines are split on "\n" and trimmed, which drops the "\r". Lines without a colon, or
            // starting with one, are skipped. Repeated headers such as Set-Cookie are all kept.
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            // A chunked answer ignores Content-Length.
            chunked = header("Transfer-Encoding").toLower().contains("chunked");
            const QByteArray length = header("Content-Length");
            if (!chunked && !length.isEmpty()) {
                contentLength = length.toLongLong(&ok);
                if (!ok || contentLength < 0)
                    contentLength = -1;
            }
            // A declared length over the limit is refused before any of the body is read.
            if (contentLength > kMaxBody) {
                tooLarge = true;
                stop();
                return;
            }
        }
        if (chunked) {
            const int state = takeChunks();
            if (state < 0) {
                failure = notHttp;
                stop();
            } else if (state > 0) {
                complete = !tooLarge;
                stop();
            }
        } else if (raw.size() > kMaxBody) {
            tooLarge = true;
            stop();
        } else if (contentLength >= 0 && raw.size() >= contentLength) {
            // Bytes past the declared length are dropped.
            raw.truncate(contentLength);
            complete = true;
            stop();
        }
    };
    connect(s, &QTcpSocket::readyRead, &loop, consume);
    connect(s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    connect(s, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        // The server closing the connection ends an answer without a length; any other error is one.
        if (error != QAbstractSocket::RemoteHostClosedError && failure.isEmpty() && !complete)
            failure = s->errorString();
        loop.quit();
    });

    // Both timers start before connecting, so lookup, connect and handshake count toward them.
    silence.start();
    limit.start();
    if (m_proxy.use)
        s->connectToHost(m_proxy.server, quint16(std::clamp(m_proxy.port, 0, 65535)));
    else if (auto* ssl = qobject_cast<QSslSocket*>(s))
        ssl->connectToHostEncrypted(url.host(), quint16(port));
    else
        s->connectToHost(url.host(), quint16(port));
    // The loop is skipped when cancel() came first or the connect already failed.
    if (!m_cancelled && s->state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    silence.stop();
    limit.stop();
    // What came with the close.
    if (s->bytesAvailable() > 0)
        consume();
    // Cleared before the abort, so a later cancel() no longer touches this socket or loop.
    m_socket = nullptr;
    m_loop = nullptr;
    // The loop's handlers are cut first, so the abort below neither records a failure nor reads
    // more data.
    s->disconnect(&loop);
    s->abort();
    emit requestFinished();

    // With no head read, a real socket error gives its text. A remote close or an unknown error
    // leaves failure empty, so the "closed without an answer" text is used.
    if (failure.isEmpty() && !headDone && s->error() != QAbstractSocket::UnknownSocketError &&
        s->error() != QAbstractSocket::RemoteHostClosedError)
        failure = s->errorString();
    // The checks run in a fixed order: cancellation, size, silence, overall limit, missing head,
    // read failure, then an answer cut short.
    if (m_cancelled)
        throw Cancelled();
    if (tooLarge)
        throw Error(TR("The answer from %1 is larger than %2 MiB; the fetch stops here.").arg(shown).arg(kMaxBody >> 20));
    if (timedOut)
        throw Error(TR("%1 did not answer for %2 seconds; the fetch stops here.").arg(shown).arg(m_silenceMs / 1000));
    // Seconds are rounded up and at least 1: 1500 ms is shown as 2.
    if (overLimit)
        throw Error(TR("%1 was not read within %2 seconds; the fetch stops here.")
                        .arg(shown)
                        .arg(std::max(1, (m_timeLimitMs + 999) / 1000)));
    if (!headDone) {
        QString why = failure.isEmpty() ? TR("the server closed the connection without an answer") : failure;
        if (m_proxy.use)
            why += QLatin1Char(' ') + TR("The request went through the proxy %1:%2.").arg(m_proxy.server).arg(m_proxy.port);
        throw Error(TR("%1 could not be read: %2").arg(shown, why));
    }
    if (!failure.isEmpty())
        throw Error(TR("%1 could not be read: %2").arg(shown, failure));
    // A closed connection is a proper end only for an answer with neither chunks nor a length.
    if (!complete) {
        // The connection closed: an answer without a length ends here; one with a length or chunks must be whole.
        if (chunked || (contentLength >= 0 && raw.size() < contentLength))
            throw Error(TR("%1 could not be read: %2").arg(shown, TR("the answer ends before its last part")));
    }
    // A chunked body is already assembled in body.
    if (!chunked)
        body = raw;

    // Cookies the server set are sent back on the later requests of this client.
    for (const auto& [name, value] : headers)
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            m_cookies->setCookiesFromUrl(QNetworkCookie::parseCookies(value), url);

    // A redirect needs a 3xx status other than 304 and a Location header. A 3xx without Location
    // is returned as the body.
    const QByteArray location = header("Location");
    if (status >= 300 && status < 400 && status != 304 && !location.isEmpty()) {
        const QUrl target = url.resolved(QUrl::fromEncoded(wireAddress(location), QUrl::TolerantMode));
        if (!isWebAddress(target))
            throw Error(TR("%1 sends the request on to an address that cannot be requested: %2")
                            .arg(shown, hide(QString::fromLatin1(location))));
        *redirect = target;
        return {};
    }
    if (status == 407)
        throw Error(TR("The proxy refused the user name and password: %1").arg(QString::fromLatin1(reason)));
    if (status >= 400) {
        QString message = TR("The server answered %1 %2 for %3.").arg(status).arg(QString::fromLatin1(reason), shown);
        // A proxy may answer in the server's place (tinyproxy refuses a wrong password with 401).
        if (m_proxy.use)
            message += QLatin1Char(' ') + TR("The request went through the proxy %1:%2.").arg(m_proxy.server).arg(m_proxy.port);
        // The status and the raw Retry-After text travel with the error.
        throw StatusError(message, status, header("Retry-After"));
    }
    const QByteArray coding = header("Content-Encoding").trimmed().toLower();
    // Codings are compared trimmed and in lower case. "identity" and an empty value leave the body
    // as it is.
    if (!coding.isEmpty() && coding != "identity") {
        if (coding != "gzip" && coding != "x-gzip" && coding != "deflate")
            throw Error(TR("%1 could not be read: %2")
                            .arg(shown, TR("the server sent it in the encoding \"%1\", which this program does not read")
                                            .arg(QString::fromLatin1(coding))));
        std::optional<QByteArray> plain;
        try {
            // The inflated body has the same size limit as the raw one. A decompression error is
            // thrown again with the address added.
            plain = inflated(body, kMaxBody);
        } catch (const Error& e) {
            throw Error(TR("%1 could not be read: %2").arg(shown, e.message()));
        }
        if (!plain)
            throw Error(TR("The answer from %1 is larger than %2 MiB; the fetch stops here.").arg(shown).arg(kMaxBody >> 20));
        body = *plain;
    }
    // Set only on a final answer that succeeded; redirects and errors leave it empty.
    m_contentType = header("Content-Type");
    return body;
}

} // namespace reelnook
