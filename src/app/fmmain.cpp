#include "app/fmmain.h"

#include "app/aboutbox.h"
#include "app/commands.h"
#include "app/dbgrid.h"
#include "app/diskfilterbar.h"
#include "app/diskspage.h"
#include "app/fmnewbase.h"
#include "app/moviepanel.h"
#include "app/moviespage.h"
#include "app/uihelpers.h"
#include "catalogue/catalogues.h"
#include "catalogue/datamodule.h"
#include "catalogue/paths.h"
#include "common/errors.h"
#include "common/i18n.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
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

const QString kSection = QStringLiteral("fmDisks");
const QString kClass = QStringLiteral("TfmDisks");

// Enter moves on to the next control in edit boxes and lists; buttons, check boxes, grids and their
// cell editors, and multi-line texts keep their own meaning of the key.
bool movesOnEnter(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return false;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

int screenDpi(const QWidget* w)
{
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? qRound(s->logicalDotsPerInch()) : 96;
}

} // namespace

TfmDisks::TfmDisks(TdmSource& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("fmDisks"));
    setWindowIcon(appIcon(Glyph::DiskBack));
    createActions();
    createPages();
    createMenus();
    createStatusBar();
    setMinimumSize(designedPx(this, 660), designedPx(this, 525));

    connect(&dm, &TdmSource::OnCompanyChanged, this,
            [this] { runCommand(this, [this] { m_disksPage->moviePanel()->RefillCompanyList(); }); });
    connect(&dm, &TdmSource::OnProducerChanged, this,
            [this] { runCommand(this, [this] { m_disksPage->moviePanel()->RefillProducerList(); }); });
    // "Disk is back" follows the current disk whichever list the record commands are bound to.
    connect(dm.tbDisks, &TDataSet::currentChanged, this, &TfmDisks::updateActions);
    connect(dm.tbDisks, &TDataSet::rowChanged, this, &TfmDisks::updateActions);
    connect(dm.tbDisks, &TDataSet::reset, this, &TfmDisks::updateActions);
    connect(dm.tbDisks, &TDataSet::stateChanged, this, &TfmDisks::updateActions);

    // Enter as Tab, and the reference bar and menus following the entries they are given.
    qApp->installEventFilter(this);
    retranslate();
    BindDatasetActions(dm.dsDisks);
    restoreSettings();
}

TfmDisks::~TfmDisks()
{
    qApp->removeEventFilter(this);
    if (!m_settingsSaved)
        saveSettings();
}

// --- construction

QAction* TfmDisks::makeAction(const char* name)
{
    auto* a = new QAction(this);
    a->setObjectName(QLatin1String(name));
    addAction(a); // shortcuts work wherever the window has the focus
    return a;
}

void TfmDisks::createActions()
{
    acNewBase = makeAction("acNewBase");
    acNewBase->setIcon(appIcon(Glyph::NewBase));
    connect(acNewBase, &QAction::triggered, this, [this] { runCommand(this, [this] { NewCatalogue(); }); });

    acExit = makeAction("acExit");
    acExit->setIcon(appIcon(Glyph::Exit));
    acExit->setMenuRole(QAction::QuitRole);
    connect(acExit, &QAction::triggered, this, &QWidget::close);

    acShowRefer = makeAction("acShowRefer");
    acShowRefer->setCheckable(true);
    acShowRefer->setChecked(true);
    connect(acShowRefer, &QAction::toggled, this, &TfmDisks::updateReferBar);

    acAbout = makeAction("acAbout");
    acAbout->setIcon(appIcon(Glyph::About));
    acAbout->setMenuRole(QAction::AboutRole);
    connect(acAbout, &QAction::triggered, this, [this] {
        TAboutBox box(this);
        box.exec();
    });

    acDataSetFirst = makeAction("acDataSetFirst");
    acDataSetFirst->setIcon(appIcon(Glyph::First));
    connect(acDataSetFirst, &QAction::triggered, this, [this] { runRecordCommand([](TDataSet& ds) { ds.first(); }); });

    acDataSetLast = makeAction("acDataSetLast");
    acDataSetLast->setIcon(appIcon(Glyph::Last));
    connect(acDataSetLast, &QAction::triggered, this, [this] { runRecordCommand([](TDataSet& ds) { ds.last(); }); });

    acDataSetInsert = makeAction("acDataSetInsert");
    acDataSetInsert->setIcon(appIcon(Glyph::Add));
    connect(acDataSetInsert, &QAction::triggered, this,
            [this] { runRecordCommand([](TDataSet& ds) { ds.insert(); }); });

    acDataSetDelete = makeAction("acDataSetDelete");
    acDataSetDelete->setIcon(appIcon(Glyph::Delete));
    connect(acDataSetDelete, &QAction::triggered, this, [this] {
        runRecordCommand([this](TDataSet& ds) {
            if (Messages::confirm(this, TR("Delete record?")))
                ds.remove();
        });
    });

    acDataSetPost = makeAction("acDataSetPost");
    acDataSetPost->setIcon(appIcon(Glyph::Apply));
    acDataSetPost->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connect(acDataSetPost, &QAction::triggered, this, [this] { runRecordCommand([](TDataSet& ds) { ds.post(); }); });

    acDataSetRefresh = makeAction("acDataSetRefresh");
    acDataSetRefresh->setIcon(appIcon(Glyph::Refresh));
    acDataSetRefresh->setShortcut(QKeySequence::Refresh);
    connect(acDataSetRefresh, &QAction::triggered, this,
            [this] { runRecordCommand([](TDataSet& ds) { ds.refresh(); }); });

    acSendName = makeAction("acSendName");
    acSendName->setIcon(appIcon(Glyph::SendName));
    acSendName->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    connect(acSendName, &QAction::triggered, this, [this] {
        runCommand(this, [this] {
            if (commitEditors())
                m_disksPage->moviePanel()->sendName();
        });
    });

    // Settings > "Language": exactly one entry is checked, the language the window shows.
    m_langGroup = new QActionGroup(this);
    m_langGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    auto makeLanguageEntry = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        m_langGroup->addAction(a);
        return a;
    };
    LangEnglish = makeLanguageEntry("LangEnglish");
    LangRussian = makeLanguageEntry("LangRussian");
    LangUkrainian = makeLanguageEntry("LangUkrainian");
    LangEnglish->setChecked(true);
    connect(m_langGroup, &QActionGroup::triggered, this, &TfmDisks::SwitchLanguage);

    acDiskReturn = makeAction("acDiskReturn");
    acDiskReturn->setIcon(appIcon(Glyph::DiskBack));
    connect(acDiskReturn, &QAction::triggered, this, [this] {
        runCommand(this, [this] {
            if (commitEditors())
                m_disksPage->diskReturn();
        });
    });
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
    m_filterBar = new TDiskFilterBar(central);
    layout->addWidget(m_pageControl, 1);
    layout->addWidget(m_filterBar);
    setCentralWidget(central);

    m_disksPage->recordBar()->addActions(
        {acDataSetFirst, acDataSetLast, acDataSetInsert, acDataSetDelete, acDataSetPost});

    m_pmDisks = new QMenu(this);
    m_pmDisks->setObjectName(QStringLiteral("pmDisks"));
    m_pmDisks->addActions({acDataSetFirst, acDataSetLast, acDataSetInsert, acDataSetDelete, acDataSetPost});
    m_pmDisks->addSeparator();
    m_pmDisks->addAction(acSendName);
    m_pmDisks->addAction(acDiskReturn);
    DBGrid* grDisks = m_disksPage->grDisks();
    grDisks->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grDisks, &QWidget::customContextMenuRequested, this,
            [this, grDisks](const QPoint& p) { m_pmDisks->popup(grDisks->viewport()->mapToGlobal(p)); });

    m_pmMovies = new QMenu(this);
    m_pmMovies->setObjectName(QStringLiteral("pmMovies"));
    m_pmMovies->addActions({acDataSetFirst, acDataSetLast, acDataSetInsert, acDataSetDelete, acDataSetPost});
    m_disksPage->moviePanel()->setMoviesMenu(m_pmMovies);

    m_pmQwMovies = new QMenu(this);
    m_pmQwMovies->setObjectName(QStringLiteral("pmQwMovies"));
    m_pmQwMovies->addActions({acDataSetFirst, acDataSetLast});
    DBGrid* grAllMovie = m_moviesPage->grAllMovie();
    grAllMovie->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grAllMovie, &QWidget::customContextMenuRequested, this,
            [this, grAllMovie](const QPoint& p) { m_pmQwMovies->popup(grAllMovie->viewport()->mapToGlobal(p)); });

    connect(m_pageControl, &QTabWidget::currentChanged, this, &TfmDisks::PageControlChange);
    connect(m_disksPage, &TDisksPage::dataSourceFocused, this, &TfmDisks::BindDatasetActions);
    connect(grAllMovie, &DBGrid::gotFocus, this, [this] { BindDatasetActions(m_dm.dsQwMovies); });
    connect(grAllMovie, &DBGrid::errorOccurred, this,
            [this](const QString& text) { Messages::errorLater(this, text); });
    connect(m_filterBar, &TDiskFilterBar::filterChanged, this, &TfmDisks::ApplyDiskFilter);
    connect(m_filterBar, &TDiskFilterBar::listFocused, this, [this] { BindDatasetActions(m_dm.dsMovies); });
}

void TfmDisks::createMenus()
{
    m_miDatabase = menuBar()->addMenu(QString());
    m_miDatabase->setObjectName(QStringLiteral("miDatabase"));
    m_miDatabase->addAction(acNewBase);
    m_miOpen = m_miDatabase->addMenu(QString());
    m_miOpen->setObjectName(QStringLiteral("miOpen"));
    m_openGroup = new QActionGroup(this);
    // No entry is checked while no catalogue is open.
    m_openGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    connect(m_openGroup, &QActionGroup::triggered, this, &TfmDisks::openEntryClicked);
    m_miDatabase->addSeparator();
    m_miDatabase->addAction(acExit);

    m_miSettings = menuBar()->addMenu(QString());
    m_miSettings->setObjectName(QStringLiteral("miSettings"));
    m_miSettings->addAction(acShowRefer);
    m_miLanguage = m_miSettings->addMenu(QString());
    m_miLanguage->setObjectName(QStringLiteral("miLanguage"));
    m_miLanguage->addActions(m_langGroup->actions());

    m_miPrint = menuBar()->addMenu(QString());
    m_miPrint->setObjectName(QStringLiteral("miPrint"));

    m_miHelp = menuBar()->addMenu(QString());
    m_miHelp->setObjectName(QStringLiteral("miHelp"));
    m_miHelp->addAction(acAbout);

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
    m_stPath = panel("stPath", 200, 1);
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
        SwitchLanguage(languageEntry(m_lang));
        FillOpenMenu();
        const QString path = Catalogues::startupChoice(m_baseFolder, m_base);
        if (!path.isEmpty())
            OpenCatalogue(path);
        else
            NewCatalogue();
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
    runCommand(this, [this] {
        FillCategoryCombo();
        FillTypeCombo();
        m_disksPage->moviePanel()->refillLists();
    });
    m_filterBar->selectGivenOut();
    m_base = QFileInfo(path).fileName();
    m_dm.settings().writeString(kSection, QStringLiteral("Base"), m_base);
    m_stPath->setText(QDir::toNativeSeparators(path));
    syncOpenMenu();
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
    // Closing the previous catalogue may itself have failed (a pending row that cannot be saved): then
    // it is still open and everything stays as it was.
    if (!m_dm.isConnected()) {
        m_filterBar->release();
        m_filterBar->setCategories({});
        m_filterBar->setTypes({});
        m_stPath->clear();
    }
    syncOpenMenu();
    UpdateCounts();
    updateActions();
}

void TfmDisks::FillOpenMenu()
{
    for (QAction* a : m_openGroup->actions()) {
        m_openGroup->removeAction(a);
        delete a;
    }
    for (const QString& name : Catalogues::list(baseFolder()))
        addOpenEntry(name);
    syncOpenMenu();
}

QAction* TfmDisks::addOpenEntry(const QString& fileName)
{
    QString caption = QFileInfo(fileName).completeBaseName();
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = m_miOpen->addAction(caption);
    entry->setData(fileName);
    entry->setStatusTip(fileName);
    entry->setCheckable(true);
    m_openGroup->addAction(entry);
    m_miOpen->menuAction()->setEnabled(true);
    return entry;
}

void TfmDisks::syncOpenMenu()
{
    const QString open = m_dm.isConnected() ? QFileInfo(m_dm.cataloguePath()).fileName() : QString();
    for (QAction* a : m_openGroup->actions())
        a->setChecked(m_dm.isConnected() ? a->data().toString() == open : false);
    m_miOpen->menuAction()->setEnabled(!m_openGroup->actions().isEmpty());
}

void TfmDisks::openEntryClicked(QAction* entry)
{
    entry->setChecked(true);
    OpenCatalogue(baseFolder() + entry->data().toString());
}

bool TfmDisks::NewCatalogue()
{
    TfmNewDataBase dialog(this);
    const QString folder = baseFolder();
    // The file is made before the open catalogue is closed: a refused name leaves everything as it is.
    dialog.setCreate([folder](const QString& name) {
        return Catalogues::createFromTemplate(folder, name, AppPaths::templateFile());
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString path = dialog.createdPath();
    addOpenEntry(QFileInfo(path).fileName());
    return OpenCatalogue(path);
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

void TfmDisks::RebuildMoviesQuery()
{
    if (!m_dm.isConnected())
        return;
    m_moviesPage->RebuildMoviesQuery(BuildDiskFilter(QStringLiteral("is")));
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
    runCommand(this, [this] {
        if (!commitEditors())
            throw Abort();
        m_dm.tbDisks->setFilterText(BuildDiskFilter(QStringLiteral("=")));
        if (isMoviesPageShown())
            RebuildMoviesQuery();
    });
    UpdateCounts();
}

void TfmDisks::ResetDiskFilters()
{
    m_filterBar->release();
    ApplyDiskFilter();
}

void TfmDisks::FillCategoryCombo()
{
    QStringList names;
    TDataSet* ds = m_dm.tbCategory;
    for (int row = 0; ds->isActive() && row < ds->recordCount(); ++row)
        names << ds->value(row, 0).toString();
    m_filterBar->setCategories(names);
}

void TfmDisks::FillTypeCombo()
{
    QStringList names;
    TDataSet* ds = m_dm.tbType;
    for (int row = 0; ds->isActive() && row < ds->recordCount(); ++row)
        names << ds->value(row, 0).toString();
    m_filterBar->setTypes(names);
}

// --- record commands

void TfmDisks::BindDatasetActions(TDataSource* source)
{
    for (const auto& c : std::as_const(m_boundConnections))
        disconnect(c);
    m_boundConnections.clear();
    m_bound = source;
    if (TDataSet* ds = boundDataSet()) {
        m_boundConnections << connect(ds, &TDataSet::stateChanged, this, &TfmDisks::updateActions)
                           << connect(ds, &TDataSet::currentChanged, this, &TfmDisks::updateActions)
                           << connect(ds, &TDataSet::reset, this, &TfmDisks::updateActions)
                           << connect(ds, &TDataSet::rowChanged, this, &TfmDisks::updateActions)
                           << connect(ds, &TDataSet::rowInserted, this, &TfmDisks::updateActions)
                           << connect(ds, &TDataSet::rowRemoved, this, &TfmDisks::updateActions);
    }
    updateActions();
}

TDataSet* TfmDisks::boundDataSet() const
{
    return m_bound ? m_bound->dataSet() : nullptr;
}

void TfmDisks::updateActions()
{
    TDataSet* ds = boundDataSet();
    const bool active = ds && ds->isActive();
    acDataSetPost->setEnabled(active && ds->isEditing());
    acDataSetDelete->setEnabled(active && ds->recNo() >= 0 && ds->canModify());
    acDataSetFirst->setEnabled(active && !ds->bof());
    acDataSetLast->setEnabled(active && !ds->eof());
    acDataSetRefresh->setEnabled(active);
    acDataSetInsert->setEnabled(!(m_bound == m_dm.dsMovies && isMoviesPageShown()));
    acDiskReturn->setEnabled(m_disksPage->canReturnDisk());
}

bool TfmDisks::commitEditors()
{
    const auto grids = findChildren<DBGrid*>();
    for (DBGrid* grid : grids)
        if (!grid->commitEditor())
            return false;
    return true;
}

void TfmDisks::runRecordCommand(const std::function<void(TDataSet&)>& command)
{
    runCommand(this, [&] {
        TDataSet* ds = boundDataSet();
        if (!ds || !commitEditors())
            return;
        command(*ds);
    });
    updateActions();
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
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && w && w->hasFocus() && w->window() == this &&
            movesOnEnter(w)) {
            focusNextChild();
            return true;
        }
        break;
    }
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

QAction* TfmDisks::languageEntry(const QString& stored) const
{
    const QString code = Language::fromSetting(stored);
    if (code == QLatin1String("ru"))
        return LangRussian;
    if (code == QLatin1String("ua"))
        return LangUkrainian;
    return LangEnglish;
}

void TfmDisks::SwitchLanguage(QAction* entry)
{
    entry->setChecked(true); // the group unchecks the other two
    m_lang = entry == LangRussian     ? QStringLiteral("ru")
             : entry == LangUkrainian ? QStringLiteral("ua")
                                      : QStringLiteral("en");
    m_dm.settings().writeString(kSection, QStringLiteral("Lang"), m_lang);
    Language::select(Language::fromSetting(m_dm.settings().readString(kSection, QStringLiteral("Lang"))));
    // Every text of the window comes from its English text again, the four menu headings included.
    retranslate();
    // The lent-out list shows "Given out" again unless its filter is in use: then it keeps the entry
    // the disks are filtered by, so that the list never tells something else than the disk grid shows.
    if (!m_filterBar->chPresent()->isChecked())
        m_filterBar->selectGivenOut();
}

void TfmDisks::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

void TfmDisks::retranslate()
{
    setWindowTitle(TR("Reelnook Keeper"));
    m_miDatabase->setTitle(TR("Database"));
    m_miOpen->setTitle(TR("Open"));
    m_miSettings->setTitle(TR("Settings"));
    m_miPrint->setTitle(TR("Print"));
    m_miHelp->setTitle(TR("Help"));
    m_miLanguage->setTitle(TR("Language"));
    LangEnglish->setText(TR("English"));
    LangRussian->setText(TR("Russian"));
    LangUkrainian->setText(TR("Ukrainian"));
    acNewBase->setText(TR("New"));
    acNewBase->setStatusTip(TR("Add new database"));
    acNewBase->setToolTip(TR("Add new database"));
    acExit->setText(TR("Exit"));
    acShowRefer->setText(TR("Guide board"));
    acAbout->setText(TR("About"));
    acDataSetFirst->setText(TR("First"));
    acDataSetLast->setText(TR("Last"));
    acDataSetInsert->setText(TR("Add"));
    acDataSetDelete->setText(TR("Delete"));
    acDataSetPost->setText(TR("Apply"));
    acDataSetRefresh->setText(TR("Refresh"));
    acSendName->setText(TR("Apply and move to \"%1\"").arg(TR("Title")));
    acDiskReturn->setText(TR("Disk is back"));
    m_tbRefer->setWindowTitle(TR("Guide board"));
    m_pageControl->setTabText(0, TR("Disks"));
    m_pageControl->setTabText(1, TR("Movies"));
    m_stDatabase->setText(TR("Database"));
    m_disksPage->retranslate();
    m_moviesPage->retranslate();
    m_filterBar->retranslate();
    UpdateCounts();
}

// --- settings

void TfmDisks::restoreSettings()
{
    const TSettings& s = m_dm.settings();
    const auto placement = s.readPlacement(kSection);
    if (placement && placement->normalRect && TSettings::shouldApplyGeometry(*placement, screenDpi(this))) {
        setGeometry(*placement->normalRect);
    } else {
        resize(designedPx(this, 790), designedPx(this, 575));
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // A window left minimized opens normally; a maximized one opens maximized.
    if (placement && placement->showCmd == WindowPlacement::ShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    m_paRightWidth = s.readProperty(kSection, QStringLiteral("paRight.Width"), -1).toInt();
    m_pcFilmsHeight = s.readProperty(kSection, QStringLiteral("pcFilms.Height"), -1).toInt();
    const bool showRefer = s.readProperty(kSection, QStringLiteral("acShowRefer.Checked"), true).toBool();
    const bool referVisible = s.readProperty(kSection, QStringLiteral("tbRefer.Visible"), showRefer).toBool();
    acShowRefer->setChecked(showRefer && referVisible);
    updateReferBar();

    const auto grids = findChildren<DBGrid*>();
    for (DBGrid* grid : grids)
        grid->restoreLayout(s, kSection, kClass);

    m_lang = s.readString(kSection, QStringLiteral("Lang"));
    m_base = s.readString(kSection, QStringLiteral("Base"));
}

void TfmDisks::restoreSplitters()
{
    // Splitter sizes need the laid-out window: applied when it is first shown.
    QSplitter* split = m_disksPage->splitter();
    const int total = split->width() - split->handleWidth();
    const int right = m_paRightWidth > 0 ? m_paRightWidth : m_disksPage->paRight()->minimumSizeHint().width();
    if (total > right)
        split->setSizes({total - right, right});
    QWidget* pcFilms = m_disksPage->moviePanel()->pcFilms();
    if (auto* inner = qobject_cast<QSplitter*>(pcFilms->parentWidget()); inner && m_pcFilmsHeight > 0) {
        const int height = inner->height() - inner->handleWidth();
        const int index = inner->indexOf(pcFilms);
        if (inner->count() == 2 && index >= 0 && height > m_pcFilmsHeight) {
            QList<int> sizes{height - m_pcFilmsHeight, m_pcFilmsHeight};
            if (index == 0)
                std::swap(sizes[0], sizes[1]);
            inner->setSizes(sizes);
        }
    }
}

void TfmDisks::saveSettings()
{
    TSettings& s = m_dm.settings();
    if (m_shown) {
        WindowPlacement p;
        p.showCmd = isMinimized()   ? WindowPlacement::ShowMinimized
                    : isMaximized() ? WindowPlacement::ShowMaximized
                                    : WindowPlacement::ShowNormal;
        p.pixelsPerInch = screenDpi(this);
        p.normalRect = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
        s.writePlacement(kSection, p);
    }
    const auto grids = findChildren<DBGrid*>();
    for (DBGrid* grid : grids)
        grid->saveLayout(s, kSection, kClass);
    if (m_shown) {
        s.writeProperty(kSection, QStringLiteral("paRight.Width"), m_disksPage->paRight()->width());
        s.writeProperty(kSection, QStringLiteral("pcFilms.Height"), m_disksPage->moviePanel()->pcFilms()->height());
    }
    s.writeProperty(kSection, QStringLiteral("acShowRefer.Checked"), acShowRefer->isChecked());
    // What the user chose, also while the bar has no buttons to show.
    s.writeProperty(kSection, QStringLiteral("tbRefer.Visible"), acShowRefer->isChecked());
    s.writeString(kSection, QStringLiteral("Lang"), m_lang);
    s.writeString(kSection, QStringLiteral("Base"), m_base);
    m_settingsSaved = true;
}

bool TfmDisks::savePendingChanges()
{
    return runCommand(this, [this] {
        if (!commitEditors())
            throw Abort();
        if (m_dm.isConnected())
            m_dm.tbDisks->checkBrowseMode(); // roles, then the movie, then the disk
    });
}

void TfmDisks::closeEvent(QCloseEvent* event)
{
    // Nothing typed is thrown away: a row that cannot be saved keeps the window open with the reason
    // shown (Escape in its list drops the change).
    if (!savePendingChanges()) {
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
}

} // namespace reelnook
