#include "helpers/httpserver.h"

#include "helpers/testenv.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace reelnook::test {

THttpTestServer::THttpTestServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            auto* buffer = new QByteArray;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (!buffer->contains("\r\n\r\n"))
                    return;
                socket->setProperty("request", *buffer);
                buffer->clear();
                disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                serve(socket);
            });
            connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
        }
    });
}

THttpTestServer::~THttpTestServer() = default;

quint16 THttpTestServer::port() const
{
    return m_server->serverPort();
}

QByteArray THttpTestServer::host() const
{
    return "127.0.0.1:" + QByteArray::number(port());
}

QByteArray THttpTestServer::savedPage(const QString& name)
{
    QFile f(testDataPath(QStringLiteral("webinfo/") + name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing saved page %s", qPrintable(name));
    return f.readAll();
}

QByteArray THttpTestServer::jpeg(Qt::GlobalColor color, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

void THttpTestServer::serve(QTcpSocket* socket)
{
    const QByteArray raw = socket->property("request").toByteArray();
    const QList<QByteArray> lines = raw.left(raw.indexOf("\r\n\r\n")).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    // A request through a proxy names the whole address; the target is its path and query.
    QByteArray target = request.target;
    if (target.startsWith("http://")) {
        const qsizetype slash = target.indexOf('/', 7);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    request.decodedTarget = QByteArray::fromPercentEncoding(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    m_requests.append(request);

    Response response{404, "<html>Not found</html>"};
    if (m_routes.contains(request.decodedTarget))
        response = m_routes.value(request.decodedTarget);
    else if (fallback)
        response = fallback(request);
    if (response.silent)
        return; // the socket stays open and says nothing
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + (response.status < 400 ? " OK" : " Error") + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n";
    if (response.endlessBytes > 0) {
        head += "Content-Type: text/html\r\n\r\n";
        socket->write(head);
        // Sent in pieces as the client reads them, so that the socket's buffer stays small.
        auto left = std::make_shared<qint64>(response.endlessBytes);
        QPointer<QTcpSocket> guard(socket);
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [guard, left, timer] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (guard->bytesToWrite() > 256 * 1024)
                return;
            const qint64 n = std::min<qint64>(*left, 64 * 1024);
            guard->write(QByteArray(n, 'x'));
            *left -= n;
            if (*left <= 0) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
        timer->start(0);
        return;
    }
    const QByteArray body = QByteArray(response.body).replace("@HOST@", host());
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    if (response.trickleMs > 0) {
        socket->write(head);
        auto sent = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> guard(socket);
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [guard, sent, timer, body] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            guard->write(body.mid(*sent, 1));
            if (++*sent >= body.size()) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
        timer->start(response.trickleMs);
        return;
    }
    socket->write(head + body);
    socket->disconnectFromHost();
}

} // namespace reelnook::test
