#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace reelnook {

class TCatalogueView;
class TPageTexts;

// The web page server: the open catalogue, read only, to any browser that knows the access token.
//
// Every visit needs the token, made at random when the server is made: in the address (?token=...) the
// first time, then in a cookie (HttpOnly, SameSite=Strict); any other request gets 403 with an empty
// body. Pictures are asked for by movie Id only. Nothing is ever written to the catalogue.
//
// The HTTP library reads any request whole, so the bounds are put in front of it: a request's head may
// take HeadBytes at most and a request carries no body (any bytes past a head count as the next head),
// a client address may hold ConnectionsPerClient connections at once and all clients Connections, and a
// connection silent for IdleMs is closed. A connection over a bound is closed after a short refusal.
// Serves on the thread it lives on.
class TWebServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    struct Limits
    {
        int headBytes = 16 * 1024;
        int connectionsPerClient = 64;
        int connections = 512;
        int idleMs = 30'000;
        qint64 pictureBytes = 32 * 1024 * 1024;
    };

    // Opens the catalogue for reading (throws Error with a clear text when it cannot be read).
    TWebServer(const QString& cataloguePath, const QString& imagesFolder, const QString& localeFolder,
               QObject* parent = nullptr);
    ~TWebServer() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& limits() const { return m_limits; }

    // Starts listening on address and port (0: any free port). Throws Error saying why when it cannot.
    void start(const QHostAddress& address, quint16 port);
    bool isListening() const;
    QHostAddress address() const;
    quint16 port() const;
    QByteArray token() const { return m_token; }
    // The address to open in a browser, token included.
    QString url() const;

    // "ADDRESS:PORT" (an IPv6 address in brackets) as the user writes it; false when it is not one.
    static bool parseListen(const QString& text, QHostAddress* address, quint16* port);

    // The name of the cookie that keeps the token.
    static QByteArray cookieName() { return QByteArrayLiteral("reelnook_token"); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    class TGuard;
    bool authorised(const QHttpServerRequest& request, bool* fromAddress) const;

    Limits m_limits;
    QByteArray m_token;
    QString m_catalogueName;
    std::unique_ptr<TCatalogueView> m_view;
    std::unique_ptr<TPageTexts> m_texts;
    TGuard* m_guard = nullptr;
};

} // namespace reelnook
