#pragma once

#include "app/captions.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace reelnook {

class TWebService;

// Settings > "Web access...": starts and stops the web page that shows the open catalogue, read only, to
// a browser on the home network, and shows the address to open with its QR code for a phone's camera.
// The page goes on being served when the window is closed, until Stop or the end of the program.
class TfmWebAccess : public QDialog
{
    Q_OBJECT
public:
    TfmWebAccess(TWebService& service, QWidget* parent = nullptr);

    // The catalogue that Start serves, and the settings the address and port are kept in.
    std::function<QString()> cataloguePath;
    std::function<QString()> imagesFolder;
    std::function<void(const QString& address, int port)> saveChoice;

    QComboBox* cbAddress() const { return m_cbAddress; }
    QSpinBox* sePort() const { return m_sePort; }
    QPushButton* btStart() const { return m_btStart; }
    QPushButton* btStop() const { return m_btStop; }
    QLabel* laAddress() const { return m_laAddress; }
    QLabel* laQrCode() const { return m_laQr; }
    QLabel* laState() const { return m_laState; }

    // The addresses offered: this computer only first, then this computer's addresses on its networks.
    void fillAddresses(const QString& chosen);
    void setPort(int port);

    void start();
    void stop();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showState();

    TWebService& m_service;
    QComboBox* m_cbAddress;
    QSpinBox* m_sePort;
    QPushButton* m_btStart;
    QPushButton* m_btStop;
    QPushButton* m_btClose;
    QLabel* m_laState;
    QLabel* m_laAddress;
    QLabel* m_laQr;
    QLabel* m_laWarning;
    TCaptions m_captions;
};

} // namespace reelnook
