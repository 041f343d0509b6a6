/*
 * Builds the Movies page: a read-only grid over the all-movies query on the left of a splitter,
 * and on its right the filter column, with the filter panels above the movie details. A narrow
 * strip at the page edge holds the button that shows or hides that column. Neither the grid nor
 * the panels run the query: a title click, a filter change or a rolled panel emits
 * rebuildRequested, and the window answers with RebuildMoviesQuery, which reads the sort fields
 * and the panels' state. updateStrip turns m_filterColumnAvailable and m_filtersShown into
 * visibility, icon and tip, and a saved column width is put back on a later resize.
 */
#include "app/browse/moviespage.h"

#include "app/browse/moviedetails.h"
#include "app/browse/moviesfilters.h"
#include "app/dbgrid.h"
#include "browse/moviesstatement.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
#include "catalogue/settings.h"
#include "common/i18n.h"

#include <QEvent>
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
    // Neither side can be dragged down to nothing, so the grid and the filter column always keep
    // some width.
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter, 1);

    m_grAllMovie = new DBGrid(QStringLiteral("grAllMovie"), m_splitter);
    // grAllMovieTitleClick and movieBackground find a column's field through
    // dataModel()->columns(), so any column bound here with a field can be sorted by a click on
    // its title.
    m_grAllMovie->bind(dm.qwMovies,
                       {
                           {QStringLiteral("Number"), TRN("Number disk"), 40, true},
                           {QStringLiteral("Name"), TRN("Name disk"), 69, true},
                           {QStringLiteral("NameMain"), TRN("Title"), 198, true},
                           {QStringLiteral("NameAlt"), TRN("Original Title"), 132, true},
                           {QStringLiteral("Genres"), TRN("Genres"), 150, true},
                           {QStringLiteral("Producer"), TRN("Director"), 68, true},
                           {QStringLiteral("Company"), TRN("Production"), 81, true},
                           {QStringLiteral("LengthFilm"), TRN("Length"), 37, true, QStringLiteral("hh:mm")},
                           {QStringLiteral("YearCreate"), TRN("Year"), 30, true},
                           {QStringLiteral("PathFile"), TRN("Directory"), 150, true},
                           {QStringLiteral("FileName"), TRN("Filename"), 150, true},
                           {QStringLiteral("FileSize"), TRN("File size"), 44, true},
                           {QStringLiteral("QualityVideo"), TRN("Video Quality"), 87, true},
                           {QStringLiteral("CodecVideo"), TRN("Video Codec"), 66, true},
                           {QStringLiteral("BitRateVideo"), TRN("Video Bitrate"), 72, true},
                           {QStringLiteral("QualityAudio"), TRN("Audio Quality"), 53, true},
                           {QStringLiteral("CodecAudio"), TRN("Audio Codec"), 74, true},
                           {QStringLiteral("BitRateAudio"), TRN("Audio Bitrate"), 69, true},
                           {QStringLiteral("CountTrack"), TRN("Audio Tracks"), 0, true},
                           {QStringLiteral("Rating"), TRN("Rating"), 46, true},
                           {QStringLiteral("Mark"), TRN("Marking"), 64, true, QStringLiteral("words")},
                       });
    m_grAllMovie->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grAllMovie->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every cell asks movieBackground for its colour, which reads the Mark of that query row, so
    // the colouring follows the rows without being stored anywhere.
    m_grAllMovie->dataModel()->background = [this](int row, int column) { return movieBackground(row, column); };
    connect(m_grAllMovie, &DBGrid::titleClicked, this, &TMoviesPage::grAllMovieTitleClick);

    m_paFilters = new QWidget(m_splitter);
    m_paFilters->setObjectName(QStringLiteral("paFilters"));
    // A first minimum of 300 designed pixels; it is raised further down, once the filter panels
    // exist and their size hint is known.
    m_paFilters->setMinimumWidth(designedPx(this, 300));
    m_filtersLayout = new QVBoxLayout(m_paFilters);
    m_filtersLayout->setContentsMargins(0, 0, 0, 0);
    m_filtersLayout->setSpacing(2);
    m_filters = new TMoviesFilters(m_paFilters);
    m_filtersLayout->addWidget(m_filters);
    m_details = new TMovieDetails(dm, m_paFilters);
    // Stretch 1: the details take the height the filters leave over, and the filters keep their
    // own height.
    m_filtersLayout->addWidget(m_details, 1);
    connect(m_filters, &TMoviesFilters::genreChosen, this, [this] { m_grAllMovie->setFocus(); });
    // Only forwarded: the page cannot run the query, because the disk condition belongs to the
    // window.
    connect(m_filters, &TMoviesFilters::filterChanged, this, &TMoviesPage::rebuildRequested);
    connect(m_filters, &TMoviesFilters::panelToggled, this, &TMoviesPage::paFilterClick);
    // The letters and the field choices side by side need their room.
    m_paFilters->setMinimumWidth(qMax(designedPx(this, 300), m_filters->minimumSizeHint().width()));
    m_splitter->addWidget(m_grAllMovie);
    m_splitter->addWidget(m_paFilters);
    // When the page grows, only the grid widens; the filter column keeps its width.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

    // The strip sits in the page layout, outside the splitter, so it stays in sight while
    // paFilters is hidden.
    m_paVisible = new QWidget(this);
    m_paVisible->setObjectName(QStringLiteral("paVisible"));
    auto* strip = new QVBoxLayout(m_paVisible);
    strip->setContentsMargins(0, 0, 0, 0);
    m_btVisPanel = new QToolButton(m_paVisible);
    m_btVisPanel->setObjectName(QStringLiteral("btVisPanel"));
    m_btVisPanel->setAutoRaise(true);
    m_btVisPanel->setIconSize(QSize(8, 16));
    m_btVisPanel->setFixedWidth(designedPx(this, 12));
    m_btVisPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    strip->addWidget(m_btVisPanel);
    layout->addWidget(m_paVisible);
    connect(m_btVisPanel, &QToolButton::clicked, this, &TMoviesPage::btVisPanelClick);

    // Marking the column available here makes updateStrip show the strip and, since m_filtersShown
    // starts true, the column as well.
    m_filterColumnAvailable = true;
    updateStrip();
}

void TMoviesPage::setFilterColumnAvailable(bool available)
{
    // false hides the strip and the column but keeps m_filtersShown, so a later true brings back
    // whatever the user last chose.
    m_filterColumnAvailable = available;
    updateStrip();
}

void TMoviesPage::btVisPanelClick()
{
    // The wish is flipped even while the column is unavailable; it takes effect once the column
    // becomes available.
    m_filtersShown = !m_filtersShown;
    updateStrip();
}

void TMoviesPage::updateStrip()
{
    m_paVisible->setVisible(m_filterColumnAvailable);
    // The column needs both flags; the strip needs only availability.
    m_paFilters->setVisible(m_filterColumnAvailable && m_filtersShown);
    // The icon and tip name what the next click does: PanelHide while the column is shown.
    m_btVisPanel->setIcon(appIcon(m_filtersShown ? Glyph::PanelHide : Glyph::PanelShow));
    m_btVisPanel->setToolTip(m_filtersShown ? TR("Hide the filters") : TR("Show the filters"));
}

void TMoviesPage::resetSort()
{
    m_sortField = QStringLiteral("Number");
    m_sortAscending = false;
    m_sorted = false;
    // -1 clears the grid's sort mark, matching m_sorted false, so sortState() returns empty.
    m_grAllMovie->dataModel()->setSortColumn(-1);
}

QString TMoviesPage::sortState() const
{
    // The opening order gives an empty state, so a saved state never pins the default order.
    if (!m_sorted)
        return {};
    return SortText(m_sortField, m_sortAscending);
}

void TMoviesPage::restoreSort(const QString& state)
{
    const auto [column, ascending] = SortOfText(m_grAllMovie, state);
    // A negative column, from a state naming no grid column, keeps the order as it is.
    if (column < 0)
        return;
    // The field comes from the grid's column, not from the text, so it is a field the grid binds.
    m_sortField = m_grAllMovie->dataModel()->columns().value(column).field;
    m_sortAscending = ascending;
    m_sorted = true;
    m_grAllMovie->dataModel()->setSortColumn(column);
}

void TMoviesPage::RebuildMoviesQuery(const QString& diskCondition)
{
    TDataSet* q = m_dm.qwMovies;
    // The query is closed before its statement changes and opened again to read the rows in the
    // new order.
    q->close();
    q->setSql(MoviesStatement(diskCondition, BuildMoviesFilter(), m_sortField, m_sortAscending));
    q->open();
}

QString TMoviesPage::BuildMoviesFilter() const
{
    // Delegates to the free function with the panels' current state and the catalogue's database.
    return reelnook::BuildMoviesFilter(m_filters->state(), m_dm.database());
}

void TMoviesPage::grAllMovieTitleClick(int column)
{
    TDataSetModel* model = m_grAllMovie->dataModel();
    const QString field = model->columns().value(column).field;
    // value() gives an empty column for an index outside the list, so such a click, like one on a
    // column without a field, is ignored.
    if (field.isEmpty())
        return;
    // Example: sorted by NameMain ascending, a click on Title makes it descending; a click on Year
    // then sorts by YearCreate ascending.
    m_sortAscending = field == m_sortField ? !m_sortAscending : true;
    m_sortField = field;
    m_sorted = true;
    model->setSortColumn(column);
    TDataSet* q = m_dm.qwMovies;
    // The Id is read before the rebuild reopens the query and moves the current row back to the
    // first; empty when the query is closed or has no current row.
    const QString movie = q->isActive() && q->recNo() >= 0 ? q->fieldText(QStringLiteral("Films.Id")) : QString();
    emit rebuildRequested();
    // The emit returns after the connected slots have run, so the search looks through the new
    // rows.
    if (!movie.isEmpty())
        q->locate(QStringLiteral("Films.Id"), movie.toLongLong());
}

void TMoviesPage::paFilterClick(bool rolledOut)
{
    TDataSet* q = m_dm.qwMovies;
    qint64 movie = 0;
    // Only on rolling a panel in is the movie kept. That filter stops applying, so the movie is
    // still among the rows; rolling one out may drop it, and then the first row stays current. 0
    // stands for no movie.
    if (!rolledOut && q->isActive() && q->recNo() >= 0)
        movie = q->fieldValue(QStringLiteral("Films.Id")).toLongLong();
    emit rebuildRequested();
    if (!rolledOut && movie != 0 && q->isActive())
        q->locate(QStringLiteral("Films.Id"), movie);
}

void TMoviesPage::FillGenreCombo()
{
    // Names are read from the Name column of the genre table, in the order it gives them.
    m_filters->setGenres(m_dm.tbJanre->columnValues(QStringLiteral("Name")));
}

QVariant TMoviesPage::movieBackground(int row, int column) const
{
    // A marked movie is sky blue but for its "Marking" cell; a disk without movies has no mark.
    TDataSet* q = m_dm.qwMovies;
    const QVariant mark = q->value(row, QStringLiteral("Mark"));
    if (mark.isNull() || !mark.toBool())
        return {};
    if (m_grAllMovie->dataModel()->columns().value(column).field == QLatin1String("Mark"))
        return {};
    return QColor(166, 202, 240);
}

void TMoviesPage::saveState(TSettings& settings, const QString& section) const
{
    settings.writeProperty(section, QStringLiteral("paFilters.Visible"), m_filtersShown);
    // While the column is hidden the splitter has no width for it, so the width read at restore is
    // written back instead of being lost.
    const int width = m_paFilters->isVisible() ? m_splitter->sizes().value(1) : m_storedFiltersWidth;
    // A width of -1 or 0 is not written, so the setting keeps its earlier value.
    if (width > 0)
        settings.writeProperty(section, QStringLiteral("paFilters.Width"), width);
    m_details->saveState(settings, section);
}

void TMoviesPage::restoreState(const TSettings& settings, const QString& section)
{
    m_filtersShown = settings.readProperty(section, QStringLiteral("paFilters.Visible"), true).toBool();
    m_storedFiltersWidth = settings.readProperty(section, QStringLiteral("paFilters.Width"), -1).toInt();
    // The restored width is applied by the next resizeEvent that finds the page laid out.
    m_filtersWidthApplied = false;
    m_details->restoreState(settings, section);
    updateStrip();
}

void TMoviesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The stored width of the filter column, once the page has its size.
    if (!m_filtersWidthApplied && m_storedFiltersWidth > 0 && m_paFilters->isVisible() && isVisible()) {
        // Example: a splitter 1000 wide with a 5 pixel handle and a stored 320 gives the grid 675
        // and the column 320; if the total is not larger than the stored width, a later resize
        // tries again.
        const int total = m_splitter->width() - m_splitter->handleWidth();
        if (total > m_storedFiltersWidth) {
            m_splitter->setSizes({total - m_storedFiltersWidth, m_storedFiltersWidth});
            m_filtersWidthApplied = true;
        }
    }
}

void TMoviesPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        updateStrip();
    QWidget::changeEvent(event);
}

} // namespace reelnook
