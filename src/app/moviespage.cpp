/*
 * Builds the movies page: a read-only grid of every movie joined with its disk, bound to
 * dm.qwMovies, beside a filter column that a narrow strip button shows or hides. The page keeps a
 * sort field and a direction. RebuildMoviesQuery writes them and an optional disk condition into
 * the SQL it gives qwMovies, then closes and reopens the query so the new statement runs.
 * updateStrip derives the visibility of the strip, the filter column and the button's icon and
 * tooltip from two flags, so each change of those flags goes through it. retranslate puts the grid
 * titles and the strip tooltip into the current language.
 */
#include "app/moviespage.h"

#include "app/dbgrid.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "common/i18n.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace reelnook {

TMoviesPage::TMoviesPage(TdmSource& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("tsFilms"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter3"));
    // Dragging the splitter handle cannot shrink either side to nothing; the filter panel stops at
    // its minimum width set below.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter, 1);

    // retranslate lists the same 21 captions in the same order as these columns, so a column
    // added, removed or moved here has to be changed there as well.
    m_grAllMovie = new DBGrid(QStringLiteral("grAllMovie"), m_splitter);
    m_grAllMovie->bind(dm.qwMovies,
                       {
                           {QStringLiteral("Number"), QStringLiteral("Number disk"), 40, true},
                           {QStringLiteral("Name"), QStringLiteral("Name disk"), 69, true},
                           {QStringLiteral("NameMain"), QStringLiteral("Title"), 198, true},
                           {QStringLiteral("NameAlt"), QStringLiteral("Original Title"), 132, true},
                           {QStringLiteral("Genres"), QStringLiteral("Genres"), 150, true},
                           {QStringLiteral("Producer"), QStringLiteral("Director"), 68, true},
                           {QStringLiteral("Company"), QStringLiteral("Production"), 81, true},
                           {QStringLiteral("LengthFilm"), QStringLiteral("Length"), 37, true, QStringLiteral("hh:mm")},
                           {QStringLiteral("YearCreate"), QStringLiteral("Year"), 30, true},
                           {QStringLiteral("PathFile"), QStringLiteral("Directory"), 150, true},
                           {QStringLiteral("FileName"), QStringLiteral("Filename"), 150, true},
                           {QStringLiteral("FileSize"), QStringLiteral("File size"), 44, true},
                           {QStringLiteral("QualityVideo"), QStringLiteral("Video Quality"), 87, true},
                           {QStringLiteral("CodecVideo"), QStringLiteral("Video Codec"), 66, true},
                           {QStringLiteral("BitRateVideo"), QStringLiteral("Video Bitrate"), 72, true},
                           {QStringLiteral("QualityAudio"), QStringLiteral("Audio Quality"), 53, true},
                           {QStringLiteral("CodecAudio"), QStringLiteral("Audio Codec"), 74, true},
                           {QStringLiteral("BitRateAudio"), QStringLiteral("Audio Bitrate"), 69, true},
                           {QStringLiteral("CountTrack"), QStringLiteral("Audio Tracks"), 0, true},
                           {QStringLiteral("Rating"), QStringLiteral("Rating"), 46, true},
                           {QStringLiteral("Mark"), QStringLiteral("Marking"), 64, true},
                       });
    m_grAllMovie->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grAllMovie->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_paFilters = new QWidget(m_splitter);
    m_paFilters->setObjectName(QStringLiteral("paFilters"));
    m_paFilters->setMinimumWidth(designedPx(this, 300));
    m_filtersLayout = new QVBoxLayout(m_paFilters);
    m_filtersLayout->setContentsMargins(0, 0, 0, 0);
    // Both widgets are already children of the splitter; adding them here fixes the grid at index
    // 0 and the filter panel at index 1, the indices the stretch factors below use, so that
    // resizing the page widens only the grid.
    m_splitter->addWidget(m_grAllMovie);
    m_splitter->addWidget(m_paFilters);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

    // The strip sits in the page layout, outside the splitter, so it stays at the right edge
    // whether or not the filter column is shown.
    m_paVisible = new QWidget(this);
    m_paVisible->setObjectName(QStringLiteral("paVisible"));
    auto* strip = new QVBoxLayout(m_paVisible);
    strip->setContentsMargins(0, 0, 0, 0);
    m_btVisPanel = new QToolButton(m_paVisible);
    m_btVisPanel->setObjectName(QStringLiteral("btVisPanel"));
    m_btVisPanel->setAutoRaise(true);
    m_btVisPanel->setIconSize(QSize(8, 16));
    // A fixed width and an expanding height make the button run the full height of the strip.
    m_btVisPanel->setFixedWidth(designedPx(this, 12));
    m_btVisPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    strip->addWidget(m_btVisPanel);
    layout->addWidget(m_paVisible);
    connect(m_btVisPanel, &QToolButton::clicked, this, &TMoviesPage::btVisPanelClick);

    // Applies the starting values of both flags before the first captions are set.
    updateStrip();
    retranslate();
}

// m_filtersShown is kept as it is: while the column is unavailable both the strip and the filters
// are hidden, and making it available again restores the last choice of the button.
void TMoviesPage::setFilterColumnAvailable(bool available)
{
    m_filterColumnAvailable = available;
    updateStrip();
}

void TMoviesPage::btVisPanelClick()
{
    m_filtersShown = !m_filtersShown;
    updateStrip();
}

// The icon and the tooltip name what the next click will do: "Hide" while the filters are shown,
// "Show" while they are hidden.
void TMoviesPage::updateStrip()
{
    m_paVisible->setVisible(m_filterColumnAvailable);
    m_paFilters->setVisible(m_filterColumnAvailable && m_filtersShown);
    m_btVisPanel->setIcon(appIcon(m_filtersShown ? Glyph::PanelHide : Glyph::PanelShow));
    m_btVisPanel->setToolTip(m_filtersShown ? TR("Hide the filters") : TR("Show the filters"));
}

// Only the stored order changes here; the query keeps its present order until the next
// RebuildMoviesQuery, and the grid's model is given -1 as its sort column.
void TMoviesPage::resetSort()
{
    m_sortField = QStringLiteral("Number");
    m_sortAscending = false;
    m_grAllMovie->dataModel()->setSortColumn(-1);
}

// With condition "disks.id = 5", field "NameMain" and descending, the four lines are the select,
// "WHERE disks.id = 5 ", "ORDER BY NameMain " and "DESC "; with no condition and ascending there
// are three lines, the middle one empty. The condition and the field go into the SQL as given.
QString TMoviesPage::moviesStatement(const QString& diskCondition, const QString& sortField, bool ascending)
{
    // Four lines: the select, the condition line (empty without a condition), the order, and "DESC "
    // only for a descending order.
    QStringList lines{QStringLiteral("SELECT * FROM disks  LEFT JOIN films ON disks.id = films.idDisk ")};
    lines << (diskCondition.isEmpty() ? QString() : QStringLiteral("WHERE ") + diskCondition + QLatin1Char(' '));
    lines << QStringLiteral("ORDER BY ") + sortField + QLatin1Char(' ');
    if (!ascending)
        lines << QStringLiteral("DESC ");
    return lines.join(QLatin1Char('\n'));
}

void TMoviesPage::RebuildMoviesQuery(const QString& diskCondition)
{
    // The statement is replaced on the closed query, and open runs it anew, so the grid bound to
    // qwMovies shows the new rows in the stored order.
    TDataSet* q = m_dm.qwMovies;
    q->close();
    q->setSql(moviesStatement(diskCondition, m_sortField, m_sortAscending));
    q->open();
}

void TMoviesPage::retranslate()
{
    m_grAllMovie->setTitles({TR("Number disk"),   TR("Name disk"),     TR("Title"),         TR("Original Title"),
                             TR("Genres"),        TR("Director"),      TR("Production"),    TR("Length"),
                             TR("Year"),          TR("Directory"),     TR("Filename"),      TR("File size"),
                             TR("Video Quality"), TR("Video Codec"),   TR("Video Bitrate"), TR("Audio Quality"),
                             TR("Audio Codec"),   TR("Audio Bitrate"), TR("Audio Tracks"),  TR("Rating"),
                             TR("Marking")});
    // Puts the strip's tooltip into the new language too.
    updateStrip();
}

} // namespace reelnook
