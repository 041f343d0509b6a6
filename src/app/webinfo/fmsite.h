#pragma once

#include "app/captions.h"
#include "webinfo/sites.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace reelnook {

class TdmSource;
class TfmInfo;
class TfmPickTree;
class THttpClient;

// "Get Info from Internet", the site dialog: the title to search for, the site and
// the connection. "Get info" runs one fetch: the pick window, the reader, the info window and, when the
// user saves, the apply sequence on the current movie. While a page is read the dialog shows a busy bar
// and the address, and "Cancel" ends the fetch at once. Its settings are kept under fmListSites, the proxy
// password and the key of The Movie Database in the desktop's secret store (secretstore.h), never in the
// settings file.
class TfmListSites : public QDialog
{
    Q_OBJECT
public:
    explicit TfmListSites(TdmSource& dm, QWidget* parent = nullptr);
    ~TfmListSites() override;

    // The interface language code handed over by the command.
    QString FLang;
    // The year searched with: the movie's, or the one its title carries in brackets; 0 for none.
    int FYear = 0;

    QLineEdit* edTitle() const { return m_edTitle; }
    QLineEdit* edOrigTitle() const { return m_edOrigTitle; }
    QRadioButton* rbTitle() const { return m_rbTitle; }
    QRadioButton* rbOrigTitle() const { return m_rbOrigTitle; }
    QToolButton* btVideoGuide() const { return m_btVideoGuide; }
    QToolButton* btSharereactor() const { return m_btSharereactor; }
    QToolButton* btTmdb() const { return m_btTmdb; }
    // The key of The Movie Database, shown while that reader is chosen; kept in the secret store.
    QLineEdit* edTmdbKey() const { return m_edTmdbKey; }
    QLabel* lbAddressSite() const { return m_lbAddressSite; }
    QCheckBox* chUseProxy() const { return m_chUseProxy; }
    QLineEdit* edProxy() const { return m_edProxy; }
    QSpinBox* UpDownPort() const { return m_edPort; }
    QLineEdit* edPort() const;
    QLineEdit* edUser() const { return m_edUser; }
    QLineEdit* edPassword() const { return m_edPassword; }
    QPushButton* btOk() const { return m_btOk; }
    QPushButton* btCancel() const { return m_btCancel; }
    QProgressBar* pbBusy() const { return m_pbBusy; }
    QLabel* lbReading() const { return m_lbReading; }
    // "No movie found" after a search that found nothing; the dialog stays open for another search.
    QLabel* lbNotFound() const { return m_lbNotFound; }

    // The windows of the fetch that runs now (none between fetches): for the tests.
    TfmPickTree* pickWindow() const;
    TfmInfo* infoWindow() const;
    bool isFetching() const { return m_fetching; }

    void UpdateSite();
    void btOkClick();
    void btCancelClick();

    // Called after a fetch's apply sequence saved the movie.
    std::function<void()> applied;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chUseProxyClick();
    TSiteKind chosenSite() const;
    // The current movie's picture file name when the file is there; empty otherwise.
    QString existingPicture() const;
    void restoreSettings();
    void saveSettings();
    void setBusy(bool busy, const QString& address = {});

    TdmSource& m_dm;
    QRadioButton* m_rbTitle;
    QRadioButton* m_rbOrigTitle;
    QLineEdit* m_edTitle;
    QLineEdit* m_edOrigTitle;
    QGroupBox* m_rgChooseTitle;
    QGroupBox* m_grSites;
    QGroupBox* m_grDescription;
    QGroupBox* m_grConnection;
    QToolButton* m_btVideoGuide;
    QToolButton* m_btSharereactor;
    QToolButton* m_btTmdb;
    QLabel* m_lbAddressSite;
    QLabel* m_lbNotFound;
    QLabel* m_lbTmdbKey;
    QLineEdit* m_edTmdbKey;
    QCheckBox* m_chUseProxy;
    QLineEdit* m_edProxy;
    QSpinBox* m_edPort;
    QLineEdit* m_edUser;
    QLineEdit* m_edPassword;
    QLabel* m_lbServer;
    QLabel* m_lbPort;
    QLabel* m_lbUser;
    QLabel* m_lbPassword;
    QPushButton* m_btOk;
    QPushButton* m_btCancel;
    QProgressBar* m_pbBusy;
    QLabel* m_lbReading;
    QPointer<TfmPickTree> m_pick;
    QPointer<TfmInfo> m_info;
    bool m_fetching = false;
    bool m_settingsSaved = false;
    TCaptions m_captions;
};

} // namespace reelnook
