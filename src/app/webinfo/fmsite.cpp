/*
 * Builds and runs the site dialog of "Get Info from Internet". The constructor lays out the title
 * choice, the site buttons, the site description and the proxy fields, registers their captions,
 * then restores the stored settings. btOkClick runs one whole fetch before it returns: it checks
 * the port, saves the settings, makes a pick window and an info window, hands both to a site
 * reader from sites::MakeSite, runs the search, shows the info window and, if the user saves,
 * applies the values to the current movie. While that runs, m_fetching is set by a scoped Flag,
 * and Cancel, Escape or closing the window only cancel the pick window's HTTP client. Settings go
 * to the fmListSites section, and the proxy password and the TMDB key go through the secret store
 * helpers.
 */
#include "app/webinfo/fmsite.h"

#include "app/messages.h"
#include "app/webinfo/fminfonet.h"
#include "app/webinfo/fmtree.h"
#include "webinfo/secretstore.h"
#include "catalogue/datamodule.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "media/pictures.h"
#include "webinfo/httpclient.h"
#include "webinfo/site.h"
#include "webinfo/sites.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace reelnook {

namespace {

// The settings section that restoreSettings reads and saveSettings writes, for every value of this
// dialog.
const QString kSection = QStringLiteral("fmListSites");
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;
// Both the spin box's first value and the value that restoreSettings uses when the stored port is
// out of range.
constexpr int kDefaultPort = 8080;

// Sets a flag for as long as it lives.
struct Flag
{
    // The flag is held by reference, so a Flag must not outlive the bool it sets; the destructor
    // clears it on every way out of the enclosing scope.
    bool& flag;
    explicit Flag(bool& f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
};

} // namespace

TfmListSites::TfmListSites(TdmSource& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmListSites"));
    setMinimumSize(420, 350);
    auto* layout = new QVBoxLayout(this);

    // Top: which title is searched for.
    m_rgChooseTitle = new QGroupBox(this);
    m_rgChooseTitle->setObjectName(QStringLiteral("rgChooseTitle"));
    auto* titles = new QGridLayout(m_rgChooseTitle);
    m_rbTitle = new QRadioButton(m_rgChooseTitle);
    m_rbTitle->setObjectName(QStringLiteral("rbTitle"));
    m_rbTitle->setChecked(true);
    m_rbOrigTitle = new QRadioButton(m_rgChooseTitle);
    m_rbOrigTitle->setObjectName(QStringLiteral("rbOrigTitle"));
    m_edTitle = new QLineEdit(m_rgChooseTitle);
    m_edTitle->setObjectName(QStringLiteral("edTitle"));
    m_edOrigTitle = new QLineEdit(m_rgChooseTitle);
    m_edOrigTitle->setObjectName(QStringLiteral("edOrigTitle"));
    titles->addWidget(m_rbTitle, 0, 0);
    titles->addWidget(m_edTitle, 0, 1);
    titles->addWidget(m_rbOrigTitle, 1, 0);
    titles->addWidget(m_edOrigTitle, 1, 1);
    // With the filter, focusing either title field ticks its radio button (see eventFilter), so
    // the field the user types in is the one searched.
    m_edTitle->installEventFilter(this);
    m_edOrigTitle->installEventFilter(this);
    // A search that found nothing says so here, and the title stays to be corrected.
    m_lbNotFound = new QLabel(m_rgChooseTitle);
    m_lbNotFound->setObjectName(QStringLiteral("lbNotFound"));
    m_lbNotFound->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    m_lbNotFound->setVisible(false);
    titles->addWidget(m_lbNotFound, 2, 1);
    // textEdited fires only on the user's own edits, so setting a title from code leaves a "No
    // movie found" message in place.
    for (QLineEdit* edit : {m_edTitle, m_edOrigTitle})
        connect(edit, &QLineEdit::textEdited, m_lbNotFound, &QWidget::hide);
    layout->addWidget(m_rgChooseTitle);

    auto* middle = new QHBoxLayout;
    // Left: the sites, exactly one down.
    m_grSites = new QGroupBox(this);
    auto* sitesLayout = new QVBoxLayout(m_grSites);
    // Exclusive, so ticking one site unticks the others; chosenSite relies on one of the three
    // being down.
    auto* siteButtons = new QButtonGroup(this);
    siteButtons->setExclusive(true);
    m_btVideoGuide = new QToolButton(m_grSites);
    m_btVideoGuide->setObjectName(QStringLiteral("btVideoGuide"));
    m_btSharereactor = new QToolButton(m_grSites);
    m_btSharereactor->setObjectName(QStringLiteral("btSharereactor"));
    m_btTmdb = new QToolButton(m_grSites);
    m_btTmdb->setObjectName(QStringLiteral("btTmdb"));
    for (QToolButton* b : {m_btVideoGuide, m_btSharereactor, m_btTmdb}) {
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        siteButtons->addButton(b);
        sitesLayout->addWidget(b);
        // Connected to clicked, not toggled, so ticking a button from restoreSettings does not
        // call UpdateSite; showEvent calls it instead.
        connect(b, &QToolButton::clicked, this, &TfmListSites::UpdateSite);
    }
    m_btVideoGuide->setText(QStringLiteral("Videoguide"));
    m_btSharereactor->setText(QStringLiteral("Sharereactor"));
    m_btTmdb->setText(QStringLiteral("The Movie Database"));
    m_btVideoGuide->setChecked(true);
    sitesLayout->addStretch(1);
    middle->addWidget(m_grSites);

    auto* rightSide = new QVBoxLayout;
    m_grDescription = new QGroupBox(this);
    auto* description = new QVBoxLayout(m_grDescription);
    m_lbAddressSite = new QLabel(m_grDescription);
    m_lbAddressSite->setObjectName(QStringLiteral("lbAddressSite"));
    m_lbAddressSite->setTextInteractionFlags(Qt::TextSelectableByMouse);
    description->addWidget(m_lbAddressSite);
    m_lbTmdbKey = new QLabel(m_grDescription);
    m_edTmdbKey = new QLineEdit(m_grDescription);
    m_edTmdbKey->setObjectName(QStringLiteral("edTmdbKey"));
    m_edTmdbKey->setEchoMode(QLineEdit::Password);
    m_lbTmdbKey->setBuddy(m_edTmdbKey);
    description->addWidget(m_lbTmdbKey);
    description->addWidget(m_edTmdbKey);
    rightSide->addWidget(m_grDescription);

    m_grConnection = new QGroupBox(this);
    auto* connection = new QGridLayout(m_grConnection);
    m_chUseProxy = new QCheckBox(m_grConnection);
    m_chUseProxy->setObjectName(QStringLiteral("chUseProxy"));
    connection->addWidget(m_chUseProxy, 0, 0, 1, 2);
    m_lbServer = new QLabel(m_grConnection);
    m_edProxy = new QLineEdit(m_grConnection);
    m_edProxy->setObjectName(QStringLiteral("edProxy"));
    m_lbPort = new QLabel(m_grConnection);
    m_edPort = new QSpinBox(m_grConnection);
    // The spin box keeps the accessor's name, and its inner line edit is named edPort at the next
    // line but one.
    m_edPort->setObjectName(QStringLiteral("UpDownPort"));
    m_edPort->setRange(kMinPort, kMaxPort);
    m_edPort->setGroupSeparatorShown(false);
    m_edPort->setValue(kDefaultPort);
    edPort()->setObjectName(QStringLiteral("edPort"));
    // Only the digits reach the port field; every other key that types a character is dropped.
    edPort()->installEventFilter(this);
    m_lbUser = new QLabel(m_grConnection);
    m_edUser = new QLineEdit(m_grConnection);
    m_edUser->setObjectName(QStringLiteral("edUser"));
    m_lbPassword = new QLabel(m_grConnection);
    m_edPassword = new QLineEdit(m_grConnection);
    m_edPassword->setObjectName(QStringLiteral("edPassword"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    connection->addWidget(m_lbServer, 1, 0);
    connection->addWidget(m_edProxy, 1, 1);
    connection->addWidget(m_lbPort, 2, 0);
    connection->addWidget(m_edPort, 2, 1);
    connection->addWidget(m_lbUser, 3, 0);
    connection->addWidget(m_edUser, 3, 1);
    connection->addWidget(m_lbPassword, 4, 0);
    connection->addWidget(m_edPassword, 4, 1);
    connect(m_chUseProxy, &QCheckBox::toggled, this, &TfmListSites::chUseProxyClick);
    rightSide->addWidget(m_grConnection);
    middle->addLayout(rightSide, 1);
    layout->addLayout(middle, 1);

    // The fetch that runs: a busy bar and the address being read.
    m_pbBusy = new QProgressBar(this);
    m_pbBusy->setObjectName(QStringLiteral("pbBusy"));
    // A range of 0 to 0 makes Qt show an indeterminate busy bar, since the fetch reports no
    // progress.
    m_pbBusy->setRange(0, 0);
    m_pbBusy->setTextVisible(false);
    m_pbBusy->setVisible(false);
    m_lbReading = new QLabel(this);
    m_lbReading->setObjectName(QStringLiteral("lbReading"));
    // Plain text, so an address holding markup characters is shown as it is.
    m_lbReading->setTextFormat(Qt::PlainText);
    m_lbReading->setVisible(false);
    layout->addWidget(m_lbReading);
    layout->addWidget(m_pbBusy);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btOk = new QPushButton(this);
    m_btOk->setObjectName(QStringLiteral("btOk"));
    m_btOk->setDefault(true);
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(m_btOk);
    buttons->addWidget(m_btCancel);
    layout->addLayout(buttons);
    connect(m_btOk, &QPushButton::clicked, this, &TfmListSites::btOkClick);
    connect(m_btCancel, &QPushButton::clicked, this, &TfmListSites::btCancelClick);

    // Each caption is kept with the setter that places it; apply sets them all now, and
    // changeEvent applies them again on a language change.
    m_captions.add(TRN("Get Info from Internet"), [this](const QString& t) { setWindowTitle(t); });
    m_captions.add(TRN("Find movie use"), [this](const QString& t) { m_rgChooseTitle->setTitle(t); });
    m_captions.add(TRN("Title"), [this](const QString& t) { m_rbTitle->setText(t); });
    m_captions.add(TRN("Original title"), [this](const QString& t) { m_rbOrigTitle->setText(t); });
    m_captions.add(TRN("Sites"), [this](const QString& t) { m_grSites->setTitle(t); });
    m_captions.add(TRN("Description"), [this](const QString& t) { m_grDescription->setTitle(t); });
    m_captions.add(TRN("Internet connection"), [this](const QString& t) { m_grConnection->setTitle(t); });
    m_captions.add(TRN("Use proxy when accessing to internet"), [this](const QString& t) { m_chUseProxy->setText(t); });
    m_captions.text(m_lbServer, TRN("Server"));
    m_captions.text(m_lbPort, TRN("Port"));
    m_captions.text(m_lbUser, TRN("User"));
    m_captions.text(m_lbPassword, TRN("Password"));
    m_captions.text(m_lbTmdbKey, TRN("API key or read access token:"));
    m_captions.add(TRN("Get info"), [this](const QString& t) { m_btOk->setText(t); });
    m_captions.add(TRN("Cancel"), [this](const QString& t) { m_btCancel->setText(t); });
    m_captions.apply();

    restoreSettings();
    // Called by hand because setChecked in restoreSettings emits toggled only when the state
    // changes; a stored false on an already unticked box would otherwise leave the proxy fields
    // enabled.
    chUseProxyClick();
}

TfmListSites::~TfmListSites()
{
    // Saving here keeps the settings also when the dialog is closed with Cancel and no fetch ran.
    saveSettings();
}

TfmPickTree* TfmListSites::pickWindow() const
{
    return m_pick;
}

TfmInfo* TfmListSites::infoWindow() const
{
    return m_info;
}

QLineEdit* TfmListSites::edPort() const
{
    // QSpinBox edits its value through a child QLineEdit; the key filter and btOkClick work on
    // that inner edit.
    return m_edPort->findChild<QLineEdit*>();
}

QString TfmListSites::existingPicture() const
{
    // Empty when the movies table is closed or has no rows; otherwise the stored file name is
    // returned, not the full path, and only when that path names an existing regular file.
    TDataSet* movies = m_dm.tbMovies;
    if (!movies->isActive() || movies->isEmpty())
        return {};
    const QString image = movies->fieldText(QStringLiteral("Image"));
    const QString path = pictures::PicturePath(m_dm.ImagesFolder(), image);
    return !path.isEmpty() && QFileInfo(path).isFile() ? image : QString();
}

TSiteKind TfmListSites::chosenSite() const
{
    // Tmdb is tested first; of the other two, anything not Videoguide counts as Sharereactor.
    if (m_btTmdb->isChecked())
        return TSiteKind::Tmdb;
    return m_btVideoGuide->isChecked() ? TSiteKind::VideoGuide : TSiteKind::Sharereactor;
}

void TfmListSites::UpdateSite()
{
    // Shows the chosen site's address; the key label and field are visible only for TMDB; "Get
    // info" stays disabled while a fetch runs.
    m_lbAddressSite->setText(AddressText(sites::SiteAddress(chosenSite(), m_dm.settings())));
    const bool tmdb = chosenSite() == TSiteKind::Tmdb;
    m_lbTmdbKey->setVisible(tmdb);
    m_edTmdbKey->setVisible(tmdb);
    m_btOk->setEnabled(!m_fetching);
}

void TfmListSites::chUseProxyClick()
{
    // The eight proxy widgets, fields and labels alike, follow the check box together.
    const bool on = m_chUseProxy->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_edProxy, m_edPort, m_edUser, m_edPassword, m_lbServer, m_lbPort,
                                                     m_lbUser, m_lbPassword})
        w->setEnabled(on);
}

bool TfmListSites::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_edTitle)
            m_rbTitle->setChecked(true); // edTitleEnter
        else if (watched == m_edOrigTitle)
            m_rbOrigTitle->setChecked(true); // edOrigTitleEnter
    }
    // Example: "7" passes to the spin box and "x" is eaten; keys with no text, such as the arrows,
    // pass unchanged, and so does a key with a two-character text only if it is empty, which it is
    // not, so it is dropped.
    if (event->type() == QEvent::KeyPress && watched == edPort()) {
        // edPortKeyPress: only "0" to "9" are typed; Backspace and every other character are dropped.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && !(text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')))
            return true;
    }
    // Returning true above stops the event; every other event goes on to the base class.
    return QDialog::eventFilter(watched, event);
}

void TfmListSites::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    UpdateSite();
    // Focus on "Get info", so Enter starts a fetch with the restored settings.
    m_btOk->setFocus();
}

void TfmListSites::setBusy(bool busy, const QString& address)
{
    m_pbBusy->setVisible(busy);
    m_lbReading->setVisible(busy);
    m_lbReading->setText(busy ? TR("Reading %1").arg(address) : QString());
    // The button follows m_fetching, not busy, so it stays disabled between the requests of one
    // fetch.
    m_btOk->setEnabled(!m_fetching);
}

void TfmListSites::btOkClick()
{
    // info->exec and the requests run nested event loops in which the user could click "Get info"
    // again; a second fetch is refused.
    if (m_fetching)
        return;
    // The port is checked before anything is requested; the dialog stays open for a correction.
    TProxySettings proxy;
    if (m_chUseProxy->isChecked()) {
        bool ok = false;
        // The text of the inner edit is read, so an empty field fails toInt and gets the first
        // message instead of being taken as a number.
        const int port = edPort()->text().toInt(&ok);
        if (!ok) {
            Messages::error(this, TR("The port \"%1\" is not a whole number.").arg(edPort()->text()));
            return;
        }
        if (port < kMinPort || port > kMaxPort) {
            Messages::error(this, TR("The port %1 is not a port number: it is from %2 to %3.").arg(port).arg(kMinPort).arg(kMaxPort));
            return;
        }
        // With the check box clear, proxy keeps its default value and is handed to the client as
        // it is.
        proxy = {true, m_edProxy->text().trimmed(), port, m_edUser->text(), m_edPassword->text()};
    }
    // Saved before the fetch, so the settings are kept whatever the fetch does next.
    saveSettings();

    // 1. The title, each character encoded once in the site's code page (sites::SearchTitle).
    const QString title = m_rbTitle->isChecked() ? m_edTitle->text() : m_edOrigTitle->text();
    // 2. to 5.
    auto* pick = new TfmPickTree(this);
    // The pick window itself stays silent when nothing is found; this dialog shows lbNotFound
    // instead.
    pick->setQuietWhenEmpty(true);
    m_lbNotFound->hide();
    // A QPointer, so btCancelClick can reach the client during the fetch and sees null once the
    // pick window is deleted.
    m_pick = pick;
    pick->http().setProxy(proxy);
    pick->http().setTimeLimit(sites::RequestTimeLimit(m_dm.settings()));
    auto* info = new TfmInfo(m_dm.settings(), this);
    m_info = info;
    // An existing picture makes "Save picture" start unticked in the info window.
    info->setExistingPicture(existingPicture());
    std::unique_ptr<TSite> site =
        sites::MakeSite(chosenSite(), m_dm.settings(), m_edTmdbKey->text().trimmed(), Language::current());
    // FYear is used unless the current movie has a YearCreate above 0; e.g. a stored 1999 wins
    // over a FYear of 2001.
    int year = FYear;
    if (m_dm.tbMovies->isActive() && !m_dm.tbMovies->isEmpty() &&
        m_dm.tbMovies->fieldValue(QStringLiteral("YearCreate")).toInt() > 0)
        year = m_dm.tbMovies->fieldValue(QStringLiteral("YearCreate")).toInt();
    bool foundNothing = false;
    {
        // 6. From here on the pick window and the reader are freed at the end and the dialog closes.
        Flag fetching(m_fetching);
        m_btOk->setEnabled(false);
        // Both connections end when the pick window and its client are deleted at the end of the
        // block.
        connect(&pick->http(), &THttpClient::requestStarted, this, [this](const QString& a) { setBusy(true, a); });
        connect(&pick->http(), &THttpClient::requestFinished, this, [this] { setBusy(false); });
        // 7.
        m_lbAddressSite->setText(AddressText(site->BaseAddress()));
        site->PickWindow = pick;
        site->InfoWindow = info;
        // 8.
        const bool read = runCommand(this, [&] { site->Search(title, year); });
        // Clears the bar and the address label whatever the client signalled last.
        setBusy(false);
        // 9. Only a card that was read is shown: after "No movie found", a heading or Cancel in the pick
        // window there is nothing to save.
        if (read && !pick->http().isCancelled() && info->anythingShown() && info->exec() == QDialog::Accepted) {
            const TInfoValues values = info->values();
            TApplyResult result;
            // The backup is taken only when a picture is saved over one whose file exists now.
            const bool replacesPicture = values.pictureChecked && !values.picture.isNull() && !existingPicture().isEmpty();
            if (runCommand(this, [&] {
                    // The picture the movie has stays with the backup taken now: restored, it shows again.
                    if (replacesPicture)
                        m_dm.backupBeforeChange();
                    result = ApplySequence(m_dm, *site, values);
                })) {
                // applied is optional, and is called only when the apply command itself succeeded.
                if (applied)
                    applied();
                const QString skipped = SkippedMessage(result);
                if (!skipped.isEmpty())
                    Messages::warning(this, skipped);
            }
        }
        // Worked out before the pick window is deleted; a cancelled fetch never counts as nothing
        // found.
        foundNothing = read && pick->foundNothing() && !pick->http().isCancelled();
        // The site holds raw pointers to both windows, so it is freed before the pick window is
        // deleted.
        site.reset();
        delete pick;
    }
    if (foundNothing) {
        // Ready for another search: the site's address again, "Get info" enabled.
        UpdateSite();
        m_lbNotFound->setText(TR("No movie found"));
        m_lbNotFound->show();
        m_edTitle->setFocus();
        return;
    }
    // Every other outcome closes the dialog: a saved or unsaved card, a failed command or a
    // cancel.
    accept();
}

void TfmListSites::btCancelClick()
{
    // During a fetch Cancel only stops the client; btOkClick then runs to its end and accepts the
    // dialog.
    if (m_fetching) {
        // Ends the fetch now: the request that runs, and every later one.
        if (m_pick)
            m_pick->http().cancel();
        return;
    }
    reject();
}

void TfmListSites::reject()
{
    // Escape reaches reject; during a fetch it becomes a cancel and the dialog stays open until
    // btOkClick returns.
    if (m_fetching) {
        btCancelClick();
        return;
    }
    QDialog::reject();
}

void TfmListSites::closeEvent(QCloseEvent* event)
{
    if (m_fetching) {
        btCancelClick();
        // Ignoring the event keeps the window open while the cancelled fetch unwinds.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfmListSites::changeEvent(QEvent* event)
{
    // The captions are set again in the new language before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QDialog::changeEvent(event);
}

void TfmListSites::restoreSettings()
{
    TSettings& s = m_dm.settings();
    m_chUseProxy->setChecked(s.readProperty(kSection, QStringLiteral("chUseProxy.Checked"), false).toBool());
    // A port out of range (0, which older settings files hold before a proxy was set up) gives the default.
    const int port = s.readProperty(kSection, QStringLiteral("edPort.Text"), kDefaultPort).toInt();
    m_edPort->setValue(port >= kMinPort && port <= kMaxPort ? port : kDefaultPort);
    m_edProxy->setText(s.readProperty(kSection, QStringLiteral("edProxy.Text"), QString()).toString());
    m_edUser->setText(s.readProperty(kSection, QStringLiteral("edUser.Text"), QString()).toString());
    const bool sharereactor = s.readProperty(kSection, QStringLiteral("btSharereactor.Down"), false).toBool();
    const bool tmdb = s.readProperty(kSection, QStringLiteral("btTmdb.Down"), false).toBool();
    (tmdb ? m_btTmdb : sharereactor ? m_btSharereactor : m_btVideoGuide)->setChecked(true);
    // A password that an older settings file holds in the clear moves into the secret store.
    const QString legacyKey = TSettings::propertyKey(QStringLiteral("edPassword.Text"));
    if (s.contains(kSection, legacyKey)) {
        const QString legacy = s.readString(kSection, legacyKey);
        // The clear-text key is removed before the store is written, so it is moved only once.
        s.removeKey(kSection, legacyKey);
        proxysecret::write(legacy, [this](const QString& m) { Messages::information(this, m); });
    }
    m_edPassword->setText(proxysecret::read());
    m_edTmdbKey->setText(tmdbsecret::read());
    m_edTmdbKey->setModified(false);
}

void TfmListSites::saveSettings()
{
    TSettings& s = m_dm.settings();
    s.writeProperty(kSection, QStringLiteral("chUseProxy.Checked"), m_chUseProxy->isChecked());
    // Stored as text from value(), under the same key that restoreSettings reads back as a number.
    s.writeProperty(kSection, QStringLiteral("edPort.Text"), QString::number(m_edPort->value()));
    s.writeProperty(kSection, QStringLiteral("edProxy.Text"), m_edProxy->text());
    s.writeProperty(kSection, QStringLiteral("edUser.Text"), m_edUser->text());
    s.writeProperty(kSection, QStringLiteral("btSharereactor.Down"), m_btSharereactor->isChecked());
    s.writeProperty(kSection, QStringLiteral("btVideoGuide.Down"), m_btVideoGuide->isChecked());
    s.writeProperty(kSection, QStringLiteral("btTmdb.Down"), m_btTmdb->isChecked());
    // The TMDB key is written to the store only after the user edited it; the flag is then cleared
    // so the next save skips it.
    if (m_edTmdbKey->isModified()) {
        tmdbsecret::write(m_edTmdbKey->text().trimmed(), [this](const QString& m) { Messages::information(this, m); });
        m_edTmdbKey->setModified(false);
    }
    if (!m_settingsSaved || m_edPassword->isModified()) {
        // Only when it changed: the store is not asked at every close.
        if (m_edPassword->isModified())
            proxysecret::write(m_edPassword->text(), [this](const QString& m) { Messages::information(this, m); });
        m_edPassword->setModified(false);
    }
    // From now on the password block above runs only when the password was edited again.
    m_settingsSaved = true;
}

} // namespace reelnook
