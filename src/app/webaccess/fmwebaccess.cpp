/*
 * A dialog that starts and stops the catalogue's web service and shows what it is doing. The
 * constructor builds the widgets, registers every caption with m_captions so a language change can
 * set them again, wires the buttons and the service's runningChanged signal to showState, then
 * fills the address list and shows the current state. Start reads the catalogue and images folder
 * through callbacks the caller sets, starts the service on the chosen address and port, and hands
 * the choice to saveChoice. showState locks the address and port while the service runs and shows
 * its URL as a link and a QR code. The service is held by reference and nothing here stops it when
 * the window closes.
 */
#include "app/webaccess/fmwebaccess.h"

#include "app/messages.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "serve/qrcode.h"
#include "serve/webpages.h"
#include "serve/webservice.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reelnook {

TfmWebAccess::TfmWebAccess(TWebService& service, QWidget* parent) : QDialog(parent), m_service(service)
{
    setObjectName(QStringLiteral("fmWebAccess"));
    m_cbAddress = new QComboBox(this);
    m_cbAddress->setObjectName(QStringLiteral("cbAddress"));
    m_sePort = new QSpinBox(this);
    m_sePort->setObjectName(QStringLiteral("sePort"));
    // The valid TCP port numbers; 0 cannot be chosen.
    m_sePort->setRange(1, 65535);
    m_sePort->setValue(8642);
    m_btStart = new QPushButton(this);
    m_btStart->setObjectName(QStringLiteral("btStart"));
    m_btStart->setDefault(true);
    m_btStop = new QPushButton(this);
    m_btStop->setObjectName(QStringLiteral("btStop"));
    m_btClose = new QPushButton(this);
    m_btClose->setObjectName(QStringLiteral("btClose"));
    m_laState = new QLabel(this);
    m_laState->setObjectName(QStringLiteral("laState"));
    m_laState->setWordWrap(true);
    m_laAddress = new QLabel(this);
    m_laAddress->setObjectName(QStringLiteral("laAddress"));
    m_laAddress->setTextFormat(Qt::RichText);
    m_laAddress->setOpenExternalLinks(true);
    m_laAddress->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The address stands on one line: a line broken inside the token would be copied or typed wrong.
    m_laAddress->setWordWrap(false);
    m_laQr = new QLabel(this);
    m_laQr->setObjectName(QStringLiteral("laQrCode"));
    m_laQr->setAlignment(Qt::AlignCenter);
    m_laWarning = new QLabel(this);
    m_laWarning->setObjectName(QStringLiteral("laWarning"));
    m_laWarning->setWordWrap(true);

    auto* form = new QFormLayout;
    auto* laAddressChoice = new QLabel(this);
    laAddressChoice->setBuddy(m_cbAddress);
    auto* laPort = new QLabel(this);
    laPort->setBuddy(m_sePort);
    form->addRow(laAddressChoice, m_cbAddress);
    form->addRow(laPort, m_sePort);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_laWarning);
    layout->addWidget(m_laState);
    layout->addWidget(m_laAddress);
    layout->addWidget(m_laQr, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btStart);
    buttons->addWidget(m_btStop);
    buttons->addWidget(m_btClose);
    layout->addLayout(buttons);

    m_captions.add(TRN("Web access"), [this](const QString& t) { setWindowTitle(t); });
    m_captions.text(laAddressChoice, TRN("&Address:"));
    m_captions.text(laPort, TRN("&Port:"));
    m_captions.add(TRN("&Start"), [this](const QString& t) { m_btStart->setText(t); });
    m_captions.add(TRN("S&top"), [this](const QString& t) { m_btStop->setText(t); });
    m_captions.add(TRN("Close"), [this](const QString& t) { m_btClose->setText(t); });
    m_captions.text(m_laWarning,
                    TRN("Only this computer can open the page at 127.0.0.1. Choose an address on your home network "
                        "to open it on a phone: anyone there who has the address can read the catalogue."));
    // Only item 0 is relabelled, which fillAddresses always makes the loopback entry; its item
    // data stays the bare address, so the translated suffix never reaches the address that start
    // reads. The count check covers a list that is empty.
    m_captions.add(TRN("this computer only"), [this](const QString& t) {
        if (m_cbAddress->count() > 0)
            m_cbAddress->setItemText(0, QStringLiteral("127.0.0.1 (%1)").arg(t));
    });

    connect(m_btStart, &QPushButton::clicked, this, &TfmWebAccess::start);
    connect(m_btStop, &QPushButton::clicked, this, &TfmWebAccess::stop);
    connect(m_btClose, &QPushButton::clicked, this, &QDialog::accept);
    // The service can also start or stop from elsewhere while this window is open, so the buttons
    // follow its signal as well as the direct calls below.
    connect(&m_service, &TWebService::runningChanged, this, &TfmWebAccess::showState);
    // An empty choice matches no item data, so the loopback entry ends up selected.
    fillAddresses(QString());
    m_captions.apply();
    showState();
}

void TfmWebAccess::fillAddresses(const QString& chosen)
{
    m_cbAddress->clear();
    // Text and data are the same here; start uses the data, so relabelling the text for a language
    // does not change the address served.
    m_cbAddress->addItem(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"));
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        // Loopback is already item 0; IPv6 and link-local addresses are not offered.
        if (a.isLoopback() || a.protocol() != QAbstractSocket::IPv4Protocol || a.isLinkLocal())
            continue;
        m_cbAddress->addItem(a.toString(), a.toString());
    }
    // The choice is matched against the item data. A saved address that no interface has any more,
    // such as one from another network, gives -1 and the selection falls back to 127.0.0.1.
    const int at = m_cbAddress->findData(chosen);
    m_cbAddress->setCurrentIndex(at >= 0 ? at : 0);
    // clear() dropped the translated text of item 0, so the captions are applied again to give the
    // new loopback entry its suffix.
    m_captions.apply();
}

void TfmWebAccess::setPort(int port)
{
    m_sePort->setValue(port);
}

void TfmWebAccess::start()
{
    // Read before runCommand; with no callback set the path is empty and the command stops below.
    const QString catalogue = cataloguePath ? cataloguePath() : QString();
    runCommand(this, [&] {
        // Thrown before the service is started and before saveChoice, so nothing is stored for a
        // run that never began.
        if (catalogue.isEmpty())
            throw Error(TR("No catalogue is open."));
        const QString address = m_cbAddress->currentData().toString();
        m_service.start(catalogue, imagesFolder ? imagesFolder() : QString(), Language::localeFolder(),
                        QHostAddress(address), quint16(m_sePort->value()));
        // Reached only when m_service.start returns without throwing, so a failed start leaves the
        // stored address and port as they were.
        if (saveChoice)
            saveChoice(address, m_sePort->value());
    });
    // Runs whether or not the start succeeded, so the window shows the service's real state either
    // way.
    showState();
}

void TfmWebAccess::stop()
{
    m_service.stop();
    showState();
}

void TfmWebAccess::showState()
{
    const bool running = m_service.isRunning();
    // Start, the address and the port are disabled while the service runs, so the settings shown
    // always match the ones being served.
    m_btStart->setEnabled(!running);
    m_btStop->setEnabled(running);
    m_cbAddress->setEnabled(!running);
    m_sePort->setEnabled(!running);
    if (running) {
        m_laState->setText(TR("The catalogue \"%1\" can be read in a browser at this address; a phone's camera "
                              "opens it from the code below.")
                               .arg(QDir::toNativeSeparators(m_service.cataloguePath())));
        const QString url = m_service.url();
        // The URL is escaped before it goes into the markup, both in the href and in the visible
        // text.
        m_laAddress->setText(
            QStringLiteral("<a href=\"%1\" style=\"white-space: nowrap\">%1</a>").arg(htmlEscaped(url)));
        // The code is drawn from the same URL as the link above.
        const QImage code = QrCodeImage(url, 5);
        m_laQr->setPixmap(QPixmap::fromImage(code));
        // The whole code, however the window was sized before: a cut code cannot be read.
        m_laQr->setMinimumSize(code.size());
    } else {
        m_laState->setText(TR("The web page is not served."));
        m_laAddress->clear();
        m_laQr->clear();
        // The minimum size set for the code is dropped, so adjustSize can shrink the window again.
        m_laQr->setMinimumSize(0, 0);
    }
    adjustSize();
}

void TfmWebAccess::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_captions.apply();
        // The state text is built with TR when showState runs rather than kept in m_captions, so
        // it has to be rebuilt after a language change.
        showState();
    }
    QDialog::changeEvent(event);
}

} // namespace reelnook
