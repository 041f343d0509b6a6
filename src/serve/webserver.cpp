/*
 * Serves the catalogue over HTTP to clients that hold a random token. TGuard is the listening
 * socket handed to the library: it accepts each connection first, counts connections per peer
 * address and in total, closes silent ones, and measures request heads by peeking at bytes the
 * library has not yet read, refusing with a bare status line when a bound is passed. handleRequest
 * checks the token, chooses the page language, and dispatches on the path to search, results,
 * style sheet, script, movie, disk and picture. Every answer except the 403 goes through reply, so
 * each carries the same security headers and a Content-Length. An exception thrown while reading
 * the catalogue becomes a 500 page.
 */
#include "serve/webserver.h"

#include "common/errors.h"
#include "common/i18n.h"
#include "serve/catalogueview.h"
#include "serve/pagetexts.h"
#include "serve/webpages.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace reelnook {

namespace {

using Status = QHttpServerResponder::StatusCode;
using Headers = QList<QPair<QByteArray, QByteArray>>;

// Only the page's own style sheet, script and pictures: no outside address, no inline script or style,
// no plug-in, no frame around the page.
const QByteArray kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// Eight 32-bit words from the system generator make 32 bytes. In base64url without padding these
// are 43 characters, which need no escaping in a query or a cookie.
QByteArray makeToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Compares in a time that does not depend on where the texts differ.
bool sameToken(const QByteArray& a, const QByteArray& b)
{
    // A length mismatch fails at once. An empty text is refused so that a missing cookie or an
    // empty token item, both of which read as empty, can never match.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    // The loop runs over the whole length with no early exit. The OR of the byte differences stays
    // zero only when every byte is equal.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Returns the value of the first header whose name matches case-insensitively. Returns an empty
// array when there is none, which callers treat as no value.
QByteArray header(const QHttpServerRequest& request, const QByteArray& name)
{
    const auto headers = request.headers();
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Looks through every Cookie header and splits it on ';'. The first part that starts with "name="
// gives the text after the '='. For example, "a=1; reelnook_token_8080=abc" with the name
// reelnook_token_8080 gives "abc". Because the '=' is part of the test, a cookie whose name merely
// starts with this one does not match.
QByteArray cookie(const QHttpServerRequest& request, const QByteArray& name)
{
    const auto headers = request.headers();
    for (const auto& [key, value] : headers) {
        if (key.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : value.split(';')) {
            const QByteArray p = part.trimmed();
            if (p.startsWith(name + '='))
                return p.mid(name.size() + 1);
        }
    }
    return {};
}

// Whether the client asked for its connection to be closed after this answer ("Connection: close").
bool closeAsked(const QHttpServerRequest& request)
{
    // A Connection header may list several tokens separated by commas, so "keep-alive, close"
    // counts as a request to close.
    for (const QByteArray& token : header(request, "Connection").split(','))
        if (token.trimmed().compare("close", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Closes the connection once the answer is written, when the client asked for it.
void closeWhenAsked(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The socket may be null. disconnectFromHost lets the bytes already written go out before the
    // connection closes.
    if (socket && closeAsked(request))
        socket->disconnectFromHost();
}

// Writes, in this order: the status line, the type (skipped when empty), the fixed security and
// no-store headers, the extra headers (Set-Cookie, Allow), then the length and the body. The
// explicit Content-Length lets the client find the end of the answer on a connection that stays
// open.
void reply(QTcpSocket* socket, const QHttpServerRequest& request, QHttpServerResponder& r, Status status,
           const QByteArray& type, const QByteArray& body, const Headers& extra = {})
{
    r.writeStatusLine(status);
    if (!type.isEmpty())
        r.writeHeader("Content-Type", type);
    r.writeHeader("Content-Security-Policy", kContentSecurityPolicy);
    r.writeHeader("X-Content-Type-Options", "nosniff");
    r.writeHeader("Referrer-Policy", "no-referrer");
    r.writeHeader("Cache-Control", "no-store");
    for (const auto& [key, value] : extra)
        r.writeHeader(key, value);
    // This header must go out before the body, and the close itself only after it.
    if (closeAsked(request))
        r.writeHeader("Connection", "close");
    r.writeHeader("Content-Length", QByteArray::number(body.size()));
    r.writeBody(body);
    closeWhenAsked(request, socket);
}

// Allows at most 18 digits, so toLongLong cannot overflow: eighteen nines is below 2^63. An empty
// text ("/movie/"), a sign and spaces are all refused.
bool digitsOnly(const QString& text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The type comes only from the file's suffix, compared case-insensitively. Any other suffix gives
// an empty type, which handleRequest answers as "no picture". Only these five image types are ever
// sent.
QByteArray pictureType(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jfif"))
        return "image/jpeg";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("bmp"))
        return "image/bmp";
    if (suffix == QLatin1String("webp"))
        return "image/webp";
    return {};
}

// Reads from the program's Qt resources under ":/web/". Gives an empty array when the resource
// cannot be opened.
QByteArray resource(const QString& name)
{
    QFile f(QStringLiteral(":/web/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The connections in front of the HTTP library: counted per client address, their heads measured as
// they arrive (before the library reads them), closed when silent too long.
class TWebServer::TGuard : public QTcpServer
{
public:
    // The server is the parent, so the guard and, with it, its sockets go when the server goes.
    // m_server gives access to the limits.
    explicit TGuard(TWebServer* server) : QTcpServer(server), m_server(server) {}
    // The sockets are children and are deleted only in QObject's destructor, after m_perClient and
    // m_total are gone. Their destroyed handlers must therefore be cut off here.
    ~TGuard() override
    {
        // The connections still open go with the guard: they no longer count.
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            disconnect(socket, nullptr, this, nullptr);
    }

protected:
    // Each socket is adopted, checked against the bounds, wired, and only then given to the
    // library with addPendingConnection. The library's own handlers are therefore connected after
    // the guard's, and Qt calls slots in connection order.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // An answer goes out in several writes (status line, headers, body): without this the last of
        // them would wait for the client's delayed acknowledgement, some 40 ms on every request.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const Limits& limits = m_server->m_limits;
        const QHostAddress peer = socket->peerAddress();
        // operator[] inserts a zero count for a new address. This is why a refusal removes the
        // entry again when it is still zero.
        int& fromPeer = m_perClient[peer];
        // With the default Limits, a 65th open connection from one address or a 513th in total is
        // refused.
        if (fromPeer >= limits.connectionsPerClient || m_total >= limits.connections) {
            refuse(socket, "503 Service Unavailable");
            if (fromPeer == 0)
                m_perClient.remove(peer);
            return;
        }
        ++fromPeer;
        ++m_total;
        // The counts go down however the socket ends: refused, timed out, or closed by either
        // side.
        connect(socket, &QObject::destroyed, this, [this, peer] {
            --m_total;
            // An address with no open connection is dropped, so the hash does not keep every past
            // client.
            if (--m_perClient[peer] <= 0)
                m_perClient.remove(peer);
        });
        // The timer is a child of the socket and dies with it. It is restarted on every readyRead,
        // so idleMs measures silence, not the age of the connection.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(limits.idleMs);
        connect(idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
        idle->start();
        // Connected before the library's own reader, so it sees each new byte first.
        auto headBytes = std::make_shared<qint64>(0);
        auto lineEnds = std::make_shared<int>(0);
        const int maxHead = limits.headBytes;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, idle, headBytes, lineEnds, maxHead] {
            idle->start();
            // peek leaves the bytes in the buffer for the library to read.
            const QByteArray fresh = socket->peek(socket->bytesAvailable());
            // lineEnds counts '\n' characters with only '\r' between them; any other byte resets
            // it. In "Host: x\r\n\r\n", the first '\n' gives 1, the '\r' keeps it, and the second
            // '\n' gives 2. That ends the head and restarts the byte count, so each head on a
            // kept-alive connection is measured alone.
            for (const char c : fresh) {
                ++*headBytes;
                if (c == '\n')
                    ++*lineEnds;
                else if (c != '\r')
                    *lineEnds = 0;
                if (*lineEnds == 2) { // the blank line that ends a head
                    *lineEnds = 0;
                    *headBytes = 0;
                }
                // After a refusal the rest of this chunk is not examined.
                if (*headBytes > maxHead) {
                    refuse(socket, "431 Request Header Fields Too Large");
                    return;
                }
            }
        });
        addPendingConnection(socket);
    }

private:
    // Answers with the status alone and closes the connection; what the client sends from now on is
    // not read.
    void refuse(QTcpSocket* socket, const QByteArray& status)
    {
        // Removes every readyRead receiver, the library's included, so nothing more from this
        // client is parsed. A read buffer of one byte keeps Qt from storing what the client goes
        // on sending. If the socket is already unconnected it is deleted at once; otherwise it is
        // deleted on disconnected. Either way, destroyed then lowers the counts of a socket that
        // was counted.
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket->setReadBufferSize(1);
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        else
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }

    TWebServer* m_server;
    // The number of open connections per peer address. An address whose count falls to zero is
    // removed.
    QHash<QHostAddress, int> m_perClient;
    int m_total = 0;
};

// The token is made once per server object, so a new server makes old links and cookies useless.
// completeBaseName of "/x/movies.db" gives "movies".
TWebServer::TWebServer(const QString& cataloguePath, const QString& imagesFolder, const QString& localeFolder,
                       QObject* parent)
    : QAbstractHttpServer(parent), m_token(makeToken()), m_catalogueName(QFileInfo(cataloguePath).completeBaseName()),
      m_view(std::make_unique<TCatalogueView>(cataloguePath, imagesFolder)),
      m_texts(std::make_unique<TPageTexts>(localeFolder))
{
}

TWebServer::~TWebServer() = default;

// A server listens only once. m_guard is set only after listen succeeds, so after a failure
// address(), port() and isListening() still report nothing. The error names the address with an
// IPv6 host in brackets, e.g. "[::1]:8080". bind hands the guard to the library.
void TWebServer::start(const QHostAddress& address, quint16 port)
{
    if (m_guard)
        throw Error(TR("The web page is already served at %1.").arg(url()));
    auto* guard = new TGuard(this);
    if (!guard->listen(address, port)) {
        const QString why = guard->errorString();
        delete guard;
        const QString where = address.protocol() == QAbstractSocket::IPv6Protocol
                                  ? QStringLiteral("[%1]:%2").arg(address.toString()).arg(port)
                                  : QStringLiteral("%1:%2").arg(address.toString()).arg(port);
        throw Error(TR("The web page cannot be served at %1: %2").arg(where, why));
    }
    m_guard = guard;
    bind(guard);
}

bool TWebServer::isListening() const
{
    return m_guard && m_guard->isListening();
}

QHostAddress TWebServer::address() const
{
    return m_guard ? m_guard->serverAddress() : QHostAddress();
}

quint16 TWebServer::port() const
{
    return m_guard ? m_guard->serverPort() : 0;
}

QString TWebServer::url() const
{
    QHostAddress host = address();
    // Listening on every address: the first address of this machine on a network.
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6) {
        QHostAddress chosen(QHostAddress::LocalHost);
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLinkLocal()) {
                chosen = a;
                break;
            }
        }
        host = chosen;
    }
    QString h = host.toString();
    if (host.protocol() == QAbstractSocket::IPv6Protocol)
        h = QLatin1Char('[') + h.section(QLatin1Char('%'), 0, 0) + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/?token=%3").arg(h).arg(port()).arg(QString::fromLatin1(m_token));
}

// The last colon separates the port, so a leading colon (":8080") or no colon fails. An
// unbracketed host that contains a colon is refused, because its port could not be told apart.
// "[::1]:8080" gives ::1 and 8080. Port 0 passes and means any free port. The outputs are written
// only on success.
bool TWebServer::parseListen(const QString& text, QHostAddress* address, quint16* port)
{
    const QString t = text.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = t.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return false;
    bool ok = false;
    const uint p = t.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    QHostAddress a;
    if (!a.setAddress(host))
        return false;
    *address = a;
    *port = quint16(p);
    return true;
}

// A token item in the query decides alone: when it is wrong, a valid cookie does not help.
// fromAddress is true only when the query token matched, and only then is the cookie set. The
// cookie name carries the port, e.g. "reelnook_token_8080", because browsers do not separate
// cookies by port.
bool TWebServer::authorised(const QHttpServerRequest& request, bool* fromAddress) const
{
    *fromAddress = false;
    const QUrlQuery query(request.url());
    if (query.hasQueryItem(QStringLiteral("token"))) {
        *fromAddress = sameToken(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toLatin1(), m_token);
        return *fromAddress;
    }
    return sameToken(cookie(request, cookieName() + '_' + QByteArray::number(port())), m_token);
}

// Returns true for every request, so each request is answered here.
bool TWebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder r = makeResponder(request, socket);
    bool fromAddress = false;
    // The refusal carries no page and no cookie.
    if (!authorised(request, &fromAddress)) {
        r.writeStatusLine(Status::Forbidden);
        if (closeAsked(request))
            r.writeHeader("Connection", "close");
        r.writeHeader("Content-Length", "0");
        r.writeBody(QByteArray());
        closeWhenAsked(request, socket);
        return true;
    }
    Headers extra;
    if (fromAddress)
        extra << qMakePair(QByteArray("Set-Cookie"), cookieName() + '_' + QByteArray::number(port()) + '=' + m_token +
                                                         "; Path=/; HttpOnly; SameSite=Strict");
    // Pages are made per request in the language chosen from Accept-Language.
    const TWebPages pages(*m_texts, TPageTexts::chooseLanguage(header(request, "accept-language")), m_catalogueName);
    const QByteArray html = "text/html; charset=utf-8";
    if (request.method() != QHttpServerRequest::Method::Get) {
        extra << qMakePair(QByteArray("Allow"), QByteArray("GET"));
        reply(socket, request, r, Status::MethodNotAllowed, html,
              pages.messagePage(pages.text(TRN("The page can only be read."))), extra);
        return true;
    }
    // Any body is answered with 413. The guard counts body bytes toward the next head as well.
    if (!request.body().isEmpty()) {
        reply(socket, request, r, Status::PayloadTooLarge, html,
              pages.messagePage(pages.text(TRN("The page can only be read."))), extra);
        return true;
    }
    const QString path = request.url().path();
    const QUrlQuery query(request.url());
    // The query is cut to 200 characters before it reaches the search.
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).left(200);
    // For "/movie/42", section is "movie" and arg is "42". "/movie/42/x" gives the arg "42/x",
    // which fails digitsOnly and falls through to the 404 page.
    const QString section = path.section(QLatin1Char('/'), 1, 1);
    const QString arg = path.section(QLatin1Char('/'), 2);
    try {
        if (path == QLatin1String("/")) {
            reply(socket, request, r, Status::Ok, html, pages.searchPage(q, m_view->search(q, TWebPages::SearchLimit)),
                  extra);
        } else if (path == QLatin1String("/results")) {
            reply(socket, request, r, Status::Ok, html, pages.results(q, m_view->search(q, TWebPages::SearchLimit)),
                  extra);
        } else if (path == QLatin1String("/page.css")) {
            reply(socket, request, r, Status::Ok, "text/css; charset=utf-8", resource(QStringLiteral("page.css")), extra);
        } else if (path == QLatin1String("/page.js")) {
            reply(socket, request, r, Status::Ok, "text/javascript; charset=utf-8", resource(QStringLiteral("page.js")),
                  extra);
        } else if (section == QLatin1String("movie") && digitsOnly(arg)) {
            if (const auto card = m_view->movie(arg.toLongLong()))
                reply(socket, request, r, Status::Ok, html, pages.moviePage(*card), extra);
            else
                reply(socket, request, r, Status::NotFound, html,
                      pages.messagePage(pages.text(TRN("This movie is not in the catalogue."))), extra);
        } else if (section == QLatin1String("disk") && digitsOnly(arg)) {
            if (const auto card = m_view->disk(arg.toLongLong()))
                reply(socket, request, r, Status::Ok, html, pages.diskPage(*card), extra);
            else
                reply(socket, request, r, Status::NotFound, html,
                      pages.messagePage(pages.text(TRN("This disk is not in the catalogue."))), extra);
        } else if (section == QLatin1String("picture") && digitsOnly(arg)) {
            // An empty path, an unknown suffix, an unreadable file and a file larger than
            // pictureBytes all give the same 404 page. The read is capped at pictureBytes too.
            const QString file = m_view->picturePath(arg.toLongLong());
            const QByteArray type = pictureType(file);
            QFile f(file);
            if (file.isEmpty() || type.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > m_limits.pictureBytes) {
                reply(socket, request, r, Status::NotFound, html,
                      pages.messagePage(pages.text(TRN("This movie has no picture."))), extra);
            } else {
                reply(socket, request, r, Status::Ok, type, f.read(m_limits.pictureBytes), extra);
            }
        } else {
            reply(socket, request, r, Status::NotFound, html,
                  pages.messagePage(pages.text(TRN("There is no such page."))), extra);
        }
    } catch (const Error& e) {
        reply(socket, request, r, Status::InternalServerError, html,
              pages.messagePage(pages.text(TRN("The catalogue cannot be read: %1")).arg(e.message())), extra);
    } catch (const std::exception& e) {
        // Nothing may leave through the library's event loop: the program would end.
        reply(socket, request, r, Status::InternalServerError, html,
              pages.messagePage(pages.text(TRN("The catalogue cannot be read: %1")).arg(QString::fromLocal8Bit(e.what()))),
              extra);
    }
    return true;
}

// A bare 404 with an empty body and none of the extra headers that reply adds.
void TWebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder r = makeResponder(request, socket);
    r.writeStatusLine(Status::NotFound);
    r.writeHeader("Content-Length", "0");
    r.writeBody(QByteArray());
}

} // namespace reelnook
