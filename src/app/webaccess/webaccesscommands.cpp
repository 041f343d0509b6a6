/*
 * Command handler that owns the web service and opens the web access window for it. The service is
 * a child of the handler and is stopped in its destructor. A new window is built on each
 * ShowWebAccess, loaded with the address and port from the WebAccess section of the settings and
 * given callbacks that read the open catalogue and write the choice back. showWindow shows it, and
 * the action is updated afterwards because the service may have started or stopped in the
 * meantime.
 */
#include "app/webaccess/webaccesscommands.h"

#include "app/webaccess/fmwebaccess.h"
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "common/i18n.h"
#include "serve/webservice.h"

#include <QAction>

namespace reelnook {

namespace {
const QString kSection = QStringLiteral("WebAccess");
constexpr int DefaultPort = 8642;
} // namespace

TWebAccessCommands::TWebAccessCommands(TdmSource& dm, QWidget* window)
    : TCommandHandler(window), m_dm(dm), m_service(new TWebService(this))
{
    setObjectName(QStringLiteral("WebAccessCommands"));
    m_acWebAccess = makeAction("acWebAccess", TRN("&Web access..."),
                               TRN("Read the catalogue in a browser, also on a phone on the home network"));
    connect(m_acWebAccess, &QAction::triggered, this, &TWebAccessCommands::ShowWebAccess);
    // Shown modally by default, so ShowWebAccess does not go on until the window is closed.
    showWindow = [](TfmWebAccess& w) { w.exec(); };
    retranslate();
    updateActions();
}

TWebAccessCommands::~TWebAccessCommands()
{
    // Stopped here so the service does not go on serving after its handler is gone.
    m_service->stop();
}

void TWebAccessCommands::updateActions()
{
    // A page already served can be stopped whatever the window has open.
    m_acWebAccess->setEnabled(m_dm.isConnected() || m_service->isRunning());
}

void TWebAccessCommands::ShowWebAccess()
{
    TfmWebAccess w(*m_service, window());
    TSettings& s = m_dm.settings();
    w.fillAddresses(s.readProperty(kSection, QStringLiteral("Address"), QStringLiteral("127.0.0.1")).toString());
    const int port = s.readProperty(kSection, QStringLiteral("Port"), DefaultPort).toInt();
    // A stored port outside 1 to 65535, such as 0 or 70000, is replaced by DefaultPort.
    w.setPort(port >= 1 && port <= 65535 ? port : DefaultPort);
    // Empty when no catalogue is connected, which start reports as no catalogue being open.
    w.cataloguePath = [this] { return m_dm.isConnected() ? m_dm.cataloguePath() : QString(); };
    w.imagesFolder = [this] { return m_dm.ImagesFolder(); };
    w.saveChoice = [this](const QString& address, int port) {
        TSettings& settings = m_dm.settings();
        settings.writeProperty(kSection, QStringLiteral("Address"), address);
        settings.writeProperty(kSection, QStringLiteral("Port"), port);
    };
    showWindow(w);
    // After the window closes, the service may have been started or stopped, so whether the action
    // is enabled is worked out again.
    updateActions();
}

} // namespace reelnook
