#include "app/browse/moviespage.h"

#include "app/dbgrid.h"
#include "browse/moviesstatement.h"
#include "app/uihelpers.h"
#include "catalogue/datamodule.h"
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
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter, 1);

    m_grAllMovie = new DBGrid(QStringLiteral("grAllMovie"), m_splitter);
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
                           {QStringLiteral("Mark"), TRN("Marking"), 64, true},
                       });
    m_grAllMovie->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grAllMovie->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_paFilters = new QWidget(m_splitter);
    m_paFilters->setObjectName(QStringLiteral("paFilters"));
    m_paFilters->setMinimumWidth(designedPx(this, 300));
    m_filtersLayout = new QVBoxLayout(m_paFilters);
    m_filtersLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter->addWidget(m_grAllMovie);
    m_splitter->addWidget(m_paFilters);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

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

    updateStrip();
}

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

void TMoviesPage::updateStrip()
{
    m_paVisible->setVisible(m_filterColumnAvailable);
    m_paFilters->setVisible(m_filterColumnAvailable && m_filtersShown);
    m_btVisPanel->setIcon(appIcon(m_filtersShown ? Glyph::PanelHide : Glyph::PanelShow));
    m_btVisPanel->setToolTip(m_filtersShown ? TR("Hide the filters") : TR("Show the filters"));
}

void TMoviesPage::resetSort()
{
    m_sortField = QStringLiteral("Number");
    m_sortAscending = false;
    m_grAllMovie->dataModel()->setSortColumn(-1);
}

void TMoviesPage::RebuildMoviesQuery(const QString& diskCondition)
{
    TDataSet* q = m_dm.qwMovies;
    q->close();
    q->setSql(MoviesStatement(diskCondition, m_sortField, m_sortAscending));
    q->open();
}

void TMoviesPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        updateStrip();
    QWidget::changeEvent(event);
}

} // namespace reelnook
