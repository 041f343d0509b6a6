#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

class QThread;

namespace reelnook {

class TWebServer;

// The web page server on a thread of its own, so that neither a slow search holds up the window nor a
// busy window the page. Started and stopped from the window's thread; each call returns once done.
class TWebService : public QObject
{
    Q_OBJECT
public:
    explicit TWebService(QObject* parent = nullptr);
    ~TWebService() override;

    // Serves cataloguePath at address:port (0: any free port), stopping what was served before. Throws
    // Error with a clear text when the catalogue cannot be read or the address cannot be listened on;
    // nothing is served then.
    void start(const QString& cataloguePath, const QString& imagesFolder, const QString& localeFolder,
               const QHostAddress& address, quint16 port);
    void stop();

    bool isRunning() const { return m_server != nullptr; }
    QString url() const { return m_url; }
    QString cataloguePath() const { return m_catalogue; }
    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }

signals:
    void runningChanged(bool running);

private:
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr; // lives on m_thread
    TWebServer* m_server = nullptr;
    QString m_url;
    QString m_catalogue;
    QHostAddress m_address;
    quint16 m_port = 0;
};

} // namespace reelnook
