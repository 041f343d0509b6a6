// The main window's settings kept between runs: its placement, splitters, columns and reference bar, and
// the view it was left in on a catalogue (the page, the grids' orders, the current disk).
#include "app/fmmain.h"

#include "app/browse/moviespage.h"
#include "app/dbgrid.h"
#include "app/diskspage.h"
#include "app/moviepanel.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>

namespace reelnook {

namespace {

const QString kSection = TfmDisks::settingsSection();
const QString kClass = QStringLiteral("TfmDisks");

int screenDpi(const QWidget* w)
{
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? qRound(s->logicalDotsPerInch()) : 96;
}

} // namespace

void TfmDisks::saveView(TSettings& s) const
{
    if (!m_dm.isConnected())
        return;
    s.writeString(kSection, QStringLiteral("View.Catalogue"), m_dm.cataloguePath());
    s.writeProperty(kSection, QStringLiteral("pcMain.ActivePage"), m_pageControl->currentIndex());
    s.writeString(kSection, QStringLiteral("grDisks.Sort"), m_disksPage->sortState());
    s.writeString(kSection, QStringLiteral("grMovies.Sort"), m_disksPage->moviePanel()->sortState());
    s.writeString(kSection, QStringLiteral("grAllMovie.Sort"), m_moviesPage->sortState());
    TDataSet* disks = m_dm.tbDisks;
    const bool onDisk = disks->isActive() && !disks->isEmpty() && disks->recNo() >= 0;
    s.writeString(kSection, QStringLiteral("tbDisks.Current"),
                  onDisk ? disks->fieldText(QStringLiteral("Id")) : QString());
}

void TfmDisks::restoreView()
{
    // The page, the orders and the current disk as they were left on this catalogue.
    const TSettings& s = m_dm.settings();
    if (s.readString(kSection, QStringLiteral("View.Catalogue")) != m_dm.cataloguePath())
        return;
    m_disksPage->restoreSort(s.readString(kSection, QStringLiteral("grDisks.Sort")));
    m_disksPage->moviePanel()->restoreSort(s.readString(kSection, QStringLiteral("grMovies.Sort")));
    m_moviesPage->restoreSort(s.readString(kSection, QStringLiteral("grAllMovie.Sort")));
    bool isNumber = false;
    const qint64 disk = s.readString(kSection, QStringLiteral("tbDisks.Current")).toLongLong(&isNumber);
    if (isNumber)
        m_dm.tbDisks->locate(QStringLiteral("Id"), disk);
    const int page = s.readProperty(kSection, QStringLiteral("pcMain.ActivePage"), 0).toInt();
    if (page > 0 && page < m_pageControl->count())
        m_pageControl->setCurrentIndex(page);
}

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
    m_moviesPage->restoreState(s, kSection);

    m_lang = s.readString(kSection, QStringLiteral("Lang"));
    m_base = s.readString(kSection, QStringLiteral("Base"));
}

QSplitter* TfmDisks::moviesSplitter() const
{
    return qobject_cast<QSplitter*>(m_disksPage->moviePanel()->pcFilms()->parentWidget());
}

void TfmDisks::restoreSplitters()
{
    // Splitter sizes need the laid-out window: applied when it is first shown, and again after a
    // language change, whose longer or shorter texts must not move them for good.
    QSplitter* split = m_disksPage->splitter();
    const int total = split->width() - split->handleWidth();
    const int right = m_paRightWidth > 0 ? m_paRightWidth : m_disksPage->paRight()->minimumSizeHint().width();
    if (total > right)
        split->setSizes({total - right, right});
    if (m_paRightWidth <= 0)
        m_paRightWidth = split->sizes().value(1);

    QWidget* pcFilms = m_disksPage->moviePanel()->pcFilms();
    QSplitter* inner = moviesSplitter();
    const int index = inner ? inner->indexOf(pcFilms) : -1;
    if (!inner || inner->count() != 2 || index < 0)
        return;
    const int height = inner->height() - inner->handleWidth();
    int editor = m_pcFilmsHeight;
    if (editor <= 0) {
        // At first the movies of a disk show five rows at least; the editor below scrolls.
        const DBGrid* movies = m_disksPage->moviePanel()->grMovies();
        const int rows = movies->horizontalHeader()->sizeHint().height() +
                         5 * movies->verticalHeader()->defaultSectionSize() + 2 * movies->frameWidth() +
                         movies->horizontalScrollBar()->sizeHint().height();
        editor = qMax(pcFilms->minimumSizeHint().height(), height - rows);
    }
    if (height > editor) {
        QList<int> sizes{height - editor, editor};
        if (index == 0)
            std::swap(sizes[0], sizes[1]);
        inner->setSizes(sizes);
    }
    if (m_pcFilmsHeight <= 0)
        m_pcFilmsHeight = inner->sizes().value(index);
    m_splittersRestored = true;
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
    m_moviesPage->saveState(s, kSection);
    saveView(s);
    if (m_shown) {
        // Where the user put the splitters (a language change may have pushed them for a while).
        s.writeProperty(kSection, QStringLiteral("paRight.Width"), m_paRightWidth);
        s.writeProperty(kSection, QStringLiteral("pcFilms.Height"), m_pcFilmsHeight);
    }
    s.writeProperty(kSection, QStringLiteral("acShowRefer.Checked"), acShowRefer->isChecked());
    // What the user chose, also while the bar has no buttons to show.
    s.writeProperty(kSection, QStringLiteral("tbRefer.Visible"), acShowRefer->isChecked());
    s.writeString(kSection, QStringLiteral("Base"), m_base);
    m_settingsSaved = true;
}

} // namespace reelnook
