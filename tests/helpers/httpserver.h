#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace reelnook::test {

// A small HTTP/1.1 server on 127.0.0.1 for the tests of the movie sites: real HTTP over a socket, one
// answer per connection (Connection: close). Answers are looked up by the request target with its
// percent-escapes decoded ("/find.asp?titles=Лето" as Windows-1251 bytes); in a body, "@HOST@" becomes
// "127.0.0.1:<port>". Requests are recorded. It also answers requests sent to it as a proxy (with the whole
// address as the target), for any host. Runs on the test's thread: the client under test turns the
// event loop while it waits.
class THttpTestServer : public QObject
{
    Q_OBJECT
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false;      // never answers
        qint64 endlessBytes = 0;  // sends this many bytes of body (with no Content-Length) instead of body
        int trickleMs = 0;        // sends the body one byte every this many milliseconds
    };
    struct Request
    {
        QByteArray method;
        QByteArray target;        // as sent
        QByteArray decodedTarget; // percent-escapes decoded
        QHash<QByteArray, QByteArray> headers; // names in small letters
    };

    explicit THttpTestServer(QObject* parent = nullptr);
    ~THttpTestServer() override;
    quint16 port() const;
    QByteArray host() const; // "127.0.0.1:<port>"
    QByteArray url(const QByteArray& target) const { return "http://" + host() + target; }

    void route(const QByteArray& decodedTarget, const Response& response) { m_routes[decodedTarget] = response; }
    // Answers the requests that no route names (404 without it).
    std::function<Response(const Request&)> fallback;
    void page(const QByteArray& decodedTarget, const QByteArray& body) { route(decodedTarget, Response{200, body}); }
    // Reads a saved page of tests/data/webinfo.
    static QByteArray savedPage(const QString& name);
    // A small JPEG picture of the given colour.
    static QByteArray jpeg(Qt::GlobalColor color = Qt::red, int width = 40, int height = 60);

    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    void serve(QTcpSocket* socket);

    QTcpServer* m_server;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
};

} // namespace reelnook::test
