/*
 * Dialog and command for fetching movie data from a site for many movies at once. TfmFetchAll
 * builds one check box and one "Replace what is there" box for each info kind, plus a pair for the
 * picture; its constructor reads their states, the site and the choice of movies from the
 * fmFetchAll section of the settings, and its destructor writes them back. TFetchAllCommand saves
 * the current movie and shows the dialog. It then gathers the movies and runs a TFetchAll batch
 * behind a progress window. After that it asks the user to pick among uncertain matches, makes the
 * first movie current again and shows a summary. HTTP requests use the proxy saved by the site
 * dialog.
 */
#include "app/webinfo/fmfetchall.h"

#include "app/messages.h"
#include "app/progresswindow.h"
#include "app/webinfo/fmtree.h"
#include "webinfo/secretstore.h"
#include "catalogue/datamodule.h"
#include "catalogue/movieops.h"
#include "common/errors.h"
#include "common/i18n.h"
#include "webinfo/httpclient.h"
#include "webinfo/site.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reelnook {

namespace {

const QString kSection = QStringLiteral("fmFetchAll");
const QString kSitesSection = QStringLiteral("fmListSites");

// The proxy of the site dialog, as it was last saved.
TProxySettings savedProxy(TSettings& s)
{
    TProxySettings p;
    // When the proxy box was unchecked, a default-constructed TProxySettings is returned and none
    // of the other fields are read.
    if (!s.readProperty(kSitesSection, QStringLiteral("chUseProxy.Checked"), false).toBool())
        return p;
    p.use = true;
    p.server = s.readProperty(kSitesSection, QStringLiteral("edProxy.Text"), QString()).toString().trimmed();
    p.port = s.readProperty(kSitesSection, QStringLiteral("edPort.Text"), 8080).toInt();
    p.user = s.readProperty(kSitesSection, QStringLiteral("edUser.Text"), QString()).toString();
    // The password is read from the secret store, not from the settings file.
    p.password = proxysecret::read();
    return p;
}

} // namespace

TfmFetchAll::TfmFetchAll(TSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("fmFetchAll"));
    auto* layout = new QVBoxLayout(this);

    m_grMovies = new QGroupBox(this);
    auto* movies = new QVBoxLayout(m_grMovies);
    m_rbDisk = new QRadioButton(m_grMovies);
    m_rbDisk->setObjectName(QStringLiteral("rbDisk"));
    m_rbMarked = new QRadioButton(m_grMovies);
    m_rbMarked->setObjectName(QStringLiteral("rbMarked"));
    movies->addWidget(m_rbDisk);
    movies->addWidget(m_rbMarked);
    layout->addWidget(m_grMovies);

    m_grSite = new QGroupBox(this);
    auto* site = new QVBoxLayout(m_grSite);
    m_cbSite = new QComboBox(m_grSite);
    m_cbSite->setObjectName(QStringLiteral("cbSite"));
    // Each item's data is its TSiteKind value, and site() reads the data. The order of the items
    // matters only for the index that is stored in the settings.
    m_cbSite->addItem(QStringLiteral("Videoguide"), int(TSiteKind::VideoGuide));
    m_cbSite->addItem(QStringLiteral("Sharereactor"), int(TSiteKind::Sharereactor));
    m_cbSite->addItem(QStringLiteral("The Movie Database"), int(TSiteKind::Tmdb));
    site->addWidget(m_cbSite);
    layout->addWidget(m_grSite);

    // Each field with its own "Replace what is there": a fetch fills only what a movie lacks unless told.
    m_grFields = new QGroupBox(this);
    auto* fieldsLayout = new QGridLayout(m_grFields);
    // Makes a field box and its replace box on one row. The replace box is enabled only while its
    // field box is ticked, through toggled; the state it starts with is set after the settings are
    // read.
    const auto pair = [&](QCheckBox*& field, QCheckBox*& replace, const QString& key, int row) {
        field = new QCheckBox(m_grFields);
        field->setObjectName(QStringLiteral("ch") + key);
        replace = new QCheckBox(m_grFields);
        replace->setObjectName(QStringLiteral("chReplace") + key);
        fieldsLayout->addWidget(field, row, 0);
        fieldsLayout->addWidget(replace, row, 1);
        // All the replace boxes share one caption text, and each one registers its own setter for
        // it.
        m_captions.add(TRN("Replace what is there"), [replace](const QString& t) { replace->setText(t); });
        connect(field, &QCheckBox::toggled, replace, &QWidget::setEnabled);
    };
    for (int k = 0; k < kInfoKindCount; ++k) {
        // Row k holds info kind k, and the picture pair goes on the row after the last kind.
        pair(m_checks[k], m_replace[k], InfoKindKey(TInfoKind(k)), k);
        m_captions.add(InfoKindCaption(TInfoKind(k)), [this, k](const QString& t) { m_checks[k]->setText(t); });
    }
    pair(m_chPicture, m_chReplacePicture, QStringLiteral("Picture"), kInfoKindCount);
    // An empty third column takes the spare width, so the two columns of boxes stay packed to the
    // left.
    fieldsLayout->setColumnStretch(2, 1);
    layout->addWidget(m_grFields);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btStart = new QPushButton(this);
    m_btStart->setObjectName(QStringLiteral("btStart"));
    m_btStart->setDefault(true);
    m_btCancel = new QPushButton(this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(m_btStart);
    buttons->addWidget(m_btCancel);
    layout->addLayout(buttons);
    connect(m_btStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_captions.add(TRN("Fetch for all movies"), [this](const QString& t) { setWindowTitle(t); });
    m_captions.add(TRN("Movies"), [this](const QString& t) { m_grMovies->setTitle(t); });
    m_captions.add(TRN("The movies of the current disk"), [this](const QString& t) { m_rbDisk->setText(t); });
    m_captions.add(TRN("The marked movies"), [this](const QString& t) { m_rbMarked->setText(t); });
    m_captions.add(TRN("Sites"), [this](const QString& t) { m_grSite->setTitle(t); });
    m_captions.add(TRN("Fields"), [this](const QString& t) { m_grFields->setTitle(t); });
    m_captions.add(TRN("Picture"), [this](const QString& t) { m_chPicture->setText(t); });
    m_captions.add(TRN("Start"), [this](const QString& t) { m_btStart->setText(t); });
    m_captions.add(TRN("Cancel"), [this](const QString& t) { m_btCancel->setText(t); });
    m_captions.apply();

    (m_settings.readProperty(kSection, QStringLiteral("rbMarked.Checked"), false).toBool() ? m_rbMarked : m_rbDisk)->setChecked(true);
    // The site is stored as a combo index. A missing value or one out of range, such as -1 or 5,
    // selects index 2.
    const int stored = m_settings.readProperty(kSection, QStringLiteral("cbSite.ItemIndex"), 2).toInt();
    m_cbSite->setCurrentIndex(stored >= 0 && stored < m_cbSite->count() ? stored : 2);
    for (int k = 0; k < kInfoKindCount; ++k) {
        const QString key = InfoKindKey(TInfoKind(k));
        m_checks[k]->setChecked(m_settings.readProperty(kSection, QStringLiteral("ch%1.Checked").arg(key), true).toBool());
        m_replace[k]->setChecked(
            m_settings.readProperty(kSection, QStringLiteral("chReplace%1.Checked").arg(key), false).toBool());
        // The replace box starts enabled, and setChecked(false) on a box that is already unchecked
        // emits no toggled, so the enabled state is set here directly.
        m_replace[k]->setEnabled(m_checks[k]->isChecked());
    }
    m_chPicture->setChecked(m_settings.readProperty(kSection, QStringLiteral("chPicture.Checked"), true).toBool());
    m_chReplacePicture->setChecked(
        m_settings.readProperty(kSection, QStringLiteral("chReplacePicture.Checked"), false).toBool());
    m_chReplacePicture->setEnabled(m_chPicture->isChecked());
}

TfmFetchAll::~TfmFetchAll()
{
    // Written whether the dialog was accepted or cancelled.
    m_settings.writeProperty(kSection, QStringLiteral("rbMarked.Checked"), m_rbMarked->isChecked());
    m_settings.writeProperty(kSection, QStringLiteral("cbSite.ItemIndex"), m_cbSite->currentIndex());
    for (int k = 0; k < kInfoKindCount; ++k) {
        const QString key = InfoKindKey(TInfoKind(k));
        m_settings.writeProperty(kSection, QStringLiteral("ch%1.Checked").arg(key), m_checks[k]->isChecked());
        m_settings.writeProperty(kSection, QStringLiteral("chReplace%1.Checked").arg(key), m_replace[k]->isChecked());
    }
    m_settings.writeProperty(kSection, QStringLiteral("chPicture.Checked"), m_chPicture->isChecked());
    m_settings.writeProperty(kSection, QStringLiteral("chReplacePicture.Checked"), m_chReplacePicture->isChecked());
}

TSiteKind TfmFetchAll::site() const
{
    return TSiteKind(m_cbSite->currentData().toInt());
}

TInfoValues TfmFetchAll::fields() const
{
    TInfoValues v;
    for (int k = 0; k < kInfoKindCount; ++k)
        v.checked[k] = m_checks[k]->isChecked();
    v.pictureChecked = m_chPicture->isChecked();
    return v;
}

void TfmFetchAll::chooseFor(TFetchAll& batch) const
{
    batch.fields = fields();
    for (int k = 0; k < kInfoKindCount; ++k)
        batch.replace[k] = m_checks[k]->isChecked() && m_replace[k]->isChecked();
    batch.replacePicture = m_chPicture->isChecked() && m_chReplacePicture->isChecked();
}

void TfmFetchAll::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_captions.apply();
    QDialog::changeEvent(event);
}

// ---- TFetchAllCommand ------------------------------------------------------------------------------

TFetchAllCommand::TFetchAllCommand(TdmSource& dm, QWidget* window) : TCommandHandler(window), m_dm(dm)
{
    setObjectName(QStringLiteral("FetchAll"));
    m_acFetchAll = makeAction("acFetchAll", TRN("Fetch for &all movies..."),
                              TRN("Fetch the data of every movie of the disk, or of the marked movies, from a movie site"));
    connect(m_acFetchAll, &QAction::triggered, this, &TFetchAllCommand::acFetchAllExecute);
    // The action follows the catalogue's read-only state.
    connect(&dm, &TdmSource::readOnlyChanged, this, &TFetchAllCommand::updateActions);
    retranslate();
}

void TFetchAllCommand::updateActions()
{
    m_acFetchAll->setEnabled(!m_dm.isReadOnly());
}

void TFetchAllCommand::acFetchAllExecute()
{
    QWidget* parent = window();
    qint64 diskId = 0;
    int startMovie = 0;
    // runCommand reports a failure through errorOccurred and returns false, and the command then
    // stops before the dialog is shown.
    const bool ready = runCommand(
        [&] {
            if (!m_dm.tbMovies->isActive())
                throw Error(TR("No catalogue is open."));
            // Saved before the ids are read, so pending edits of the current movie are written
            // before the batch reads the movies.
            SaveMovie(m_dm);
            // diskId stays 0 when there are no disks. startMovie stays 0 when there are no movies,
            // which skips relocating at the end.
            if (!m_dm.tbDisks->isEmpty())
                diskId = m_dm.tbDisks->fieldValue(QStringLiteral("Id")).toLongLong();
            if (!m_dm.tbMovies->isEmpty())
                startMovie = m_dm.tbMovies->fieldValue(QStringLiteral("Id")).toInt();
        },
        [this](const QString& message) { emit errorOccurred(message); });
    if (!ready)
        return;
    TfmFetchAll dialog(m_dm.settings(), parent);
    if (aboutToShow)
        aboutToShow(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TSiteKind kind = dialog.site();
    const bool marked = dialog.rbMarked()->isChecked();
    // The key is read only for The Movie Database. A key that is empty or only whitespace stops
    // the command before any request is made.
    const QString key = kind == TSiteKind::Tmdb ? tmdbsecret::read() : QString();
    if (kind == TSiteKind::Tmdb && key.trimmed().isEmpty()) {
        Messages::error(parent, TR("The Movie Database needs your API key or API read access token: enter it in the site dialog."));
        return;
    }
    QList<TBatchMovie> movies;
    if (!runCommand(parent, [&] { movies = marked ? TFetchAll::MarkedMovies(m_dm) : TFetchAll::MoviesOfDisk(m_dm, diskId); }))
        return;
    if (movies.isEmpty()) {
        Messages::information(parent, marked ? TR("No movie is marked.") : TR("The current disk has no movies."));
        return;
    }
    THttpClient http;
    // This one client serves every request of the batch and of the picks that follow, so the
    // Cancel wired below reaches all of them.
    http.setProxy(savedProxy(m_dm.settings()));
    http.setTimeLimit(sites::RequestTimeLimit(m_dm.settings()));
    TSettings& settings = m_dm.settings();
    // The factory captures kind and key by value and the settings by reference;
    // Language::current() is read each time a site is made.
    TFetchAll batch(m_dm, http, [&settings, kind, key] { return sites::MakeSite(kind, settings, key, Language::current()); });
    // The fields and replace flags must be set before Run uses them.
    dialog.chooseFor(batch);
    // Cleared, so a Run that throws leaves an empty report rather than the one from the previous
    // run.
    m_report = {};
    {
        // The scope closes the progress window before any pick window opens.
        TProgressWindow progress(parent);
        // Cancel also ends the request that runs now.
        connect(progress.btCancel(), &QPushButton::clicked, &http, &THttpClient::cancel);
        runCommand(parent, [&] { m_report = batch.Run(movies, progress); });
    }
    // The movies found but not sure: the user picks, or skips.
    if (!m_report.cancelled) {
        for (TBatchEntry& entry : m_report.entries) {
            if (entry.outcome != TBatchOutcome::ToChoose)
                continue;
            TfmPickTree pick(parent);
            pick.setWindowTitle(TR("Choose the movie for \"%1\"").arg(entry.movie.title));
            for (const TFoundMovie& f : entry.found) {
                // Caption example: title "Night", year 1990, original title "Nacht" gives "Night
                // (1990) / Nacht". A year of 0 or less is left out, and so is an original title
                // equal to the title.
                QString caption = f.title;
                if (f.year > 0)
                    caption += QStringLiteral(" (%1)").arg(f.year);
                if (!f.originalTitle.isEmpty() && f.originalTitle != f.title)
                    caption += QStringLiteral(" / ") + f.originalTitle;
                pick.AddNode(caption, f.address);
            }
            if (aboutToPick)
                aboutToPick(&pick, entry);
            QByteArray address;
            // A pick that is cancelled, or that returns an empty address, marks the entry Skipped,
            // and the loop goes on to the next entry.
            if (!pick.Pick(address) || address.isEmpty()) {
                entry.outcome = TBatchOutcome::Skipped;
                continue;
            }
            bool cancelled = false;
            runCommand(parent, [&] {
                try {
                    // Cancelled is caught here, so runCommand does not report it as an error; the
                    // loop then ends and no further picks are asked. Any other exception goes to
                    // runCommand and the loop goes on.
                    batch.ApplyChosen(entry, address);
                } catch (const THttpClient::Cancelled&) {
                    cancelled = true;
                }
            });
            if (cancelled)
                break;
        }
    }
    // The movie that was current before is current again.
    runCommand(parent, [&] {
        // startMovie is 0 when the table had no movies, and then nothing is relocated.
        if (startMovie > 0)
            LocateMovie(m_dm, startMovie);
    });
    // Emitted on every run that gets this far, whether or not any movie was written.
    emit moviesChanged();
    m_report.backup = batch.backup();
    Messages::information(parent, m_report.summary(), m_report.details().join(QLatin1Char('\n')));
}

} // namespace reelnook
