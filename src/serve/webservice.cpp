/*
 * Runs a TWebServer on a thread of its own and keeps copies of its link, address and port for the
 * caller. The server is made, started and later deleted on that thread, through a context object
 * that lives there. Each step is a blocking queued call, so the calling thread waits for it. A
 * failed start tears the thread down again and rethrows the error, leaving the service stopped.
 */
#include "serve/webservice.h"

#include "common/errors.h"
#include "serve/webserver.h"

#include <QThread>

namespace reelnook {

TWebService::TWebService(QObject* parent) : QObject(parent) {}

TWebService::~TWebService()
{
    stop();
}

void TWebService::start(const QString& cataloguePath, const QString& imagesFolder, const QString& localeFolder,
                        const QHostAddress& address, quint16 port)
{
    stop();
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("WebPage"));
    auto* context = new QObject;
    context->moveToThread(thread);
    thread->start();
    TWebServer* server = nullptr;
    QString error;
    QString url;
    // The call blocks, so the references the lambda captures stay valid and its results can be
    // read afterwards. A blocking queued call from the worker thread itself would deadlock.
    QMetaObject::invokeMethod(
        context,
        [&] {
            try {
                auto made = std::make_unique<TWebServer>(cataloguePath, imagesFolder, localeFolder);
                made->start(address, port);
                url = made->url();
                m_address = made->address();
                m_port = made->port();
                server = made.release();
            } catch (const Error& e) {
                error = e.message();
            }
        },
        Qt::BlockingQueuedConnection);
    // The context is deleted on its own thread before that thread is stopped and deleted.
    if (!server) {
        QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
        throw Error(error);
    }
    m_thread = thread;
    m_context = context;
    m_server = server;
    m_url = url;
    m_catalogue = cataloguePath;
    emit runningChanged(true);
}

void TWebService::stop()
{
    if (!m_thread)
        return;
    TWebServer* server = m_server;
    QObject* context = m_context;
    // The server and its sockets are deleted on the thread they live on, before that thread is
    // made to quit.
    QMetaObject::invokeMethod(
        context,
        [server, context] {
            delete server;
            delete context;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_context = nullptr;
    m_server = nullptr;
    m_url.clear();
    m_catalogue.clear();
    m_port = 0;
    emit runningChanged(false);
}

} // namespace reelnook
