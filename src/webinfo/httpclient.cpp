#include "webinfo/httpclient.h"

#include "common/i18n.h"
#include "webinfo/cp1251.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace reelnook {

namespace {

// The address as a URL: ASCII bytes as they are (a "%" already written stays an escape), every other byte
// and every blank or control character percent-encoded.
QUrl toUrl(const QByteArray& address)
{
    QByteArray encoded;
    encoded.reserve(address.size());
    for (char c : address) {
        const uchar u = uchar(c);
        if (u <= 32 || u >= 127) {
            encoded += '%';
            encoded += QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        } else {
            encoded += c;
        }
    }
    return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

QString AddressText(const QByteArray& address)
{
    return cp1251::toUnicode(address);
}

THttpClient::THttpClient(QObject* parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    // Cookies live in the manager's own jar, so exactly as long as this client.
    m_nam->setCookieJar(new QNetworkCookieJar(m_nam));
    m_nam->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // A proxy that asks again after the user name and password were sent refuses them: giving no
    // credentials in answer makes the request fail with the proxy's refusal.
    connect(m_nam, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [](const QNetworkProxy&, QAuthenticator*) {});
    connect(m_nam, &QNetworkAccessManager::authenticationRequired, this, [](QNetworkReply*, QAuthenticator*) {});
}

THttpClient::~THttpClient()
{
    if (m_reply)
        m_reply->abort();
}

void THttpClient::setProxy(const TProxySettings& proxy)
{
    m_proxy = proxy;
    if (!proxy.use) {
        m_nam->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    QNetworkProxy p(QNetworkProxy::HttpProxy, proxy.server, quint16(std::clamp(proxy.port, 0, 65535)));
    if (!proxy.user.isEmpty()) {
        p.setUser(proxy.user);
        p.setPassword(proxy.password);
    }
    // GET requests go through the proxy as plain proxy requests, not through a CONNECT tunnel.
    p.setCapabilities(p.capabilities() & ~QNetworkProxy::TunnelingCapability);
    m_nam->setProxy(p);
}

void THttpClient::cancel()
{
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

QByteArray THttpClient::get(const QByteArray& address)
{
    if (m_cancelled)
        throw Cancelled();
    QUrl url = toUrl(address);
    if (!isWebAddress(url))
        throw Error(TR("The address \"%1\" cannot be requested.").arg(AddressText(address)));
    for (int redirects = 0;; ++redirects) {
        QUrl next;
        QByteArray body = getOnce(url, &next);
        if (next.isEmpty())
            return body;
        if (redirects >= kMaxRedirects)
            throw Error(TR("The site sent the request on more than %1 times; the fetch stops here (%2).")
                            .arg(kMaxRedirects)
                            .arg(url.toDisplayString()));
        url = next;
    }
}

QByteArray THttpClient::getOnce(const QUrl& url, QUrl* redirect)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("Content-Type", "text/html");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    emit requestStarted(url.toDisplayString());
    QNetworkReply* reply = m_nam->get(request);
    m_reply = reply;
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;

    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(m_silenceMs);
    const auto alive = [&silence] { silence.start(); };
    connect(&silence, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        alive();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBody) {
            tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        alive();
        body += reply->read(kMaxBody + 1 - body.size());
        if (body.size() > kMaxBody) {
            tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::uploadProgress, &loop, alive);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start();
    if (!reply->isFinished())
        loop.exec();
    silence.stop();
    m_reply = nullptr;
    if (!tooLarge && reply->bytesAvailable() > 0) {
        body += reply->read(kMaxBody + 1 - body.size());
        tooLarge = body.size() > kMaxBody;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    const QByteArray location = reply->rawHeader("Location");
    reply->deleteLater();
    emit requestFinished();

    const QString shown = url.toDisplayString();
    if (m_cancelled)
        throw Cancelled();
    if (tooLarge)
        throw Error(TR("The answer from %1 is larger than %2 MiB; the fetch stops here.").arg(shown).arg(kMaxBody >> 20));
    if (timedOut)
        throw Error(TR("%1 did not answer for %2 seconds; the fetch stops here.").arg(shown).arg(m_silenceMs / 1000));
    if (error == QNetworkReply::ProxyAuthenticationRequiredError)
        throw Error(TR("The proxy refused the user name and password: %1").arg(errorText));
    if (status >= 300 && status < 400 && status != 304 && !location.isEmpty()) {
        const QUrl target = url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
        if (!isWebAddress(target))
            throw Error(TR("%1 sends the request on to an address that cannot be requested: %2")
                            .arg(shown, QString::fromLatin1(location)));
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
        throw Error(message);
    }
    if (error != QNetworkReply::NoError)
        throw Error(TR("%1 could not be read: %2").arg(shown, errorText));
    return body;
}

} // namespace reelnook
