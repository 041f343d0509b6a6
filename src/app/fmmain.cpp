#include "app/fmmain.h"

#include "app/aboutbox.h"
#include "app/browse/diskfilterbar.h"
#include "app/browse/moviedetails.h"
#include "app/cataloguecommands.h"
#include "app/browse/moviesfilters.h"
#include "app/browse/moviespage.h"
#include "app/dbcontrols.h"
#include "app/dbgrid.h"
#include "app/diskcommands.h"
#include "app/diskspage.h"
#include "app/lists/columncommands.h"
#include "app/lists/listcommands.h"
#include "app/webaccess/webaccesscommands.h"
#include "app/messages.h"
#include "app/moviepanel.h"
#include "app/media/picturecommands.h"
#include "app/media/scancommands.h"
#include "app/export/exportcommands.h"
#include "app/import/importcommands.h"
#include "app/languagecommands.h"
#include "app/overview/overviewcommands.h"
#include "app/print/printcommands.h"
#include "app/recordcommands.h"
#include "app/uihelpers.h"
#include "browse/moviesstatement.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/paths.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reelnook {

namespace {

const QString kSection = TfmDisks::settingsSection();

} // namespace

TfmDisks::TfmDisks(TdmSource& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmDisks"));
    setWindowIcon(programIcon());
    // The handlers come first: a language change reaches them before the pages lay out their texts.
    m_records = new TRecordCommands(dm, this);
    m_catalogues = new TCatalogueCommands(
        dm, this, [this] { return baseFolder(); }, [this](const QString& path) { return OpenCatalogue(path); });
    m_records->insertAllowed = [this](const TDataSource* bound) {
        return !m_dm.isReadOnly() && !(bound == m_dm.dsMovies && isMoviesPageShown());
    };
    createActions();
    createPages();
    m_diskCommands = new TDiskCommands(dm, this, m_disksPage->moviePanel()->grMovies());
    m_diskCommands->moviesPageShown = [this] { return isMoviesPageShown(); };
    m_scanCommands = new TScanCommands(dm, this);
    m_scanCommands->moviesPageShown = [this] { return isMoviesPageShown(); };
    connect(m_scanCommands, &TScanCommands::scanned, this, &TfmDisks::UpdateCounts);
    connect(m_scanCommands, &TScanCommands::diskShown, this, [this] { m_pageControl->setCurrentIndex(0); });
    // The count follows disks added and deleted by hand too.
    connect(dm.tbDisks, &TDataSet::rowInserted, this, &TfmDisks::UpdateCounts);
    connect(dm.tbDisks, &TDataSet::rowRemoved, this, &TfmDisks::UpdateCounts);
    connect(dm.tbDisks, &TDataSet::reset, this, &TfmDisks::UpdateCounts);
    m_listCommands = new TListCommands(dm, this);
    connect(m_listCommands, &TListCommands::listsClosed, this, &TfmDisks::ReferenceListsClosed);
    m_columnCommands = new TColumnCommands(this, m_disksPage->grDisks(), m_moviesPage->grAllMovie());
    m_columnCommands->moviesPageShown = [this] { return isMoviesPageShown(); };
    m_exportCommands = new TExportCommands(dm, this);
    m_webAccessCommands = new TWebAccessCommands(dm, this);
    m_exportCommands->filterCondition = [this] { return MoviesCondition(); };
    m_overviewCommands = new TOverviewCommands(dm, this);
    m_overviewCommands->diskCondition = [this] { return BuildDiskFilter(QStringLiteral("is")); };
    m_overviewCommands->showMovie = [this](qint64 diskId, qint64 movieId) { ShowMovieOnDisksPage(diskId, movieId); };
    m_importCommands = new TImportCommands(dm, this);
    m_importCommands->showMovie = [this](qint64 diskId, qint64 movieId) { ShowMovieOnDisksPage(diskId, movieId); };
    connect(m_importCommands, &TImportCommands::imported, this, &TfmDisks::UpdateCounts);
    createMenus();
    auto* printCommands = new TPrintCommands(dm, this, m_pageControl, m_disksPage);
    m_miPrint->addActions(printCommands->menuActions());
    m_pmDisks->addSeparator();
    m_pmDisks->addAction(printCommands->acCallReport());
    createStatusBar();
    setMinimumSize(designedPx(this, 660), designedPx(this, 525));
    m_enterMovesOn = new TEnterMovesOn(this);
    // Longer or shorter texts change what the right half needs; the splitters then go back to where the
    // user put them, as far as the new texts let them.
    m_disksPage->paRight()->installEventFilter(this);
    // The splitters stay where the user puts them.
    connect(m_disksPage->splitter(), &QSplitter::splitterMoved, this,
            [this] { m_paRightWidth = m_disksPage->splitter()->sizes().value(1); });
    if (QSplitter* inner = moviesSplitter())
        connect(inner, &QSplitter::splitterMoved, this, [this, inner] {
            m_pcFilmsHeight = inner->sizes().value(inner->indexOf(m_disksPage->moviePanel()->pcFilms()));
        });

    BindDatasetActions(dm.dsDisks);
    restoreSettings();
    // The window appears in the stored language.
    applyLanguage(m_lang);
}

TfmDisks::~TfmDisks()
{
    disconnect(m_focusFollower);
    if (!m_settingsSaved)
        saveSettings();
}

// --- construction

QAction* TfmDisks::makeAction(const char* name, const char* text, const char* hint)
{
    auto* a = new QAction(this);
    a->setObjectName(QLatin1String(name));
    addAction(a); // shortcuts work wherever the window has the focus
    a->setShortcutVisibleInContextMenu(true);
    m_captions.action(a, text, hint);
    return a;
}

void TfmDisks::createActions()
{
    acExit = makeAction("acExit", TRN("E&xit"));
    acExit->setIcon(appIcon(Glyph::Exit));
    acExit->setShortcut(QKeySequence::Quit);
    acExit->setMenuRole(QAction::QuitRole);
    connect(acExit, &QAction::triggered, this, &QWidget::close);

    acShowRefer = makeAction("acShowRefer", TRN("Guide &board"));
    acShowRefer->setCheckable(true);
    acShowRefer->setChecked(true);
    connect(acShowRefer, &QAction::toggled, this, &TfmDisks::updateReferBar);

    acAbout = makeAction("acAbout", TRN("&About"));
    acAbout->setIcon(appIcon(Glyph::About));
    acAbout->setMenuRole(QAction::AboutRole);
    connect(acAbout, &QAction::triggered, this, [this] {
        TAboutBox box(this);
        box.exec();
    });

    m_language = new TLanguageCommands(this);
    connect(m_language, &TLanguageCommands::chosen, this, qOverload<const QString&>(&TfmDisks::SwitchLanguage));
}

void TfmDisks::createPages()
{
    m_tbRefer = new QToolBar(this);
    m_tbRefer->setObjectName(QStringLiteral("tbRefer"));
    m_tbRefer->setMovable(false);
    m_tbRefer->setFloatable(false);
    m_tbRefer->setIconSize(QSize(32, 32));
    m_tbRefer->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tbRefer->setContextMenuPolicy(Qt::PreventContextMenu);
    m_tbRefer->toggleViewAction()->setVisible(false);
    m_captions.add(TRN("Guide board"), [this](const QString& t) { m_tbRefer->setWindowTitle(t); });
    // The bar follows the entries it is given.
    m_tbRefer->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, m_tbRefer);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pageControl = new QTabWidget(central);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_pageControl->setDocumentMode(true);
    m_disksPage = new TDisksPage(m_dm, m_pageControl);
    m_moviesPage = new TMoviesPage(m_dm, m_pageControl);
    m_pageControl->addTab(m_disksPage, QString());
    m_pageControl->addTab(m_moviesPage, QString());
    m_captions.add(TRN("Disks"), [this](const QString& t) { m_pageControl->setTabText(0, t); });
    m_captions.add(TRN("Movies"), [this](const QString& t) { m_pageControl->setTabText(1, t); });
    m_filterBar = new TDiskFilterBar(central);
    layout->addWidget(m_pageControl, 1);
    layout->addWidget(m_filterBar);
    setCentralWidget(central);

    m_disksPage->recordBar()->addActions(m_records->editingActions());

    DBGrid* grAllMovie = m_moviesPage->grAllMovie();
    connect(m_pageControl, &QTabWidget::currentChanged, this, &TfmDisks::PageControlChange);
    connect(grAllMovie, &DBGrid::errorOccurred, this,
            [this](const QString& text) { Messages::errorLater(this, text); });
    connect(m_filterBar, &TDiskFilterBar::filterChanged, this, &TfmDisks::ApplyDiskFilter);
    connect(m_moviesPage, &TMoviesPage::rebuildRequested, this, &TfmDisks::ApplyMoviesFilter);
    // A double click on a movie shows it in the editor of the Disks page.
    connect(grAllMovie, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            ShowMovieInEditor();
    });
    // The record commands act on the list that has the focus: whatever bound them meanwhile (a catalogue
    // opened from a dialog, for one), they follow the focus once it moves or comes back to this window.
    m_focusFollower =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { followFocus(now); });
}

void TfmDisks::createMenus()
{
    m_pmDisks = new QMenu(this);
    m_pmDisks->setObjectName(QStringLiteral("pmDisks"));
    m_pmDisks->addActions(m_records->editingActions());
    m_pmDisks->addSeparator();
    m_pmDisks->addActions(m_diskCommands->menuActions());
    m_pmDisks->addActions(m_scanCommands->menuActions());
    m_pmDisks->addAction(m_columnCommands->acSelColumnDisks());
    DBGrid* grDisks = m_disksPage->grDisks();
    grDisks->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grDisks, &QWidget::customContextMenuRequested, this,
            [this, grDisks](const QPoint& p) { m_pmDisks->popup(grDisks->viewport()->mapToGlobal(p)); });

    m_pmMovies = new QMenu(this);
    m_pmMovies->setObjectName(QStringLiteral("pmMovies"));
    m_pmMovies->addActions(m_records->editingActions());
    m_pmMovies->addSeparator();
    m_pmMovies->addAction(m_diskCommands->acRemoveDisk());
    m_disksPage->moviePanel()->setMoviesMenu(m_pmMovies);

    m_pmQwMovies = new QMenu(this);
    m_pmQwMovies->setObjectName(QStringLiteral("pmQwMovies"));
    m_pmQwMovies->addActions(m_records->browsingActions());
    m_pmQwMovies->addSeparator();
    m_pmQwMovies->addAction(m_columnCommands->acSelColumnFilms());
    m_pmQwMovies->addSeparator();
    m_pmQwMovies->addAction(m_disksPage->moviePanel()->pictures()->acPlayMovie());
    DBGrid* grAllMovie = m_moviesPage->grAllMovie();
    grAllMovie->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grAllMovie, &QWidget::customContextMenuRequested, this,
            [this, grAllMovie](const QPoint& p) { m_pmQwMovies->popup(grAllMovie->viewport()->mapToGlobal(p)); });


    m_miDatabase = menuBar()->addMenu(QString());
    m_miDatabase->setObjectName(QStringLiteral("miDatabase"));
    m_captions.title(m_miDatabase, TRN("&Database"));
    m_miDatabase->addAction(m_catalogues->acNewBase());
    m_miDatabase->addMenu(m_catalogues->openMenu());
    m_miDatabase->addAction(m_catalogues->acOpenFile());
    m_miDatabase->addAction(m_catalogues->acRestoreBackup());
    m_miDatabase->addSeparator();
    m_miDatabase->addAction(m_scanCommands->acAddDisk());
    m_miDatabase->addAction(m_scanCommands->acRescanDisk());
    m_miDatabase->addAction(m_scanCommands->acWriteNfo());
    m_miDatabase->addMenu(m_importCommands->menu());
    m_miDatabase->addMenu(m_exportCommands->menu());
    m_miDatabase->addSeparator();
    m_miDatabase->addActions(m_overviewCommands->menuActions());
    m_miDatabase->addSeparator();
    m_miDatabase->addAction(acExit);
    // Catalogues made meanwhile (by the command-line tool or another window) are offered too.
    connect(m_miDatabase, &QMenu::aboutToShow, this, &TfmDisks::FillOpenMenu);

    m_miSettings = menuBar()->addMenu(QString());
    m_miSettings->setObjectName(QStringLiteral("miSettings"));
    m_captions.title(m_miSettings, TRN("&Settings"));
    m_miSettings->addMenu(m_listCommands->menu());
    m_miSettings->addMenu(m_columnCommands->miColumns());
    m_miSettings->addAction(acShowRefer);
    m_miSettings->addAction(m_webAccessCommands->acWebAccess());
    m_miSettings->addMenu(m_language->menu());

    m_miPrint = menuBar()->addMenu(QString());
    m_miPrint->setObjectName(QStringLiteral("miPrint"));
    m_captions.title(m_miPrint, TRN("&Print"));

    m_miHelp = menuBar()->addMenu(QString());
    m_miHelp->setObjectName(QStringLiteral("miHelp"));
    m_captions.title(m_miHelp, TRN("&Help"));
    m_miHelp->addAction(acAbout);
    // The menus show while they have an entry to offer.
    for (QMenu* menu : {m_miDatabase, m_miSettings, m_miPrint, m_miHelp})
        menu->installEventFilter(this);

    m_tbRefer->addActions(m_listCommands->boardActions());
    updateReferBar();
}

void TfmDisks::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto panel = [this, bar](const char* name, int width, int stretch) {
        auto* label = new QLabel(bar);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(designedPx(this, width));
        label->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(label, stretch);
        return label;
    };
    m_stCaption = panel("stCaption", 130, 0);
    m_stCount = panel("stCount", 60, 0);
    m_stDatabase = panel("stDatabase", 130, 0);
    m_captions.text(m_stDatabase, TRN("Database"));
    m_stPath = panel("stPath", 200, 1);
    // Shown while the open catalogue can only be read; the reason is its tip.
    m_stReadOnly = new QLabel(bar);
    m_stReadOnly->setObjectName(QStringLiteral("stReadOnly"));
    m_stReadOnly->setContentsMargins(4, 0, 4, 0);
    m_stReadOnly->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
    m_stReadOnly->hide();
    bar->addPermanentWidget(m_stReadOnly);
    m_captions.text(m_stReadOnly, TRN("Read only"));
    connect(&m_dm, &TdmSource::readOnlyChanged, this, &TfmDisks::showReadOnly);
}

// --- first showing

void TfmDisks::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    restoreSplitters();
    // The window appears first; choosing and opening the catalogue may ask for a name.
    QTimer::singleShot(0, this, &TfmDisks::FormShow);
}

void TfmDisks::FormShow()
{
    runCommand(this, [this] {
        m_imagesFolder = AppPaths::imagesFolder();
        m_baseFolder = AppPaths::baseFolder();
        FillOpenMenu();
        // A file named on the command line comes first; when it cannot be opened (the error is shown),
        // the program starts as it would without it.
        if (!m_startupFile.isEmpty() && OpenCatalogue(QFileInfo(m_startupFile).absoluteFilePath())) {
            restoreView();
            return;
        }
        const QString path = Catalogues::startupChoice(m_baseFolder, m_base);
        if (path.isEmpty())
            NewCatalogue();
        else if (OpenCatalogue(path))
            restoreView();
    });
    m_started = true;
    emit started();
}

QString TfmDisks::baseFolder() const
{
    return m_baseFolder.isEmpty() ? AppPaths::baseFolder() : m_baseFolder;
}

QString TfmDisks::imagesFolder() const
{
    return m_imagesFolder.isEmpty() ? AppPaths::imagesFolder() : m_imagesFolder;
}

// --- catalogues

bool TfmDisks::OpenCatalogue(const QString& path)
{
    // Text still open in a cell editor belongs to the row that is saved before the switch.
    if (!commitEditors())
        return false;
    if (!runCommand(this, [&] { m_dm.openCatalogue(path); })) {
        afterFailedOpen();
        return false;
    }
    m_disksPage->resetSort();
    m_disksPage->moviePanel()->resetSort();
    m_moviesPage->resetSort();
    // The data module opened the disks without a filter; the buttons follow without applying it again.
    m_filterBar->release();
    runCommand(this, [this] { FillFilterLists(); });
    m_filterBar->selectGivenOut();
    m_appliedFilter = m_filterBar->state();
    // The catalogue opened at the next start is one of the Base folder; a file opened from elsewhere
    // leaves that choice as it was.
    const QFileInfo opened(path);
    if (opened.absoluteDir() == QDir(baseFolder())) {
        m_base = opened.fileName();
        m_dm.settings().writeString(kSection, QStringLiteral("Base"), m_base);
    }
    m_stPath->setText(QDir::toNativeSeparators(path));
    m_catalogues->syncOpenMenu();
    {
        QSignalBlocker block(m_pageControl);
        m_pageControl->setCurrentIndex(0);
    }
    m_moviesPageActive = false;
    PageControlChange();
    return true;
}

void TfmDisks::afterFailedOpen()
{
    // The catalogue open before is open again as it was shown (or closing it failed: then it never
    // closed); the all-movies rows of the Movies page are read again.
    if (m_dm.isConnected()) {
        if (isMoviesPageShown())
            runCommand(this, [this] { RebuildMoviesQuery(); });
    } else {
        m_filterBar->release();
        m_filterBar->setCategories({});
        m_filterBar->setTypes({});
        m_appliedFilter = m_filterBar->state();
        m_stPath->clear();
    }
    m_catalogues->syncOpenMenu();
    UpdateCounts();
    updateActions();
}

QMenu* TfmDisks::openMenu() const
{
    return m_catalogues->openMenu();
}

void TfmDisks::FillOpenMenu()
{
    m_catalogues->FillOpenMenu();
}

bool TfmDisks::NewCatalogue()
{
    return m_catalogues->NewCatalogue();
}

// --- pages

bool TfmDisks::isMoviesPageShown() const
{
    return m_pageControl->currentWidget() == m_moviesPage;
}

void TfmDisks::PageControlChange()
{
    const bool fromMovies = m_moviesPageActive;
    bool movies = isMoviesPageShown();
    if (movies && !enterMoviesPage()) {
        // The movie or disk could not be saved: stay with it on the disks page.
        QSignalBlocker block(m_pageControl);
        m_pageControl->setCurrentWidget(m_disksPage);
        movies = false;
    } else if (!movies) {
        enterDisksPage(fromMovies);
    }
    m_moviesPageActive = movies;
    m_disksPage->moviePanel()->setDisksPageShown(!movies);
    m_moviesPage->details()->setPageActive(movies);
    if (!movies)
        m_disksPage->grDisks()->setFocus();
    UpdateCounts();
    updateActions();
}

void TfmDisks::enterDisksPage(bool fromMoviesPage)
{
    runCommand(this, [&] {
        if (!m_dm.isConnected())
            return;
        TDataSet* q = m_dm.qwMovies;
        if (fromMoviesPage && q->isActive() && q->recNo() >= 0) {
            const QVariant disk = q->fieldValue(QStringLiteral("Disks.Id"));
            const QVariant movie = q->fieldValue(QStringLiteral("Films.Id"));
            if (!disk.isNull())
                m_dm.tbDisks->locate(QStringLiteral("Id"), disk);
            if (!movie.isNull())
                m_dm.tbMovies->locate(QStringLiteral("Id"), movie);
        }
    });
    BindDatasetActions(m_dm.dsDisks);
    ResetMoviesFilters();
    // The Movies page's own filters last only until the user comes back here. Its statement is rebuilt
    // when that page is shown again; until then the all-movies rows are not kept, which spares reading
    // a large catalogue's every movie while only the Disks page is in use.
    m_dm.qwMovies->close();
}

bool TfmDisks::enterMoviesPage()
{
    const bool saved = runCommand(this, [this] {
        if (!commitEditors())
            throw Abort();
        if (m_dm.isConnected())
            m_dm.tbDisks->checkBrowseMode(); // roles, then the movie, then the disk
    });
    if (!saved)
        return false;
    runCommand(this, [this] {
        if (!m_dm.isConnected())
            return;
        TDataSet* movies = m_dm.tbMovies;
        TDataSet* disks = m_dm.tbDisks;
        const QVariant movie = movies->recNo() >= 0 ? movies->fieldValue(QStringLiteral("Id")) : QVariant();
        const QVariant disk = disks->recNo() >= 0 ? disks->fieldValue(QStringLiteral("Id")) : QVariant();
        RebuildMoviesQuery();
        if (!movie.isNull())
            m_dm.qwMovies->locate(QStringLiteral("Films.Id"), movie);
        else if (!disk.isNull())
            m_dm.qwMovies->locate(QStringLiteral("Disks.Id"), disk);
    });
    m_moviesPage->grAllMovie()->setFocus();
    BindDatasetActions(m_dm.dsQwMovies);
    return true;
}

void TfmDisks::ShowMovieInEditor()
{
    if (!isMoviesPageShown() || !m_dm.qwMovies->isActive() || m_dm.qwMovies->recNo() < 0)
        return;
    // Leaving the Movies page makes its current movie (or disk) current on the Disks page; the movie's
    // row in the list of the disk takes the focus, the editor below it shows the movie.
    m_pageControl->setCurrentWidget(m_disksPage);
    if (!isMoviesPageShown())
        m_disksPage->moviePanel()->grMovies()->setFocus(Qt::OtherFocusReason);
}

bool TfmDisks::ShowMovieOnDisksPage(qint64 diskId, qint64 movieId)
{
    if (!m_dm.isConnected())
        return false;
    bool shown = false;
    runCommand(this, [&] {
        m_pageControl->setCurrentWidget(m_disksPage);
        if (!m_dm.tbDisks->locate(QStringLiteral("Id"), diskId)) {
            // A disk the bottom bar's filters hide: they are released to show it.
            ResetDiskFilters();
            if (!m_dm.tbDisks->locate(QStringLiteral("Id"), diskId))
                throw Error(TR("The disk of this movie is no longer in the catalogue."));
        }
        if (!m_dm.tbMovies->locate(QStringLiteral("Id"), movieId))
            throw Error(TR("The movie is no longer in the catalogue."));
        m_disksPage->moviePanel()->grMovies()->setFocus(Qt::OtherFocusReason);
        shown = true;
    });
    raise();
    activateWindow();
    return shown;
}

void TfmDisks::RebuildMoviesQuery()
{
    if (!m_dm.isConnected())
        return;
    m_moviesPage->RebuildMoviesQuery(BuildDiskFilter(QStringLiteral("is")));
}

QString TfmDisks::MoviesCondition() const
{
    if (!m_dm.isConnected())
        return {};
    // Rolled-in panels add nothing; leaving the Movies page rolls them all in.
    return MoviesConditionLine(MoviesStatement(BuildDiskFilter(QStringLiteral("is")),
                                               m_moviesPage->BuildMoviesFilter(), m_moviesPage->sortField(),
                                               m_moviesPage->sortAscending()));
}

void TfmDisks::ApplyMoviesFilter()
{
    // The filters act on the all-movies rows, which are read only while the Movies page shows.
    if (!isMoviesPageShown() || !m_dm.isConnected())
        return;
    runCommand(this, [this] { RebuildMoviesQuery(); });
    UpdateCounts();
}

void TfmDisks::ResetMoviesFilters()
{
    m_moviesPage->filters()->rollInAll();
    ApplyMoviesFilter();
}

void TfmDisks::FillGenreCombo()
{
    m_moviesPage->FillGenreCombo();
}

void TfmDisks::UpdateCounts()
{
    const bool movies = isMoviesPageShown();
    TDataSet* ds = movies ? m_dm.qwMovies : m_dm.tbDisks;
    m_stCaption->setText(movies ? TR("Count Movies") : TR("Count Disks"));
    m_stCount->setText(QString::number(ds->isActive() ? ds->recordCount() : 0));
}

QString TfmDisks::statusText(int panel) const
{
    switch (panel) {
    case 0:
        return m_stCaption->text();
    case 1:
        return m_stCount->text();
    case 2:
        return m_stDatabase->text();
    case 3:
        return m_stPath->text();
    default:
        return {};
    }
}

// --- disk filter

QString TfmDisks::BuildDiskFilter(const QString& word) const
{
    return reelnook::BuildDiskFilter(m_filterBar->state(), word);
}

void TfmDisks::ApplyDiskFilter()
{
    const bool applied = runCommand(this, [this] {
        if (!commitEditors())
            throw Abort();
        m_dm.tbDisks->setFilterText(BuildDiskFilter(QStringLiteral("=")));
        m_appliedFilter = m_filterBar->state();
        if (isMoviesPageShown())
            RebuildMoviesQuery();
    });
    // A pending row that cannot be saved keeps the disks as they were filtered, and the bar says so.
    if (!applied)
        m_filterBar->setState(m_appliedFilter);
    UpdateCounts();
}

void TfmDisks::ResetDiskFilters()
{
    m_filterBar->release();
    ApplyDiskFilter();
}

void TfmDisks::ShowReferenceLists(int index)
{
    m_listCommands->ShowReferenceLists(index);
}

void TfmDisks::ReferenceListsClosed()
{
    runCommand(this, [this] { FillFilterLists(); });
    // The disks, movies and roles show the lists as they are now; a pending row that cannot be saved
    // keeps them as they were (the reason is shown).
    runCommand(this, [this] {
        if (!commitEditors())
            throw Abort();
        m_dm.reopenRecordTables();
    });
    ResetDiskFilters();
}

void TfmDisks::FillCategoryCombo()
{
    m_filterBar->setCategories(m_dm.tbCategory->columnValues(QStringLiteral("Name")));
}

void TfmDisks::FillTypeCombo()
{
    m_filterBar->setTypes(m_dm.tbType->columnValues(QStringLiteral("Name")));
}

void TfmDisks::FillFilterLists()
{
    FillCategoryCombo();
    FillTypeCombo();
    FillGenreCombo();
    m_disksPage->moviePanel()->refillLists();
}

// --- commands

void TfmDisks::BindDatasetActions(TDataSource* source)
{
    m_records->BindDatasetActions(source);
}

TDataSource* TfmDisks::boundSource() const
{
    return m_records->boundSource();
}

void TfmDisks::showReadOnly(bool readOnly, const QString& reason)
{
    m_stReadOnly->setVisible(readOnly);
    m_stReadOnly->setToolTip(reason);
    m_disksPage->moviePanel()->setReadOnly(readOnly);
    updateActions();
}

void TfmDisks::updateActions()
{
    m_records->updateActions();
    m_diskCommands->updateActions();
    m_scanCommands->updateActions();
    m_columnCommands->updateActions();
    m_overviewCommands->updateActions();
    m_importCommands->updateActions();
    m_webAccessCommands->updateActions();
}

TDataSource* TfmDisks::sourceOfFocus(QWidget* w) const
{
    auto within = [w](const QWidget* area) { return area && (w == area || area->isAncestorOf(w)); };
    const TMoviePanel* panel = m_disksPage->moviePanel();
    if (within(panel->grRoles()))
        return m_dm.dsRoles;
    if (within(panel->grMovies()) || within(panel->pcFilms()))
        return m_dm.dsMovies;
    if (within(m_disksPage->grDisks()))
        return m_dm.dsDisks;
    if (within(m_moviesPage->grAllMovie()))
        return m_dm.dsQwMovies;
    // Buttons, the disk filter's lists and the like belong to no list: the commands stay with the list
    // that had the focus before, the one the user was working in.
    return nullptr;
}

void TfmDisks::followFocus(QWidget* now)
{
    if (!now || now->window() != this)
        return;
    if (TDataSource* source = sourceOfFocus(now); source && source != boundSource())
        BindDatasetActions(source);
}

bool TfmDisks::commitEditors()
{
    return commitGridEditors(this);
}

// --- reference tool bar and menus

void TfmDisks::updateReferBar()
{
    // The bar shows while "Guide board" is checked and it has buttons; without buttons neither the bar
    // nor its menu entry is offered.
    const bool hasButtons = !m_tbRefer->actions().isEmpty();
    acShowRefer->setVisible(hasButtons);
    m_tbRefer->setVisible(hasButtons && acShowRefer->isChecked());
    updateMenuVisibility();
}

void TfmDisks::updateMenuVisibility()
{
    for (QMenu* menu : {m_miDatabase, m_miSettings, m_miPrint, m_miHelp}) {
        if (!menu)
            continue;
        bool any = false;
        for (QAction* a : menu->actions())
            any = any || (a->isVisible() && !a->isSeparator());
        menu->menuAction()->setVisible(any);
    }
}

bool TfmDisks::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // A width the right half takes of its own choosing (not pushed to its minimum by the texts) is
        // the user's: a drag of the splitter, also one made by a program.
        if (watched == m_disksPage->paRight() && m_splittersRestored) {
            const int width = m_disksPage->paRight()->width();
            if (width != m_disksPage->paRight()->minimumSizeHint().width())
                m_paRightWidth = width;
        }
        break;
    case QEvent::LayoutRequest:
        if (watched == m_disksPage->paRight() && m_shown && !m_splittersPending) {
            m_splittersPending = true;
            QTimer::singleShot(0, this, [this] {
                m_splittersPending = false;
                restoreSplitters();
            });
        }
        break;
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    case QEvent::ActionChanged:
        if (watched == m_tbRefer)
            updateReferBar();
        else if (watched == m_miDatabase || watched == m_miSettings || watched == m_miPrint || watched == m_miHelp)
            updateMenuVisibility();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- texts

void TfmDisks::SwitchLanguage(const QString& code)
{
    m_lang = code;
    m_dm.settings().writeString(kSection, QStringLiteral("Lang"), m_lang);
    applyLanguage(m_lang);
    // The lent-out list shows "Given out" again unless its filter is in use: then it keeps the entry
    // the disks are filtered by, so that the list never tells something else than the disk grid shows.
    if (!m_filterBar->chPresent()->isChecked())
        m_filterBar->selectGivenOut();
}

void TfmDisks::SwitchLanguage(QAction* entry)
{
    SwitchLanguage(m_language->code(entry));
}

QMenu* TfmDisks::languageMenu() const
{
    return m_language->menu();
}

void TfmDisks::applyLanguage(const QString& stored)
{
    m_language->select(stored);
    // Every text of the window, its pages and its handlers comes from its English text again.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(this, &change);
    // Once the new texts are laid out, the splitters go back to where the user put them (see
    // eventFilter).
}

void TfmDisks::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // Back in front: what another program changed meanwhile is shown (not in the middle of a command,
    // whose windows come and go).
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !QApplication::activeModalWidget())
        runCommand(this, [this] {
            if (m_dm.refreshChangedElsewhere()) {
                FillFilterLists();
                UpdateCounts();
            }
        });
    QMainWindow::changeEvent(event);
}

void TfmDisks::retranslate()
{
    setWindowTitle(TR("Reelnook Keeper"));
    m_captions.apply();
    UpdateCounts();
}

void TfmDisks::closeEvent(QCloseEvent* event)
{
    // Nothing typed is thrown away without a word: a change that cannot be saved is named, and the
    // user chooses between dropping it and staying with it.
    QString reason;
    const bool saved = runCommand(
        [this] {
            if (!commitEditors())
                throw Error(TR("A value in a list was refused."));
            if (m_dm.isConnected())
                m_dm.tbDisks->checkBrowseMode(); // roles, then the movie, then the disk
        },
        [&reason](const QString& message) { reason = message; });
    if (!saved) {
        const QString question = (reason.isEmpty() ? QString() : reason + QStringLiteral("\n\n")) +
                                 TR("The change cannot be saved. Discard it and close the window?");
        if (!Messages::confirm(this, question)) {
            event->ignore();
            return;
        }
        if (m_dm.isConnected())
            for (TDataSet* ds : {m_dm.tbRoles, m_dm.tbMovies, m_dm.tbDisks})
                if (ds->isEditing())
                    ds->cancel();
    }
    saveSettings();
    event->accept();
}

} // namespace reelnook
